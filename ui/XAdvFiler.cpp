/*
 * Stores the ad manager in a TXQStream container and reads it back. TXAdvFiler::Attach makes one
 * group for the advertiser data and one TXAdvFilerGroup per collection. ReadGroups first checks
 * the collection and ad limits, adds a collection and a group for each container group it does not
 * know yet, and then lets the base filer read. Entries 2 to 5 of each ad record carry the four
 * media; they are always written and are read only where the record has them and the selection
 * asks for them. Every filer copies its header from one shared template that SetAdsBuiltinOption
 * edits.
 */
#include "ui/XAdvFiler.h"

#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "foundation/XRIndex.h"
#include "ui/XAdvFeed.h"

QB_IMPLEMENT_CLASS(TXAdvDataFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TXAdvFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TXAdvFiler, TXRStreamFiler)
QB_IMPLEMENT_CLASS(TXActiveAdvFiler, TXAdvFiler)

namespace {

// The entry numbers of the four media, in the order Medium returns them: normal and large image,
// then normal and large special.
constexpr uint16_t kMediaEntries[4] = {2, 3, 4, 5};
constexpr int32_t kMediaTypes[4] = {etImage, etImage, etData, etData};

TMemoryStream& Medium(TXAdItem& ad, int i)
{
    switch (i) {
    case 0: return ad.JpegData;
    case 1: return ad.BJpegData;
    case 2: return ad.SpecialData;
    default: return ad.BSpecialData;
    }
}

bool Refuse(const std::string& why)
{
    XError.SetError(xeRead, 0, std::string(AdvContainerName) + ": " + why, DefaultRaise);
    return false;
}

}  // namespace

TXRFileHeader& AdsFileHeaderTemplate()
{
    static TXRFileHeader header = [] {
        TXRFileHeader h;
        h.Kind = AdvContainerKind;
        h.AppID = AdvAppID;
        h.AppVersion = AdvAppVersion;
        h.Name = AdvContainerName;
        return h;
    }();
    return header;
}

void SetAdsBuiltinOption(bool builtin)
{
    uint64_t& flags = AdsFileHeaderTemplate().Flags;
    // This edits the shared template, so only filers constructed after the call copy the new
    // flags.
    flags = builtin ? (flags | AdvBuiltinOption) : (flags & ~AdvBuiltinOption);
}

TXAdvDataFilerGroup::TXAdvDataFilerGroup()
{
    RecordKind = AdvContainerKind;
    HeaderEntries = 1;
    ItemEntries = 2;
}

bool TXAdvDataFilerGroup::BeforeReadHeader(bool)
{
    // Cleared before reading so that fields missing from the stored header do not keep older
    // values.
    if (auto* data = dynamic_cast<TXAdvData*>(HeaderObject)) data->Reset();
    return true;
}

bool TXAdvFilerGroup::BeforeReadHeader(bool)
{
    if (auto* data = dynamic_cast<TXAdsData*>(HeaderObject)) data->Reset();
    return true;
}

TXAdvFilerGroup::TXAdvFilerGroup()
{
    RecordKind = AdvContainerKind;
    HeaderEntries = 1;
    ItemEntries = 6;
}

bool TXAdvFilerGroup::ReadItemData(TObject* item, TXRStream& container, int recordIndex,
                                   const TXEntrySelection& selection, TXProgressItem* progress)
{
    ProgressDone(progress);
    auto* ad = dynamic_cast<TXAdItem*>(item);
    if (!ad) return true;
    ad->ClearMedia();
    const TXRGroupObject* group = container.Groups().FindByName(Name);
    // A missing group or record counts as zero entries, so every medium it lacks is skipped and
    // stays empty.
    const int entries = group && recordIndex < group->Records.Count() ? group->Records.Record(recordIndex)->Count() : 0;
    for (int i = 0; i < 4; ++i) {
        const uint16_t entry = kMediaEntries[i];
        // An unselected medium is left empty by the ClearMedia above rather than keeping older
        // bytes.
        if (entry >= entries || !IsEntrySelected(entry, selection)) continue;
        TMemoryStream& m = Medium(*ad, i);
        if (!container.ReadEntry(Name, recordIndex, entry, m, nullptr, DefaultRaise)) return false;
        m.SetPosition(0);
        // The size is checked after the whole entry is read; the oversized medium is emptied
        // before the read is refused.
        if (m.Size() > AdvMaxMediaBytes) {
            m.Clear();
            return Refuse("a medium of \"" + ad->Name + "\" is larger than 16 MiB");
        }
    }
    return true;
}

