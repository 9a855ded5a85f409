// The binary items of a language (bitmaps, rich-text and plain-text documents): TXB, one
// named item with its bytes, and TXBCollection, the owning collection of them.
// An item owns its bytes; a collection owns its items. GUI thread. Nothing here fails
// except through the collection's index checks (EListError).
#pragma once

#include <string>

#include "foundation/XCollection.h"
#include "foundation/XStreams.h"

class TXB : public TXCollectionItem {
    QB_DECLARE_CLASS(TXB)
public:
    // "bmp", "rtf" or "txt".
    std::string Format;
    bool AllowTranslate = false;

    // The item's bytes (owned).
    TMemoryStream& Data() { return data_; }
    const TMemoryStream& Data() const { return data_; }

    // Copies Format, AllowTranslate and the bytes, then the TXCollectionItem fields.
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXB>& p);

private:
    TMemoryStream data_;
};

class TXBCollection : public TXCollection {
    QB_DECLARE_CLASS(TXBCollection)
public:
    TXBCollection() : TXCollection(nullptr, TXB::StaticClass()) {}
    explicit TXBCollection(TPersistent* owner) : TXCollection(owner, TXB::StaticClass()) {}

    TXB* Items(int index) const { return ItemsAs<TXB>(index); }
    TXB* Add() { return static_cast<TXB*>(TCollection::Add()); }
    // Adds an item of that name and properties holding the whole of stream (copied from its
    // start; the stream's position is left at its end).
    TXB* AddItem(const std::string& name, const std::string& format, TStream& stream, bool allowTranslate);
};
