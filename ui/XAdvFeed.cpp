/*
 * Reads and writes the ads feed's tag text for a TXCustomAdv. TXAdvTagFiler::Attach binds a ping
 * group and one TXAdvTagFilerGroup per ad collection, and each group handles the adsdata header
 * (the panel size) and every ad's fields; numbers and dates that do not read fall to 0. In update
 * mode ReadItemUpdate queues an ad's media downloads, judged by the incoming format, and
 * ApplyItemFiles later moves the downloaded bytes into the ad's streams, or drops the update of an
 * ad whose downloads did not all finish. Both read paths refuse a collection already holding more
 * than AdvMaxAdsPerCollection ads.
 */
#include "ui/XAdvFeed.h"

#include <charconv>

#include "foundation/XConsts.h"
#include "foundation/XErrors.h"
#include "foundation/XPing.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTagDates.h"
#include "foundation/XTagHelpers.h"

QB_IMPLEMENT_CLASS(TXAdvTagFilerGroup, TXUpdateTagFilerGroup)
QB_IMPLEMENT_CLASS(TXAdvTagFiler, TXTagFiler)

namespace {

constexpr const char* kTagAdsData = "adsdata";
constexpr const char* kTagWidth = "width";
constexpr const char* kTagHeight = "height";

// An open date (0) is written as the text "0" rather than passed to the date formatter.
std::string FeedDate(TDateTime date) { return date == 0 ? std::string("0") : TagDateToStr(date); }

TDateTime ReadFeedDate(const std::string& text)
{
    TDateTime d = 0;
    // Text the date parser rejects reads as 0, which the ad rules treat as an open date.
    return TagStrToDate(text, d) ? d : 0;
}

// Escaped value, or the raw text of an element that is read without decoding.
std::string Decoded(const char* tag, const std::string& text) { return ReadTagText(tag, text, 1); }
// Used for the elements that must keep their text exactly as sent, without entity decoding.
std::string Raw(const char* tag, const std::string& text) { return ReadTagRaw(tag, text, 1); }

// The address of a download: values not beginning with "http" are on the server asked.
std::string DownloadURL(const std::string& value, const TXTagFiler* filer)
{
    // rfind at position 0 is a starts-with test. Without a filer, or for an absolute address, the
    // value is returned unchanged; otherwise "img/a.jpg" becomes the filer's BaseURL followed by
    // "img/a.jpg".
    if (value.rfind("http", 0) == 0 || !filer) return value;
    return filer->BaseURL + value;
}

void CopyBytes(const TMemoryStream& from, TMemoryStream& to)
{
    to.Clear();
    to.WriteString(from.DataString());
    // Rewound so that whoever reads the medium next starts at its first byte.
    to.SetPosition(0);
}

}  // namespace

uint32_t ReadAdNumber(const std::string& text)
{
    const std::string t = Trim(text);
    std::string_view s = t;
    // std::from_chars does not accept a leading '+', so it is stripped by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole value must be consumed: " +42 " reads as 42, while "12px", "" and "abc" all read
    // as 0.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return 0;
    return static_cast<uint32_t>(v);
}

TXAdvTagFilerGroup::TXAdvTagFilerGroup()
{
    HeaderTag = kTagAdsData;
    ItemTag = xc::TagAd;
}

bool TXAdvTagFilerGroup::GetHeaderText(bool raise, std::string& text)
{
    if (!TXUpdateTagFilerGroup::GetHeaderText(raise, text)) return false;
    auto* data = dynamic_cast<TXAdsData*>(HeaderObject);
    if (!data) return true;
    // The inherited header text is replaced, not extended: the header carries only width and
    // height.
    text = MakeTagText(kTagWidth, std::to_string(data->Width), false) + CRLF +
           MakeTagText(kTagHeight, std::to_string(data->Height), false);
    return true;
}