bool TXAdvFilerGroup::WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress)
{
    ProgressDone(progress);
    auto* ad = dynamic_cast<TXAdItem*>(item);
    TMemoryStream none;
    for (int i = 0; i < 4; ++i) {
        // An item that is not an ad still gets four empty entries, so every record keeps the same
        // entry layout.
        TStream& s = ad ? static_cast<TStream&>(Medium(*ad, i)) : none;
        // Rewound so the whole stream is written, wherever an earlier reader left it.
        s.SetPosition(0);
        if (!container.WriteEntry(kMediaTypes[i], s, nullptr, DefaultRaise)) return false;
    }
    return true;
}

TXAdvFiler::TXAdvFiler()
{
    ContainerClass = &TXQStream::StaticClass();
    FileHeader = AdsFileHeaderTemplate();
    MaxInflatedSize = AdvMaxMediaBytes;
}

TXAdvFilerGroup* TXAdvFiler::addCollectionGroup(TXAdCollection& collection)
{
    auto* g = Groups.AddGroup<TXAdvFilerGroup>(this, collection.Name(), &collection.AdsData(), &collection);
    g->EntrySelection = MediaSelection();
    return g;
}

void TXAdvFiler::Attach(TObject* data)
{
    TXRStreamFiler::Attach(data);
    auto* adv = dynamic_cast<TXCustomAdv*>(data);
    if (!adv) return;
    Groups.AddGroup<TXAdvDataFilerGroup>(this, AdvDataGroupName, &adv->AdvData(), nullptr);
    for (int i = 0; i < adv->Collections().Count(); ++i) {
        if (TXAdCollection* c = adv->Collections().GetItem(i)) addCollectionGroup(*c);
    }
}

bool TXAdvFiler::ReadGroups(TXRStream& container, TXProgressItem* progress)
{
    auto* adv = dynamic_cast<TXCustomAdv*>(Data);
    if (adv) {
        const TXRGroupList& groups = container.Groups();
        // One group beyond AdvMaxCollections is allowed, matching the advertiser data group that
        // the loop below skips.
        if (groups.Count() > AdvMaxCollections + 1) {
            ProgressDone(progress);
            return Refuse("more than 100 ad collections");
        }
        for (int i = 0; i < groups.Count(); ++i) {
            const TXRGroupObject* g = groups.Group(i);
            if (!g || g->Body.Deleted || g->Body.Name == AdvDataGroupName) continue;
            if (g->Records.Count() > AdvMaxAdsPerCollection + 1) {
                ProgressDone(progress);
                return Refuse("\"" + g->Body.Name + "\" holds more than 1000 ads");
            }
            TXAdCollection* c = FindCollection(*adv, g->Body.Name);
            if (c) continue;  // bound at Attach
            // A collection is made for each unknown group before the base read, so that the base
            // read fills it in through its new group.
            c = AddCollection(*adv, g->Body.Name, false);
            if (c) addCollectionGroup(*c);
        }
    }
    const bool ok = TXRStreamFiler::ReadGroups(container, progress);
    // The header object text does not carry the collection's name: it is the group's.
    for (int i = 0; i < Groups.Count(); ++i) {
        auto* g = dynamic_cast<TXAdvFilerGroup*>(Groups.Group(i));
        if (g && g->HeaderObject) static_cast<TXAdsData*>(g->HeaderObject)->Name = g->Name;
    }
    return ok;
}

TXEntrySelection TXActiveAdvFiler::MediaSelection() const
{
    if (FlashAvailable) return AllEntries;
    // Without Flash only the two image entries are read, so the special media never load.
    return {kMediaEntries[0], kMediaEntries[1]};
}
