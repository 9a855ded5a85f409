/*
 * Loads, saves and updates the ads for the application shell by driving the cache filers and the
 * download dialog. Reads for showing go through LoadActive, which empties the ads on any failure
 * and otherwise applies the user state and prunes. Reads for updating load everything without
 * state. The header template's built-in option is set before each read so that it matches the
 * source being read. The built-in ads data is itself produced here by drawing a fallback picture
 * and writing it with the cache filer, and it is cached until the language's line changes.
 */
#include "ui/XAdvLoad.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "foundation/XConsts.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XTagCgi.h"
#include "platform/FileSystem.h"
#include "ui/XAdvFeed.h"
#include "ui/XAdvFiler.h"
#include "ui/XAdvIni.h"
#include "ui/XCgiDownloadDialog.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XJpegEncode.h"

namespace {

// Kept in the digit form that OctDecode reads; AdsCgiPath decodes it on each call.
constexpr const char* kAdsCgiPath = "0057014301470151005501420151015600570141014401660056014301470151";

// A regular file (a folder of that name counts as missing).
bool IsFile(const std::string& fileName)
{
    platform::TFileStatus st;
    return platform::FileStatus(fileName, st) && st.Regular();
}

// The state collection kept for an ad collection: the published TXAdIniCollection property
// of state named after it.
TXAdIniCollection* StateCollection(TPersistent* state, const std::string& name)
{
    // A nil state has no collections, so every caller skips that collection.
    if (!state) return nullptr;
    // Walks the published properties of the state's class, and the first object property with the
    // collection's name decides. If that property holds anything other than a TXAdIniCollection,
    // the dynamic_cast gives nullptr.
    for (const TPropInfo* p : state->ClassType().Properties()) {
        if (p->Kind != TPropKind::Object || p->Name != name || !p->GetObj) continue;
        return dynamic_cast<TXAdIniCollection*>(p->GetObj(*state));
    }
    return nullptr;
}

template <class Load>
bool LoadActive(TXCustomAdv& adv, TPersistent* state, Load load)
{
    RefreshToday();
    bool ok = false;
    // An exception out of the filer counts as a failed load, the same as a false result.
    try {
        ok = load();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        // Every collection is emptied, so a half-read file is never shown.
        adv.Clear();
        return false;
    }
    // The state goes on before PruneAds, so pruning sees the FirstShow values restored from it.
    if (state) LoadAdState(state, adv);
    PruneAds(adv);
    return true;
}

}  // namespace

std::string AdsCgiPath() { return OctDecode(kAdsCgiPath); }

bool SaveAdState(TPersistent* state, TXCustomAdv& adv)
{
    // Each kept state is rebuilt from scratch. Ads a and b with a state holding a and c leave the
    // state holding a and b, so ads gone from the collection also leave the state. Collections
    // with no state property are skipped.
    for (int i = 0; i < adv.Collections().Count(); ++i) {
        TXAdCollection* c = adv.Collections().GetItem(i);
        TXAdIniCollection* kept = c ? StateCollection(state, c->Name()) : nullptr;
        if (!kept) continue;
        kept->Clear();
        for (int k = 0; k < c->Count(); ++k) {
            TXAdIniItem* item = kept->Add();
            item->Name = c->GetItem(k)->Name;
            item->FirstShow = c->GetItem(k)->FirstShow;
        }
        kept->ActiveName = c->ActiveName;
    }
    return true;
}

bool LoadAdState(TPersistent* state, TXCustomAdv& adv)
{
    for (int i = 0; i < adv.Collections().Count(); ++i) {
        TXAdCollection* c = adv.Collections().GetItem(i);
        TXAdIniCollection* kept = c ? StateCollection(state, c->Name()) : nullptr;
        if (!kept) continue;
        // State entries for ads no longer present are ignored, and ads without an entry keep the
        // FirstShow they were read with.
        for (int k = 0; k < kept->Count(); ++k) {
            const TXAdIniItem* item = kept->GetItem(k);
            if (TXAdItem* ad = c->FindAd(item->Name)) ad->FirstShow = item->FirstShow;
        }
        // ActiveName is taken over even when it is empty.
        c->ActiveName = kept->ActiveName;
    }
    return true;
}

