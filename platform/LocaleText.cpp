/*
 * Turns locale-encoded C library text into UTF-8 in one of three ways. Pure ASCII is returned
 * unchanged. A UTF-8 or unnamed codeset only has malformed sequences repaired. Any other codeset
 * goes through iconv, and each byte it cannot convert becomes U+FFFD.
 */
#include "platform/LocaleText.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/Utf8.h"

namespace platform {

namespace {

constexpr char kReplacement[] = "\xef\xbf\xbd";  // U+FFFD

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8Name(const char* codeset)
{
    return ::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0;
}

// UTF-8 text whose malformed sequences each become U+FFFD.
std::string ValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t n = DecodeUtf8(text, i, cp);
        // A byte that starts no valid sequence becomes one U+FFFD and decoding resumes at the next
        // byte, so three stray bytes give three replacements.
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace

std::string LocaleTextToUtf8(std::string_view text)
{
    if (IsAscii(text)) return std::string(text);
    const char* codeset = ::nl_langinfo(CODESET);
    // A missing or empty codeset name is treated like UTF-8: the bytes are kept and only repaired.
    if (codeset == nullptr || *codeset == '\0' || IsUtf8Name(codeset)) return ValidUtf8(text);
    const iconv_t cd = ::iconv_open("UTF-8", codeset);
    // If iconv cannot convert from this codeset, the text is still returned, repaired as UTF-8.
    if (cd == reinterpret_cast<iconv_t>(-1)) return ValidUtf8(text);
    std::string out;
    // A mutable copy, because iconv advances a non-const input pointer.
    std::string in(text);
    char* from = in.data();
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
        char* to = buffer;
        size_t room = sizeof buffer;
        const size_t rc = ::iconv(cd, &from, &left, &to, &room);
        out.append(buffer, static_cast<size_t>(to - buffer));
        // A result other than -1 means all input was converted, so left is 0 and the loop ends.
        // E2BIG only means the 256-byte buffer filled; its bytes are already appended, so the loop
        // continues with an empty buffer.
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // A byte of no character of the set (or a character cut off at the end).
        out += kReplacement;
        // Exactly one byte is skipped, and conversion retries from the byte after it.
        ++from;
        --left;
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace platform
