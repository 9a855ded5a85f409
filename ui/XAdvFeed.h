// The ads feed: the tag text the query servers send for the ads (read in update mode),
//
//   <ping> ... </ping>                          (the advertiser data's ping)
//   <ads>                                       (one group per ad collection, by its name)
//   <adsdata><width>240</width><height>65</height></adsdata>
//   <ad name="spring">
//   <update>3</update>
//   <format>0</format> <type>0</type> <url>..</url> <burl>..</burl> <jpeg_url>..</jpeg_url>
//   <bjpeg_url>..</bjpeg_url> <jpeg_link>..</jpeg_link> <hint>..</hint> <start>0</start>
//   <expires>01.02.2027</expires> <rect>..</rect> <brect>..</brect> <show_sec>..</show_sec>
//   <show_min>..</show_min> <show_day>..</show_day> <show_action>..</show_action>
//   <click_action>..</click_action> <version>..</version>
//   </ad>
//   </ads>
//
// every element on a line of its own (CR LF). Values are escaped when written; "hint",
// "start", "expires", "rect", "brect" and "show_sec" are read without entity decoding. Numbers
// that do not read are 0, dates that do not read are 0. "jpeg_link" is read only for an ad
// that will show its image.
//
// An ad whose update number rose asks for its media: "jpeg_url" and, when set, "bjpeg_url"
// (or "url"/"burl" for special media), each prefixed with the server asked when it does not
// begin with "http"; an ad without the first of the two asks for nothing (the large picture
// never stands in for the normal one). Once they are downloaded the ad takes the new fields
// and the media; an ad whose downloads did not all arrive is skipped and stays as it was.
// A collection holds at most AdvMaxAdsPerCollection ads; more is a read failure (code 13).
//
// The filer does not own the ad manager. GUI thread; failures as the tag filer reports them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XTagUpdate.h"
#include "ui/XAdItem.h"

inline constexpr int AdvMaxAdsPerCollection = 1000;

class TXAdvTagFilerGroup : public TXUpdateTagFilerGroup {
    QB_DECLARE_CLASS(TXAdvTagFilerGroup)
public:
    TXAdvTagFilerGroup();

    bool GetHeaderText(bool raise, std::string& text) override;
    bool ReadHeaderText(const std::string& text, TXProgressItem* progress, bool raise) override;
    bool GetItemText(TObject* item, bool raise, std::string& text) override;
    TObject* ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress, bool raise) override;
    // The inherited marking, then the media downloads of an ad that needs its update.
    bool ReadItemUpdate(TObject* item, const std::string& text, bool raise) override;
    // The inherited apply, then the media from the downloads; the download list is cleared.
    // An ad whose downloads are not all done is left as it was (true: the others go on).
    bool ApplyItemFiles(TObject* item, bool raise) override;
};

// Attached to a TXCustomAdv: the ping group, then one group per ad collection.
class TXAdvTagFiler : public TXTagFiler {
    QB_DECLARE_CLASS(TXAdvTagFiler)
public:
    void Attach(TObject* data) override;
};

// The 32-bit number of a feed value (leading and trailing blanks allowed); 0 when it does
// not read.
uint32_t ReadAdNumber(const std::string& text);
