// The filer of the filter hit log "Filters.log" (TqbFilterLogFiler): a container named
// "Filter Log" (DataFileHeader) with one group.
//
//   "Filter Log" (TqbFilterLogFilerGroup, record kind 2001):
//     header record, 1 entry:  0  type -3  no bytes (the log has no header object)
//     one record per entry of the log, 2 entries:
//                              0  type -1  the entry's Text (empty)
//                              1  type -4  wrapped object text of the TqbFilterLogItem
//                                          (Filter, FilterAction, FilterTerm, FilterCount)
//
// Attach binds a TqbFilterLogCollection. Failure as for every container filer: false with
// code 13 reading (unreadable records are skipped), 14 writing, 12 for another file kind.
// GUI thread (XError). The filer never owns the log.
#pragma once

#include "foundation/XRStreamFiler.h"
#include "mail/qbDataFiles.h"

inline constexpr const char* qbFilterLogGroup = "Filter Log";

class TqbFilterLogFilerGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TqbFilterLogFilerGroup)
public:
    TqbFilterLogFilerGroup();
};

class TqbFilterLogFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TqbFilterLogFiler)
public:
    TqbFilterLogFiler();
    // For a TqbFilterLogCollection: the group "Filter Log" without a header object.
    void Attach(TObject* data) override;
};
