// Conversion of mail text in the common charsets into the system's Windows-1252 bytes. A
// character that Windows-1252 cannot represent, and an invalid byte sequence, becomes "?".
// Pure; any thread.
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
std::string Utf8ToWin1252(std::string_view utf8);
// Windows-1252 -> UTF-8 (the five undefined bytes become U+FFFD).
std::string Win1252ToUtf8(std::string_view text);
// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// The Windows-1252 byte of a Unicode code point, or -1 when it has none.
int Win1252FromCodePoint(uint32_t codePoint);
