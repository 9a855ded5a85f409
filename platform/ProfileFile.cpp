/*
 * Edits Windows-style profile text in memory and writes the result back to a file. TProfile splits
 * the text into lines and remembers which line end it used, Find locates a section's line range,
 * and SetProfileString or SetProfileSection change that range and rebuild the text, reporting
 * whether anything changed. The Write calls check the names with ValidNames first, then hand one
 * of these edits to EditFile. EditFile reads the file (a missing one counts as empty), runs the
 * edit, and writes only when the edit returns true. The win.ini variants pass WinIniFileName() as
 * the file.
 */
#include "platform/ProfileFile.h"

#include <sys/stat.h>

#include <functional>
#include <vector>

#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"

namespace platform {

namespace {

// One line of the file without its line end.
using TLines = std::vector<std::string>;

// Strips spaces and tabs only, not CR or other whitespace; an all-blank string gives the empty
// string, and "  a b\t" gives "a b".
std::string TrimBlanks(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Compares after trimming and folds only ASCII a to z to upper case (c - 32), so " Font " matches
// "FONT" while bytes outside ASCII must match exactly.
bool SameName(const std::string& a, const std::string& b)
{
    const std::string x = TrimBlanks(a), y = TrimBlanks(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        char c = x[i], d = y[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 32);
        if (c != d) return false;
    }
    return true;
}

// The explicit length 3 is needed because a plain "\r\n\0" literal would stop at the NUL and leave
// it out of the set of characters searched for.
bool HasLineBreak(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// The name of a section header line, or nullopt for any other line.
std::optional<std::string> SectionOf(const std::string& line)
{
    const std::string t = TrimBlanks(line);
    // After trimming, a header needs "[" plus at least one more character; text after the first
    // "]" is ignored, so "[Fonts] ; note" names "Fonts" and "[]" gives an empty name.
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    const size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return t.substr(1, close - 1);
}

// The key of a "key=value" line, or nullopt.
std::optional<std::string> KeyOf(const std::string& line)
{
    const size_t eq = line.find('=');
    // Header lines never count as keys even when they contain "=", so "[a=b]" is not a key; the
    // key keeps its blanks, which SameName trims when comparing.
    if (eq == std::string::npos || SectionOf(line)) return std::nullopt;
    return line.substr(0, eq);
}

// The text as a list of lines plus the one line end used when rebuilding; Text() writes Eol after
// every line, so a last line that had no line end gains one.
struct TProfile {
    TLines Lines;
    std::string Eol = "\r\n";

    explicit TProfile(const std::string& text)
    {
        // Text counts as LF-only when it has an LF but no CR LF anywhere; empty text, or text with
        // any CR LF, keeps the default CR LF.
        if (text.find("\r\n") == std::string::npos && text.find('\n') != std::string::npos) Eol = "\n";
        size_t start = 0;
        // Splitting on LF and dropping one trailing CR handles both line ends; a final line end
        // adds no empty line because the loop stops once start reaches the size, so "a\r\nb\r\n"
        // gives {"a","b"}.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Lines.push_back(std::move(line));
            start = end + 1;
        }
    }

    std::string Text() const
    {
        std::string out;
        for (const std::string& l : Lines) out += l + Eol;
        return out;
    }

    // [header, end) of the section's lines (header is its "[...]" line); header = npos when
    // the section is missing.
    void Find(const std::string& section, size_t& header, size_t& end) const
    {
        // The end defaults to the line count so that the last section runs to the last line.
        header = std::string::npos;
        end = Lines.size();
        for (size_t i = 0; i < Lines.size(); ++i) {
            const auto name = SectionOf(Lines[i]);
            if (!name) continue;
            // Once the header is found, the next header of any name ends the section; later
            // headers with the same name are never reached, so only the first matching section is
            // used.
            if (header != std::string::npos) {
                end = i;
                return;
            }
            if (SameName(*name, section)) header = i;
        }
    }

    // Where a new line of the section goes: after its last line that is not blank.
    size_t InsertAt(size_t header, size_t end) const
    {
        // Walks back from end over blank lines but never below header + 1: for "[s]", "a=1", "",
        // "" with header 0 and end 4 the result is 2, just after "a=1"; a section of only blanks
        // gives header + 1.
        size_t at = end;
        while (at > header + 1 && TrimBlanks(Lines[at - 1]).empty()) --at;
        return at;
    }

    void AppendSection(const std::string& section, const TLines& body)
    {
        // A blank line separates the new section from a last line that has text; an empty file
        // gets the header as its first line.
        if (!Lines.empty() && !TrimBlanks(Lines.back()).empty()) Lines.emplace_back();
        Lines.push_back("[" + section + "]");
        Lines.insert(Lines.end(), body.begin(), body.end());
    }
};

// Splits on NUL or LF, dropping one trailing CR per piece and every empty piece, so
// "a=1\r\n\nb=2\0" gives {"a=1","b=2"}.
TLines SplitSectionLines(const std::string& lines)
{
    TLines out;
    std::string current;
    auto flush = [&] {
        if (!current.empty() && current.back() == '\r') current.pop_back();
        if (!current.empty()) out.push_back(current);
        current.clear();
    };
    for (char c : lines) {
        if (c == '\0' || c == '\n')
            flush();
        else
            current += c;
    }
    flush();
    return out;
}

// Reads the file (missing: empty), applies the edit and writes the result when it changed.
bool EditFile(const std::string& fileName, std::string& error, const std::function<bool(std::string&)>& edit)
{
    if (fileName.empty()) {
        error = "no profile file";
        return false;
    }
    std::string text;
    bool missing = false;
    // Any read failure other than a missing file is returned as it is. A missing file is edited as
    // empty text, so an edit that returns false, such as a delete, writes nothing and creates no
    // file.
    if (!ReadFileBounded(fileName, kProfileMaxSize, text, error, &missing)) {
        if (!missing) return false;
        text.clear();
    }
    if (!edit(text)) return true;
    // An existing regular file keeps its permission bits, masked with 07777; otherwise the file is
    // written with 0644.
    unsigned mode = 0644;
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    return WriteFileAtomic(fileName, text, mode, error);
}

bool ValidNames(const std::string& section, const std::optional<std::string>& key,
                const std::optional<std::string>& value, std::string& error)
{
    // The section must contain non-blank text, and none of section, key or value may hold CR, LF
    // or NUL; an empty key or value passes.
    if (TrimBlanks(section).empty() || HasLineBreak(section) || (key && HasLineBreak(*key)) ||
        (value && HasLineBreak(*value))) {
        error = "profile section, key or value not usable";
        return false;
    }
    return true;
}

}  // namespace

std::string WinIniFileName() { return WindowsFolder() + "win.ini"; }

bool SetProfileString(std::string& text, const std::string& section, const std::optional<std::string>& key,
                      const std::optional<std::string>& value)
{
    TProfile p(text);
    size_t header = 0, end = 0;
    p.Find(section, header, end);
    // The erase covers the header up to the next header, so comments and blank lines inside the
    // section go too.
    if (!key) {  // delete the section
        if (header == std::string::npos) return false;
        p.Lines.erase(p.Lines.begin() + static_cast<std::ptrdiff_t>(header), p.Lines.begin() + static_cast<std::ptrdiff_t>(end));
        text = p.Text();
        return true;
    }
    // A missing section is only created when there is a value to write; section and key are
    // trimmed, the value is written exactly as given.
    if (header == std::string::npos) {
        if (!value) return false;
        p.AppendSection(TrimBlanks(section), {TrimBlanks(*key) + "=" + *value});
        text = p.Text();
        return true;
    }
    // Only the first line whose key matches is changed or deleted. The rewritten line uses the
    // caller's trimmed key, so "Font =x" set to "y" with key "font" becomes "font=y".
    for (size_t i = header + 1; i < end; ++i) {
        const auto k = KeyOf(p.Lines[i]);
        if (!k || !SameName(*k, *key)) continue;
        if (value) {
            const std::string line = TrimBlanks(*key) + "=" + *value;
            // An identical line counts as no change, so EditFile writes nothing.
            if (p.Lines[i] == line) return false;
            p.Lines[i] = line;
        } else {
            p.Lines.erase(p.Lines.begin() + static_cast<std::ptrdiff_t>(i));
        }
        text = p.Text();
        return true;
    }
    if (!value) return false;
    // The new key goes after the section's last non-blank line, ahead of the blank lines that
    // separate it from the next section.
    p.Lines.insert(p.Lines.begin() + static_cast<std::ptrdiff_t>(p.InsertAt(header, end)), TrimBlanks(*key) + "=" + *value);
    text = p.Text();
    return true;
}

bool SetProfileSection(std::string& text, const std::string& section, const std::optional<std::string>& lines)
{
    // Without lines this is the section delete of SetProfileString.
    if (!lines) return SetProfileString(text, section, std::nullopt, std::nullopt);
    const TLines body = SplitSectionLines(*lines);
    TProfile p(text);
    size_t header = 0, end = 0;
    p.Find(section, header, end);
    // A missing section is appended even when the body is empty, leaving just its header.
    if (header == std::string::npos) {
        p.AppendSection(TrimBlanks(section), body);
    } else {
        // Blank lines before the next section stay where they were.
        const size_t last = p.InsertAt(header, end);
        // Everything from header + 1 to the last non-blank line goes, comments included, and the
        // new body is put in at header + 1.
        p.Lines.erase(p.Lines.begin() + static_cast<std::ptrdiff_t>(header + 1), p.Lines.begin() + static_cast<std::ptrdiff_t>(last));
        p.Lines.insert(p.Lines.begin() + static_cast<std::ptrdiff_t>(header + 1), body.begin(), body.end());
    }
    const std::string changed = p.Text();
    // Change is decided by comparing the whole text, so rewriting a section with the same lines
    // writes nothing; re-rendering alone can still differ, for example when a missing final line
    // end is added.
    if (changed == text) return false;
    text = changed;
    return true;
}

bool WritePrivateProfileString(const std::string& section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& fileName,
                               std::string& error)
{
    if (!ValidNames(section, key, value, error)) return false;
    return EditFile(fileName, error, [&](std::string& text) { return SetProfileString(text, section, key, value); });
}

bool WritePrivateProfileSection(const std::string& section, const std::optional<std::string>& lines,
                                const std::string& fileName, std::string& error)
{
    if (!ValidNames(section, std::nullopt, std::nullopt, error)) return false;
    return EditFile(fileName, error, [&](std::string& text) { return SetProfileSection(text, section, lines); });
}

bool WriteProfileString(const std::string& section, const std::optional<std::string>& key,
                        const std::optional<std::string>& value, std::string& error)
{
    return WritePrivateProfileString(section, key, value, WinIniFileName(), error);
}

bool WriteProfileSection(const std::string& section, const std::optional<std::string>& lines, std::string& error)
{
    return WritePrivateProfileSection(section, lines, WinIniFileName(), error);
}

}  // namespace platform
