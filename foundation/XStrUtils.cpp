/*
 * String helpers on 1-based positions, where 0 means not found: PosEx and PosBack search forward
 * and backward, case-insensitively through the Windows-1252 upper-case table, and ReplaceText,
 * Between, BetweenToLast and GetField are built on them. The number parsers, size and duration
 * formatters, filter-entry builders, DequoteText and the version and rectangle converters sit on
 * top, the converters reading fields through GetField and StrToIntDef.
 */
#include "foundation/XStrUtils.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "foundation/Win1252.h"
#include "foundation/XSafeFormat.h"

namespace {

// The folded sub, kept on the stack for short terms.
class FoldedSub {
public:
    // The folded copy goes into the 64-byte buffer when it fits and into big_ otherwise; view_
    // points into this object's own storage, so the view is valid only while this object lives
    // where it was built.
    explicit FoldedSub(std::string_view sub)
    {
        const unsigned char* up = win1252::UpperTable();
        char* dst = small_;
        if (sub.size() > sizeof(small_)) {
            big_.resize(sub.size());
            dst = big_.data();
        }
        for (size_t i = 0; i < sub.size(); ++i) dst[i] = static_cast<char>(up[static_cast<unsigned char>(sub[i])]);
        view_ = std::string_view(dst, sub.size());
    }
    std::string_view View() const { return view_; }

private:
    char small_[64];
    std::string big_;
    std::string_view view_;
};

// Does the folded sub match s at index i (0-based; i + sub.size() <= s.size())?
bool MatchFolded(std::string_view fsub, std::string_view s, size_t i, const unsigned char* up)
{
    for (size_t k = 0; k < fsub.size(); ++k) {
        if (up[static_cast<unsigned char>(s[i + k])] != static_cast<unsigned char>(fsub[k])) return false;
    }
    return true;
}

}  // namespace

int64_t PosEx(std::string_view sub, std::string_view s, int64_t start, bool caseSensitive)
{
    if (sub.empty() || s.empty()) return 0;
    // A start below 1 counts as 1; a start past the end, or too little room left for sub, finds
    // nothing. Example: PosEx("c", "abc", 3) gives 3, and with start 4 it gives 0.
    const size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
    if (from >= s.size() || sub.size() > s.size() - from) return 0;
    if (caseSensitive) {
        const void* p = ::memmem(s.data() + from, s.size() - from, sub.data(), sub.size());
        return p ? static_cast<const char*>(p) - s.data() + 1 : 0;
    }
    const unsigned char* up = win1252::UpperTable();
    const FoldedSub folded(sub);
    const std::string_view fsub = folded.View();
    const unsigned char first = static_cast<unsigned char>(fsub[0]);
    const size_t last = s.size() - fsub.size();
    for (size_t i = from; i <= last; ++i) {
        // Each candidate is first tested on its first folded byte; the full comparison follows
        // only on a hit.
        if (up[static_cast<unsigned char>(s[i])] == first && MatchFolded(fsub, s, i, up))
            return static_cast<int64_t>(i) + 1;
    }
    return 0;
}

int64_t PosBack(std::string_view sub, std::string_view s, int64_t start, bool caseSensitive)
{
    if (sub.empty() || s.empty()) return 0;
    const int64_t len = static_cast<int64_t>(s.size());
    // start is the 1-based position of the last character a match may cover; -1 or any value past
    // the end means the whole text. Example: PosBack("bc", "abcabc") has start 6, lastBegin 4 and
    // returns 5; with start 4, lastBegin is 2 and the result is 2.
    if (start == -1 || start > len) start = len;
    if (start < 1) return 0;
    const int64_t m = static_cast<int64_t>(sub.size());
    if (m > start) return 0;
    const size_t lastBegin = static_cast<size_t>(start - m);  // 0-based
    if (caseSensitive) {
        const size_t p = s.rfind(sub, lastBegin);
        return p == std::string_view::npos ? 0 : static_cast<int64_t>(p) + 1;
    }
    const unsigned char* up = win1252::UpperTable();
    const FoldedSub folded(sub);
    const std::string_view fsub = folded.View();
    const unsigned char lastChar = static_cast<unsigned char>(fsub.back());
    // i walks from lastBegin down to 0 (the i-- > 0 form stops before wrapping below zero),
    // testing the last folded byte before the full match.
    for (size_t i = lastBegin + 1; i-- > 0;) {
        if (up[static_cast<unsigned char>(s[i + fsub.size() - 1])] == lastChar && MatchFolded(fsub, s, i, up))
            return static_cast<int64_t>(i) + 1;
    }
    return 0;
}

int64_t CountChar(std::string_view s, char c) { return std::count(s.begin(), s.end(), c); }

