// The header section of a message as fields, read from its lines (RFC 5322 section 2.2).
//
// How the section is read:
// - It is every line up to the first empty line (not included); without an empty line, all
//   lines. Lines() keeps them exactly as received (still folded).
// - A line "Name: value" starts a field. Name is every byte before the first ":", with blanks
//   before the ":" dropped; it must be non-empty and printable ASCII without blanks, else the
//   line (and its continuation lines) is not a field and is skipped.
// - A line starting with a blank or tab continues the field above it: the line is appended
//   to the value as it is (unfolding removes only the line break, RFC 5322 section 2.2.3).
//   A continuation line without a field above it is skipped.
// - A value is trimmed of blanks and tabs at both ends after unfolding; it is otherwise raw
//   (no decoding; see MailMessage.h for the decoded fields).
// - Bounds: at most Limits.MaxFields fields and Limits.MaxValueLength bytes per value; what
//   goes beyond is dropped and Truncated() says so.
// Lookup by name ignores case (the Windows-1252 table); the first field of a name counts.
// Pure; no exceptions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TMailHeaderField {
    std::string Name;
    std::string Value;
};

struct TMailHeaderLimits {
    size_t MaxFields = 10'000;
    size_t MaxValueLength = 256 * 1024;
};

class TMailHeaders {
public:
    // Replaces the content with the header section that starts at lines[first]. Returns the
    // index of the line after the section (after its empty line, when there is one).
    size_t Parse(const std::vector<std::string>& lines, size_t first = 0,
                 const TMailHeaderLimits& limits = TMailHeaderLimits());
    void Clear();

    const std::vector<TMailHeaderField>& Fields() const { return fields_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // The raw header lines joined with CR LF (no line end after the last).
    std::string Text() const;
    bool Has(std::string_view name) const;
    // The value of the first field of that name; empty when there is none.
    std::string Value(std::string_view name) const;
    // The values of every field of that name, in order.
    std::vector<std::string> Values(std::string_view name) const;
    bool Truncated() const { return truncated_; }

private:
    const TMailHeaderField* Find(std::string_view name) const;

    std::vector<TMailHeaderField> fields_;
    std::vector<std::string> lines_;
    bool truncated_ = false;
};

// Splits text at CR LF, LF or a lone CR into lines without line ends (a line end at the very
// end gives no empty last line).
std::vector<std::string> SplitMailLines(std::string_view text);
