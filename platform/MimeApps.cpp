/*
 * Finds the command of the desktop's default application for a MIME type. ListFiles builds the
 * ordered list of candidate list files from the XDG environment variables.
 * DefaultApplicationCommand reads each of them with a 1 MiB bound, and DefaultApplicationsIn takes
 * out the desktop ids given for the type. ReadDesktopEntry then finds each id's entry file, and
 * DesktopEntryValue with ParseDesktopExec turns its Exec value into an argument vector. The
 * ini-style parsers share ForEachLineOfGroup and KeyValue, which hand out string_views into the
 * caller's text. Nothing is kept between calls: each lookup reads the environment and the files
 * again.
 */
#include "platform/MimeApps.h"

#include <cstdlib>

#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"

namespace platform {

namespace {

// The bound passed to ReadFileBounded for every list file and desktop entry: 1 << 20 is 1,048,576
// bytes.
constexpr int64_t kMaxFile = 1 << 20;

// Spaces and tabs go from both ends, but a carriage return goes only from the end, so CRLF lines
// read like LF lines.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Calls f(line) for each line of the group [group] of an ini-style text; stops when f is true.
template <class F>
bool ForEachLineOfGroup(std::string_view text, std::string_view group, F f)
{
    // Each header line sets this again. Keys before any header or under another group are skipped,
    // and a repeated header of the same group switches it back on.
    bool inGroup = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        // A last line without a newline is still read: end becomes text.size(), and pos = size + 1
        // ends the loop.
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // Comments count only when '#' is the first character after trimming.
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Only the exact header "[group]" matches. For "Desktop Entry" the line must be 15
            // characters with ']' last, so "[Desktop Entry] x" does not match.
            inGroup = line.size() == group.size() + 2 && line.back() == ']' && line.substr(1, group.size()) == group;
            continue;
        }
        // The walk stops at the first line that f accepts, so later lines of the group are never
        // seen.
        if (inGroup && f(line)) return true;
    }
    return false;
}

// The value of "key=value" when line has that key (blanks around "=" allowed).
bool KeyValue(std::string_view line, std::string_view key, std::string_view& value)
{
    // The line is split at the first '=', so a value may itself hold '='. The key is compared
    // after trimming, exactly and case-sensitively.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != key) return false;
    value = Trim(line.substr(eq + 1));
    return true;
}

// An unset variable and an empty one both give an empty string.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string WithSlash(std::string s)
{
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// The absolute folders of a colon-separated list, or the fall-back list when none is left.
std::vector<std::string> FolderList(const std::string& text, const char* fallback)
{
    std::vector<std::string> folders;
    // An empty variable falls back to the fixed list.
    std::string_view rest = text.empty() ? std::string_view(fallback) : std::string_view(text);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        // Only absolute parts are kept, and empty parts from "::" are skipped: "/a:rel::/b" gives
        // "/a/" and "/b/".
        if (!part.empty() && part[0] == '/') folders.push_back(WithSlash(std::string(part)));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    // When the variable is set but holds no absolute folder, the fall-back list is used. The
    // recursion passes an empty text, so it goes only one level deep.
    if (folders.empty() && !text.empty()) return FolderList(std::string(), fallback);
    return folders;
}

std::vector<std::string> DesktopNames()
{
    std::vector<std::string> names;
    const std::string all = Env("XDG_CURRENT_DESKTOP");
    size_t pos = 0;
    // The test is "<=" so that the part after the last colon is also handled. An empty variable
    // makes a single pass with an empty name, which adds nothing.
    while (pos <= all.size()) {
        size_t end = all.find(':', pos);
        if (end == std::string::npos) end = all.size();
        std::string name = all.substr(pos, end - pos);
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Only ASCII letters are lowered. A name holding '/' is dropped, so no name can put a
        // folder into the file name built from it.
        if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
        pos = end + 1;
    }
    return names;
}

std::vector<std::string> DataFolders()
{
    // The data home comes first, ahead of $XDG_DATA_DIRS or its fall-back.
    std::vector<std::string> folders{DataHome()};
    for (std::string& f : FolderList(Env("XDG_DATA_DIRS"), "/usr/local/share/:/usr/share/")) folders.push_back(f);
    return folders;
}

std::vector<std::string> ListFiles()
{
    const std::vector<std::string> desktops = DesktopNames();
    std::vector<std::string> files;
    // For each folder, the files of the desktop names come first, then mimeapps.list. With
    // XDG_CURRENT_DESKTOP "A:B" that gives "a-mimeapps.list", "b-mimeapps.list", "mimeapps.list".
    auto addIn = [&](const std::string& folder, bool old) {
        for (const std::string& d : desktops) files.push_back(folder + d + "-mimeapps.list");
        files.push_back(folder + "mimeapps.list");
        // Only folders under the data folders also get the older "defaults.list".
        if (old) files.push_back(folder + "defaults.list");
    };
    // The user's config folder comes before every system folder, so its choices win.
    addIn(ConfigHome(), false);
    for (const std::string& f : FolderList(Env("XDG_CONFIG_DIRS"), "/etc/xdg/")) addIn(f, false);
    for (const std::string& f : DataFolders()) addIn(f + "applications/", true);
    return files;
}

// The text of the desktop entry of an id: "applications/<id>" in the data folders, where a
// "-" of the id may also stand for a sub-folder ("kde4-kmail.desktop" in "kde4/kmail.desktop").
bool ReadDesktopEntry(const std::string& id, std::string& text)
{
    // Ids holding '/' or ".." are refused. The only '/' in a searched name is one put where a '-'
    // stood, so every name stays below "applications/".
    if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos) return false;
    std::vector<std::string> names{id};
    // Each dash is replaced on its own, never two together. "a-b-c.desktop" gives "a-b-c.desktop",
    // "a/b-c.desktop" and "a-b/c.desktop", with the plain id tried first.
    for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
        std::string sub = id;
        sub[dash] = '/';
        names.push_back(sub);
    }
    std::string error;
    // Folders form the outer loop, so any name form in an earlier data folder beats every form in
    // a later one.
    for (const std::string& folder : DataFolders()) {
        for (const std::string& name : names) {
            // Every read failure (missing, too large, not a regular file) just moves on to the
            // next candidate; the text of the error is dropped.
            if (ReadFileBounded(folder + "applications/" + name, kMaxFile, text, error)) return true;
        }
    }
    return false;
}

