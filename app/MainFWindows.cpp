// TMainForm's windows made at start: the accounts window, the filter windows with their term
// editors, the working-folder picker of the tray component and the External Programs window.
// The windows themselves are made by the program entry and handed over; this part opens
// them from their commands, shows the loaded filter base in them, and drops an account's
// rows before the accounts window frees the account.
#include <QAction>
#include <QTimer>

#include "app/AFilterF.h"
#include "app/AdvFilterF.h"
#include "app/FilterF.h"
#include "app/MainF.h"
#include "app/SFilterF.h"
#include "app/SFrFilterF.h"
#include "app/UsersF.h"
#include "app/qbEngineData.h"
#include "app/qbFilterSets.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XFolderDialog.h"
#include "ui/XInternetDialog.h"
#include "ui/XListView.h"
#include "ui/XLoginDialog.h"

void TMainForm::CreateWindowParts()
{
    WorkingFolderDlg = std::make_unique<TXFolderDialog>();
    WorkingFolderDlg->optFolderWritable = true;
    Tray->SetFolderDlg(WorkingFolderDlg.get());
    LoginDlg = std::make_unique<TXLoginDialog>();

    auto on = [this](QAction* action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(actSimpleCustomFilters, &TMainForm::actSimpleCustomFiltersExecute);
    on(actFriendlyCustomFilters, &TMainForm::actFriendlyCustomFiltersExecute);
    on(actInternetSettings, &TMainForm::actInternetSettingsExecute);
    connect(actPrebuiltFilters, &QAction::triggered, this, [this] {
        if (FilterForm) FilterForm->exec();
    });
    connect(actAdvancedCustomFilters, &QAction::triggered, this, [this] {
        if (AdvancedFilterForm) AdvancedFilterForm->exec();
    });
    connect(actCreateAdvancedFilter, &QAction::triggered, this, [this] {
        if (AdvFilterForm) (void)CreateAdvancedFilter(*AdvFilterForm, AdvancedFilterForm);
    });
}

// ---- the accounts window ----

void TMainForm::actConfigureExecute()
{
    if (!UsersForm) return;
    // The window's close switches the minute timer back on by AutoClean.
    AutoCleanTimer->stop();
    UsersForm->exec();
    RefreshAccounts();
}

void TMainForm::ForgetAccount(const TqbAccountItem& account) { RemoveAccountRows(account); }

void TMainForm::SetAutoCleanTimer(bool enabled)
{
    if (enabled)
        AutoCleanTimer->start();
    else
        AutoCleanTimer->stop();
}

// ---- the filter windows ----

void TMainForm::LoadFilterWindows()
{
    // The prebuilt list, the simple boxes and the complex list take the stored sets; the
    // friendly boxes and the size filter their settings.
    LoadFilterSets(FilterBase());
    if (FriendlyFilterForm) FriendlyFilterForm->LoadFilters();
    if (SimpleFilterForm) SimpleFilterForm->LoadSizeSettings(FilterSettings());
}

void TMainForm::actSimpleCustomFiltersExecute()
{
    if (!SimpleFilterForm) return;
    // Its Word List Builder button is this window's command.
    SimpleFilterForm->OnWordListBuilder = [this] { actWordListBuilder->trigger(); };
    SimpleFilterForm->exec();
}

void TMainForm::actFriendlyCustomFiltersExecute()
{
    if (FriendlyFilterForm) FriendlyFilterForm->exec();
}

// ---- the External Programs window ----

void TMainForm::actInternetSettingsExecute()
{
    TXInternetDialog dialog;
    (void)dialog.ExecuteSafe();
    SaveSettings();
}
