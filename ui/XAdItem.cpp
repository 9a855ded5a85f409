/*
 * Implements the ad data model and its selection rules. Ads live in named collections held by an
 * ad manager, and each collection remembers its active ad by name. SelectNextAd and
 * SelectNextUpdateAd scan a collection round-robin from the ad after the active one. They keep
 * only ads that pass IsEligible (dates, format, first-show and per-day limits, version) and have
 * their media loaded, while PruneAds drops or empties ineligible ads. Eligibility compares against
 * the process-wide Today, set by RefreshToday, and against the program version, which
 * SetAdsProgramVersion can override.
 */
#include "ui/XAdItem.h"

#include <algorithm>
#include <cmath>

#include "foundation/XAppUtils.h"
#include "foundation/XDateUtils.h"
#include "foundation/XGraphics.h"
#include "foundation/XStrUtils.h"
#include "platform/Clock.h"
#include "ui/XAdvIni.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXAdItem, TXUpdateItem)
QB_IMPLEMENT_CLASS_PUBLISHED(TXAdsData, TXObject)
QB_IMPLEMENT_CLASS(TXAdCollection, TXCollection)
QB_IMPLEMENT_CLASS(TXAdCollectionList, TXTagCollectionList)
QB_IMPLEMENT_CLASS(TXPictureData, TPersistent)
QB_IMPLEMENT_CLASS_PUBLISHED(TXAdvData, TXObject)
QB_IMPLEMENT_CLASS(TXCustomAdv, TComponent)
QB_IMPLEMENT_CLASS(TXAdv, TXCustomAdv)

TDateTime Today = 0;
// False unless changed; SpecialUsable treats flash ads as using their special media only while it
// is true.
bool FlashAvailable = false;

namespace {

void CopyStream(const TMemoryStream& from, TMemoryStream& to)
{
    // Self-copy is skipped because Clear would empty the source; the copy is rewound to position 0
    // for the next reader.
    if (&from == &to) return;
    to.Clear();
    to.WriteString(from.DataString());
    to.SetPosition(0);
}

std::string& VersionOverride()
{
    // A function-local static, built on first use, so it exists regardless of static
    // initialization order.
    static std::string version;
    return version;
}

}  // namespace

TXAdTypeRule AdTypeRule(uint32_t adType)
{
    // Types 5 to 7 share one rule, and every unlisted type gets the default; in this file only
    // KeptWhenIneligible is read, by PruneAds.
    switch (adType) {
    case 0: return {true, false, false};
    case 1: return {false, false, false};
    case 4: return {true, true, false};
    case 5:
    case 6:
    case 7: return {true, true, true};
    default: return {true, false, true};
    }
}

// ---- TXAdItem ----

void TXAdItem::Publish(TPublisher<TXAdItem>& p)
{
    // The published defaults match the values Reset restores.
    p.Integer("AdFormat", &TXAdItem::AdFormat).WithDefault(afFlash);
    p.Integer("AdType", &TXAdItem::AdType).WithDefault(0);
    p.String("JpegURL", &TXAdItem::JpegURL);
    p.String("BJpegURL", &TXAdItem::BJpegURL);
    p.String("SpecialURL", &TXAdItem::SpecialURL);
    p.String("BSpecialURL", &TXAdItem::BSpecialURL);
    p.String("JpegLink", &TXAdItem::JpegLink);
    p.String("Hint", &TXAdItem::Hint);
    p.String("PosRect", &TXAdItem::PosRect);
    p.String("BPosRect", &TXAdItem::BPosRect);
    p.Float("Start", &TXAdItem::Start);
    p.Float("Expires", &TXAdItem::Expires);
    p.Integer("ShowSec", &TXAdItem::ShowSec).WithDefault(0);
    p.Integer("ShowDay", &TXAdItem::ShowDay).WithDefault(0);
    p.Integer("ShowMin", &TXAdItem::ShowMin).WithDefault(0);
    p.String("ShowAction", &TXAdItem::ShowAction);
    p.String("ClickAction", &TXAdItem::ClickAction);
    p.String("Version", &TXAdItem::Version);
}