constexpr size_t npos = std::string_view::npos;

// A '%' followed by any other character is not a field code and stays in the argument.
bool IsFieldCode(char c) { return std::string_view("fFuUickdDnNvm").find(c) != std::string_view::npos; }

}  // namespace

std::vector<std::string> DefaultApplicationsIn(std::string_view listText, std::string_view mimeType)
{
    std::vector<std::string> ids;
    ForEachLineOfGroup(listText, "Default Applications", [&](std::string_view line) {
        std::string_view value;
        // Lines for other types are passed over, so the walk continues.
        if (!KeyValue(line, mimeType, value)) return false;
        // The value is split at ';' and each id trimmed, with empty ones skipped:
        // "a.desktop;;b.desktop;" gives two ids.
        while (!value.empty()) {
            const size_t semi = value.find(';');
            const std::string_view id = Trim(value.substr(0, semi));
            if (!id.empty()) ids.emplace_back(id);
            if (semi == std::string_view::npos) break;
            value.remove_prefix(semi + 1);
        }
        // Only the first line for the type counts, even when its value is empty; later lines for
        // the same type are ignored.
        return true;
    });
    return ids;
}

bool DesktopEntryValue(std::string_view entryText, std::string_view key, std::string& value)
{
    // raw is a view into entryText and holds the value of the first line with the key. When the
    // key is absent, value is left untouched.
    std::string_view raw;
    if (!ForEachLineOfGroup(entryText, "Desktop Entry",
                            [&](std::string_view line) { return KeyValue(line, key, raw); }))
        return false;
    value.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape, so it is kept as it stands.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        switch (raw[++i]) {
        case 's': value += ' '; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case '\\': value += '\\'; break;
        default:  // not a string escape: kept for the Exec quoting rules
            value += '\\';
            value += raw[i];
        }
    }
    return true;
}

bool ParseDesktopExec(std::string_view exec, std::vector<std::string>& argv)
{
    argv.clear();
    std::string cur;
    bool inArg = false;    // something of an argument was read (a quoted "" counts)
    bool hadCode = false;  // a field code was removed from it
    bool quoted = false;
    auto finish = [&] {
        // "" on its own gives an empty argument, "%f" on its own is dropped, and "x%f" gives "x".
        if (inArg && !(cur.empty() && hadCode)) argv.push_back(cur);
        cur.clear();
        inArg = hadCode = false;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        const char next = i + 1 < exec.size() ? exec[i + 1] : '\0';
        // Runs of blanks make no empty arguments, because inArg is still false after the first
        // one.
        if (!quoted && (c == ' ' || c == '\t')) {
            finish();
            continue;
        }
        // Any other character, a quote included, marks that an argument has begun.
        inArg = true;
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted && c == '\\' && next != '\0' && std::string_view("\"`$\\").find(next) != npos) {
            // Inside quotes a backslash escapes only ", `, $ and backslash. Before any other
            // character the backslash is kept as it stands.
            cur += next;
            ++i;
        } else if (c == '%' && next == '%') {
            // "%%" becomes a single '%', whether quoted or not.
            cur += '%';
            ++i;
        } else if (c == '%' && next != '\0' && IsFieldCode(next)) {
            // Field codes are removed inside quotes too.
            hadCode = true;
            ++i;
        } else {
            cur += c;
        }
    }
    // When a quote is left open, nothing is returned.
    if (quoted) {
        argv.clear();
        return false;
    }
    finish();
    // The result is also false when the first argument is empty, as in "\"\" x".
    return !argv.empty() && !argv[0].empty();
}

bool DefaultApplicationCommand(const std::string& mimeType, std::vector<std::string>& argv)
{
    argv.clear();
    std::string error;
    // Files are read in ListFiles order; missing or unreadable ones are skipped.
    for (const std::string& file : ListFiles()) {
        std::string list;
        if (!ReadFileBounded(file, kMaxFile, list, error)) continue;
        for (const std::string& id : DefaultApplicationsIn(list, mimeType)) {
            std::string entry, exec, hidden;
            if (!ReadDesktopEntry(id, entry)) continue;
            // Only the exact value "true" hides an entry.
            if (DesktopEntryValue(entry, "Hidden", hidden) && hidden == "true") continue;
            // The first entry whose Exec value parses wins. Otherwise the search goes on with the
            // next id, and then with the next file.
            if (DesktopEntryValue(entry, "Exec", exec) && ParseDesktopExec(exec, argv)) return true;
        }
    }
    return false;
}

}  // namespace platform
