#include "foundation/XTagScan.h"

#include <algorithm>

#include "foundation/Win1252.h"
#include "foundation/XErrors.h"

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// before + tag + after, upper-cased as the scanned text is.
std::string FoldedTag(std::string_view before, std::string_view tag, std::string_view after)
{
    std::string s;
    s.reserve(before.size() + tag.size() + after.size());
    s.append(before).append(tag).append(after);
    return AnsiUpperCase(s);
}

}  // namespace

void CheckTagTextSize(std::string_view text)
{
    if (text.size() <= TagTextMaxSize) return;
    XError.SetError(xeRead, 0,
                    "Tag text of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                        std::to_string(TagTextMaxSize) + " bytes",
                    true);
}

TXTagScan::TXTagScan(std::string_view text) : text_(text) { win1252::UpperInto(text, folded_); }

size_t TXTagScan::find(std::string_view needle, size_t from, size_t end) const
{
    if (needle.empty() || from >= end || needle.size() > end - from) return npos;
    // A search of the string view (memchr for the first byte, then a compare) looks at the
    // text only up to the hit, also under the address sanitizer, whose memmem checks the
    // whole range on every call.
    const size_t p = std::string_view(folded_).substr(from, end - from).find(needle);
    return p == npos ? npos : from + p;
}

size_t TXTagScan::findLast(std::string_view needle, size_t from, size_t end) const
{
    if (needle.empty() || from >= end || needle.size() > end - from) return npos;
    const size_t p = std::string_view(folded_).substr(from, end - from).rfind(needle);
    return p == npos ? npos : from + p;
}

TXTagScan::TRange TXTagScan::Element(std::string_view tag, const TRange& within, bool toLast) const
{
    const std::string open = FoldedTag("<", tag, ">");
    const std::string close = FoldedTag("</", tag, ">");
    const size_t p1 = find(open, within.Begin, within.End);
    if (p1 == npos) return {};
    const size_t begin = p1 + open.size();
    const size_t p2 = toLast ? findLast(close, begin, within.End) : find(close, begin, within.End);
    if (p2 == npos) return {};
    return {begin, p2, true};
}

size_t TXTagScan::openTagEnd(size_t after, size_t end, std::string_view tag, std::string_view& name) const
{
    name = {};
    const size_t gt = find(">", after, end);
    if (gt == npos) return npos;
    static constexpr std::string_view attr = "NAME=\"";
    const size_t p = find(attr, after, gt);
    if (p == npos) return gt;
    // The name runs to the next double quote; it may hold ">" (names are not escaped), so
    // the open tag ends at the first ">" after it.
    const size_t nb = p + attr.size();
    const size_t window = std::min(end, nb + TagTextMaxNameSize + 1);
    const size_t ne = find("\"", nb, window);
    if (ne == npos && window == end) return gt;  // the text ends before the name does
    if (ne == npos) {
        XError.SetError(xeRead, 0,
                        "A name attribute of a \"" + std::string(tag) + "\" element is longer than " +
                            std::to_string(TagTextMaxNameSize) + " bytes",
                        true);
    }
    name = text_.substr(nb, ne - nb);
    return find(">", ne, end);
}

void TXTagScan::ScanItems(std::string_view tag, const TRange& within, std::vector<TItemElement>& out) const
{
    const std::string open = FoldedTag("<", tag, "");
    const std::string close = FoldedTag("</", tag, ">");
    const size_t first = out.size();
    size_t pos = within.Begin;
    while (pos < within.End) {
        const size_t hit = find(open, pos, within.End);
        if (hit == npos) break;
        const size_t after = hit + open.size();
        if (after >= within.End) break;
        if (folded_[after] != '>' && !IsBlank(folded_[after])) {
            pos = hit + 1;  // another element whose name begins with the tag
            continue;
        }
        std::string_view name;
        const size_t gt = openTagEnd(after, within.End, tag, name);
        if (gt == npos) break;  // the open tag never ends
        const size_t end = find(close, gt + 1, within.End);
        if (end == npos) break;  // no close tag follows: no further element is complete
        if (out.size() - first >= TagTextMaxItems) {
            XError.SetError(xeRead, 0,
                            "More than " + std::to_string(TagTextMaxItems) + " \"" + std::string(tag) +
                                "\" elements in one group",
                            true);
        }
        out.push_back({text_.substr(gt + 1, end - gt - 1), name});
        pos = end + close.size();
    }
}
