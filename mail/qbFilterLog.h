// The filter hit log: one entry per filter, test and term that claimed messages, with the
// number of hits (TqbFilterLogItem, TqbFilterLogCollection). Read from "Filters.log" at
// start-up and counted up in memory by the checking runs through CountHit.
//
// Ownership: the collection owns its entries. GUI thread only. Nothing here fails.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XClasses.h"
#include "mail/qbFilterTypes.h"

class TqbMailLogItem;

class TqbFilterLogItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TqbFilterLogItem)
public:
    // --- Published, in stored order (after the inherited Name) ---
    std::string Filter;                     // the filter's name (or a reason text)
    TqbFilterAction FilterAction = faNone;  // the test
    std::string FilterTerm;                 // the term that acted
    uint32_t FilterCount = 0;               // hits counted

    // From another TqbFilterLogItem the four fields, then the base fields.
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TqbFilterLogItem>& p);
};

class TqbFilterLogCollection : public TXCollection {
    QB_DECLARE_CLASS(TqbFilterLogCollection)
public:
    TqbFilterLogCollection() : TXCollection(nullptr, TqbFilterLogItem::StaticClass()) {}
    explicit TqbFilterLogCollection(TPersistent* owner) : TXCollection(owner, TqbFilterLogItem::StaticClass()) {}
    TqbFilterLogItem* GetItem(int index) const { return ItemsAs<TqbFilterLogItem>(index); }
    TqbFilterLogItem* Add() { return static_cast<TqbFilterLogItem*>(TCollection::Add()); }

    // Counts one hit of the message's Filter, FilterAction and FilterTerm: the first entry
    // holding all three (strings compared exactly, with case) gets one more hit (the count
    // stops at its largest value); without one an entry with count 1 is appended. Returns it.
    TqbFilterLogItem* CountHit(const TqbMailLogItem& message);
};