void TXAdItem::Reset()
{
    Name.clear();
    AdFormat = afFlash;
    AdType = 0;
    JpegURL.clear();
    BJpegURL.clear();
    SpecialURL.clear();
    BSpecialURL.clear();
    JpegLink.clear();
    Hint.clear();
    PosRect.clear();
    BPosRect.clear();
    Start = Expires = 0;
    ShowSec = ShowDay = ShowMin = 0;
    ShowAction.clear();
    ClickAction.clear();
    Version.clear();
    ClearMedia();
    FirstShow = 0;
}

void TXAdItem::Assign(const TPersistent* source)
{
    // Another ad copies every field and its four media streams, while ad state from the ini side
    // copies only FirstShow. Either way, the base class's Assign runs afterwards.
    if (auto* src = dynamic_cast<const TXAdItem*>(source)) {
        if (src != this) {
            AdFormat = src->AdFormat;
            AdType = src->AdType;
            JpegURL = src->JpegURL;
            BJpegURL = src->BJpegURL;
            SpecialURL = src->SpecialURL;
            BSpecialURL = src->BSpecialURL;
            JpegLink = src->JpegLink;
            Hint = src->Hint;
            PosRect = src->PosRect;
            BPosRect = src->BPosRect;
            Start = src->Start;
            Expires = src->Expires;
            ShowSec = src->ShowSec;
            ShowDay = src->ShowDay;
            ShowMin = src->ShowMin;
            ShowAction = src->ShowAction;
            ClickAction = src->ClickAction;
            Version = src->Version;
            CopyStream(src->JpegData, JpegData);
            CopyStream(src->BJpegData, BJpegData);
            CopyStream(src->SpecialData, SpecialData);
            CopyStream(src->BSpecialData, BSpecialData);
            FirstShow = src->FirstShow;
        }
    } else if (auto* state = dynamic_cast<const TXAdIniItem*>(source)) {
        FirstShow = state->FirstShow;
    }
    TXUpdateItem::Assign(source);
}

void TXAdItem::ClearMedia()
{
    JpegData.Clear();
    BJpegData.Clear();
    SpecialData.Clear();
    BSpecialData.Clear();
}

// An ad has a large view when BPosRect parses to a non-empty rectangle; HasMedia then also needs
// its second stream.
bool TXAdItem::HasLargeView() const { return !RectIsEmpty(StrToRect(BPosRect)); }

// ---- TXAdsData, collections ----

void TXAdsData::Publish(TPublisher<TXAdsData>& p)
{
    p.Integer("Width", &TXAdsData::Width).WithDefault(240);
    p.Integer("Height", &TXAdsData::Height).WithDefault(65);
}

void TXAdsData::Reset()
{
    TXObject::Reset();
    Width = 240;
    Height = 65;
}

void TXAdsData::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXAdsData*>(source)) {
        Width = src->Width;
        Height = src->Height;
    }
    TXObject::Assign(source);
}

TXAdCollection::TXAdCollection() : TXAdCollection(TXAdItem::StaticClass()) {}

// adsData_ is reset so a new collection starts at 240 by 65.
TXAdCollection::TXAdCollection(const TClassInfo& itemClass) : TXCollection(nullptr, itemClass) { adsData_.Reset(); }

void TXAdCollection::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXAdCollection*>(source)) {
        if (src == this) return;
        ActiveName = src->ActiveName;
        adsData_.Assign(&src->adsData_);
        adsData_.Name = src->adsData_.Name;
    }
    TXCollection::Assign(source);
}

TXAdCollection* TXAdCollectionList::Find(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i) {
        TXAdCollection* c = GetItem(i);
        if (c && c->Name() == name) return c;
    }
    return nullptr;
}

