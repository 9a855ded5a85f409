// Named string constants of the library: file masks, registry value names, the names and
// formats of the language data's binary items, tag and query names of server texts,
// property names for stored form state, URL parts and the container group names.
#pragma once

namespace xc {

// File masks
inline constexpr const char* MaskPrograms = "*.exe;*.com;*.bat";
inline constexpr const char* MaskAll = "*.*";
inline constexpr const char* MaskText = "*.txt";
inline constexpr const char* MaskRtf = "*.rtf";

// Registry value names
inline constexpr const char* RegDataFolder = "DataFolder";
inline constexpr const char* RegLgID = "LgID";

// Formats and names of binary items of the language data
inline constexpr const char* FmtRtf = "rtf";
inline constexpr const char* FmtTxt = "txt";
inline constexpr const char* FmtBmp = "bmp";
inline constexpr const char* ItemDnb = "dnb";
inline constexpr const char* ItemAbout = "about";
inline constexpr const char* ItemHelp = "help";
inline constexpr const char* ItemMessage = "message";
inline constexpr const char* ItemHeader = "header";
inline constexpr const char* ItemFooter = "footer";
inline constexpr const char* ItemWhy = "why";
inline constexpr const char* ItemTips = "tips";
inline constexpr const char* ItemWlHelp = "wlhelp";
inline constexpr const char* ItemOr = "or";
inline constexpr const char* ItemAnd = "and";
inline constexpr const char* ItemSplash = "splash";

// Tag names of server answers, server lists, pings, updates and the advertising feed
inline constexpr const char* TagCgi = "cgi";
inline constexpr const char* TagCgiData = "cgi_data";
inline constexpr const char* TagCgiStatus = "cgi_status";
inline constexpr const char* TagCode = "code";
inline constexpr const char* TagFormat = "format";
inline constexpr const char* TagClass = "class";
inline constexpr const char* TagServers = "servers";
inline constexpr const char* TagServer = "server";
inline constexpr const char* TagDomain = "domain";
inline constexpr const char* TagParam = "param";
inline constexpr const char* TagLog = "log";
inline constexpr const char* TagFiles = "files";
inline constexpr const char* TagUrls = "urls";
inline constexpr const char* TagDate = "date";
inline constexpr const char* TagTime = "time";
inline constexpr const char* TagAd = "ad";
inline constexpr const char* TagAds = "ads";
inline constexpr const char* TagAdv = "adv";
inline constexpr const char* TagPing = "ping";
inline constexpr const char* TagTimestamp = "timestamp";
inline constexpr const char* TagInterval = "interval";
inline constexpr const char* TagStart = "start";
inline constexpr const char* TagExpires = "expires";
inline constexpr const char* TagUpdate = "update";
inline constexpr const char* TagUrl = "url";
inline constexpr const char* TagBurl = "burl";
inline constexpr const char* TagFile = "file";
inline constexpr const char* TagType = "type";
inline constexpr const char* TagJpegUrl = "jpeg_url";
inline constexpr const char* TagBjpegUrl = "bjpeg_url";
inline constexpr const char* TagJpegLink = "jpeg_link";
inline constexpr const char* TagHint = "hint";
inline constexpr const char* TagRect = "rect";
inline constexpr const char* TagBrect = "brect";
inline constexpr const char* TagShowSec = "show_sec";
inline constexpr const char* TagShowDay = "show_day";
inline constexpr const char* TagShowMin = "show_min";
inline constexpr const char* TagShowAction = "show_action";
inline constexpr const char* TagClickAction = "click_action";
inline constexpr const char* TagVersion = "version";

// Query keys of server requests
inline constexpr const char* QueryId = "id";
inline constexpr const char* QueryApp = "app";
inline constexpr const char* QueryCgi = "cgi";
inline constexpr const char* QueryLg = "lg";
inline constexpr const char* QueryDl = "dl";
inline constexpr const char* QueryTest = "test";
inline constexpr const char* QueryDate = "date";

// Property names for form and control state stored by property path
inline constexpr const char* PropCaption = "Caption";
inline constexpr const char* PropChecked = "Checked";
inline constexpr const char* PropDate = "Date";
inline constexpr const char* PropEnabled = "Enabled";
inline constexpr const char* PropHeight = "Height";
inline constexpr const char* PropItemIndex = "ItemIndex";
inline constexpr const char* PropLeft = "Left";
inline constexpr const char* PropPosition = "Position";
inline constexpr const char* PropText = "Text";
inline constexpr const char* PropTop = "Top";
inline constexpr const char* PropVisible = "Visible";
inline constexpr const char* PropWidth = "Width";
inline constexpr const char* PropWindowState = "WindowState";

// URL parts
inline constexpr const char* UrlHttp = "http://";
inline constexpr const char* UrlWww = "www.";

// Group names of the chunked containers
inline constexpr const char* GroupAds = "Ads";
inline constexpr const char* GroupCover = "Cover";
inline constexpr const char* GroupHeader = "Header";
inline constexpr const char* GroupLanguage = "Language";
inline constexpr const char* GroupCustom = "Custom";
inline constexpr const char* GroupDefault = "Default";
inline constexpr const char* GroupData = "Data";
inline constexpr const char* GroupIni = "Ini";
inline constexpr const char* GroupImages = "Images";
inline constexpr const char* GroupTransitions = "Transitions";
inline constexpr const char* GroupTray = "Tray";

}  // namespace xc
