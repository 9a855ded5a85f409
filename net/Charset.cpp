/*
 * Converts mail text from a named charset to Windows-1252. A name is first matched against a fixed
 * alias table, and known charsets are converted byte by byte. Other plausible names go through a
 * per-thread cache of iconv converters to UTF-8, then from UTF-8 to Windows-1252. Each path turns
 * what it cannot represent into "?" instead of failing, and the iconv path never returns more
 * bytes than it was given.
 */
#include "net/Charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/Win1252.h"
#include "platform/Utf8.h"

namespace {

// The bytes where ISO-8859-15 differs from ISO-8859-1, and their Windows-1252 equivalents.
struct TLatin9 {
    unsigned char Latin9;
    unsigned char Win1252;
};
constexpr TLatin9 Latin9Changes[] = {
    {0xA4, 0x80}, {0xA6, 0x8A}, {0xA8, 0x9A}, {0xB4, 0x8E},
    {0xB8, 0x9E}, {0xBC, 0x8C}, {0xBD, 0x9C}, {0xBE, 0x9F},
};

// Latin-1 and Windows-1252 agree on every byte outside 0x80 to 0x9F, so only those bytes change
// and the output keeps the input's length.
std::string Latin1ToWin1252(std::string_view bytes)
{
    std::string out(bytes);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0) c = '?';  // C1 controls: printable nowhere
    }
    return out;
}

}  // namespace

int Win1252FromCodePoint(uint32_t cp) { return win1252::FromCodePoint(cp); }

bool IsValidUtf8(std::string_view bytes) { return platform::IsValidUtf8(bytes); }

// Decodes one code point at a time. Where DecodeUtf8 returns 0, one "?" is written and the scan
// moves on by a single byte. A code point with no Windows-1252 byte (a negative result) also
// becomes "?".
std::string Utf8ToWin1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    uint32_t cp = 0;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = platform::DecodeUtf8(utf8, i, cp);
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        const int b = Win1252FromCodePoint(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += n;
    }
    return out;
}

std::string Win1252ToUtf8(std::string_view text) { return platform::Cp1252ToUtf8(text); }

TMailCharset MailCharsetByName(std::string_view name)
{
    // Cuts the name at its first '*'. With none, find gives npos and substr keeps the whole name,
    // so "utf-8*en" matches like "utf-8".
    name = name.substr(0, name.find('*'));
    struct TAlias {
        const char* Name;
        TMailCharset Charset;
    };
    static const TAlias aliases[] = {
        {"us-ascii", TMailCharset::mcAscii},       {"ascii", TMailCharset::mcAscii},
        {"utf-8", TMailCharset::mcUtf8},           {"utf8", TMailCharset::mcUtf8},
        {"iso-8859-1", TMailCharset::mcLatin1},    {"iso8859-1", TMailCharset::mcLatin1},
        {"iso_8859-1", TMailCharset::mcLatin1},    {"latin1", TMailCharset::mcLatin1},
        {"l1", TMailCharset::mcLatin1},            {"iso-8859-15", TMailCharset::mcLatin9},
        {"iso8859-15", TMailCharset::mcLatin9},    {"iso_8859-15", TMailCharset::mcLatin9},
        {"latin-9", TMailCharset::mcLatin9},       {"latin9", TMailCharset::mcLatin9},
        {"windows-1252", TMailCharset::mcWin1252}, {"cp1252", TMailCharset::mcWin1252},
        {"x-cp1252", TMailCharset::mcWin1252},     {"windows1252", TMailCharset::mcWin1252},
    };
    // The first alias that AnsiSameText finds equal wins; any other name gives mcUnknown.
    for (const TAlias& a : aliases)
        if (AnsiSameText(name, a.Name)) return a.Charset;
    return TMailCharset::mcUnknown;
}

namespace {

constexpr size_t MaxCharsetName = 40;
constexpr size_t MaxConverters = 8;
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

// Accepts only 1 to 40 characters, each an ASCII letter, a digit or one of the punctuation marks
// listed, before a name is handed to iconv_open.
bool PlausibleCharsetName(std::string_view name)
{
    if (name.empty() || name.size() > MaxCharsetName) return false;
    for (char c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && std::strchr("-_.:+()", c) == nullptr) return false;
    }
    return true;
}

// Names that mail programs write and iconv does not know (or knows only as a narrower set).
std::string IconvName(std::string_view name)
{
    struct TAlias {
        const char* Mail;
        const char* Iconv;
    };
    static const TAlias aliases[] = {
        {"ks_c_5601-1987", "CP949"},
        {"x-sjis", "SJIS"},
        {"gb2312", "GBK"},
    };
    for (const TAlias& a : aliases)
        if (AnsiSameText(name, a.Mail)) return a.Iconv;
    return std::string(name);
}

