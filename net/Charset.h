// Conversion of mail text in any charset into the system's Windows-1252 bytes. A character
// that Windows-1252 cannot represent, and an invalid byte sequence, becomes "?". The common
// charsets (TMailCharset) are converted here directly; every other charset that the C
// library's iconv knows goes through iconv (CharsetToWin1252).
// Pure; any thread (each thread keeps its own iconv converters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class TMailCharset { mcAscii, mcUtf8, mcLatin1, mcLatin9, mcWin1252, mcUnknown };

// By the charset's name or a common alias, ignoring case and an RFC 2231 "*language" suffix.
TMailCharset MailCharsetByName(std::string_view name);
// bytes in charset -> Windows-1252. ASCII passes unchanged in every charset; the other bytes
// of an unknown charset become "?".
std::string ToWin1252(TMailCharset charset, std::string_view bytes);
// bytes in the charset called name -> Windows-1252: the conversions above for the charsets
// that MailCharsetByName knows, iconv for any other (a few names that mail programs use and
// iconv lacks are mapped: "ks_c_5601-1987", "x-sjis"; "gb2312" is read as its superset GBK).
// A name that neither knows, or that is no plausible charset name (over 40 characters, or
// characters other than letters, digits and "-_.:+()"), leaves ASCII as it is and makes every
// other byte "?". The result is never longer than bytes.
std::string CharsetToWin1252(std::string_view name, std::string_view bytes);
std::string Utf8ToWin1252(std::string_view utf8);
// Windows-1252 -> UTF-8 (the five undefined bytes become U+FFFD).
std::string Win1252ToUtf8(std::string_view text);
// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// The Windows-1252 byte of a Unicode code point, or -1 when it has none.
int Win1252FromCodePoint(uint32_t codePoint);
