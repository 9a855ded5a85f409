/*
 * String, path and version helpers that keep no state and stand alone; the path helpers share
 * IsSeparator, which treats "/" and "\" alike.
 */
#include "shared/KvString.h"

#include "foundation/XStringList.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string GetTagValue(std::string_view name, std::string_view s)
{
    const std::string n(name);
    // For example, name "ver" and s "<ver>2</ver>" give "2".
    return Between("<" + n + ">", "</" + n + ">", s, 1, false);
}

std::string After(std::string_view s, std::string_view sep)
{
    // An empty sep counts as not found, so After and Before both return empty instead of the whole
    // string.
    const size_t p = sep.empty() ? std::string_view::npos : s.find(sep);
    if (p == std::string_view::npos) return {};
    return std::string(s.substr(p + sep.size()));
}

std::string Before(std::string_view s, std::string_view sep)
{
    const size_t p = sep.empty() ? std::string_view::npos : s.find(sep);
    if (p == std::string_view::npos) return {};
    return std::string(s.substr(0, p));
}

bool StrToBool(std::string_view s)
{
    if (s.empty()) return false;
    switch (s[0]) {
    case 'T':
    case 't': return true;
    case 'F':
    case 'f': return false;
    // "yes" gives false because StrToIntDef falls back to 0; "12" gives true.
    default: return StrToIntDef(s, 0) != 0;
    }
}

double IntToFraction(int64_t n)
{
    double v = static_cast<double>(n);
    while (v >= 1) v /= 10;
    return v;
}

TKvVersion StrToKvVersion(std::string_view s)
{
    TKvVersion v;
    StrToVersion(s, v.Major, v.Minor, v.Release, v.Build);
    return v;
}

int CompareVersions(const TKvVersion& a, const TKvVersion& b)
{
    const uint32_t left[] = {a.Major, a.Minor, a.Build};
    const uint32_t right[] = {b.Major, b.Minor, b.Build};
    for (int i = 0; i < 3; ++i)
        if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    return 0;
}

std::string IncludeBackslash(std::string_view s)
{
    std::string r(s);
    // "C:" becomes "C:/", while "dir\" already ends in a separator and is left alone.
    if (!r.empty() && !IsSeparator(r.back())) r += '/';
    return r;
}

std::string RemoveBackslash(std::string_view s)
{
    // Exactly one separator is removed, so "dir//" becomes "dir/".
    if (s.size() < 2 || !IsSeparator(s.back()) || s[s.size() - 2] == ':') return std::string(s);
    return std::string(s.substr(0, s.size() - 1));
}

std::string QuoteIfSpaces(std::string_view s)
{
    std::string r = Trim(s);
    // A lone '"' does not count as quoted because it needs at least two characters.
    const bool quoted = r.size() >= 2 && r.front() == '"' && r.back() == '"';
    if (r.find(' ') != std::string::npos && !quoted) r = '"' + r + '"';
    return r;
}

std::string Unquote(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == '"') ++b;
    while (e > b && s[e - 1] == '"') --e;
    // Inner quotes stay: "\"a\"b\"" becomes a"b, and a string made only of quotes becomes empty.
    return std::string(s.substr(b, e - b));
}

std::string MakeValidName(std::string_view s)
{
    std::string r(s);
    for (char& c : r) {
        // The range '0' to ':' also admits ':'. For example, "a/b c?" becomes "a_b c_".
        const bool valid = c == ' ' || c == '!' || c == '#' || c == '*' || c == '-' || c == '.' ||
                           (c >= '0' && c <= ':') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
        if (!valid) c = '_';
    }
    return Trim(r);
}

void PadList(TStrings& list, const std::string& s, int count)
{
    // A sorted list that ignores duplicates may refuse the line: stop instead of looping.
    while (list.Count() < count) {
        const int before = list.Count();
        list.Add(s);
        // Without this check, the loop would never end when the list refuses a duplicate.
        if (list.Count() == before) break;
    }
}
