// Case folding and comparison of Windows-1252 text. This one table is used everywhere a
// string is compared or upper-cased without regard to case; the C locale is never consulted,
// so sorted lists come out in the same order on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win1252 {

// Upper-case of one byte (a-z, the accented lower-case letters, and the three letters
// whose capitals lie elsewhere in the code page: s caron, oe, z caron, y diaeresis).
unsigned char ToUpper(unsigned char c);
unsigned char ToLower(unsigned char c);

// The upper-case table itself, for hot loops that fold whole texts.
const unsigned char* UpperTable();

// Upper-cases s into out (resized to s's length; its capacity is reused). Folding a text
// once this way and searching it case-sensitively for folded terms gives the same result as
// a case-insensitive search, without folding the text again for every term.
void UpperInto(std::string_view s, std::string& out);

// The Unicode code point of a byte. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) give the control character of the same value, so every byte has
// a code point and comes back from it unchanged.
uint32_t ToCodePoint(unsigned char c);
// False for the five undefined bytes.
bool IsDefined(unsigned char c);
// The byte of a code point: -1 when the code page has none. The controls U+0081, U+008D,
// U+008F, U+0090 and U+009D give their bytes only with keepUndefined (the round trip of
// ToCodePoint); otherwise they have none either.
int FromCodePoint(uint32_t cp, bool keepUndefined = false);

}  // namespace win1252

std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// Negative, zero or positive as a is before, equal to or after b, comparing byte values
// after upper-casing both.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// Plain byte-value comparison.
int AnsiCompareStr(std::string_view a, std::string_view b);