// The iconv converters (charset -> UTF-8) of one thread, opened on first use and kept, with
// the names iconv refused, so each name costs one iconv_open per thread.
class TConverters {
public:
    TConverters() = default;
    TConverters(const TConverters&) = delete;
    TConverters& operator=(const TConverters&) = delete;
    ~TConverters()
    {
        for (const TEntry& e : entries_)
            if (e.Cd != NoConverter) iconv_close(e.Cd);
    }

    iconv_t Get(std::string_view name)
    {
        const std::string key = AnsiUpperCase(name);
        for (const TEntry& e : entries_)
            if (e.Name == key) return e.Cd;
        if (entries_.size() >= MaxConverters) {
            if (entries_.front().Cd != NoConverter) iconv_close(entries_.front().Cd);
            entries_.erase(entries_.begin());
        }
        entries_.push_back({key, iconv_open("UTF-8", IconvName(name).c_str())});
        return entries_.back().Cd;
    }

private:
    struct TEntry {
        std::string Name;
        iconv_t Cd;
    };
    std::vector<TEntry> entries_;
};

// bytes -> UTF-8 through cd. An invalid byte becomes "?" and is skipped; a sequence cut off
// at the end becomes "?". The UTF-8 produced is bounded (4 bytes per input byte and a little).
std::string IconvToUtf8(iconv_t cd, std::string_view bytes)
{
    // With 100 input bytes the bound is 416. The loop stops once the output passes it, and the
    // result is cut to it.
    const size_t maxOut = bytes.size() * 4 + 16;
    std::string utf8;
    char buffer[1024];
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial shift state
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    bool flush = true;
    while (inLeft > 0 && utf8.size() <= maxOut) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        const int error = result == static_cast<size_t>(-1) ? errno : 0;
        utf8.append(buffer, static_cast<size_t>(out - buffer));
        // E2BIG only means the buffer filled; its bytes are already appended, so the next call
        // goes on where this one stopped.
        if (error == 0 || error == E2BIG) continue;
        utf8 += '?';
        if (error != EILSEQ) {  // EINVAL: cut off at the end
            flush = false;
            break;
        }
        // EILSEQ: skips the one offending byte and converts on from the next.
        ++in;
        --inLeft;
    }
    // Writes any closing shift sequence the converter still owes; skipped after a cut-off
    // sequence.
    if (flush) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1))
            utf8.append(buffer, static_cast<size_t>(out - buffer));
    }
    if (utf8.size() > maxOut) utf8.resize(maxOut);
    return utf8;
}

}  // namespace

std::string CharsetToWin1252(std::string_view name, std::string_view bytes)
{
    name = name.substr(0, name.find('*'));
    const TMailCharset known = MailCharsetByName(name);
    if (known != TMailCharset::mcUnknown) return ToWin1252(known, bytes);
    // Empty text or a name failing the check skips iconv and uses the mcUnknown rule.
    if (bytes.empty() || !PlausibleCharsetName(name)) return ToWin1252(TMailCharset::mcUnknown, bytes);
    // Each thread has its own cache, so no descriptor is used by two threads at once.
    thread_local TConverters converters;
    const iconv_t cd = converters.Get(name);
    if (cd == NoConverter) return ToWin1252(TMailCharset::mcUnknown, bytes);
    std::string out = Utf8ToWin1252(IconvToUtf8(cd, bytes));
    // Keeps the result no longer than the input.
    if (out.size() > bytes.size()) out.resize(bytes.size());
    return out;
}

std::string ToWin1252(TMailCharset charset, std::string_view bytes)
{
    switch (charset) {
    case TMailCharset::mcUtf8:
        return Utf8ToWin1252(bytes);
    case TMailCharset::mcWin1252:
        return std::string(bytes);
    case TMailCharset::mcLatin1:
        return Latin1ToWin1252(bytes);
    case TMailCharset::mcLatin9: {
        // C1 bytes become "?" first; then each of the eight changed bytes is mapped to its
        // Windows-1252 byte.
        std::string out = Latin1ToWin1252(bytes);
        for (char& c : out)
            for (const TLatin9& change : Latin9Changes)
                if (static_cast<unsigned char>(c) == change.Latin9) c = static_cast<char>(change.Win1252);
        return out;
    }
    case TMailCharset::mcAscii:
    case TMailCharset::mcUnknown:
        break;
    }
    // ASCII and unknown charsets keep the bytes below 0x80 and turn every other byte into "?".
    std::string out(bytes);
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return out;
}
