// The filer of the filter base file "Filters.ini" (TqbFilterFiler): a container named "Filter"
// (DataFileHeader) with two groups.
//
//   "Custom Filter" (TqbFilterFilerGroup, record kind 2000):
//     header record, 1 entry:  0  type -3  wrapped object text of the settings (TqbFilterIni)
//     one record per complex filter, in list order, 2 entries:
//                              0  type -1  empty
//                              1  type -5  object text of the TKvXSkinTCustomFilterBase
//   "Default Filter" (written and read by the filer itself; no group text, no header record):
//     one record per named word list, in the order added, record kind 2000, 3 entries:
//                              0  type -1  "Default"
//                              1  type -1  the list's name, e.g. "frfrom.dat"
//                              2  type -1  the terms, each line ended by CR LF
//
// Attach binds a TqbFilters: the settings as the header object and CustomFilters as the
// items; a record whose object text names a class other than TKvXSkinTCustomFilterBase (or a
// descendant) is refused like an unreadable one. The word lists travel through Texts(): a
// save writes what the caller put there; a load fills it with what the file holds.
// A settings object stored without SpFilters or FrFilters had them empty (the object text
// leaves empty strings out), so a load clears the ones the file does not hold instead of
// keeping the defaults.
// Reading skips records it cannot read and reports failure (code 13, see XFiler.h); writing
// stops at the first failure (code 14; 13 for the "Default Filter" group).
// GUI thread (XError). The filer owns Texts, never the filter base.
#pragma once

#include "foundation/XRStreamFiler.h"
#include "mail/qbDataFiles.h"

inline constexpr const char* qbCustomFilterGroup = "Custom Filter";
inline constexpr const char* qbDefaultFilterGroup = "Default Filter";

class TqbFilterFilerGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TqbFilterFilerGroup)
public:
    TqbFilterFilerGroup();

    bool BeforeReadHeader(bool raise) override;
    bool AfterReadObjectText(TStream& stream, bool raise) override;
    bool AfterReadHeader(bool raise) override;

private:
    bool readingHeader_ = false;
    bool hasSpFilters_ = true;
    bool hasFrFilters_ = true;
};

class TqbFilterFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TqbFilterFiler)
public:
    TqbFilterFiler();

    // For a TqbFilters: the group "Custom Filter" with the settings and the complex filters.
    void Attach(TObject* data) override;

    // The named word-list texts of the "Default Filter" group (name and s of each item).
    TXStringCollection& Texts() { return texts_; }

    bool ReadGroups(TXRStream& container, TXProgressItem* progress) override;
    bool WriteGroups(TXRStream& container, TXProgressItem* progress) override;

private:
    TXStringCollection texts_;
};
