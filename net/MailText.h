// Small text helpers shared by the mail protocol readers: whitespace trimming, words, checked
// decimal numbers and the test for bytes that may not go into a protocol command. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mailtext {

// Space or horizontal tab (the whitespace of mail protocols).
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view Trim(std::string_view s);
// The first blank-separated word of s; rest gets what follows it, leading blanks removed.
std::string_view FirstWord(std::string_view s, std::string_view* rest = nullptr);
// A non-empty run of ASCII digits whose value is at most max; false for anything else
// (signs, blanks, overflow).
[[nodiscard]] bool ParseDecimal(std::string_view s, uint64_t max, uint64_t& value);
// True when s holds CR, LF or NUL: such an argument could end a command early or smuggle a
// second one, so it is never sent.
bool HasLineBreak(std::string_view s);
// ASCII-only case-insensitive comparison, for protocol keywords.
bool SameKeyword(std::string_view a, std::string_view b);

}  // namespace mailtext
