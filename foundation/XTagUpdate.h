// Items updated by number through tag text: TXUpdateItem (the update number applied, the one
// the server offers, the element text kept until its files are downloaded, and those files)
// and TXUpdateTagFilerGroup, the tag group that marks, collects and applies them.
//
// The update cycle: an update load (TXTagFiler in mode 2) marks the items whose offered
// number exceeds the applied one; CollectUpdateFiles gathers the files they need; the
// caller downloads them; ApplyUpdateFiles hands the bytes to the items and applies them in
// order, stopping at the first item whose files are not all done (it and the items after it
// keep their fields and marks, so the next update offers them again).
//
// State bits in the item's Value: UpdateNamed (the last update text named the item),
// UpdateNeeded (it waits for its files), UpdateFilesDone (all its files are downloaded).
// Ownership: an item owns its Files. GUI thread. Failure: Boolean results and code 13.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XDownloadFiles.h"
#include "foundation/XTagFiler.h"

enum : uint32_t {
    UpdateNamed = 1u << 2,
    UpdateNeeded = 1u << 3,
    UpdateFilesDone = 1u << 4,
};

class TXUpdateItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TXUpdateItem)
public:
    uint32_t Update = 0;     // published: the update number last applied
    uint32_t NewUpdate = 0;  // offered by the server
    std::string PendingText;
    TXDownloadFiles Files;

    bool HasState(uint32_t bit) const { return (Value & bit) != 0; }
    void SetState(uint32_t bit, bool on) { Value = on ? (Value | bit) : (Value & ~bit); }

    // Copies Update, NewUpdate, PendingText and copies of the files, then the inherited
    // fields.
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXUpdateItem>& p);
};

// The update number of a text: the decimal "update" element read as a 64-bit number and kept
// in 32 bits; 0 when missing or not a number.
uint32_t ReadUpdateNumber(const std::string& text);

class TXUpdateTagFilerGroup : public TXTagFilerGroup {
    QB_DECLARE_CLASS(TXUpdateTagFilerGroup)
public:
    // The inherited fields, then (for an update item) the "update" element.
    bool GetItemText(TObject* item, bool raise, std::string& text) override;
    // The inherited read, then Update and NewUpdate from the "update" element.
    TObject* ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress, bool raise) override;

    // Keeps the offered number and text and marks the item when the offer is newer.
    virtual bool ReadItemUpdate(TObject* item, const std::string& text, bool raise);
    // Applies the pending text when all of the item's files are done. Code 13.
    virtual bool ApplyItemFiles(TObject* item, bool raise);
    // Appends copies of the files of every marked item to list. Code 13 (first kept).
    virtual bool CollectItemFiles(TXDownloadFiles& list, bool raise);
    // Gives the marked items the downloaded files of their URLs and applies them in order;
    // ends at the first item whose files are not all done. Code 13 (first kept).
    virtual bool ApplyDownloads(const TXDownloadFiles& downloaded, bool raise);
};
