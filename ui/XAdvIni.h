// The per-user state of the ads kept with the program's settings: TXAdvIni holds the day of
// the last successful update check and one TXAdIniCollection per ads collection (in the
// program only "ads"), whose items carry, by the ad's name, the moment the user first saw it.
// The collection's ActiveName (the ad shown last) is stored as the property "adsActiveName"
// of TXAdvIni, since object text writes only the items of a collection.
// Plain objects, GUI thread; nothing here fails.
#pragma once

#include <memory>
#include <string>

#include "foundation/XClasses.h"
#include "foundation/XCollection.h"
#include "foundation/XTypes.h"

// One ad's state: Name (inherited) is the ad's name.
class TXAdIniItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TXAdIniItem)
public:
    TDateTime FirstShow = 0;  // 0 never shown; negative: the ad was clicked and is retired

    void Assign(const TPersistent* source) override;
    void Reset() override { FirstShow = 0; }
    static void Publish(TPublisher<TXAdIniItem>& p);
};

class TXAdIniCollection : public TXCollection {
    QB_DECLARE_CLASS(TXAdIniCollection)
public:
    TXAdIniCollection() : TXCollection(nullptr, TXAdIniItem::StaticClass()) {}
    explicit TXAdIniCollection(TPersistent* owner) : TXCollection(owner, TXAdIniItem::StaticClass()) {}

    std::string Name;        // the ads collection it belongs to
    std::string ActiveName;  // the ad shown last

    TXAdIniItem* GetItem(int index) const { return ItemsAs<TXAdIniItem>(index); }
    TXAdIniItem* Add() { return static_cast<TXAdIniItem*>(TCollection::Add()); }
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXAdIniCollection>& p);
};

class TXAdvIni : public TXObject {
    QB_DECLARE_CLASS(TXAdvIni)
public:
    TXAdvIni();
    ~TXAdvIni() override;

    TDateTime CheckedDate = 0;  // day of the last successful update check
    TXAdIniCollection* ads() const { return ads_.get(); }

    // CheckedDate 0 and no ads state.
    void Reset() override;
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXAdvIni>& p);

private:
    std::unique_ptr<TXAdIniCollection> ads_;
};
