/*
 * Registers the three ads-state classes and gives each its published properties and its Assign.
 * TXAdvIni owns one TXAdIniCollection named "ads". The items of that collection are published
 * through the object property "ads", and its ActiveName goes through the separate property
 * "adsActiveName".
 */
#include "ui/XAdvIni.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXAdIniItem, TXCollectionItem)
QB_IMPLEMENT_CLASS_PUBLISHED(TXAdIniCollection, TXCollection)
QB_IMPLEMENT_CLASS_PUBLISHED(TXAdvIni, TXObject)

void TXAdIniItem::Publish(TPublisher<TXAdIniItem>& p) { p.Float("FirstShow", &TXAdIniItem::FirstShow); }

void TXAdIniItem::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXAdIniItem*>(source)) FirstShow = src->FirstShow;
    TXCollectionItem::Assign(source);
}

void TXAdIniCollection::Publish(TPublisher<TXAdIniCollection>& p)
{
    p.String("Name", &TXAdIniCollection::Name);
    p.String("ActiveName", &TXAdIniCollection::ActiveName);
}

void TXAdIniCollection::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXAdIniCollection*>(source)) {
        Name = src->Name;
        ActiveName = src->ActiveName;
    }
    TXCollection::Assign(source);
}

TXAdvIni::TXAdvIni() : ads_(std::make_unique<TXAdIniCollection>(this)) { ads_->Name = "ads"; }

TXAdvIni::~TXAdvIni() = default;

void TXAdvIni::Publish(TPublisher<TXAdvIni>& p)
{
    p.Float("CheckedDate", &TXAdvIni::CheckedDate);
    p.Object("ads", [](const TXAdvIni& o) -> TPersistent* { return o.ads(); });
    // Written only when non-empty, so an empty ActiveName leaves no entry in the text.
    p.String("adsActiveName", [](const TXAdvIni& o) { return o.ads()->ActiveName; },
             [](TXAdvIni& o, const std::string& v) { o.ads()->ActiveName = v; })
        .StoredIf([](const TXAdvIni& o) { return !o.ads()->ActiveName.empty(); });
}

void TXAdvIni::Reset()
{
    CheckedDate = 0;
    // The items go first; ActiveName is a field of the collection and is reset in its own step.
    ads_->Clear();
    ads_->ActiveName.clear();
}

void TXAdvIni::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXAdvIni*>(source)) {
        // Self-assignment returns early, before ads_->Assign would copy the collection onto
        // itself.
        if (src == this) return;
        CheckedDate = src->CheckedDate;
        // Copies through TXAdIniCollection::Assign, so Name and ActiveName come across along with
        // what the collection base copies.
        ads_->Assign(src->ads());
        return;
    }
    TXObject::Assign(source);
}
