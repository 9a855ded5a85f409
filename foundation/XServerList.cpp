/*
 * Gives the server items their published domain field and address, lets the collection grow from
 * encoded domains and shrink to the usable ones, and adds a server group to the tag filer so that
 * a TXServerCollection is written and read as domain fields. IsServerDomain is the one check
 * behind KeepUsable; the filer stores whatever Domain holds.
 */
#include "foundation/XServerList.h"

#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XConsts.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XTagHelpers.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXServerItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TXServerCollection, TXCollection)
QB_IMPLEMENT_CLASS(TXServerTagFilerGroup, TXTagFilerGroup)
QB_IMPLEMENT_CLASS(TXServerTagFiler, TXTagFiler)

void TXServerItem::Publish(TPublisher<TXServerItem>& p) { p.String("Domain", &TXServerItem::Domain); }

void TXServerItem::GetURL(std::string& url) const { url = std::string(xc::UrlHttp) + xc::UrlWww + Domain; }

std::string TXServerItem::URL() const
{
    std::string url;
    GetURL(url);
    return url;
}

void TXServerItem::Assign(const TPersistent* source)
{
    // The domain is copied only when source is a server item; any other source still goes on to
    // the inherited Assign.
    if (auto* src = dynamic_cast<const TXServerItem*>(source)) Domain = src->Domain;
    TXCollectionItem::Assign(source);
}

TXServerItem* TXServerCollection::AddServer(const std::string& encoded)
{
    TXServerItem* server = Add();
    // The decoded text is stored unchecked; KeepUsable is what filters it later.
    server->Domain = OctDecode(encoded);
    return server;
}

int TXServerCollection::KeepUsable(int maxCount)
{
    // The first pass marks the first maxCount usable servers in list order; a maxCount of 0 or
    // less marks none, so every server is deleted and 0 is returned.
    std::vector<bool> keep(static_cast<size_t>(Count()), false);
    int kept = 0;
    for (int i = 0; i < Count() && kept < maxCount; ++i) {
        if (IsServerDomain(GetItem(i)->Domain)) {
            keep[static_cast<size_t>(i)] = true;
            ++kept;
        }
    }
    // From the end, so each deletion moves only the few kept servers behind it.
    BeginUpdate();
    for (int i = Count() - 1; i >= 0; --i)
        if (!keep[static_cast<size_t>(i)]) Delete(i);
    EndUpdate();
    return kept;
}

bool IsServerDomain(const std::string& domain)
{
    // "www." and the domain make at most the 253 characters of a host name.
    if (domain.empty() || domain.size() > 249) return false;
    size_t label = 0;
    for (size_t i = 0; i < domain.size(); ++i) {
        const char c = domain[i];
        if (c == '.') {
            // A dot may not open the name, follow another dot or follow a hyphen, so ".a", "a..b"
            // and "a-.b" are refused.
            if (label == 0 || domain[i - 1] == '-') return false;
            label = 0;
            continue;
        }
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A hyphen is accepted only inside a label, never as its first character.
        if (!alnum && !(c == '-' && label > 0)) return false;
        if (++label > 63) return false;
    }
    // Reaching here with label 0 means the name ended in a dot, as in "example.org.".
    if (label == 0 || domain.back() == '-') return false;
    // The last label: "localhost" and its subdomains are the user's own machine (name
    // libraries answer them with the loopback address themselves), and an all-digit one
    // makes the name read as an IPv4 address.
    const std::string last = domain.substr(domain.size() - label);
    if (AnsiSameText(last, "localhost")) return false;
    return last.find_first_not_of("0123456789") != std::string::npos;
}

TXServerTagFilerGroup::TXServerTagFilerGroup() { ItemTag = xc::TagServer; }

bool TXServerTagFilerGroup::GetItemText(TObject* item, bool raise, std::string& text)
{
    // The domain field replaces the item text only after the inherited text succeeded; on failure
    // the result is false and text is as the base left it.
    if (!TXTagFilerGroup::GetItemText(item, raise, text)) return false;
    if (auto* server = dynamic_cast<TXServerItem*>(item)) text = MakeTagText(xc::TagDomain, server->Domain, false);
    return true;
}

TObject* TXServerTagFilerGroup::ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress,
                                             bool raise)
{
    TObject* read = TXTagFilerGroup::ReadItemText(item, text, progress, raise);
    if (auto* server = dynamic_cast<TXServerItem*>(read)) server->Domain = ReadTagText(xc::TagDomain, text, 1);
    return read;
}

void TXServerTagFiler::Attach(TObject* data)
{
    TXTagFiler::Attach(data);
    if (auto* servers = dynamic_cast<TXServerCollection*>(data)) {
        RootTag.clear();
        Groups.AddGroup<TXServerTagFilerGroup>(this, xc::TagServers, nullptr, servers);
    }
}