bool TXAdvTagFilerGroup::ReadHeaderText(const std::string& text, TXProgressItem* progress, bool raise)
{
    if (!TXUpdateTagFilerGroup::ReadHeaderText(text, progress, raise)) return false;
    auto* data = dynamic_cast<TXAdsData*>(HeaderObject);
    // Empty header text leaves the panel size as it was; a missing or unreadable element falls
    // back to 240 wide or 65 high.
    if (!data || text.empty()) return true;
    data->Width = StrToIntDef(Trim(Decoded(kTagWidth, text)), 240);
    data->Height = StrToIntDef(Trim(Decoded(kTagHeight, text)), 65);
    return true;
}

bool TXAdvTagFilerGroup::GetItemText(TObject* item, bool raise, std::string& text)
{
    if (!TXUpdateTagFilerGroup::GetItemText(item, raise, text)) return false;
    auto* ad = dynamic_cast<TXAdItem*>(item);
    if (!ad) return true;
    const auto add = [&text](const char* tag, const std::string& value) {
        // Elements are joined by CR LF and follow the inherited item text.
        if (!text.empty()) text += CRLF;
        text += MakeTagText(tag, value, false);
    };
    add(xc::TagFormat, std::to_string(ad->AdFormat));
    add(xc::TagType, std::to_string(ad->AdType));
    add(xc::TagUrl, ad->SpecialURL);
    add(xc::TagBurl, ad->BSpecialURL);
    add(xc::TagJpegUrl, ad->JpegURL);
    add(xc::TagBjpegUrl, ad->BJpegURL);
    add(xc::TagJpegLink, ad->JpegLink);
    add(xc::TagHint, ad->Hint);
    add(xc::TagStart, FeedDate(ad->Start));
    add(xc::TagExpires, FeedDate(ad->Expires));
    add(xc::TagRect, ad->PosRect);
    add(xc::TagBrect, ad->BPosRect);
    add(xc::TagShowSec, std::to_string(ad->ShowSec));
    add(xc::TagShowMin, std::to_string(ad->ShowMin));
    add(xc::TagShowDay, std::to_string(ad->ShowDay));
    add(xc::TagShowAction, ad->ShowAction);
    add(xc::TagClickAction, ad->ClickAction);
    add(xc::TagVersion, ad->Version);
    return true;
}

TObject* TXAdvTagFilerGroup::ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress,
                                          bool raise)
{
    TCollection* c = ItemCollection();
    // Checked before the item is read, against the collection as it stands.
    if (c && c->Count() > AdvMaxAdsPerCollection) {
        XError.SetError(xeRead, 0, "\"" + Name + "\" holds more than 1000 ads", raise);
        return nullptr;
    }
    TObject* read = TXUpdateTagFilerGroup::ReadItemText(item, text, progress, raise);
    auto* ad = dynamic_cast<TXAdItem*>(read);
    if (!ad) return read;
    // Format is read before the URLs because SpecialUsable, used for jpeg_link below, depends on
    // it.
    ad->AdFormat = ReadAdNumber(Decoded(xc::TagFormat, text));
    ad->AdType = ReadAdNumber(Decoded(xc::TagType, text));
    ad->SpecialURL = Decoded(xc::TagUrl, text);
    ad->BSpecialURL = Decoded(xc::TagBurl, text);
    ad->JpegURL = Decoded(xc::TagJpegUrl, text);
    ad->BJpegURL = Decoded(xc::TagBjpegUrl, text);
    // For an ad that will show special media the link is not read, so the field keeps its earlier
    // value.
    if (!SpecialUsable(*ad)) ad->JpegLink = Decoded(xc::TagJpegLink, text);
    ad->Hint = Raw(xc::TagHint, text);
    ad->Start = ReadFeedDate(Raw(xc::TagStart, text));
    ad->Expires = ReadFeedDate(Raw(xc::TagExpires, text));
    ad->PosRect = Raw(xc::TagRect, text);
    ad->BPosRect = Raw(xc::TagBrect, text);
    ad->ShowSec = ReadAdNumber(Raw(xc::TagShowSec, text));
    ad->ShowMin = ReadAdNumber(Decoded(xc::TagShowMin, text));
    ad->ShowDay = ReadAdNumber(Decoded(xc::TagShowDay, text));
    ad->ShowAction = Decoded(xc::TagShowAction, text);
    ad->ClickAction = Decoded(xc::TagClickAction, text);
    ad->Version = Decoded(xc::TagVersion, text);
    return read;
}

