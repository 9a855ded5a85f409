// Windows-1252, the code page of the system's strings, and UTF-8, the encoding of the
// desktop's files and of most file names: the code points of the code page's bytes 0x80 to
// 0x9F, one UTF-8 sequence decoded, the conversion of a text to UTF-8 and the test for
// well-formed UTF-8. The one table of the code page lives here; foundation's case folding
// and the mail charsets use it.
// Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Code points of the bytes 0x80-0x9F; 0 where the code page defines none (0x81, 0x8D,
// 0x8F, 0x90, 0x9D).
extern const uint16_t kCp1252High[32];

// Decodes one UTF-8 sequence at s[i] into cp; its length, or 0 when it is not well-formed
// (overlong forms, surrogates and values above U+10FFFF are not).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp);
// True when bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// Windows-1252 text in UTF-8 (the five undefined bytes become U+FFFD).
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace platform
