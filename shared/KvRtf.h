// Rich text of the data (readme, licence, descriptions, help pages): a reader of the RTF
// subset that the data uses and a writer of the same subset. The reader turns bytes into
// paragraphs of runs (text with bold, italic, underline, strike-out, size, colour and link);
// the writer turns them back into RTF that the reader reads to the same paragraphs.
//
// Read: the "{\rtf" header (blanks and a UTF-8 byte order mark may stand before it), the font
// table (skipped) and colour table, \par \line \tab, tables (\cell and \nestcell end with a
// tab, \row and \nestrow end the paragraph), \sect (ends a paragraph that has text), \page (a
// blank line), the paragraph properties \li \fi \ql \qc \qr \qj \tx with \tqr \tqc \tqdec
// (reset by \pard and, like the character properties, restored at the end of a group),
// \plain \b \i \ul \ulnone \strike \fs \cf, \'hh, \uN with \ucN (the fallback characters,
// up to the next control word or brace, are used when the code point has no Windows-1252
// byte; a pair of surrogates is one character beyond U+FFFF), escaped braces and backslash, a
// few named characters (\~ \emdash \bullet and the quotes), and HYPERLINK fields (address, or
// \l "place", or both as "address#place"; other fields inside a link's result stay part of
// the link; a field's instruction gives its link to its one result only); every other control
// word is skipped, as are "{\*...}" groups and destinations such as \info or \pict.
// Text in another code page (\ansicpg, or a font's \fcharset or \cpg in the font table,
// chosen by \f, before that the default font of \deff; \fcharset0 is Windows-1252 whatever
// \ansicpg says) is decoded through iconv, a combining mark after a letter of its page into
// the one character that iconv makes of the two where it makes one; in a double-byte page the byte after a lead byte is its trail byte, also when written as
// an escaped symbol (\'83\\). Texts are Windows-1252 bytes while every character
// of the document has a byte there, else UTF-8 (TRtfDocument::Utf8). A line break inside a
// paragraph is "\n", a tab "\t".
//
// Limits (TRtfLimits): input larger than MaxInput is refused with an error naming MaxInput,
// unless it may be what the writer made of a document read from input within MaxInput: at
// most kRtfWriterGrowth times MaxInput (and 1 KB; larger input is refused before it is read),
// with no more paragraphs, runs, characters (of text, of field instructions and colours of
// the colour table) and tab lists held by paragraphs than such input makes (a byte for each
// character, two for each paragraph's end and each change between runs, three for each list and
// two more for one with no more stops than the list before it), nothing that the writer never writes
// (skipped groups, \bin data, groups nested too deep) and no long stretch without a
// character, run or paragraph (8 KB), and written again in no more bytes than it has. Input
// that passes one of these bounds is refused
// as soon as it does, without reading the rest, and the size written again is counted without
// holding it. So the writer's own output of any document the reader accepts reads back, also
// where escapes and line breaks made it larger than MaxInput, and a document read from input
// beyond the limit takes no more memory than one within it. A link nested deeper than
// kRtfMaxLinkNesting links stays part of the link around it. A control word longer than
// MaxWord letters or a number longer than MaxDigits digits is skipped as an unknown word; groups nested deeper than MaxDepth are skipped whole. Input that
// does not start with "{\rtf" is refused; braces left open at the end are closed, text after
// the closing brace of the document is ignored.
//
// Size: a document takes memory in proportion to its input. Runs and paragraphs do not copy a
// link or a tab list: they share one value (TRtfShared). The writer writes one field for all
// the runs that share a link, with the fields of links inside it nested in it, and changes
// paragraph properties in groups that bring back those in force when they close (for a
// document read, the groups the input set them in, with the links' fields, nested as the
// input nested them: TRtfDocument::Groups, which the reader records), so its output stays
// within a small
// multiple of the input the document was read from. A large
// document's paragraphs are made room for at once (as many as the input makes at most, counted
// as the reader reads it: words in skipped groups make none; for input beyond the limit, as
// many as input within it makes, and no more are kept; where the system has no room for them
// the array grows as they come), and its large arrays and its many small objects take
// large pages where the system gives them on advice (platform::TLoadAllocator, THeapGrowth):
// filling them maps memory in 2 MB at a time, not 4 KB, which costs far less on a virtual
// machine. The advice goes with the arrays.
// Pure; any thread; nothing throws: a document that the system has no memory for is an error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HeapGrowth.h"

// A value that many runs or paragraphs hold at once: copies share one object. Compares by
// value; SameAs tells copies of one value from equal values made apart.
template <class T>
class TRtfShared {
public:
    TRtfShared() = default;
    TRtfShared(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit on purpose

    const T& Get() const
    {
        static const T none{};
        return value_ ? *value_ : none;
    }
    bool SameAs(const TRtfShared& other) const { return value_ == other.value_; }
    bool operator==(const TRtfShared& other) const { return value_ == other.value_ || Get() == other.Get(); }

private:
    std::shared_ptr<const T> value_;
};

struct TRtfFormat {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    bool HasColor = false;  // false: the default colour
    int HalfPoints = 0;     // the size in half points; 0: the default
    uint32_t Color = 0;     // 0x00BBGGRR
    TRtfShared<std::string> Link;  // the target of a hyperlink; empty: none

