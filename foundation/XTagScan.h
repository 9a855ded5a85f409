// The reading side of tag text: a text folded once (Windows-1252 upper case) so that every
// open and close tag is found by a plain forward search, whatever the case of the text, and
// the scan of a group's item elements. Every search moves forward, so reading a text costs
// time in proportion to its length.
//
// Limits of a read (each a code-13 failure with its own message): the whole text, the item
// elements of one group, the length of one name attribute.
// Ownership: the scan keeps a view of the text; the text must outlive it. Any thread (the
// failures are recorded in XError, which belongs to the GUI thread: call it there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t TagTextMaxSize = size_t{16} << 20;
inline constexpr size_t TagTextMaxItems = 100000;
inline constexpr size_t TagTextMaxNameSize = 4096;

// Records code 13 with a message naming the limit and raises, when text is over the size
// limit.
void CheckTagTextSize(std::string_view text);

class TXTagScan {
public:
    explicit TXTagScan(std::string_view text);

    // A part of the text: [Begin, End), and whether the element it belongs to was found.
    struct TRange {
        size_t Begin = 0;
        size_t End = 0;
        bool Found = false;
        size_t Size() const { return End - Begin; }
    };
    // One item element: its content (after the open tag, up to the close tag) and the name
    // attribute of its open tag.
    struct TItemElement {
        std::string_view Text;
        std::string_view Name;
    };

    std::string_view Text() const { return text_; }
    TRange Whole() const { return {0, text_.size(), true}; }
    std::string_view Of(const TRange& r) const { return text_.substr(r.Begin, r.Size()); }

    // The content of the first element tag inside within: from the end of its first open tag
    // to the next close tag, or (toLast) to the last close tag inside within. Not found when
    // the open tag or a close tag after it is missing.
    TRange Element(std::string_view tag, const TRange& within, bool toLast) const;

    // The item elements of tag inside within, in order. An open tag counts only when the
    // character after the tag name is a blank or ">" ("<servers" is no "server" element). Its
    // name is the text between name=" and the next double quote, when that attribute begins
    // before the first ">" of the tag; the open tag then ends at the first ">" after the name
    // (a name may hold any character but the double quote). The element runs to the next
    // close tag after its open tag; the scan goes on after it and ends at an element that is
    // not closed. Over TagTextMaxItems elements, or a name attribute over TagTextMaxNameSize
    // bytes, records code 13 and raises.
    void ScanItems(std::string_view tag, const TRange& within, std::vector<TItemElement>& out) const;

private:
    size_t find(std::string_view foldedNeedle, size_t from, size_t end) const;
    size_t findLast(std::string_view foldedNeedle, size_t from, size_t end) const;
    // The position of the ">" that ends the open tag whose name ends at after (npos when
    // there is none), and its name attribute.
    size_t openTagEnd(size_t after, size_t end, std::string_view tag, std::string_view& name) const;

    std::string_view text_;
    std::string folded_;
};