bool LoadActiveAdsFromStream(TStream& stream, TXCustomAdv& adv, TPersistent* state, TXProgressItem* progress)
{
    return LoadActive(adv, state, [&] {
        TXActiveAdvFiler filer;
        filer.Attach(&adv);
        return filer.LoadFromStream(stream, progress, InnerRaise);
    });
}

bool LoadActiveAdsFromFile(const std::string& fileName, TXCustomAdv& adv, TPersistent* state,
                           TXProgressItem* progress)
{
    return LoadActive(adv, state, [&] {
        // A missing file fails here with xeFileMissing, and LoadActive then empties the
        // collections.
        if (!IsFile(fileName)) {
            XError.SetError(xeFileMissing, 0, fileName + ": no ads file", DefaultRaise);
            return false;
        }
        TXActiveAdvFiler filer;
        filer.Attach(&adv);
        return filer.LoadFromFile(fileName, progress, InnerRaise);
    });
}

bool LoadAllAdsFromStream(TStream& stream, TXCustomAdv& adv, TXProgressItem* progress)
{
    TXAdvFiler filer;
    filer.Attach(&adv);
    return filer.LoadFromStream(stream, progress, DefaultRaise);
}

bool LoadAllAdsFromFile(const std::string& fileName, TXCustomAdv& adv, TXProgressItem* progress)
{
    if (!IsFile(fileName)) {
        XError.SetError(xeFileMissing, 0, fileName + ": no ads file", DefaultRaise);
        return false;
    }
    TXAdvFiler filer;
    filer.Attach(&adv);
    return filer.LoadFromFile(fileName, progress, DefaultRaise);
}

bool SaveAdsFile(const std::string& fileName, TXCustomAdv& adv, TXProgressItem* progress)
{
    TXAdvFiler filer;
    // Only this filer's copy of the header loses the bit; the shared template stays as it is.
    filer.FileHeader.Flags &= ~AdvBuiltinOption;  // a cache file is never the built-in data
    filer.Attach(&adv);
    return filer.SaveToFile(fileName, progress, DefaultRaise);
}

bool LoadAds(TStream& builtin, const std::string& fileName, TXCustomAdv& adv, TPersistent* state,
             TXProgressItem* progress)
{
    // The template's option must match what is read: cleared for the cache, set for the built-in
    // data, since each kind is refused with the other's option.
    SetAdsBuiltinOption(false);
    // Each of the two reads gets a range of 50 of the progress.
    bool ok = LoadActiveAdsFromFile(fileName, adv, state, ProgressBeginRange(progress, 50));
    if (!ok) {
        SetAdsBuiltinOption(true);
        // Rewound, as the built-in stream may already have been read by an earlier load.
        builtin.SetPosition(0);
        ok = LoadActiveAdsFromStream(builtin, adv, state, ProgressBeginRange(progress, 50));
    }
    ProgressDone(progress);
    return ok;
}

bool ReloadAds(TStream& builtin, const std::string& fileName, TXCustomAdv& adv, TPersistent* state,
               TXProgressItem* progress)
{
    for (int i = 0; i < adv.Collections().Count(); ++i) {
        TXAdCollection* c = adv.Collections().GetItem(i);
        for (int k = 0; c && k < c->Count(); ++k) {
            TXAdItem* ad = c->GetItem(k);
            // AdType 5 to 7 get FirstShow 0. SaveAdState carries that into the state, and LoadAds
            // applies it again, so those ads count as never shown.
            if (ad->AdType >= 5 && ad->AdType <= 7) ad->FirstShow = 0;
        }
    }
    SaveAdState(state, adv);
    return LoadAds(builtin, fileName, adv, state, progress);
}

