// Fuzz target: the input describes a server list (names without a double quote, domains
// without the five entity texts); it is written as tag text and read back by an update load
// and, when no name holds the group's close tag, by a replace load. Both must give the same
// list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XServerList.h"
#include "foundation/XTagScan.h"

namespace {

using TRows = std::vector<std::pair<std::string, std::string>>;

bool HasEntity(const std::string& s)
{
    for (const char* e : {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"})
        if (s.find(e) != std::string::npos) return true;
    return false;
}

// Pieces of the input separated by NUL bytes, taken in pairs as name and domain.
TRows RowsOf(const uint8_t* data, size_t size)
{
    TRows rows;
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) pieces.emplace_back();
        else pieces.back() += static_cast<char>(data[i]);
    }
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        std::string name = pieces[i];
        std::erase(name, '"');
        if (name.size() > TagTextMaxNameSize) name.resize(TagTextMaxNameSize);
        std::string domain = pieces[i + 1];
        if (HasEntity(domain)) continue;
        rows.emplace_back(name, domain);
    }
    return rows;
}

TRows Read(TXServerCollection& servers)
{
    TRows rows;
    for (int i = 0; i < servers.Count(); ++i) rows.emplace_back(servers.GetItem(i)->Name, servers.GetItem(i)->Domain);
    return rows;
}

TRows Load(const std::string& text, uint8_t mode)
{
    TXServerCollection servers;
    servers.Add()->Name = "stale";
    TXServerTagFiler filer;
    filer.Attach(&servers);
    filer.Mode = mode;
    if (!filer.LoadFromString(text, nullptr, false)) std::abort();
    return Read(servers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TRows rows = RowsOf(data, size);
    TXServerCollection servers;
    for (const auto& [name, domain] : rows) {
        TXServerItem* s = servers.Add();
        s->Name = name;
        s->Domain = domain;
    }
    TXServerTagFiler filer;
    filer.Attach(&servers);
    std::string text;
    if (!filer.SaveToString(text, nullptr, false)) std::abort();

    if (Load(text, flmUpdate) != rows) std::abort();
    bool nameHoldsGroupClose = false;
    for (const auto& row : rows)
        nameHoldsGroupClose |= AnsiUpperCase(row.first).find("</SERVERS>") != std::string::npos;
    if (!nameHoldsGroupClose && Load(text, flmReplace) != rows) std::abort();
    return 0;
}
