// The query servers: TXServerItem (a domain; its address is "http://www." + domain), the
// ordered TXServerCollection, and the tag group and filer that read and write a server list:
//
//   <servers>
//   <server name="N">
//   <domain>D</domain>
//   </server>
//   (one server element per server)
//
//   </servers>
//
// every line ended by CR LF. The filer reads domains as they stand; a list from outside is
// checked with KeepUsable before it is used. GUI thread; failures as the tag filer reports
// them.
#pragma once

#include <string>

#include "foundation/XTagFiler.h"

class TXServerItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TXServerItem)
public:
    std::string Domain;  // published

    // "http://" + "www." + Domain.
    void GetURL(std::string& url) const;
    std::string URL() const;
    // Copies Domain, then the inherited fields.
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXServerItem>& p);
};

class TXServerCollection : public TXCollection {
    QB_DECLARE_CLASS(TXServerCollection)
public:
    TXServerCollection() : TXCollection(nullptr, TXServerItem::StaticClass()) {}
    explicit TXServerCollection(TPersistent* owner) : TXCollection(owner, TXServerItem::StaticClass()) {}

    TXServerItem* GetItem(int index) const { return ItemsAs<TXServerItem>(index); }
    // A new, empty server at the end.
    TXServerItem* Add() { return static_cast<TXServerItem*>(TCollection::Add()); }
    // A new server whose domain is the digit string encoded decoded (octal groups, one
    // character each); returns it.
    TXServerItem* AddServer(const std::string& encoded);
    // Deletes the servers whose domain is not a host name (IsServerDomain), then those past
    // the first maxCount; returns how many are left.
    int KeepUsable(int maxCount = MaxServerCount);

    // The most servers a list keeps: each one is asked in turn with its own time-out.
    static constexpr int MaxServerCount = 32;
};

// True when domain is a host name that "http://www." + domain names and nothing else:
// labels of ASCII letters, digits and "-" (not first or last), 1 to 63 characters, joined
// by single dots, 249 characters at most. "@", ":", "/", "?", "#", blanks, other bytes and
// empty labels are refused, and so are "localhost" and its subdomains (the user's own
// machine) and names whose last label is all digits (they read as IPv4 addresses).
bool IsServerDomain(const std::string& domain);

// Group "servers", item tag "server", one field "domain" (escaped).
class TXServerTagFilerGroup : public TXTagFilerGroup {
    QB_DECLARE_CLASS(TXServerTagFilerGroup)
public:
    TXServerTagFilerGroup();
    bool GetItemText(TObject* item, bool raise, std::string& text) override;
    TObject* ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress, bool raise) override;
};

// Attached to a TXServerCollection: no root, one "servers" group with the collection as
// items. Attached to anything else: no groups (its text is empty).
class TXServerTagFiler : public TXTagFiler {
    QB_DECLARE_CLASS(TXServerTagFiler)
public:
    void Attach(TObject* data) override;
};
