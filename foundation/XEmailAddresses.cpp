/*
 * Scans each line for its first "@" and widens the match left and right over address characters.
 * ExtractEmailAddresses collects the results of every line and then replaces the destination list.
 */
#include "foundation/XEmailAddresses.h"

#include <vector>

#include "foundation/XStringList.h"

bool IsEmailAddressChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

std::string ExtractEmailAddress(std::string_view line)
{
    const size_t at = line.find('@');
    if (at == std::string_view::npos) return std::string();
    size_t end = at + 1;
    while (end < line.size() && IsEmailAddressChar(line[end])) ++end;
    size_t start = at;
    while (start > 0 && IsEmailAddressChar(line[start - 1])) --start;
    // Example: "to: a.b@c-d.org, x" gives "a.b@c-d.org". "x@" (length 2) is still accepted.
    if (end - start < 2) return std::string();
    return std::string(line.substr(start, end - start));
}

void ExtractEmailAddresses(const TStrings& lines, TStrings& destination)
{
    // The addresses are collected before destination is cleared, so the case where lines and
    // destination are the same list works.
    std::vector<std::string> found;
    const int n = lines.Count();
    for (int i = 0; i < n; ++i) {
        std::string address = ExtractEmailAddress(lines.Get(i));
        if (!address.empty()) found.push_back(std::move(address));
    }
    destination.Clear();
    destination.AddStrings(found);
}
