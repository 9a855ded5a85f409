/*
 * Pure string_view helpers for protocol text; results point into the caller's buffer and stay
 * valid only as long as it does.
 */
#include "net/MailText.h"

namespace mailtext {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view FirstWord(std::string_view s, std::string_view* rest)
{
    // Leading blanks are trimmed first, so "  USER bob " gives the word "USER" and rest "bob".
    s = Trim(s);
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end])) ++end;
    if (rest != nullptr) *rest = Trim(s.substr(end));
    return s.substr(0, end);
}

bool ParseDecimal(std::string_view s, uint64_t max, uint64_t& value)
{
    if (s.empty()) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // The check comes before multiplying, so v never exceeds max: with max 255, "255" passes,
        // while for "256" v is 25 and (255-6)/10 is 24, so it fails.
        if (digit > max || v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// The explicit length 3 keeps the NUL in the set; a plain literal would end at it.
bool HasLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool SameKeyword(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only a-z are folded, so any other byte must match exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace mailtext
