// Building and reading tagged values ("<tag>value</tag>") with entity escaping: the pieces the
// tag text of the server answers, server lists and the advertising feed is made of.
// Tags are found without regard to case. Pure functions; any thread; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string MakeOpenTag(std::string_view tag);
// "<tag name="name">", or MakeOpenTag without a name.
std::string MakeOpenTagNamed(std::string_view tag, std::string_view name);
std::string MakeCloseTag(std::string_view tag);
// ' " & < > as "&apos;" "&quot;" "&amp;" "&lt;" "&gt;".
std::string EscapeTagText(std::string_view s);
// Replaces "&lt;", "&gt;", "&amp;", "&apos;", "&quot;" in this order, each over the whole text
// (so "&amp;apos;" becomes "'").
std::string UnescapeTagText(std::string_view s);
// Open tag, [CR LF], the value, [CR LF], close tag; MakeTagText escapes the value,
// MakeTagRaw and MakeNamedTagText do not.
std::string MakeTagText(std::string_view tag, std::string_view value, bool lineBreaks);
std::string MakeTagRaw(std::string_view tag, std::string_view value, bool lineBreaks);
std::string MakeNamedTagText(std::string_view tag, std::string_view name, std::string_view value, bool lineBreaks);
// The content of the first element tag at or after start (1-based); empty when missing.
std::string ReadTagText(std::string_view tag, std::string_view text, int64_t start);  // unescaped
std::string ReadTagRaw(std::string_view tag, std::string_view text, int64_t start);
// From the first open tag at or after start up to the last close tag of the text.
std::string ReadTagRawToLast(std::string_view tag, std::string_view text, int64_t start);
