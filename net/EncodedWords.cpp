/*
 * Turns header text with RFC 2047 encoded words into Windows-1252. DecodeHeaderText scans for "=?"
 * and lets EncodedWordAt parse and decode each candidate with DecodeQ or DecodeB. It collects the
 * bytes of consecutive words in one charset in pending until a literal, a charset change or the
 * end forces a flush through CharsetToWin1252. Literal stretches between words go through
 * RawHeaderTextToWin1252, and Blank replaces control characters last. EncodedWordLength reuses
 * EncodedWordAt, so address parsing recognises exactly the words this decoder would decode.
 */
#include "net/EncodedWords.h"

#include <optional>

#include "foundation/Win1252.h"
#include "net/Charset.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string DecodeQ(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // Reached only when two hex digits follow; otherwise, as with "=4" at the end or
            // "=G1", the else branch copies the "=" as it is.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> DecodeB(std::string_view text)
{
    // At most two trailing "=" are padding; a third stays, fails Base64Value and rejects the word.
    for (int pad = 0; pad < 2 && !text.empty() && text.back() == '='; ++pad) text.remove_suffix(1);
    // One character past a group of four carries no whole byte: the text was cut.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = Base64Value(c);
        if (v < 0) return std::nullopt;
        // Each character adds six bits, and once eight or more are held the top eight form a byte.
        // Example "QQ": Q is 16, so after two characters bits is 1040 with count 12, giving (1040
        // >> 4) & 0xFF = 65 ("A"), and the four leftover bits are dropped. Only the lowest count +
        // 8 bits are ever read, so bits shifted past 32 do not matter.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

struct TWord {
    size_t End = 0;  // position after "?="
    std::string_view Charset;  // the name, without an RFC 2231 "*language" suffix
    std::string Bytes;
};

bool IsTokenChar(char c)
{
    // Charset names and encoded text end at a blank, a control character, DEL or "?"; bytes above
    // 127 count as token characters.
    return static_cast<unsigned char>(c) > 32 && c != '?' && c != 0x7f;
}

// An encoded word starting at s[pos] ("=?"), or nothing.
std::optional<TWord> EncodedWordAt(std::string_view s, size_t pos)
{
    size_t i = pos + 2;
    const size_t charsetStart = i;
    while (i < s.size() && IsTokenChar(s[i])) ++i;
    // Needs a non-empty charset followed by "?X?" with a one-character X; i + 2 >= s.size() also
    // rejects a candidate with no room left for the text.
    if (i == charsetStart || i + 2 >= s.size() || s[i] != '?' || s[i + 2] != '?') return std::nullopt;
    const std::string_view charset = s.substr(charsetStart, i - charsetStart);
    const char encoding = s[i + 1];
    const size_t textStart = i + 3;
    size_t j = textStart;
    while (j < s.size() && IsTokenChar(s[j])) ++j;
    if (j + 1 >= s.size() || s[j] != '?' || s[j + 1] != '=') return std::nullopt;
    const std::string_view text = s.substr(textStart, j - textStart);
    TWord word;
    word.End = j + 2;
    // Cuts at the first "*", so "utf-8*en" is looked up as "utf-8". The view points into s, which
    // must outlive the word.
    word.Charset = charset.substr(0, charset.find('*'));
    if (encoding == 'Q' || encoding == 'q') {
        word.Bytes = DecodeQ(text);
    } else if (encoding == 'B' || encoding == 'b') {
        std::optional<std::string> bytes = DecodeB(text);
        if (!bytes) return std::nullopt;
        word.Bytes = std::move(*bytes);
    } else {
        return std::nullopt;
    }
    return word;
}

bool IsAllWhite(std::string_view s)
{
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

void Blank(std::string& s)
{
    for (char& c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 32 && c != '\t') || b == 0x7f) c = ' ';
    }
}

}  // namespace

size_t EncodedWordLength(std::string_view s, size_t pos)
{
    // EncodedWordAt assumes s[pos] starts "=?" and reads from pos + 2, so the prefix is checked
    // here first.
    if (pos >= s.size() || s.substr(pos, 2) != "=?") return 0;
    const std::optional<TWord> word = EncodedWordAt(s, pos);
    return word ? word->End - pos : 0;
}

std::string RawHeaderTextToWin1252(std::string_view text, std::string_view rawCharset)
{
    bool high = false;
    for (char c : text) high = high || static_cast<unsigned char>(c) >= 0x80;
    if (!high) return std::string(text);
    // Valid UTF-8 is preferred to the named charset.
    if (IsValidUtf8(text)) return Utf8ToWin1252(text);
    switch (MailCharsetByName(rawCharset)) {
    // Only Latin-9 and names that MailCharsetByName does not know go through CharsetToWin1252.
    // With the other four, or with an empty rawCharset, the bytes are kept and taken as
    // Windows-1252.
    case TMailCharset::mcLatin9:
    case TMailCharset::mcUnknown:
        if (!rawCharset.empty()) return CharsetToWin1252(rawCharset, text);
        break;
    case TMailCharset::mcAscii:
    case TMailCharset::mcUtf8:
    case TMailCharset::mcLatin1:
    case TMailCharset::mcWin1252:
        break;
    }
    return std::string(text);
}

std::string DecodeHeaderText(std::string_view value, std::string_view rawCharset)
{
    std::string out;
    std::string pending;  // bytes of adjacent encoded words in one charset
    std::string_view pendingCharset;
    bool afterWord = false;
    size_t literalStart = 0;
    size_t pos = 0;
    // Converts the collected bytes in one call, so a multi-byte character split across two words
    // comes out whole.
    auto flush = [&] {
        if (!pending.empty()) out += CharsetToWin1252(pendingCharset, pending);
        pending.clear();
    };
    while ((pos = value.find("=?", pos)) != std::string_view::npos) {
        std::optional<TWord> word = EncodedWordAt(value, pos);
        // A "=?" that starts no valid word stays in the literal text, and the search resumes two
        // bytes on.
        if (!word) {
            pos += 2;
            continue;
        }
        const std::string_view literal = value.substr(literalStart, pos - literalStart);
        // Whitespace between two words is dropped. Any other literal, including whitespace before
        // the first word, ends the pending run and is converted on its own.
        if (!(afterWord && IsAllWhite(literal))) {
            flush();
            out += RawHeaderTextToWin1252(literal, rawCharset);
        } else if (!AnsiSameText(word->Charset, pendingCharset)) {
            // Adjacent words in different charsets cannot share a conversion.
            flush();
        }
        pendingCharset = word->Charset;
        pending += word->Bytes;
        afterWord = true;
        // Both the search and the next literal resume after "?=".
        pos = literalStart = word->End;
    }
    flush();
    out += RawHeaderTextToWin1252(value.substr(literalStart), rawCharset);
    // Runs last, over the converted text, so control bytes from decoded words (such as a Q-encoded
    // "=0A") become blanks too.
    Blank(out);
    return out;
}