bool UpdateAds(TStream& builtin, const std::string& fileName, TXCustomAdv& adv, TPersistent* state,
               TXCgiDownloadDialog& dialog, TXServerCollection& servers)
{
    auto* manager = dynamic_cast<TXAdv*>(&adv);
    // Rotation is held for the whole update and resumed after the final reload.
    if (manager) manager->PausePanels(AdvPauseUpdate);
    SaveAdState(state, adv);
    SetAdsBuiltinOption(false);
    // Everything is loaded, unpruned and without state, so the update filer works on the full set
    // of ads. The built-in data stands in when the cache can't be read, and that fallback's own
    // result is not checked.
    if (!LoadAllAdsFromFile(fileName, adv, nullptr)) {
        SetAdsBuiltinOption(true);
        builtin.SetPosition(0);
        LoadAllAdsFromStream(builtin, adv, nullptr);
    }
    const bool result = UpdateAdsOnline(fileName, adv, dialog, servers);
    TXErrorObject outcome;
    // The update's error is copied now, because LoadAds below rewrites XError.
    outcome.Assign(&XError.ErrorObject());
    LoadAds(builtin, fileName, adv, state, nullptr);
    if (manager) manager->ResumePanels(AdvPauseUpdate);
    // The caller learns how the update went, not how the reload went.
    XError.SetResult(outcome.Code == 0, outcome.Code, outcome.Param, outcome.Message, DefaultRaise);
    return result;
}

bool UpdateAdsOnline(const std::string& fileName, TXCustomAdv& adv, TXCgiDownloadDialog& dialog,
                     TXServerCollection& servers)
{
    TXAdvTagFiler filer;
    filer.Mode = flmUpdate;
    filer.Attach(&adv);
    filer.TimeStamp = adv.AdvData().Ping()->TimeStamp;

    // Keeps the stamp from before the reply, to be put back on the ping when media failed to
    // arrive.
    const TDateTime previousStamp = filer.TimeStamp;

    dialog.QueryPath = AdsCgiPath();
    dialog.ReplyFiler = &filer;
    // A medium is downloaded only as large as the cache reads it back.
    dialog.MaxMemoryBytes = AdvMaxMediaBytes;
    dialog.PingFirst = true;
    dialog.DownloadUpdates = true;
    // An empty server list falls back to DefaultServers.
    dialog.Servers.Assign(servers.Count() > 0 ? &servers : &DefaultServers());
    const std::string& id = adv.AdvData().cid;
    const std::string& app = adv.AdvData().AppIdent;
    const uint32_t lg = static_cast<uint32_t>(LgWizard.LgID);
    BuildCgiQuery(id, app, xc::TagAdv, lg, dialog.ServerListFields);
    dialog.QueryFields.Clear();
    AddQueryParam(xc::QueryId, id, dialog.QueryFields);
    AddQueryParam(xc::QueryApp, app, dialog.QueryFields);
    AddLangParam(lg, dialog.QueryFields);
    // The ping sends the same fields plus the test field.
    dialog.PingFields.Assign(&dialog.QueryFields);
    AddQueryParam(xc::QueryTest, xc::QueryDate, dialog.PingFields);

    dialog.Download("", AdsCgiPath(), "");
    // Cleared at once, as the filer lives only in this call.
    dialog.ReplyFiler = nullptr;

    bool result = false;
    if (dialog.DownloadResult != 0) {
        // A failed download still counts as success only when XError holds xeServerError.
        result = XError.GetCode() == xeServerError;
    } else {
        // Ads whose pictures did not arrive were skipped: the next update must ask again.
        if (dialog.FailedFiles > 0) adv.AdvData().Ping()->TimeStamp = previousStamp;
        // The template is set to the cache's option before the cache is written.
        SetAdsBuiltinOption(false);
        result = SaveAdsFile(fileName, adv, nullptr);
    }
    // A server list is copied back only when the dialog changed it.
    if (dialog.ServersChanged) servers.Assign(&dialog.Servers);
    return result;
}