    bool operator==(const TRtfFormat&) const = default;
};

struct TRtfRun {
    std::string Text;
    TRtfFormat Format;
    bool operator==(const TRtfRun&) const = default;
};

// The runs of a paragraph and the paragraphs of a document: arrays whose large blocks are
// mappings of their own (platform::TLoadAllocator), so that what a large document asks of the
// system goes with the document.
using TRtfRuns = std::vector<TRtfRun, platform::TLoadAllocator<TRtfRun>>;

enum class TRtfAlign : uint8_t { Left, Center, Right, Justify };

struct TRtfTab {
    enum TKind : uint8_t { Left, Center, Right, Decimal };
    int Position = 0;  // in twips from the left margin
    TKind Kind = Left;
    bool operator==(const TRtfTab&) const = default;
};

// A group of the input that changed the paragraph properties, with a paragraph ending inside
// it (or a link's result opening inside it) while they differed from those it began with, or
// the result of a link: the writer nests its own groups and its links' fields as these were
// nested, so that it never spends more on paragraph properties than the input did
// (shared/KvRtfPlan.h). Made by the reader (TRtfDocument::Groups); a paragraph holds the
// innermost one it ended in.
struct TRtfParaGroup {
    uint32_t Parent = 0;  // the one it stood in: 1 + its place among the document's; 0: none
    uint32_t Depth = 1;   // of groups like it, counting itself
    // The paragraph properties in force when it opened (those its end brings back).
    int LeftIndent = 0;
    int FirstIndent = 0;
    TRtfAlign Align = TRtfAlign::Left;
    // A group that changed the properties in the result of its parent, a link, where they
    // close with the result.
    bool InResult = false;
    TRtfShared<std::vector<TRtfTab>> Tabs;
    TRtfShared<std::string> Link;  // the result of this link (the runs' own, SameAs); empty: none
};

// The groups of a document, in a large array of their own as its paragraphs are.
using TRtfParaGroups = std::vector<TRtfParaGroup, platform::TLoadAllocator<TRtfParaGroup>>;

struct TRtfParagraph {
    TRtfRuns Runs;
    // In twips: the left indent of the paragraph, and of its first line from there (negative
    // for a first line that hangs out to the left, as a bullet or a number does).
    int LeftIndent = 0;
    int FirstIndent = 0;
    TRtfAlign Align = TRtfAlign::Left;
    // Where the input set the properties: 1 + the place of the innermost group it ended in
    // among TRtfDocument::Groups; 0: none. No part of what the paragraph is: a document read
    // back from what the writer wrote compares equal. (Here, it takes room that the alignment
    // leaves.)
    uint32_t Group = 0;
    TRtfShared<std::vector<TRtfTab>> Tabs;  // the tab stops set, in the order given; none: the defaults
    bool operator==(const TRtfParagraph& o) const
    {
        return Runs == o.Runs && LeftIndent == o.LeftIndent && FirstIndent == o.FirstIndent && Align == o.Align &&
               Tabs == o.Tabs;
    }
};

using TRtfParagraphs = std::vector<TRtfParagraph, platform::TLoadAllocator<TRtfParagraph>>;

struct TRtfDocument {
    TRtfParagraphs Paragraphs;
    // The texts of the runs are UTF-8, not Windows-1252: the document holds characters that
    // Windows-1252 has not (from \uN, or from text in another code page). Links stay
    // Windows-1252.
    bool Utf8 = false;
    // How the input nested the groups that set the paragraphs' properties (TRtfParagraph::Group);
    // null when the document was made, not read. No part of what the document is.
    std::shared_ptr<const TRtfParaGroups> Groups;
    bool operator==(const TRtfDocument& o) const { return Paragraphs == o.Paragraphs && Utf8 == o.Utf8; }
};

// Links nested in one another: the reader keeps this many, the writer writes as many fields
// nested.
constexpr size_t kRtfMaxLinkNesting = 8;
// What the writer writes from a document read from n bytes stays within kRtfWriterGrowth * n
// and 1 KB (a raw byte of a code page can take seven, as "\u1081?").
constexpr size_t kRtfWriterGrowth = 8;

struct TRtfLimits {
    size_t MaxInput = size_t(16) << 20;
    int MaxDepth = 200;
    size_t MaxWord = 32;    // letters of a control word
    size_t MaxDigits = 10;  // digits of its number
    size_t MaxTabs = 32;    // tab stops of a paragraph; more are ignored
};

// True when the bytes begin with "{\rtf", after blanks and a UTF-8 byte order mark (what the
// rich edit takes for rich text).
bool LooksLikeRtf(std::string_view bytes);

// Reads the bytes into doc (replaced). False with a text in error when the input is no RTF,
// larger than the limit (see Limits above) or its document larger than the memory the system
// gives; doc is then empty.
[[nodiscard]] bool ReadRtf(std::string_view bytes, TRtfDocument& doc, std::string& error,
                           const TRtfLimits& limits = TRtfLimits());

// The document as RTF: a header with the font and colour tables, the runs with the character
// properties that change between them, one HYPERLINK field for each stretch of runs that
// share a link (SameAs), where the runs of other links inside the stretch stand in fields
// nested in its result, paragraph properties where they change (the words that change, in the
// groups of the input that set them, or in a group of their own when going back costs less
// that way), "\par" between paragraphs (and after an empty last one). Characters beyond
// Windows-1252 are written as \uN with "?" for readers that cannot show them (beyond U+FFFF
// as a pair of surrogates).
std::string WriteRtf(const TRtfDocument& doc);
// The size of what WriteRtf writes, counted without holding it; once that passes max, some
// size above max.
size_t WrittenRtfSize(const TRtfDocument& doc, size_t max);

// The text of the document: paragraphs joined by CR LF, in the document's encoding.
std::string RtfPlainText(const TRtfDocument& doc);