std::string ReplaceText(std::string_view oldText, std::string_view newText, std::string_view s, bool caseSensitive)
{
    // An empty oldText returns s unchanged. Matches are taken left to right without overlap:
    // replacing "aa" by "b" in "aaa" gives "ba".
    if (oldText.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    int64_t from = 1;
    for (;;) {
        const int64_t p = PosEx(oldText, s, from, caseSensitive);
        if (p == 0) break;
        out.append(s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(p - from)));
        out.append(newText);
        from = p + static_cast<int64_t>(oldText.size());
    }
    // Appends the rest after the last match; nothing remains when a match ended the text.
    if (static_cast<size_t>(from - 1) < s.size()) out.append(s.substr(static_cast<size_t>(from - 1)));
    return out;
}

std::string Between(std::string_view startText, std::string_view endText, std::string_view s, int64_t start,
                    bool caseSensitive)
{
    const int64_t p1 = PosEx(startText, s, start, caseSensitive);
    // Empty when startText is not found at or after start, or when endText does not follow it;
    // Between("[", "]", "a[b]c[d]", 1) gives "b".
    if (p1 < 1) return {};
    const int64_t from = p1 + static_cast<int64_t>(startText.size());
    const int64_t p2 = PosEx(endText, s, from, caseSensitive);
    if (p2 < 1) return {};
    return std::string(s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(p2 - from)));
}

std::string BetweenToLast(std::string_view startText, std::string_view endText, std::string_view s,
                          int64_t start, bool caseSensitive)
{
    const int64_t p1 = PosEx(startText, s, start, caseSensitive);
    // endText is searched from the end of the whole text: "(" and ")" in "(a(b)c)" give "a(b)c",
    // and a last endText that begins before the end of startText gives empty.
    const int64_t p2 = PosBack(endText, s, -1, caseSensitive);
    if (p1 < 1 || p2 < 1) return {};
    const int64_t from = p1 + static_cast<int64_t>(startText.size());
    if (p2 < from) return {};
    return std::string(s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(p2 - from)));
}

std::string GetField(std::string_view s, int index, std::string_view delimiter)
{
    // The field must be followed by the delimiter: GetField("1.2.3", 2, ".") is empty while
    // GetField("1.2.3.", 2, ".") is "3". A negative index or an empty delimiter gives empty.
    if (index < 0) return {};
    int64_t from = 1;
    const int64_t step = static_cast<int64_t>(delimiter.size());
    for (int k = 0; k < index; ++k) {
        const int64_t p = PosEx(delimiter, s, from, true);
        if (p == 0) return {};
        from = p + step;
    }
    const int64_t p = PosEx(delimiter, s, from, true);
    if (p == 0) return {};
    return std::string(s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(p - from)));
}

std::string PadLeftZeros(std::string_view s, int width)
{
    std::string r;
    // A width of 0 or less, or one not beyond the length of s, leaves s unchanged; "7" with width
    // 3 gives "007".
    if (width > 0 && static_cast<size_t>(width) > s.size()) r.assign(static_cast<size_t>(width) - s.size(), '0');
    r.append(s);
    return r;
}

int32_t StrToIntDef(std::string_view s, int32_t def)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && s[i] == '+') {
        ++i;  // from_chars takes "-" but not "+"
        // The "+" is dropped for from_chars, but "+-5" must still fail, so a minus right after it
        // gives def.
        if (i < s.size() && s[i] == '-') return def;
    }
    int32_t v = 0;
    const char* b = s.data() + i;
    const char* e = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || ptr != e) return def;
    return v;
}

bool TryStrToInt(std::string_view s, int32_t& value)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    size_t digits = i;
    // The hexadecimal forms are "$" or "0x" followed by 1 to 8 digits; a leading "-" negates in 32
    // bits, so "-$1" gives -1 and "$FFFFFFFF" gives -1 as well.
    if (digits < s.size() && s[digits] == '$') {
        ++digits;
    } else if (digits + 1 < s.size() && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X')) {
        digits += 2;
    } else {
        // Decimal: a text that is no number gives each default back, a number gives itself.
        value = StrToIntDef(s, -1);
        // On failure value is left at -1.
        return value == StrToIntDef(s, 0);
    }
    // A ninth digit could overflow 32 bits, so longer digit runs are refused, as is a prefix with
    // no digits.
    if (digits >= s.size() || s.size() - digits > 8) return false;
    uint32_t v = 0;
    for (size_t k = digits; k < s.size(); ++k) {
        const char c = s[k];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    value = negative ? static_cast<int32_t>(0u - v) : static_cast<int32_t>(v);
    return true;
}

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string FormatByteSize(double size, int unit)
{
    switch (unit) {
    // Units 1 to 3 divide by 1024, 1024 squared and 1024 cubed with two decimals; any other unit
    // prints whole bytes.
    case 1: return SafeFormat("%0.2f KB", size / 1024);
    case 2: return SafeFormat("%0.2f MB", size / 1048576);
    case 3: return SafeFormat("%0.2f GB", size / 1073741824);
    default: return SafeFormat("%0.0f bytes", size);
    }
}

