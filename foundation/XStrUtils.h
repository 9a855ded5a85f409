// Free functions on 8-bit Windows-1252 strings that the whole program uses: the position
// search behind every "contains" test of the filters, extraction between markers, delimited
// fields, replacement, padding, version and rectangle texts, byte-size and duration texts,
// file-dialog filter entries and dequoting.
//
// Positions are 1-based, as the callers count them; 0 means "not found". "Ignoring case"
// always means both texts upper-cased through the one Windows-1252 table (Win1252.h).
// Pure functions: no state, any thread; none of them throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/XTypes.h"

// The line break of every text the program writes.
inline constexpr const char* CRLF = "\r\n";

// Position of the first occurrence of sub in s that begins at or after start (below 1 counts
// as 1); 0 when sub or s is empty or there is none. Every occurrence is found ("aab" in
// "aaab" at 2).
// PosEx(sub, s, start, false) equals PosEx(upper(sub), upper(s), start, true). To search one
// text for many terms, fold the text once (win1252::UpperInto) and the terms once, and call
// the case-sensitive form.
int64_t PosEx(std::string_view sub, std::string_view s, int64_t start, bool caseSensitive);
// Position of the last occurrence of sub in s that ends at or before position start. Start
// -1, or beyond the end of s, means the end of s; any other start below 1 gives 0.
int64_t PosBack(std::string_view sub, std::string_view s, int64_t start, bool caseSensitive);
int64_t CountChar(std::string_view s, char c);
// Every occurrence of oldText replaced by newText, left to right, without rescanning what
// was inserted. An empty oldText changes nothing.
std::string ReplaceText(std::string_view oldText, std::string_view newText, std::string_view s,
                        bool caseSensitive);
// The text between the first startText at or after start and the next endText after it;
// empty when either is missing.
std::string Between(std::string_view startText, std::string_view endText, std::string_view s, int64_t start,
                    bool caseSensitive);
// As Between, but up to the last endText of the whole of s; empty when that lies before the
// end of startText.
std::string BetweenToLast(std::string_view startText, std::string_view endText, std::string_view s,
                          int64_t start, bool caseSensitive);
// Field index of s: field 0 is the text before the first delimiter, field n the text after
// the n-th delimiter up to the next one. A field not followed by a delimiter is empty, so
// the last field of a list is read by appending one delimiter to s first.
std::string GetField(std::string_view s, int index, std::string_view delimiter);
// s with "0" put in front until it has width characters.
std::string PadLeftZeros(std::string_view s, int width);
// A decimal integer (leading blanks and a sign allowed, nothing after the digits) or def
// when the text is no 32-bit number.
int32_t StrToIntDef(std::string_view s, int32_t def);
// A number as the class library reads it: decimal as StrToIntDef, or up to eight hexadecimal
// digits after "$" or "0x" (after the blanks and the sign). False when the text is no number.
bool TryStrToInt(std::string_view s, int32_t& value);
// s without the blanks and control characters (bytes up to 32) at both ends.
std::string Trim(std::string_view s);

// "%0.2f KB" of size/1024 for unit 1, MB for 2, GB for 3, else "%0.0f bytes"; the decimal
// separator is the locale's (XSafeFormat.h).
std::string FormatByteSize(double size, int unit);
// KB when size is at most limitKB * 1024, else MB, with two decimals.
std::string FormatKBOrMB(double size, int32_t limitKB);
// "m min s sec" below an hour; else "h hour m min" (both 0 from 25 hours on).
std::string FormatDuration(int64_t seconds, std::string_view hourWord, std::string_view minuteWord,
                           std::string_view secondWord);
// One file-dialog filter entry "description (mask)|mask", and entries joined with "|".
std::string MakeFilterEntry(std::string_view description, std::string_view mask);
std::string JoinFilterEntries(const std::vector<std::string>& entries);
// s (up to its first NUL) without its outer quote characters and with doubled inner ones
// made single; s unchanged when it is not quoted.
std::string DequoteText(std::string_view s, char quote);

// "major.minor.release.build".
std::string VersionToStr(uint32_t major, uint32_t minor, uint32_t release, uint32_t build);
// The four numbers of a version text; missing or non-numeric parts are 0 ("1.2" gives
// 1, 0, 0, 0 because a field must be followed by a "."). Each part is read as a 32-bit
// number and kept in 32 bits, or in 16 bits by the second form.
void StrToVersion(std::string_view s, uint32_t& major, uint32_t& minor, uint32_t& release, uint32_t& build);
void StrToVersion(std::string_view s, uint16_t& major, uint16_t& minor, uint16_t& release, uint16_t& build);
// "left,top,right,bottom" read the same way; an empty text gives 0, 0, 0, 0.
TRect StrToRect(std::string_view s);
