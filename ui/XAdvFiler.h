// The ads cache "qb.adv" and the built-in ads data: a chunked container of the "XX" tag base
// with the file header of AdsFileHeaderTemplate (kind 900, application 2000, version 500,
// name "Ads"; option value 2 for the built-in data, 0 for the cache, so neither is accepted
// in the other's place). Groups:
//
//   "Data"           header record, kind 900, 1 entry:
//                        0  type -3  wrapped object text of the advertiser data
//   one per ad collection, named after it:
//                    header record, kind 900, 1 entry:
//                        0  type -3  wrapped object text of its TXAdsData (width, height)
//                    one item record per ad, kind 900, 6 entries:
//                        0  type -1     the item's Text
//                        1  type -4     wrapped object text of the TXAdItem
//                        2  type -1003  JpegData       3  type -1003  BJpegData
//                        4  type -2     SpecialData    5  type -2     BSpecialData
//
// A record with fewer entries leaves the missing media empty. The cache is outside input:
// at most AdvMaxCollections collections, AdvMaxAdsPerCollection ads each, and 16 MiB per
// medium; more is a read failure (code 13). Reading makes the collections the container
// names (keeping those that exist); TXActiveAdvFiler reads only the media that can be shown.
//
// The filers do not own the ad manager. GUI thread; failures through XError as the
// container filer reports them.
#pragma once

#include <cstdint>

#include "foundation/XRStreamFiler.h"
#include "ui/XAdItem.h"

inline constexpr uint32_t AdvContainerKind = 900;
inline constexpr uint32_t AdvAppID = 2000;
inline constexpr uint32_t AdvAppVersion = 500;
inline constexpr const char* AdvContainerName = "Ads";
inline constexpr const char* AdvDataGroupName = "Data";
inline constexpr uint64_t AdvBuiltinOption = 2;  // bit 1: the built-in data
inline constexpr int AdvMaxCollections = 100;
inline constexpr int64_t AdvMaxMediaBytes = int64_t{16} << 20;

// The process-wide header template every TXAdvFiler copies when it is made. Its Flags hold
// AdvBuiltinOption while the built-in data is read, 0 while the cache is read or written.
TXRFileHeader& AdsFileHeaderTemplate();
// Sets or clears AdvBuiltinOption in the template.
void SetAdsBuiltinOption(bool builtin);

class TXAdvDataFilerGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TXAdvDataFilerGroup)
public:
    TXAdvDataFilerGroup();
    // The advertiser data is reset first (fields at their defaults are not stored).
    bool BeforeReadHeader(bool raise) override;
};

class TXAdvFilerGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TXAdvFilerGroup)
public:
    TXAdvFilerGroup();
    // The collection's TXAdsData is reset first, keeping its name.
    bool BeforeReadHeader(bool raise) override;
    bool ReadItemData(TObject* item, TXRStream& container, int recordIndex, const TXEntrySelection& selection,
                      TXProgressItem* progress) override;
    bool WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress) override;
};

class TXAdvFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TXAdvFiler)
public:
    TXAdvFiler();
    // For a TXCustomAdv: the "Data" group, then one group per collection.
    void Attach(TObject* data) override;
    // Checks the bounds, makes a group (and a collection) for every collection group of the
    // container, then reads them.
    bool ReadGroups(TXRStream& container, TXProgressItem* progress) override;

protected:
    // The media entries the collection groups read ({0}: all).
    virtual TXEntrySelection MediaSelection() const { return AllEntries; }

private:
    TXAdvFilerGroup* addCollectionGroup(TXAdCollection& collection);
};

// Reads for showing: the image entries only, unless special media can be shown.
class TXActiveAdvFiler : public TXAdvFiler {
    QB_DECLARE_CLASS(TXActiveAdvFiler)
public:
    TXActiveAdvFiler() = default;

protected:
    TXEntrySelection MediaSelection() const override;
};
