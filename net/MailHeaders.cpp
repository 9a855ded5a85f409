/*
 * Splits received text into lines and reads the header section of those lines into name/value
 * fields, keeping the raw lines beside them. Parse unfolds continuation lines into the field
 * above, enforces the field and length limits, and trims values only after unfolding. Find, Has,
 * Value and Values then match names case-insensitively, with the first field of a name found
 * first.
 */
#include "net/MailHeaders.h"

#include "foundation/Win1252.h"
#include "net/MailText.h"

namespace {

// Rejects an empty name and any blank, control character, DEL or 8-bit byte.
bool ValidName(std::string_view name)
{
    if (name.empty()) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 127) return false;
    return true;
}

}  // namespace

void TMailHeaders::Clear()
{
    fields_.clear();
    lines_.clear();
    truncated_ = false;
}

size_t TMailHeaders::Parse(const std::vector<std::string>& lines, size_t first, const TMailHeaderLimits& limits)
{
    Clear();
    TMailHeaderField* current = nullptr;
    size_t i = first;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The empty line ends the section; the extra step makes the returned index point past it.
        if (line.empty()) {
            ++i;
            break;
        }
        // Every section line is kept, including the ones skipped as fields.
        lines_.push_back(line);
        if (mailtext::IsBlank(line.front())) {
            if (current == nullptr) continue;
            if (current->Value.size() + line.size() > limits.MaxValueLength) {
                // Appends only the room that is left; the min guard keeps the subtraction from
                // wrapping when the value is already full.
                current->Value.append(line, 0, limits.MaxValueLength - std::min(current->Value.size(), limits.MaxValueLength));
                truncated_ = true;
            } else {
                current->Value += line;
            }
            continue;
        }
        // Reset before any push_back, so current never points into a reallocated vector and
        // continuations of a skipped line are dropped.
        current = nullptr;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string_view name = mailtext::Trim(std::string_view(line).substr(0, colon));
        if (!ValidName(name)) continue;
        // Past MaxFields the line is dropped and current stays null, so its continuation lines go
        // too.
        if (fields_.size() >= limits.MaxFields) {
            truncated_ = true;
            continue;
        }
        size_t start = colon + 1;
        while (start < line.size() && mailtext::IsBlank(line[start])) ++start;
        std::string value = line.substr(start);
        if (value.size() > limits.MaxValueLength) {
            value.resize(limits.MaxValueLength);
            truncated_ = true;
        }
        fields_.push_back({std::string(name), std::move(value)});
        current = &fields_.back();
    }
    for (TMailHeaderField& f : fields_) f.Value = std::string(mailtext::Trim(f.Value));
    return i;
}

std::string TMailHeaders::Text() const
{
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines_[i];
    }
    return text;
}

const TMailHeaderField* TMailHeaders::Find(std::string_view name) const
{
    for (const TMailHeaderField& f : fields_)
        if (AnsiSameText(f.Name, name)) return &f;
    return nullptr;
}

bool TMailHeaders::Has(std::string_view name) const { return Find(name) != nullptr; }

std::string TMailHeaders::Value(std::string_view name) const
{
    const TMailHeaderField* f = Find(name);
    return f != nullptr ? f->Value : std::string();
}

std::vector<std::string> TMailHeaders::Values(std::string_view name) const
{
    std::vector<std::string> values;
    for (const TMailHeaderField& f : fields_)
        if (AnsiSameText(f.Name, name)) values.push_back(f.Value);
    return values;
}

std::vector<std::string> SplitMailLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR LF counts as one line end, while CR CR or LF CR give an empty line between.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}