namespace {

// The fallback ad's picture: a blue band, darker on the left, with the program's name and
// line in white. The texts need the GUI application's fonts; without one the band is bare.
std::string FallbackPicture(const std::string& line)
{
    // 240 by 65 pixels, the size that the built-in ad's PosRect gives. The gradient fill covers
    // every pixel, so the image's starting contents never show.
    QImage image(240, 65, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient band(0, 0, image.width(), 0);
    band.setColorAt(0, QColor(24, 62, 128));
    band.setColorAt(1, QColor(96, 144, 208));
    painter.fillRect(image.rect(), band);
    // Fonts need a QGuiApplication; without one, qobject_cast gives null and only the band is
    // drawn.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        painter.setPen(Qt::white);
        QFont name = QGuiApplication::font();
        name.setPixelSize(26);
        name.setBold(true);
        painter.setFont(name);
        painter.drawText(QRect(12, 4, 216, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quellbox"));
        QFont small = QGuiApplication::font();
        small.setPixelSize(12);
        painter.setFont(small);
        // Elided to 216 pixels, the width left between the 12-pixel margins.
        const QString text = QFontMetrics(small).elidedText(Win1252ToQString(line), Qt::ElideRight, 216);
        painter.drawText(QRect(12, 38, 216, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.end();

    TJpegPixels p;
    p.Width = static_cast<uint32_t>(image.width());
    p.Height = static_cast<uint32_t>(image.height());
    p.Bgra.resize(size_t(p.Width) * p.Height * 4);
    // Copied into the BGRA layout that EncodeJpeg takes, with alpha forced to 255.
    for (uint32_t y = 0; y < p.Height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
        for (uint32_t x = 0; x < p.Width; ++x) {
            uint8_t* px = &p.Bgra[(size_t(y) * p.Width + x) * 4];
            px[0] = static_cast<uint8_t>(qBlue(row[x]));
            px[1] = static_cast<uint8_t>(qGreen(row[x]));
            px[2] = static_cast<uint8_t>(qRed(row[x]));
            px[3] = 255;
        }
    }
    std::string bytes;
    // A failed encode gives an empty picture rather than partial bytes.
    if (!EncodeJpeg(p, 85, bytes)) bytes.clear();
    return bytes;
}

std::string MakeBuiltinAdsData(const std::string& line)
{
    TXCustomAdv adv;
    TXAdCollection* c = AddCollection(adv, xc::TagAds, false);
    auto* ad = static_cast<TXAdItem*>(c->Add());
    ad->Name = "quellbox";
    ad->AdFormat = afImage;
    ad->AdType = 1;
    ad->Hint = "Quellbox";
    ad->PosRect = "0,0,240,65";
    ad->JpegData.WriteString(FallbackPicture(line));
    // The filer copies the template when it is made. The option is therefore set only for its
    // construction, and the template is put back at once: this filer writes with the built-in
    // option while the template keeps its earlier value.
    const TXRFileHeader saved = AdsFileHeaderTemplate();
    SetAdsBuiltinOption(true);
    TXAdvFiler filer;
    AdsFileHeaderTemplate() = saved;
    filer.Attach(&adv);
    TMemoryStream out;
    // A failed save gives an empty string.
    if (!filer.SaveToStream(out, nullptr, DefaultRaise)) return std::string();
    return out.DataString();
}

}  // namespace

const std::string& BuiltinAdsData()
{
    // Made again when the language's line differs from the one drawn.
    static std::string line;
    static std::string data;
    const std::string now = Lg.Txt(xkey::BuiltinAdLine);
    // An empty result from a failed build makes the next call try again, as does a changed line.
    if (data.empty() || now != line) {
        line = now;
        data = MakeBuiltinAdsData(line);
    }
    return data;
}
