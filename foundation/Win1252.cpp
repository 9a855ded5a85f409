/*
 * Case tables for Windows-1252 bytes are built once, on first use. They drive the upper- and
 * lower-casing of single bytes and whole strings, and the case-insensitive comparison. Code point
 * conversion reads only the 32-entry table of the bytes 0x80-0x9F. Every case function reaches the
 * tables through tables() or UpperTable(), so none of them ever sees the tables unbuilt.
 */
#include "foundation/Win1252.h"

#include <array>

#include "platform/Utf8.h"

namespace {

// Code points of the bytes 0x80-0x9F; 0 where the code page defines none.
const uint16_t* const High = platform::kCp1252High;

struct Tables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            upper[i] = static_cast<unsigned char>(i);
            lower[i] = static_cast<unsigned char>(i);
        }
        // Each pair writes both directions. A byte in no pair stays mapped to itself, so digits,
        // signs and bytes like 0xF7 pass through unchanged.
        auto pair = [this](int lo, int up) {
            upper[lo] = static_cast<unsigned char>(up);
            lower[up] = static_cast<unsigned char>(lo);
        };
        for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
        pair(0x9A, 0x8A);  // s caron
        pair(0x9C, 0x8C);  // oe
        pair(0x9E, 0x8E);  // z caron
        // The capital of 0xFF is not 0xFF - 32, so it is paired here and the loop below stops at
        // 0xFE.
        pair(0xFF, 0x9F);  // y diaeresis
        for (int c = 0xE0; c <= 0xFE; ++c) {
            if (c != 0xF7) pair(c, c - 32);  // 0xF7 is the division sign
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

}  // namespace

namespace win1252 {

unsigned char ToUpper(unsigned char c) { return tables().upper[c]; }
unsigned char ToLower(unsigned char c) { return tables().lower[c]; }
const unsigned char* UpperTable() { return tables().upper.data(); }

void UpperInto(std::string_view s, std::string& out)
{
    const unsigned char* up = UpperTable();
    out.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(up[static_cast<unsigned char>(s[i])]);
}

bool IsDefined(unsigned char c) { return c < 0x80 || c >= 0xA0 || High[c - 0x80] != 0; }

uint32_t ToCodePoint(unsigned char c)
{
    if (c < 0x80 || c >= 0xA0 || High[c - 0x80] == 0) return c;
    return High[c - 0x80];
}

int FromCodePoint(uint32_t cp, bool keepUndefined)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    if (cp < 0xA0) return keepUndefined && !IsDefined(static_cast<unsigned char>(cp)) ? static_cast<int>(cp) : -1;
    // Only code points above 0xFF get here, so the zeros of undefined entries can never match.
    for (int i = 0; i < 32; ++i)
        if (High[i] == cp) return 0x80 + i;
    return -1;
}

}  // namespace win1252

std::string AnsiUpperCase(std::string_view s)
{
    std::string r;
    win1252::UpperInto(s, r);
    return r;
}

std::string AnsiLowerCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = static_cast<char>(win1252::ToLower(static_cast<unsigned char>(c)));
    return r;
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
    const unsigned char* up = win1252::UpperTable();
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = up[static_cast<unsigned char>(a[i])];
        const int cb = up[static_cast<unsigned char>(b[i])];
        // Returns the difference of the folded bytes: comparing "ab" with "AC" gives 'B' - 'C' =
        // -1.
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    // The strings are equal over the shorter length, so the shorter string comes first.
    return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    // The length check comes first, which skips the byte loop whenever the sizes differ.
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

int AnsiCompareStr(std::string_view a, std::string_view b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
