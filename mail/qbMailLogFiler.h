// The filer of the message log "quellbox.log" (TqbMailLogFiler): a container named
// "Message Log" (DataFileHeader) that is only ever appended to. Each append adds a group
// chunk "Message Log" and one record per message; a reader sees one group holding every
// message in file order.
//
//   "Message Log" (TqbMailLogFilerGroup, record kind 2002, no header record), per message
//   3 entries:
//     0  type -1  the message's Account (readers may select by it through TextFilter)
//     1  type -4  wrapped object text of the TqbMailLogItem without MHeader (the filer
//                 clears each item's Flag before writing it, which leaves MHeader out)
//     2  type -1  the header lines (MHeader text, each line ended by CR LF)
//
// Entry 2 is read only when the group's EntrySelection selects it; a message whose header
// lines cannot be read stays in the list with MHeader empty.
// A load inflates at most InflateBudget bytes in all (well above what any run writes, but
// a small crafted file cannot make it hold gigabytes): past that it stops with code 13,
// keeping the messages read. An append to a log whose chain of units is broken (code 11 or
// 15 from the open) keeps that file aside ("quellbox.damaged.log", made unique), starts a
// new log with the messages and returns true, leaving code 11 or 15 and a text that names
// the copy in XError (KeptAsideFile): logging never stops for good.
// Attach binds a TqbMailLogCollection. Failure as for every container filer (codes 13, 14
// and 12). GUI thread (XError). The filer never owns the log.
#pragma once

#include <string>

#include "foundation/XRStreamFiler.h"
#include "mail/qbDataFiles.h"

inline constexpr const char* qbMailLogGroup = "Message Log";

class TqbMailLogFilerGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TqbMailLogFilerGroup)
public:
    TqbMailLogFilerGroup();

    bool ReadItemData(TObject* item, TXRStream& container, int recordIndex, const TXEntrySelection& selection,
                      TXProgressItem* progress) override;
    bool WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress) override;

private:
    std::string lines_;  // the last message's header lines as read (its room serves the next)
};

class TqbMailLogFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TqbMailLogFiler)
public:
    TqbMailLogFiler();
    // For a TqbMailLogCollection: the group "Message Log" without a header.
    void Attach(TObject* data) override;
    // The group made by Attach (nullptr before), e.g. to set its TextFilter or EntrySelection.
    TqbMailLogFilerGroup* Group() const;

    int64_t InflateBudget(int64_t storedSize) const override;
    bool ReadGroups(TXRStream& container, TXProgressItem* progress) override;
    bool AppendToFile(const std::string& fileName, TXProgressItem* progress, bool raise) override;
    // The copy that the last append kept of a broken log; empty when none was made.
    const std::string& KeptAsideFile() const { return keptAside_; }

private:
    std::string keptAside_;
};
