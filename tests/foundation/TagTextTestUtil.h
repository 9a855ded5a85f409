// Helpers of the tag-text tests: texts built from lines ended by CR LF, and server lists.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/XServerList.h"

namespace tagtest {

// Each line followed by CR LF.
inline std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

using TServerRows = std::vector<std::pair<std::string, std::string>>;  // name, domain

inline void FillServers(TXServerCollection& servers, const TServerRows& rows)
{
    servers.Clear();
    for (const auto& [name, domain] : rows) {
        TXServerItem* s = servers.Add();
        s->Name = name;
        s->Domain = domain;
    }
}

inline TServerRows ServerRows(const TXServerCollection& servers)
{
    TServerRows rows;
    for (int i = 0; i < servers.Count(); ++i) rows.emplace_back(servers.GetItem(i)->Name, servers.GetItem(i)->Domain);
    return rows;
}

inline std::string Answer(const std::string& code, const std::string& format, const std::string& data)
{
    return "<cgi_status><code>" + code + "</code><format>" + format + "</format></cgi_status>\r\n<cgi_data>" + data +
           "</cgi_data>\r\n";
}

}  // namespace tagtest
