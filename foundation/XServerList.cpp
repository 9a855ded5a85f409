#include "foundation/XServerList.h"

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
    if (auto* src = dynamic_cast<const TXServerItem*>(source)) Domain = src->Domain;
    TXCollectionItem::Assign(source);
}

TXServerItem* TXServerCollection::AddServer(const std::string& encoded)
{
    TXServerItem* server = Add();
    server->Domain = OctDecode(encoded);
    return server;
}

TXServerTagFilerGroup::TXServerTagFilerGroup() { ItemTag = xc::TagServer; }

bool TXServerTagFilerGroup::GetItemText(TObject* item, bool raise, std::string& text)
{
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