bool TXAdvTagFilerGroup::ReadItemUpdate(TObject* item, const std::string& text, bool raise)
{
    TCollection* c = ItemCollection();
    if (c && c->Count() > AdvMaxAdsPerCollection) {
        XError.SetError(xeRead, 0, "\"" + Name + "\" holds more than 1000 ads", raise);
        return false;
    }
    if (!TXUpdateTagFilerGroup::ReadItemUpdate(item, text, raise)) return false;
    auto* ad = dynamic_cast<TXAdItem*>(item);
    if (!ad || !ad->HasState(UpdateNeeded)) return true;
    // A throwaway item carries the incoming format to SpecialUsable: the real ad still holds its
    // old fields until ApplyItemFiles.
    TXAdItem probe;
    probe.AdFormat = ReadAdNumber(Decoded(xc::TagFormat, text));
    const bool special = SpecialUsable(probe);
    const std::string first = Decoded(special ? xc::TagUrl : xc::TagJpegUrl, text);
    const std::string second = Decoded(special ? xc::TagBurl : xc::TagBjpegUrl, text);
    // The large picture is download 1: without a normal picture there is nothing to show,
    // and the large one must not take its place.
    if (first.empty()) return true;
    // File 0 is the normal medium and file 1 the large one; ApplyItemFiles relies on this order.
    ad->Files.Add(DownloadURL(first, TagFiler()), "");
    if (!second.empty()) ad->Files.Add(DownloadURL(second, TagFiler()), "");
    return true;
}

bool TXAdvTagFilerGroup::ApplyItemFiles(TObject* item, bool raise)
{
    auto* ad = dynamic_cast<TXAdItem*>(item);
    // An ad whose pictures did not all arrive is skipped: it stays as it was (its update
    // number too, so the next update asks for it again) and the other ads go on.
    if (ad && !ad->Files.AllDone()) {
        // Clearing both states and the download list keeps this ad out of the rest of the apply.
        ad->SetState(UpdateNeeded, false);
        ad->SetState(UpdateFilesDone, false);
        ad->Files.Clear();
        return true;
    }
    if (!TXUpdateTagFilerGroup::ApplyItemFiles(item, raise)) return false;
    if (!ad) return true;
    // Both pairs of streams are emptied first, so the pair the ad does not use ends empty.
    ad->ClearMedia();
    const bool special = SpecialUsable(*ad);
    TMemoryStream& normal = special ? ad->SpecialData : ad->JpegData;
    TMemoryStream& large = special ? ad->BSpecialData : ad->BJpegData;
    if (ad->Files.Count() > 0) CopyBytes(ad->Files.GetItem(0)->Data, normal);
    // HasLargeView reads the large rectangle as it stands after the inherited apply; without it, a
    // downloaded large picture is dropped.
    if (ad->HasLargeView() && ad->Files.Count() > 1) CopyBytes(ad->Files.GetItem(1)->Data, large);
    ad->Files.Clear();
    return true;
}

void TXAdvTagFiler::Attach(TObject* data)
{
    TXTagFiler::Attach(data);
    auto* adv = dynamic_cast<TXCustomAdv*>(data);
    if (!adv) return;
    // The ping group has an empty name and comes before every collection group.
    Groups.AddGroup<TXPingTagFilerGroup>(this, "", adv->AdvData().Ping(), nullptr);
    for (int i = 0; i < adv->Collections().Count(); ++i) {
        TXAdCollection* c = adv->Collections().GetItem(i);
        // Only the collections present when Attach runs get a group; each group reads and writes
        // the collection's AdsData as its header.
        if (c) Groups.AddGroup<TXAdvTagFilerGroup>(this, c->Name(), &c->AdsData(), c);
    }
}