void TXAdCollectionList::AssignFrom(const TXAdCollectionList& source)
{
    if (&source == this) return;
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TXAdCollection* from = source.GetItem(i);
        if (!from) continue;
        // Each copy keeps its source's item class. The unique_ptr frees it if Add throws and is
        // released only once the list holds it.
        auto copy = std::make_unique<TXAdCollection>(from->ItemClass());
        copy->Assign(from);
        Add(copy.release());
    }
}

// ---- Advertiser data ----

void TXPictureData::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXPictureData*>(source)) {
        CopyStream(src->Bytes, Bytes);
        return;
    }
    // A null source empties the bytes; any other type goes to TPersistent::Assign.
    if (!source) {
        Bytes.Clear();
        return;
    }
    TPersistent::Assign(source);
}

void TXPictureData::DefineProperties(TDefinedProperties& props)
{
    TPersistent::DefineProperties(props);
    // The reader replaces Bytes with the stream's contents and rewinds them; the last argument is
    // true only when there are bytes to write.
    props.push_back({"Data",
                     [this](TStream& from) {
                         Bytes.Clear();
                         Bytes.CopyFrom(from, 0);
                         Bytes.SetPosition(0);
                     },
                     [this](TStream& to) { to.WriteString(Bytes.DataString()); }, Bytes.Size() > 0});
}

TXAdvData::TXAdvData() : aboutImage_(std::make_unique<TXPictureData>()), ping_(std::make_unique<TXPing>()) {}

void TXAdvData::Publish(TPublisher<TXAdvData>& p)
{
    p.String("cid", &TXAdvData::cid);
    p.String("AboutText", &TXAdvData::AboutText);
    p.Object("AboutImage", [](const TXAdvData& o) -> TPersistent* { return o.AboutImage(); });
    p.Object("Ping", [](const TXAdvData& o) -> TPersistent* { return o.Ping(); });
}

void TXAdvData::Reset()
{
    TXObject::Reset();
    cid.clear();
    AboutText.clear();
    aboutImage_->Bytes.Clear();
    ping_->Reset();
}

void TXAdvData::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXAdvData*>(source)) {
        if (src == this) return;
        cid = src->cid;
        AboutText = src->AboutText;
        aboutImage_->Assign(src->AboutImage());
        ping_->Assign(src->Ping());
        AppIdent = src->AppIdent;
    }
    TXObject::Assign(source);
}

// ---- Managers ----

TXCustomAdv::TXCustomAdv(TComponent* owner) : TComponent(owner) {}

TXCustomAdv::~TXCustomAdv() = default;

void TXCustomAdv::Clear()
{
    // Empties each collection and forgets its active ad, but keeps the collections themselves.
    for (int i = 0; i < collections_.Count(); ++i) {
        if (TXAdCollection* c = collections_.GetItem(i)) {
            c->Clear();
            c->ActiveName.clear();
        }
    }
    advData_.Reset();
}

void TXCustomAdv::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXCustomAdv*>(source)) {
        if (src == this) return;
        collections_.AssignFrom(src->collections_);
        advData_.Assign(&src->advData_);
        return;
    }
    TComponent::Assign(source);
}

TXAdv::~TXAdv()
{
    // The list is copied and cleared before notifying, so a panel that unregisters from AdvGone
    // cannot change the vector being walked.
    const std::vector<IXAdvPanelLink*> panels = panels_;
    panels_.clear();
    for (IXAdvPanelLink* p : panels) p->AdvGone();
}

void TXAdv::RegisterPanel(IXAdvPanelLink* panel)
{
    if (!panel) return;
    // A null panel is ignored and a repeated one is not added twice; a collection named after the
    // panel is created only if none exists.
    if (std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) panels_.push_back(panel);
    const std::string name = panel->AdvCollectionName();
    if (!FindCollection(*this, name)) AddCollection(*this, name, false);
}

