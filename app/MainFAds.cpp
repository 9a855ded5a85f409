// TMainForm's ads panel: the ad manager and its panel at the top right, the ads loaded from
// the working folder's cache "qb.adv" (the built-in ads when it is missing or unreadable) with
// the ad state kept in the settings, the ad state written back before every save, the
// version announcements shown again, and the online update the check run asks for.
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "app/DataF.h"
#include "app/MainF.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguageWizard.h"
#include "ui/XAdvLoad.h"
#include "ui/XAdvPanel.h"
#include "ui/XCgiDownloadDialog.h"
#include "ui/XDataFolder.h"

namespace {

// The panel's normal size and frame.
constexpr int AdWidth = 240;
constexpr int AdHeight = 65;

}  // namespace

void TMainForm::CreateAdsParts()
{
    Adv = std::make_unique<TXAdv>();
    Adv->AdvData().AppIdent = AdsAppIdent;
    // The query dialog of the online update shows no window and no error of its own.
    AdvDlg = std::make_unique<TXCgiDownloadDialog>();
    AdvDlg->ShowDialog = false;
    AdvDlg->SilentError = true;

    AdvPanel->CollectionName = "ads";
    AdvPanel->AutoRotate = true;
    AdvPanel->SetAdvWidth(AdWidth);
    AdvPanel->SetAdvHeight(AdHeight);
    AdvPanel->SetBorderWidth(1);
    AdvPanel->SetBorderColor(0x000000);
    AdvPanel->SetColor(0xFFFFFF);
    AdvPanel->OnResize = [this](TXAdvPanel*) { AdvPanelResize(); };
    AdvPanel->SetAdv(Adv.get());
    // The row below the menu is as high as the panel, so the panel covers no list.
    QWidget* row = CheckMailBtn->parentWidget();
    row->setMinimumHeight(AdHeight + 2 * AdvPanel->BorderWidth());
    row->installEventFilter(this);
    MinutesLabel->installEventFilter(this);

    connect(actViewLastUpdate, &QAction::triggered, this, [this] { actViewLastUpdateExecute(); });
    OnUpdateAds = [this] { return UpdateAds(); };
}

TStream& TMainForm::BuiltinAds()
{
    // Without the data module (tests): the same built-in data.
    static TMemoryStream own;
    TMemoryStream& ads = Data ? Data->advStream : own;
    // The built-in ad's line is a text of the language, which is loaded after the data
    // module was made: the data as the language has it now.
    const std::string& data = BuiltinAdsData();
    if (ads.DataString() != data) {
        ads.Clear();
        ads.WriteString(data);
    }
    ads.SetPosition(0);
    return ads;
}

void TMainForm::SetupAdsFile()
{
    LgWizard.LgID = qbIni->lgID;
    adsFileName = DataDir + "qb.adv";
    Adv->PausePanels(AdvPauseUpdate);
    Adv->AdvData().AppIdent = AdsAppIdent;
    (void)LoadAds(BuiltinAds(), adsFileName, *Adv, qbIni->AdvIni(), nullptr);
    Adv->ResumePanels(AdvPauseUpdate);
    AdvPanel->NextAd();
    AdvPanel->raise();
}

void TMainForm::StoreAdState() { (void)SaveAdState(qbIni->AdvIni(), *Adv); }

void TMainForm::actViewLastUpdateExecute()
{
    if (adsFileName.empty()) return;
    Adv->PausePanels(AdvPauseUpdate);
    (void)ReloadAds(BuiltinAds(), adsFileName, *Adv, qbIni->AdvIni(), nullptr);
    Adv->ResumePanels(AdvPauseUpdate);
    AdvPanel->NextUpdateAd();
}

bool TMainForm::UpdateAds()
{
    if (adsFileName.empty()) return false;
    return ::UpdateAds(BuiltinAds(), adsFileName, *Adv, qbIni->AdvIni(), *AdvDlg, *qbIni->AdvServers());
}
