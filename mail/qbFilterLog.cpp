/*
 * Publishes a hit-log entry's four fields for storage, copies them between entries, and tallies
 * hits. CountHit scans the entries in order for an exact match on the message's filter name, test
 * and term, adding one to that entry's count or appending a new entry with count 1.
 */
#include "mail/qbFilterLog.h"

#include <limits>

#include "mail/qbMailLog.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TqbFilterLogItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TqbFilterLogCollection, TXCollection)

void TqbFilterLogItem::Publish(TPublisher<TqbFilterLogItem>& p)
{
    p.String("Filter", &TqbFilterLogItem::Filter);
    p.Enum("FilterAction", &TqbFilterLogItem::FilterAction, FilterActionInfo);
    p.String("FilterTerm", &TqbFilterLogItem::FilterTerm);
    p.Integer("FilterCount", &TqbFilterLogItem::FilterCount);
}

void TqbFilterLogItem::Assign(const TPersistent* source)
{
    // The base Assign runs for every source; for a log item it runs after the four fields are
    // copied.
    if (auto* src = dynamic_cast<const TqbFilterLogItem*>(source)) {
        Filter = src->Filter;
        FilterAction = src->FilterAction;
        FilterTerm = src->FilterTerm;
        FilterCount = src->FilterCount;
    }
    TXCollectionItem::Assign(source);
}

TqbFilterLogItem* TqbFilterLogCollection::CountHit(const TqbMailLogItem& message)
{
    for (int i = 0; i < Count(); ++i) {
        TqbFilterLogItem* entry = GetItem(i);
        // CountHit never appends an entry that matches an existing one, so each hit raises only
        // one count.
        if (entry->FilterAction == message.FilterAction && entry->Filter == message.Filter &&
            entry->FilterTerm == message.FilterTerm) {
            if (entry->FilterCount < std::numeric_limits<uint32_t>::max()) ++entry->FilterCount;
            return entry;
        }
    }
    TqbFilterLogItem* entry = Add();
    entry->Filter = message.Filter;
    entry->FilterAction = message.FilterAction;
    entry->FilterTerm = message.FilterTerm;
    entry->FilterCount = 1;
    return entry;
}