void TXAdv::UnregisterPanel(IXAdvPanelLink* panel)
{
    panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
}

void TXAdv::PausePanels(int reason)
{
    // Walks a copy, so a panel that unregisters inside Pause does not invalidate the loop.
    for (IXAdvPanelLink* p : std::vector<IXAdvPanelLink*>(panels_)) p->Pause(reason);
}

void TXAdv::ResumePanels(int reason)
{
    for (IXAdvPanelLink* p : std::vector<IXAdvPanelLink*>(panels_)) p->Resume(reason);
}

// ---- Process-wide values ----

TDateTime AdsNow()
{
    platform::TCivilTime t;
    TDateTime date = 0, time = 0;
    // Any failed conversion gives 0; seconds are capped at 59, so a leap second of 60 is encoded
    // as 59.
    if (!platform::UnixToLocal(platform::UnixNow(), t) || !TryEncodeDate(t.Year, t.Month, t.Day, date) ||
        !TryEncodeTime(t.Hour, t.Minute, std::min(t.Second, 59), 0, time))
        return 0;
    return ComposeDateTime(date, time);
}

// Today holds only the whole-day part, and IsEligible truncates it again anyway.
void RefreshToday() { Today = std::trunc(AdsNow()); }

void ProbeFlashAvailable()
{
    // No Flash control exists on this system: the probe does not try to make one.
    FlashAvailable = false;
}

void SetAdsProgramVersion(const std::string& version) { VersionOverride() = version; }

const std::string& AdsProgramVersion()
{
    const std::string& v = VersionOverride();
    // A non-empty override wins; otherwise the application's own version is used.
    return v.empty() ? AppVersion() : v;
}

// ---- Rules ----

bool SpecialUsable(const TXAdItem& ad) { return (ad.AdFormat == afFlash && FlashAvailable) || ad.AdFormat == afSpecial; }

bool IsEligible(const TXAdItem& ad)
{
    const double today = std::trunc(Today);
    // A Start or Expires of 0 means no limit. Both are compared by whole days, so an ad expiring
    // today is still eligible.
    if (ad.Start != 0 && std::trunc(ad.Start) > today) return false;
    if (ad.Expires != 0 && std::trunc(ad.Expires) < today) return false;
    if (ad.AdFormat != afImage && ad.AdFormat != afFlash) return false;
    const uint32_t t = ad.AdType;
    if ((t == 2 || t == 5 || t == 8) && ad.FirstShow < 0) return false;
    if ((t == 7 || t == 10) && ad.FirstShow != 0) return false;
    const bool dayLimited = t == 2 || t == 3 || t == 5 || t == 6 || t == 8 || t == 9;
    // Example: ShowDay 3 with a FirstShow on day 10 keeps the ad through day 13 (13 - 10 = 3 is
    // not above 3) and drops it on day 14.
    if (dayLimited && ad.ShowDay > 0 && ad.FirstShow > 0 && today - std::trunc(ad.FirstShow) > double(ad.ShowDay))
        return false;
    // For types 4 to 7, the ad is ineligible once CompareVersionText of the program version
    // against ad.Version gives zero or more.
    if (t >= 4 && t <= 7 && CompareVersionText(AdsProgramVersion(), ad.Version) >= 0) return false;
    return true;
}

bool HasMedia(const TXAdItem& ad)
{
    const bool special = SpecialUsable(ad);
    auto& a = const_cast<TXAdItem&>(ad);  // a stream's size is not a const call
    // Usable special media picks the special streams, otherwise the JPEG ones. The first stream
    // must hold data, and the second only when the ad has a large view.
    TMemoryStream& first = special ? a.SpecialData : a.JpegData;
    TMemoryStream& second = special ? a.BSpecialData : a.BJpegData;
    if (first.Size() == 0) return false;
    return !ad.HasLargeView() || second.Size() > 0;
}

