// The advertising data: TXAdItem (one ad or version announcement with its media), the ad
// collections and their list, the advertiser data, the ad managers TXCustomAdv and TXAdv,
// and the rules that decide which ad may be shown (IsEligible, HasMedia, SelectNextAd).
//
// An ad's AdType gives its behaviour class (AdTypeRule); Today and FlashAvailable are the
// process-wide values the rules read. The panels that show ads register with a TXAdv through
// the small IXAdvPanelLink interface, so this file includes no window code.
//
// Ownership: an item owns its four media streams; a collection owns its items and its
// TXAdsData; the list owns its collections; TXCustomAdv owns the list and the advertiser
// data; TXAdv does not own its panels. GUI thread. Nothing here fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XCollection.h"
#include "foundation/XComponent.h"
#include "foundation/XPing.h"
#include "foundation/XStreams.h"
#include "foundation/XTagUpdate.h"
#include "foundation/XTypes.h"

class TXAdIniItem;

// How an AdType behaves: taken by the normal rotation, by the update rotation, and kept in
// memory (without media) when it is not eligible.
struct TXAdTypeRule {
    bool Normal = true;
    bool Update = false;
    bool KeptWhenIneligible = true;
};
TXAdTypeRule AdTypeRule(uint32_t adType);

// Ad formats.
enum : uint32_t { afImage = 0, afFlash = 1, afSpecial = 2 };

class TXAdItem : public TXUpdateItem {
    QB_DECLARE_CLASS(TXAdItem)
public:
    TXAdItem() = default;

    uint32_t AdFormat = afFlash;
    uint32_t AdType = 0;
    std::string JpegURL, BJpegURL;
    std::string SpecialURL, BSpecialURL;
    std::string JpegLink;
    std::string Hint;
    std::string PosRect, BPosRect;  // "left,top,right,bottom"
    TDateTime Start = 0;             // whole days; 0 = open
    TDateTime Expires = 0;
    uint32_t ShowSec = 0;
    uint32_t ShowDay = 0;
    uint32_t ShowMin = 0;
    std::string ShowAction, ClickAction;
    std::string Version;
    TMemoryStream JpegData, BJpegData, SpecialData, BSpecialData;
    TDateTime FirstShow = 0;  // per-user: 0 never shown, negative retired by a click

    // A new item: name empty, format 1, everything else empty or 0.
    void Reset() override;
    // From a TXAdItem every field and the four streams; from a TXAdIniItem only FirstShow;
    // then the inherited fields.
    void Assign(const TPersistent* source) override;
    // Empties the four media streams.
    void ClearMedia();
    // The large view's rectangle is not empty.
    bool HasLargeView() const;

    static void Publish(TPublisher<TXAdItem>& p);
};

// The panel size a collection was designed for; its Name is the collection's name.
class TXAdsData : public TXObject {
    QB_DECLARE_CLASS(TXAdsData)
public:
    int32_t Width = 240;
    int32_t Height = 65;
    void Reset() override;
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXAdsData>& p);
};

class TXAdCollection : public TXCollection {
    QB_DECLARE_CLASS(TXAdCollection)
public:
    TXAdCollection();
    explicit TXAdCollection(const TClassInfo& itemClass);

    std::string ActiveName;  // the ad shown last
    TXAdsData& AdsData() { return adsData_; }
    const TXAdsData& AdsData() const { return adsData_; }
    const std::string& Name() const { return adsData_.Name; }

    TXAdItem* GetItem(int index) const { return ItemsAs<TXAdItem>(index); }
    TXAdItem* FindAd(const std::string& name) const { return dynamic_cast<TXAdItem*>(FindByName(name)); }
    // Items, ActiveName and the AdsData.
    void Assign(const TPersistent* source) override;

private:
    TXAdsData adsData_;
};

// The ad collections, found by the name in their AdsData (exact comparison). Owns them.
class TXAdCollectionList : public TXTagCollectionList {
    QB_DECLARE_CLASS(TXAdCollectionList)
public:
    TXAdCollectionList() : TXTagCollectionList(true) {}
    TXAdCollection* GetItem(int index) const { return dynamic_cast<TXAdCollection*>(Items(index)); }
    TXAdCollection* Find(const std::string& name) const;
    // Copies of the source's collections.
    void AssignFrom(const TXAdCollectionList& source);
};

