// Loading, saving and updating the ads: the routines the application shell calls.
//
// LoadAds reads the cache file "qb.adv" for showing (state applied, ads pruned) and falls
// back to the built-in data when the cache is missing or unreadable. UpdateAds pauses the
// panels, reloads everything, asks the query servers for the ads feed, writes the cache only
// when new data arrived and was applied, and loads the ads for showing again.
//
// The ad state object is any persistent object whose published TXAdIniCollection properties
// are named after ad collections (TXAdvIni: "ads"); a nil state is allowed.
// GUI thread; Boolean results with the detail in XError; nothing raises.
#pragma once

#include <string>

#include "foundation/XProgress.h"
#include "foundation/XServerList.h"
#include "foundation/XStreams.h"
#include "ui/XAdItem.h"

class TXCgiDownloadDialog;

// The query path of the ads feed on a query server.
std::string AdsCgiPath();
// The application identifier the program sends with its ads queries.
inline constexpr const char* AdsAppIdent = "qb5";

// Copy FirstShow and ActiveName between the ads and the state. Both return true.
bool SaveAdState(TPersistent* state, TXCustomAdv& adv);
bool LoadAdState(TPersistent* state, TXCustomAdv& adv);

// Load for showing: Today refreshed, the state applied, the ads pruned. Any failure (a
// missing file included) empties every collection and gives false.
bool LoadActiveAdsFromStream(TStream& stream, TXCustomAdv& adv, TPersistent* state, TXProgressItem* progress);
bool LoadActiveAdsFromFile(const std::string& fileName, TXCustomAdv& adv, TPersistent* state,
                           TXProgressItem* progress);
// Load everything (no state, no pruning).
bool LoadAllAdsFromStream(TStream& stream, TXCustomAdv& adv, TXProgressItem* progress);
bool LoadAllAdsFromFile(const std::string& fileName, TXCustomAdv& adv, TXProgressItem* progress);
// Writes the cache through a temporary file renamed over it: a failed save leaves the old
// file as it was.
bool SaveAdsFile(const std::string& fileName, TXCustomAdv& adv, TXProgressItem* progress);

// The cache, or the built-in data (from its start) with the built-in option set.
bool LoadAds(TStream& builtin, const std::string& fileName, TXCustomAdv& adv, TPersistent* state,
             TXProgressItem* progress);
// Version announcements show again: FirstShow 0 for AdType 5 to 7, the state saved, LoadAds.
bool ReloadAds(TStream& builtin, const std::string& fileName, TXCustomAdv& adv, TPersistent* state,
               TXProgressItem* progress);
// The whole online update (see above). True when new ads were saved or the servers had
// nothing newer; the error of the update stays in XError.
bool UpdateAds(TStream& builtin, const std::string& fileName, TXCustomAdv& adv, TPersistent* state,
               TXCgiDownloadDialog& dialog, TXServerCollection& servers);
// The server conversation: the feed is read in update mode, the media downloaded, and the
// cache written when they were applied. A refreshed server list is copied into servers.
bool UpdateAdsOnline(const std::string& fileName, TXCustomAdv& adv, TXCgiDownloadDialog& dialog,
                     TXServerCollection& servers);

// The built-in ads data: collection "ads" with one fallback ad (AdType 1) and its picture
// (the program's name and its line, the text xkey::BuiltinAdLine of the current language),
// written by the cache filer with the built-in option. Made again only when that text
// changed; the reference stays valid until then.
const std::string& BuiltinAdsData();

namespace xkey {
inline constexpr const char* BuiltinAdLine = "ytadvbuiltin";  // the built-in ad's line
}  // namespace xkey
