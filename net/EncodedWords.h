// Decoding of header text into Windows-1252 (RFC 2047 encoded words, and raw 8-bit text).
//
// DecodeHeaderText(value):
// - An encoded word "=?charset?Q?text?=" or "=?charset?B?text?=" (encoding letter in either
//   case; any charset that CharsetToWin1252 (Charset.h) knows, an RFC 2231 "*language" suffix
//   ignored; an unknown one keeps ASCII and gives "?" for other bytes) is replaced by its
//   decoded text. Q: "_" is a blank, "=XX" a hexadecimal byte, any other "=" stays as it is.
//   B: base64, padding ("=" or "==" at the end) optional; a word with other characters, or
//   whose length leaves one character over a group of four, is not decoded.
// - Words are recognised wherever they stand (also inside other text or quotes), as mail
//   programs commonly do. Blanks and line breaks between two encoded words vanish; the bytes
//   of adjacent words in the same charset are joined before conversion, so a character split
//   across two words is kept.
// - A word that is malformed, or whose encoding letter is unknown, stays as it is.
// - Text outside encoded words that holds bytes above 127 is taken as UTF-8 when it is valid
//   UTF-8; else in rawCharset (the charset the message names for its text) when that is
//   given and is none of US-ASCII, UTF-8, ISO-8859-1 and Windows-1252; else as Windows-1252
//   already.
// - Characters that Windows-1252 lacks become "?"; control characters (below 32 except tab,
//   and 127) become blanks, so decoded text never holds a line break.
// Pure; the output is never longer than the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string DecodeHeaderText(std::string_view value, std::string_view rawCharset = {});
// The length of the well-formed encoded word that starts at s[pos] (as DecodeHeaderText
// would decode it), or 0 when none starts there.
size_t EncodedWordLength(std::string_view s, size_t pos);
// Raw text outside encoded words, as described above (UTF-8 if valid, else rawCharset or
// Windows-1252).
std::string RawHeaderTextToWin1252(std::string_view text, std::string_view rawCharset = {});