// A picture kept as its stored bytes (the graphic's class name as a length byte and the
// name, then its data), written as the binary property "Data" the way a picture is; the
// window layer turns it into a picture when it shows it.
class TXPictureData : public TPersistent {
    QB_DECLARE_CLASS(TXPictureData)
public:
    TMemoryStream Bytes;
    void Assign(const TPersistent* source) override;
    void DefineProperties(TDefinedProperties& props) override;
};

class TXAdvData : public TXObject {
    QB_DECLARE_CLASS(TXAdvData)
public:
    TXAdvData();
    std::string cid;  // advertiser identifier sent as the query's id
    std::string AboutText;
    TXPictureData* AboutImage() const { return aboutImage_.get(); }
    TXPing* Ping() const { return ping_.get(); }
    std::string AppIdent;  // not published; the program sets "qb5"

    // Clears cid, AboutText, the picture and the ping; keeps AppIdent.
    void Reset() override;
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXAdvData>& p);

private:
    std::unique_ptr<TXPictureData> aboutImage_;
    std::unique_ptr<TXPing> ping_;
};

class TXCustomAdv : public TComponent {
    QB_DECLARE_CLASS(TXCustomAdv)
public:
    explicit TXCustomAdv(TComponent* owner = nullptr);
    ~TXCustomAdv() override;

    TXAdCollectionList& Collections() { return collections_; }
    const TXAdCollectionList& Collections() const { return collections_; }
    TXAdvData& AdvData() { return advData_; }

    // Empties every collection (they stay) and resets AdvData.
    virtual void Clear();
    void Assign(const TPersistent* source) override;

private:
    TXAdCollectionList collections_;
    TXAdvData advData_;
};

// What the ad manager needs of a panel that shows its ads.
class IXAdvPanelLink {
public:
    virtual void Pause(int reason) = 0;
    virtual void Resume(int reason) = 0;
    // The name of the collection the panel shows.
    virtual std::string AdvCollectionName() const = 0;
    // The manager is going away: the panel forgets it.
    virtual void AdvGone() = 0;

protected:
    ~IXAdvPanelLink() = default;
};

// Pause reasons of the panels.
enum : int { AdvPauseUpdate = 0, AdvPauseMouse = 1 };

class TXAdv : public TXCustomAdv {
    QB_DECLARE_CLASS(TXAdv)
public:
    explicit TXAdv(TComponent* owner = nullptr) : TXCustomAdv(owner) {}
    ~TXAdv() override;

    // Adds the panel (once) and makes its collection when missing.
    void RegisterPanel(IXAdvPanelLink* panel);
    void UnregisterPanel(IXAdvPanelLink* panel);
    const std::vector<IXAdvPanelLink*>& Panels() const { return panels_; }
    void PausePanels(int reason);
    void ResumePanels(int reason);

private:
    std::vector<IXAdvPanelLink*> panels_;
};

// ---- Process-wide values and the rules ----

// The current date (whole days); set by RefreshToday, which every active load calls.
extern TDateTime Today;
void RefreshToday();
// The local date and time now.
TDateTime AdsNow();
// Whether the Flash control exists: never here (set false by the start-up probe).
extern bool FlashAvailable;
void ProbeFlashAvailable();
// The program version the version announcements compare with: AppVersion() unless set.
void SetAdsProgramVersion(const std::string& version);
const std::string& AdsProgramVersion();

bool SpecialUsable(const TXAdItem& ad);
bool IsEligible(const TXAdItem& ad);
bool HasMedia(const TXAdItem& ad);
// The next ad to show after the active one (ActiveName updated), the AdType 1 fallback, or nil.
TXAdItem* SelectNextAd(TXAdCollection& collection);
// The same among the version announcements (AdType 4 to 7); none: SelectNextAd.
TXAdItem* SelectNextUpdateAd(TXAdCollection& collection);
// With unique the name is made free by appending 1, 2, ...; without, an existing collection
// of that name gives nil.
TXAdCollection* AddCollection(TXCustomAdv& adv, const std::string& name, bool unique);
TXAdCollection* FindCollection(const TXCustomAdv& adv, const std::string& name);
// Keeps in every collection only what will be shown (see the AdType rules).
void PruneAds(TXCustomAdv& adv);
