// Rich text of the data (readme, licence, descriptions, help pages): a reader of the RTF
// subset that the data uses and a writer of the same subset. The reader turns bytes into
// paragraphs of runs (text with bold, italic, underline, size, colour and link); the writer
// turns them back into RTF that the reader reads to the same paragraphs.
//
// Read: the "{\rtf" header, the font table (skipped) and colour table, \par \line \tab, the
// paragraph indents \li \fi (kept until \pard), \plain \b \i \ul \ulnone \fs \cf, \'hh, \uN with \ucN (the fallback characters are used
// when the code point has no Windows-1252 byte), escaped braces and backslash, a few named
// characters (\~ \emdash \bullet and the quotes), and HYPERLINK fields; every other control
// word is skipped, as are "{\*...}" groups and destinations such as \info or \pict.
// Texts are Windows-1252 bytes; a line break inside a paragraph is "\n", a tab "\t".
//
// Limits (TRtfLimits): input size, group depth, control word and number length; going over
// one is an error naming it. Input that does not start with "{\rtf" is refused; braces left
// open at the end are closed, text after the closing brace of the document is ignored.
// Pure; any thread; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TRtfFormat {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int HalfPoints = 0;     // the size in half points; 0: the default
    bool HasColor = false;  // false: the default colour
    uint32_t Color = 0;     // 0x00BBGGRR
    std::string Link;       // the target of a hyperlink; empty: none

    bool operator==(const TRtfFormat&) const = default;
};

struct TRtfRun {
    std::string Text;
    TRtfFormat Format;
    bool operator==(const TRtfRun&) const = default;
};

struct TRtfParagraph {
    std::vector<TRtfRun> Runs;
    // In twips: the left indent of the paragraph, and of its first line from there (negative
    // for a first line that hangs out to the left, as a bullet or a number does).
    int LeftIndent = 0;
    int FirstIndent = 0;
    bool operator==(const TRtfParagraph&) const = default;
};

struct TRtfDocument {
    std::vector<TRtfParagraph> Paragraphs;
    bool operator==(const TRtfDocument&) const = default;
};

struct TRtfLimits {
    size_t MaxInput = size_t(16) << 20;
    int MaxDepth = 200;
    size_t MaxWord = 32;    // letters of a control word
    size_t MaxDigits = 10;  // digits of its number
};

// True when the bytes begin with "{\rtf" (what the rich edit takes for rich text).
bool LooksLikeRtf(std::string_view bytes);

// Reads the bytes into doc (replaced). False with a text in error when the input is no RTF
// or goes over a limit; doc is then empty.
[[nodiscard]] bool ReadRtf(std::string_view bytes, TRtfDocument& doc, std::string& error,
                           const TRtfLimits& limits = TRtfLimits());

// The document as RTF: a header with the font and colour tables, each run in a group of its
// own format, links as HYPERLINK fields, "\par" between paragraphs (and after an empty last
// one).
std::string WriteRtf(const TRtfDocument& doc);

// The text of the document: paragraphs joined by CR LF.
std::string RtfPlainText(const TRtfDocument& doc);
