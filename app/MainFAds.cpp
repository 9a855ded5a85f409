// TMainForm's ads panel: the ads file and the ad state kept in the settings. The panel
// itself comes with the ads part; until then AdvPanel stays hidden.
#include "app/MainF.h"
#include "foundation/XLanguageWizard.h"
#include "ui/XDataFolder.h"

void TMainForm::SetupAdsFile()
{
    LgWizard.LgID = qbIni->lgID;
    adsFileName = DataDir + "qb.adv";
}

void TMainForm::StoreAdState() {}
