/*
 * Builds tag strings by joining pieces and reads element content through Between and
 * BetweenToLast. MakeTagText escapes the value before wrapping it, and ReadTagText unescapes only
 * after the raw read, so an escaped "<" or ">" in a value cannot end an element early. Names and
 * raw values go in unchanged.
 */
#include "foundation/XTagHelpers.h"

#include <initializer_list>

#include "foundation/XStrUtils.h"

namespace {

std::string Concat(std::initializer_list<std::string_view> parts)
{
    std::string r;
    for (std::string_view p : parts) r.append(p);
    return r;
}

// Open tag, then CR LF before and after the value when lineBreaks is set, then the close tag; e.g.
// tag "a" with value "1" gives "<a>1</a>", or "<a>", CR LF, "1", CR LF, "</a>".
std::string Wrap(const std::string& open, std::string_view tag, std::string_view value, bool lineBreaks)
{
    std::string r = open;
    if (lineBreaks) r += CRLF;
    r.append(value);
    if (lineBreaks) r += CRLF;
    return r + MakeCloseTag(tag);
}

}  // namespace

std::string MakeOpenTag(std::string_view tag) { return Concat({"<", tag, ">"}); }

std::string MakeOpenTagNamed(std::string_view tag, std::string_view name)
{
    if (name.empty()) return MakeOpenTag(tag);
    return Concat({"<", tag, " name=\"", name, "\">"});
}

std::string MakeCloseTag(std::string_view tag) { return Concat({"</", tag, ">"}); }

std::string EscapeTagText(std::string_view s)
{
    std::string r;
    // Reserves for the size with no entities; each entity adds up to five bytes, which the appends
    // grow into.
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\'': r += "&apos;"; break;
        case '"': r += "&quot;"; break;
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        default: r += c;
        }
    }
    return r;
}

std::string UnescapeTagText(std::string_view s)
{
    std::string r = ReplaceText("&lt;", "<", s, true);
    r = ReplaceText("&gt;", ">", r, true);
    r = ReplaceText("&amp;", "&", r, true);
    r = ReplaceText("&apos;", "'", r, true);
    return ReplaceText("&quot;", "\"", r, true);
}

std::string MakeTagText(std::string_view tag, std::string_view value, bool lineBreaks)
{
    return Wrap(MakeOpenTag(tag), tag, EscapeTagText(value), lineBreaks);
}

std::string MakeTagRaw(std::string_view tag, std::string_view value, bool lineBreaks)
{
    return Wrap(MakeOpenTag(tag), tag, value, lineBreaks);
}

std::string MakeNamedTagText(std::string_view tag, std::string_view name, std::string_view value, bool lineBreaks)
{
    return Wrap(MakeOpenTagNamed(tag, name), tag, value, lineBreaks);
}

std::string ReadTagText(std::string_view tag, std::string_view text, int64_t start)
{
    return UnescapeTagText(ReadTagRaw(tag, text, start));
}

std::string ReadTagRaw(std::string_view tag, std::string_view text, int64_t start)
{
    return Between(MakeOpenTag(tag), MakeCloseTag(tag), text, start, false);
}

// Runs to the last close tag, so content that holds further elements of the same tag stays whole.
std::string ReadTagRawToLast(std::string_view tag, std::string_view text, int64_t start)
{
    return BetweenToLast(MakeOpenTag(tag), MakeCloseTag(tag), text, start, false);
}
