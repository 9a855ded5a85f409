// The program's own digit codec: numbers written with a 36-symbol alphabet in any base from 2
// to 36, texts encoded one character per group of digits, and a fixed character permutation.
// Built-in texts (translation values, server names, script paths) are stored this way.
//
// Group width for base b: 32 / b rounded up below 32, else 2 (base 36: 2, 25: 2, 8: 4).
// The decoders do not validate: a symbol outside the alphabet counts as -1 and a group's
// value is truncated to one character. They never read past the end of their input.
// Pure functions; any thread; a base outside 2..36 gives an empty text (or 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The alphabet; the symbol at index d stands for the digit value d. Its first symbol is "0",
// so zero-padding with "0" keeps a number's value.
inline constexpr std::string_view DigitAlphabet = "0123456789qwertyuiopasdfghjklzxcvbnm";

int GroupWidth(int base);
// The digits of value in base, most significant first, padded with "0" to width (0: none).
std::string IntToBase(uint32_t value, int base, int width);
// Sum of (alphabet index of each symbol) x base^(place from the right); arithmetic wraps
// modulo 2^64 for overlong texts.
int64_t BaseToInt(std::string_view digits, int base);
// Each character as IntToBase(its code, base, GroupWidth(base)).
std::string BaseEncode(std::string_view s, int base);
// Characters from successive groups of GroupWidth(base) symbols; a group is decoded while its
// first position lies before the last character (a short last group decodes what it has).
std::string BaseDecode(std::string_view digits, int base);
// As BaseDecode, but a backspace, line feed, carriage return or blank where a group would
// begin is copied to the result and the scan moves on by one character.
std::string BaseDecodeSkipBlanks(std::string_view digits, int base);
std::string OctDecode(std::string_view digits);
// A fixed permutation of the characters of s (same length, same characters) and its inverse.
std::string PermuteText(std::string_view s);
std::string UnpermuteText(std::string_view s);