namespace {

template <class Accept>
TXAdItem* SearchFromActive(TXAdCollection& c, Accept accept)
{
    const int n = c.Count();
    if (n == 0) return nullptr;
    const int active = c.ActiveName.empty() ? -1 : c.IndexOfName(c.ActiveName);
    const int start = active < 0 ? 0 : active + 1;
    // From the ad after the active one to the end, then from the first up to and including
    // the active one.
    for (int k = 0; k < n; ++k) {
        // With four ads and the active one at index 2, the order is 3, 0, 1, 2. With an empty or
        // unmatched active name (a negative index), the scan starts at 0.
        const int i = (start + k) % n;
        TXAdItem* ad = c.GetItem(i);
        if (ad && accept(*ad)) return ad;
    }
    return nullptr;
}

bool Showable(const TXAdItem& ad) { return ad.AdType != 1 && IsEligible(ad) && HasMedia(ad); }

}  // namespace

TXAdItem* SelectNextAd(TXAdCollection& collection)
{
    // Type-1 ads are skipped in the rotation. Only when nothing else is showable is the first
    // eligible type-1 ad with media returned, and ActiveName is then left unchanged.
    if (TXAdItem* ad = SearchFromActive(collection, Showable)) {
        collection.ActiveName = ad->Name;
        return ad;
    }
    for (int i = 0; i < collection.Count(); ++i) {
        TXAdItem* ad = collection.GetItem(i);
        if (ad && ad->AdType == 1 && IsEligible(*ad) && HasMedia(*ad)) return ad;
    }
    return nullptr;
}

TXAdItem* SelectNextUpdateAd(TXAdCollection& collection)
{
    // Ads of types 4 to 7 are preferred; without one, the ordinary selection decides and sets
    // ActiveName itself.
    TXAdItem* ad = SearchFromActive(collection, [](const TXAdItem& a) {
        return a.AdType >= 4 && a.AdType <= 7 && Showable(a);
    });
    if (!ad) return SelectNextAd(collection);
    collection.ActiveName = ad->Name;
    return ad;
}

TXAdCollection* FindCollection(const TXCustomAdv& adv, const std::string& name)
{
    return adv.Collections().Find(name);
}

TXAdCollection* AddCollection(TXCustomAdv& adv, const std::string& name, bool unique)
{
    std::string free = name;
    if (unique) {
        // With unique set, top taken and top1 taken give top2; without it, an existing name makes
        // the call return null.
        for (int n = 1; FindCollection(adv, free); ++n) free = name + std::to_string(n);
    } else if (FindCollection(adv, name)) {
        return nullptr;
    }
    auto c = std::make_unique<TXAdCollection>();
    c->AdsData().Name = free;
    adv.Collections().Add(c.get());
    // The unique_ptr frees the collection if Add throws; once added, the pointer is handed back
    // and the list holds it.
    return c.release();
}

void PruneAds(TXCustomAdv& adv)
{
    for (int k = 0; k < adv.Collections().Count(); ++k) {
        TXAdCollection* c = adv.Collections().GetItem(k);
        if (!c) continue;
        // Walks backwards so Delete(i) does not shift the ads still to be visited.
        for (int i = c->Count() - 1; i >= 0; --i) {
            TXAdItem* ad = c->GetItem(i);
            if (IsEligible(*ad)) {
                // An eligible ad keeps one media kind. When special media is usable and present,
                // the JPEG streams are cleared; otherwise the special ones are.
                if (SpecialUsable(*ad) && HasMedia(*ad)) {
                    ad->JpegData.Clear();
                    ad->BJpegData.Clear();
                } else {
                    ad->SpecialData.Clear();
                    ad->BSpecialData.Clear();
                }
            } else if (!AdTypeRule(ad->AdType).KeptWhenIneligible) {
                // An ineligible ad is deleted unless its type's rule keeps it, in which case only
                // its media is cleared.
                c->Delete(i);
            } else {
                ad->ClearMedia();
            }
        }
    }
}