std::string FormatKBOrMB(double size, int32_t limitKB)
{
    // The limit in bytes is taken in 64 bits: a 32-bit product wraps from 2 GB on.
    if (size <= static_cast<double>(int64_t(limitKB) * 1024)) return SafeFormat("%0.2f KB", size / 1024);
    return SafeFormat("%0.2f MB", size / 1048576);
}

std::string FormatDuration(int64_t seconds, std::string_view hourWord, std::string_view minuteWord,
                           std::string_view secondWord)
{
    int64_t h = seconds / 3600;
    int64_t rest = seconds;
    // Below one hour the result is minutes and seconds; from one hour on it is hours and minutes,
    // the seconds dropped. Example: 125 gives 2 minutes and 5 seconds with the given words; 3725
    // gives h 1, rest 125, m 2.
    if (h > 0) rest %= 3600;
    int64_t m = rest / 60;
    const int64_t s = rest % 60;
    std::string r;
    auto part = [&r](int64_t n, std::string_view word) {
        r += std::to_string(n);
        r += ' ';
        r.append(word);
    };
    if (h == 0) {
        part(m, minuteWord);
        r += ' ';
        part(s, secondWord);
        return r;
    }
    if (h >= 25) h = m = 0;
    part(h, hourWord);
    r += ' ';
    part(m, minuteWord);
    return r;
}

std::string MakeFilterEntry(std::string_view description, std::string_view mask)
{
    std::string r(description);
    // Example: "Text files" and "*.txt" give "Text files (*.txt)|*.txt", the shown text and the
    // mask separated by "|".
    r.append(" (").append(mask).append(")|").append(mask);
    return r;
}

std::string JoinFilterEntries(const std::vector<std::string>& entries)
{
    std::string r;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entries are joined by "|" with none before the first or after the last; an empty list
        // gives an empty text.
        if (i) r += '|';
        r += entries[i];
    }
    return r;
}

std::string DequoteText(std::string_view s, char quote)
{
    // Only the part before the first NUL byte is looked at.
    const size_t nul = s.find('\0');
    if (nul != std::string_view::npos) s = s.substr(0, nul);
    if (s.empty()) return {};
    std::string r;
    size_t i = 0;  // just after the closing quote, or the end when there is none
    // Inside the quotes a doubled quote stands for one; the first single quote closes.
    if (s[0] == quote) {
        for (i = 1; i < s.size(); ++i) {
            if (s[i] != quote) {
                r += s[i];
            } else if (i + 1 < s.size() && s[i + 1] == quote) {
                r += quote;
                ++i;
            } else {
                ++i;
                break;
            }
        }
    }
    // Not quoted, or quoted but not closed by the last character: s as it is.
    const bool atEnd = i >= s.size();
    // Examples with quote ': 'a''b' gives a'b, '' gives empty, 'abc (never closed) gives itself,
    // and abc comes back as it is.
    if ((r.empty() || atEnd) && (s[0] != quote || s.back() != quote)) return std::string(s);
    return r;
}

std::string VersionToStr(uint32_t major, uint32_t minor, uint32_t release, uint32_t build)
{
    return std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(release) + '.' +
           std::to_string(build);
}

void StrToVersion(std::string_view s, uint32_t& major, uint32_t& minor, uint32_t& release, uint32_t& build)
{
    major = minor = release = build = 0;
    if (s.empty()) return;
    auto num = [](const std::string& f) { return static_cast<uint32_t>(StrToIntDef(f, 0)); };
    major = num(GetField(s, 0, "."));
    minor = num(GetField(s, 1, "."));
    release = num(GetField(s, 2, "."));
    build = num(GetField(std::string(s) + '.', 3, "."));
}

void StrToVersion(std::string_view s, uint16_t& major, uint16_t& minor, uint16_t& release, uint16_t& build)
{
    uint32_t v[4];
    StrToVersion(s, v[0], v[1], v[2], v[3]);
    // Each part keeps only its low 16 bits: 70000 becomes 4464.
    major = static_cast<uint16_t>(v[0]);
    minor = static_cast<uint16_t>(v[1]);
    release = static_cast<uint16_t>(v[2]);
    build = static_cast<uint16_t>(v[3]);
}

TRect StrToRect(std::string_view s)
{
    TRect r;
    if (s.empty()) return r;
    // Reads "Left,Top,Right,Bottom" the same way, as "1,2,3,4"; an empty text gives the default
    // TRect.
    r.Left = StrToIntDef(GetField(s, 0, ","), 0);
    r.Top = StrToIntDef(GetField(s, 1, ","), 0);
    r.Right = StrToIntDef(GetField(s, 2, ","), 0);
    r.Bottom = StrToIntDef(GetField(std::string(s) + ',', 3, ","), 0);
    return r;
}
