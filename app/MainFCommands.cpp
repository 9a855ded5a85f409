// TMainForm's menu commands and its texts. The options that are only a setting (timed
// checks, run at start-up, update period, hang-up, manual auto-connect) are here; the
// commands that open windows of their own are wired as those windows come.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/AFilterF.h"
#include "app/AdvFilterF.h"
#include "app/AutoChangeF.h"
#include "app/DataF.h"
#include "app/FilterF.h"
#include "app/FrPasswordF.h"
#include "app/EditFilterF.h"
#include "app/MessageF.h"
#include "app/QbSoundPlayer.h"
#include "app/SoundF.h"
#include "app/TrayOptF.h"
#include "app/qbCommandsData.h"
#include "app/MainF.h"
#include "app/MainFListsParts.h"
#include "app/qbEngineData.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XShellUtils.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XApplication.h"
#include "foundation/gui/XQtStrings.h"
#include "foundation/XStringList.h"
#include "ui/KvXHelpDialog.h"
#include "ui/XAboutDialog.h"
#include "ui/XDataFolder.h"
#include "ui/XFolderDialog.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XListView.h"
#include "ui/XLoginDialog.h"
#include "ui/XPanels.h"

// Connects each menu action to its handler once, after the import actions are made. The help,
// visit and download-filters actions look up their address in the current language every time they
// fire, so after a language switch they open the new language's page without being connected
// again.
void TMainForm::CreateCommandParts()
{
    CreateImportParts();
    connect(actChangeWorkingFolder, &QAction::triggered, this, [this] { actChangeWorkingFolderExecute(); });
    connect(actResetCounters, &QAction::triggered, this, [this] { actResetCountersExecute(); });
    connect(actSoundOptions, &QAction::triggered, this, [this] { actSoundOptionsExecute(); });
    connect(actTrayOptions, &QAction::triggered, this, [this] { actTrayOptionsExecute(); });
    connect(actAutoReply, &QAction::triggered, this, [this] { actAutoReplyExecute(); });
    connect(actFriendlyPassword, &QAction::triggered, this, [this] { actFriendlyPasswordExecute(); });
    connect(actOnlineHelp, &QAction::triggered, this, [this] { OpenLanguageUrl("yxzdgedomlxo"); });
    connect(actVisitKv, &QAction::triggered, this, [this] { OpenLanguageUrl("yxrrmrpzzftf"); });
    connect(actDownloadNewFilters, &QAction::triggered, this, [this] { OpenLanguageUrl("yxlzyzknjcii"); });
}

// Nothing changes unless the user answers yes. The account counters and both deleted totals are
// then zeroed and saved before the totals panel is redrawn, so the panel shows the stored zeros.
void TMainForm::actResetCountersExecute()
{
    const int32_t answer =
        XMessageDialog(Lg.Msg("ymwzmtazclyw"), Lg.Cap("ycwspgffdqkv"), miQuestion, 0, MsgButtonsYesNo);
    if (answer != mrYes) return;
    ResetAccountCounters();
    qbIni->MBDeleted = 0;
    qbIni->MsgDeleted = 0;
    SaveSettings();
    UpdateTotalsPanel();
    // Rebuilt by the next run or accounts refresh.
    AccountLog->ClearItems();
}

void TMainForm::actSoundOptionsExecute()
{
    // The sound player is made on first use and kept in the form's member. Every later opening of
    // the sound options reuses it, and it lives longer than each dialog that gets its raw pointer.
    if (!OptionsSoundPlayer) OptionsSoundPlayer = std::make_shared<TQtSoundPlayer>();
    std::unique_ptr<TSoundForm> form(TXForm::Create<TSoundForm>(OptionsSoundPlayer.get(), this));
    form->LoadFrom(*qbIni);
    // The settings are written only when the dialog is accepted. Cancel leaves qbIni and the
    // settings file as they were.
    if (form->exec() != QDialog::Accepted) return;
    form->SaveTo(*qbIni);
    SaveSettings();
}

void TMainForm::actTrayOptionsExecute()
{
    // The dialog is owned by the unique_ptr and is destroyed when the method returns, whether or
    // not it was accepted.
    std::unique_ptr<TTrayOptionsForm> form(TXForm::Create<TTrayOptionsForm>(this));
    form->LoadFrom(*qbIni);
    if (form->exec() != QDialog::Accepted) return;
    form->SaveTo(*qbIni);
    SaveSettings();
}

void TMainForm::actAutoReplyExecute()
{
    std::unique_ptr<TMessageForm> form(TXForm::Create<TMessageForm>(this));
    form->exec();
}

void TMainForm::actFriendlyPasswordExecute()
{
    // The password window is made once and kept. Its word list is refilled from
    // FriendPasswordLines on every opening, so it shows the current entries and not the ones from
    // an earlier opening.
    if (!FrPasswordForm) FrPasswordForm = TXForm::Create<TFrPasswordForm>(this);
    TStringList entries;
    entries.AddStrings(FriendPasswordLines());
    FrPasswordForm->WordList->Fill(entries);
    FrPasswordForm->exec();
}

void TMainForm::actChangeWorkingFolderExecute()
{
    // In card mode the working folder cannot change. The user gets the card-mode message, and the
    // tray's folder change is not called.
    if (CardModeActive) {
        ShowCardModeMessage();
        return;
    }
    // Saved into the old folder, then everything loaded from the new one (LoadSettings drops
    // the rows that show accounts and messages first).
    (void)Tray->ChangeFolder();
}

// Any failure to open the address is ignored. The menu gives no feedback for it.
void TMainForm::OpenLanguageUrl(const char* key) { (void)OpenURL(Lg.Url(key)); }

void TMainForm::actHelpExecute() { (void)HelpDlg->ExecuteSafe(); }

void TMainForm::actAboutExecute()
{
    if (Data && Data->AboutDlg) (void)Data->AboutDlg->ExecuteSafe();
}

// The list is filled only while the advanced filter window exists; otherwise the call does
// nothing.
void TMainForm::LoadComplexFilterList()
{
    if (AdvancedFilterForm) AdvancedFilterForm->FillList(FilterBase());
}

// The timer follows the check box even while settings load. The advice and the save are skipped
// during loading, so loading neither writes the file again nor pops up windows.
void TMainForm::AutoCleanChkClick()
{
    const bool was = qbIni->AutoClean;
    qbIni->AutoClean = AutoCleanChk->isChecked();
    if (qbIni->AutoClean)
        AutoCleanTimer->start();
    else
        AutoCleanTimer->stop();
    if (loadingSettings) return;
    // Advice is shown only when the setting changes, and only for the pair that disagrees with
    // hang-up. Example: auto-clean goes off to on with hang-up off, which shows AutoChangeForm.
    // Auto-clean going on to off with hang-up on shows AutoUnChangeForm.
    if (qbIni->AutoClean && !was && !qbIni->HangUpWhenFinished && AutoChangeForm)
        AutoChangeForm->ShowAdvice();
    else if (!qbIni->AutoClean && was && qbIni->HangUpWhenFinished && AutoUnChangeForm)
        AutoUnChangeForm->ShowAdvice();
    SaveSettings();
}

// Only the stored minutes change here. The timer is not restarted and the settings are not saved.
void TMainForm::MinEditChange() { qbIni->AutoCleanMinutes = MinUpDown->value(); }

// The setting is flipped first, then the menu mark is set from it, so the mark always shows the
// stored value.
void TMainForm::ToggleHangUpWhenFinished()
{
    qbIni->HangUpWhenFinished = !qbIni->HangUpWhenFinished;
    actHangUpWhenFinished->setChecked(qbIni->HangUpWhenFinished);
    SaveSettings();
}

void TMainForm::actHangUpWhenFinishedExecute() { ToggleHangUpWhenFinished(); }

// The value comes from the action's check mark; it is not a flip of the stored setting.
void TMainForm::actEnableManualAutoConnectExecute()
{
    qbIni->ManualAutoConnect = actEnableManualAutoConnect->isChecked();
    SaveSettings();
}

// The flipped value lives in qbIni only. It reaches the file with the next SaveSettings.
void TMainForm::actStartupCheckMailExecute()
{
    qbIni->StartupCheckMail = !qbIni->StartupCheckMail;
    actStartupCheckMail->setChecked(qbIni->StartupCheckMail);
}

// Choice 1 is the one UpdateChoiceMarks shows as actRunTray, and it is refused in card mode. The
// marks are refreshed in both branches, so a refused pick snaps back. Example: stored 0, pick 1 in
// card mode, and actAutoRun stays checked.
void TMainForm::SetAutoRunChoice(int32_t value)
{
    if (value == 1 && CardModeActive) {
        ShowCardModeMessage();
    } else {
        qbIni->AutoRun = value;
    }
    UpdateChoiceMarks();
}

void TMainForm::SetCheckUpdatesChoice(int32_t value)
{
    qbIni->CheckUpdates = value;
    UpdateChoiceMarks();
}

// AutoRun values 0, 1 and 2 each check one action, and any other value checks none. CheckUpdates 0
// means daily and 1 means weekly. Every other value shows as monthly, so the three update marks
// always have exactly one checked.
void TMainForm::UpdateChoiceMarks()
{
    actAutoRun->setChecked(qbIni->AutoRun == 0);
    actRunTray->setChecked(qbIni->AutoRun == 1);
    actRunOpen->setChecked(qbIni->AutoRun == 2);
    actCheckUpdatesDaily->setChecked(qbIni->CheckUpdates == 0);
    actCheckUpdatesWeekly->setChecked(qbIni->CheckUpdates == 1);
    actCheckUpdatesMonthly->setChecked(qbIni->CheckUpdates != 0 && qbIni->CheckUpdates != 1);
}

// Re-reads every visible text from the current language, converted from Windows-1252 to QString.
// It also refreshes the texts held in the lists and dialogs, so it must run again after each
// language load.
void TMainForm::RefreshLanguage()
{
    auto text = [](const std::string& s) { return Win1252ToQString(s); };
    auto cap = [&](const char* key) { return text(Lg.Cap(key)); };
    LoadAutoReplyTemplates();
    TXApplication* app = TXApplication::Instance();
    // The application title is used when it exists and is not empty; otherwise the fixed name is
    // used.
    const std::string title = app && !app->Title().empty() ? app->Title() : std::string("Quellbox");
    // The about dialog's texts are set only when the data module and the dialog exist.
    if (Data && Data->AboutDlg) {
        TXAboutDialog& about = *Data->AboutDlg;
        about.ProgramName = title;
        about.Text1 = Lg.Txt("ytuqjhaqwach") + ":";
        about.Text2 = Lg.Cap("yxyyqxyzoibv") + ", " + Lg.Cap("yxcyxntlpehr");
        about.Link = Lg.Url("yxrrmrpzzftf");
        about.LinkCaption = Lg.Cap("yxmxlmbgoihr");
    }
    // The window title is the program title with the fixed version text appended.
    setWindowTitle(text(title + " 5.0"));

    FileMenu->setTitle(cap("ycfcnjwkaqgp"));
    actDeleteLog->setText(cap("ycfkxbwnvigc"));
    actResetCounters->setText(text(Lg.Cap("ycobbsxqdnex") + " (" + Lg.Txt("ytcgzpkgfhpk") + ")"));
    actMinimizeToTray->setText(text(Lg.Cap("yclooyuxiwvm") + "     " + Lg.Key("yktazcukhoxo")));
    actExit->setText(cap("ycuoznlttrla"));
    actExportLog->setText(cap("ycutjdsdevod"));
    ImportMenu->setTitle(cap("ycawedfdujns"));
    actImport4x->setText(text(SafeFormat(Lg.Cap("ycputemyrdur"), std::string("Quellbox 4.x"))));
    actImport5x->setText(text(SafeFormat(Lg.Cap("ycputemyrdur"), std::string("Quellbox 5.x"))));
    actUSBCopy->setText(text(SafeFormat(Lg.Cap("ycnkcnidhhej"), std::string("Quellbox"))));
    SpamFiltersMenu->setTitle(cap("ycvshmugmogn"));
    FriendlyMenu->setTitle(cap("ycpgvdnkmsxy"));
    actFriendlyPassword->setText(cap("ycbkamqusaty"));
    actAutoReply->setText(cap("yclrhdzmnytw"));
    OptionsMenu->setTitle(cap("yckpgulcxezq"));
    actConfigure->setText(cap("yczeyohvvdmu"));
    actFriendlyCustomFilters->setText(cap("ychahujswwrd"));
    actPrebuiltFilters->setText(cap("ycmzwkdkdhoe"));
    actSimpleCustomFilters->setText(cap("ycwuzkoskbiu"));
    actAdvancedCustomFilters->setText(cap("yccextqwoymq"));
    RunAtStartupMenu->setTitle(cap("yccvxrhipqim"));
    actAutoRun->setText(cap("ycnqkopsljry"));
    actRunTray->setText(cap("ycwodsgrypka"));
    actRunOpen->setText(cap("ycjnvomtfufr"));
    actStartupCheckMail->setText(cap("ycrzoxlrojtd"));
    actHangUpWhenFinished->setText(cap("ycjuzfrnhhav"));
    actInternetSettings->setText(cap("ycdowsodkpig"));
    actLogs->setText(cap("ycmfhlacxnlj"));
    actSoundOptions->setText(cap("ycmkejvlbujb"));
    actChangeWorkingFolder->setText(cap("ycbgfhqjbqyg"));
    actTrayOptions->setText(cap("yceojhnshgnd"));
    actEnableManualAutoConnect->setText(cap("yctypiuqmbjy"));
    HelpMenu->setTitle(cap("ycjdbllwivuh"));
    actHelp->setText(cap("ycjdbllwivuh"));
    actOnlineHelp->setText(cap("ycrtvdzfmneq"));
    CheckUpdatesMenu->setTitle(cap("ycndukaxyzgw"));
    actCheckUpdatesDaily->setText(text(Lg.Txt("ytubfaxxknyy")));
    actCheckUpdatesWeekly->setText(text(Lg.Txt("ytmdzxbwtvbn")));
    actCheckUpdatesMonthly->setText(text(Lg.Txt("ytrcpvdwlxkh")));
    actViewLastUpdate->setText(cap("ycrjrxsjfamr"));
    actAbout->setText(cap("ycbxncoqmfkg"));
    actVisitKv->setText(cap("ycciybxtlgfl"));
    RefreshLearnLanguage();
    actCreateAdvancedFilter->setText(cap("yctbyasapucv"));
    actOpenProgram->setText(text(Lg.Cap("ycjnvomtfufr") + " Quellbox"));
    actLaunchMailer->setText(cap("ycjiuszwatcd"));
    Languages1->setTitle(cap("ycrozwxedjfn"));

    CheckMailBtn->setText(cap("yccftxkpyafp"));
    AutoCleanChk->setText(text(Lg.Txt("ytddliyhoxrn")));
    MinutesLabel->setText(text(Lg.W("ywejalbbpilw")));
    ManualCaption->setText(cap("ycgailpuyqkx"));
    MarkAllBtn->setText(cap("yclozxngpsru"));
    UnmarkAllBtn->setText(cap("ycqhdyswimdh"));
    DeleteMarkedBtn->setText(cap("yccncegxjdty"));
    LaunchMailerBtn->setText(cap("ycjiuszwatcd"));
    QuickLearnChk->setText(text(Lg.Txt("ycwbtodlmzme")));
    DeletedPanel->ToolPanel()->SetCaption(Lg.Cap("yclzvuvksmkr"));
    AccountPanel->ToolPanel()->SetCaption(Lg.Cap("ycanxokfqius"));

    // ManualLog and LogList use the same eight header keys for columns 1 to 8. Column 0 is not set
    // here. LogList has a ninth titled column, and AccountLog has columns 1 to 4 plus column 5.
    static const char* const messageColumns[] = {"yckxkyppicsu", "yccwoyvfnwag", "ycwdiaenlfmi", "ycwxbbprjalb",
                                                 "ycdzvgntotun", "ycaxgrwkyboz", "ycwisnjamahr", "yckwyrlofjqc"};
    for (int i = 0; i < 8; ++i) {
        ManualLog->headerItem()->setText(i + 1, cap(messageColumns[i]));
        LogList->headerItem()->setText(i + 1, cap(messageColumns[i]));
    }
    LogList->headerItem()->setText(9, cap("ycbavisiffgo"));
    static const char* const accountColumns[] = {"yckxkyppicsu", "ycaxgrwkyboz", "ycefqyuksobz", "yceqtrgnvmby"};
    for (int i = 0; i < 4; ++i) AccountLog->headerItem()->setText(i + 1, cap(accountColumns[i]));
    AccountLog->headerItem()->setText(5, text(Lg.Txt("ytcgzpkgfhpk")));
    // The Reply column says "yes" in the new language.
    const std::string yes = Lg.Cap("ychcftdgapfi");
    // Column 8 of LogList holds the reply mark. Only cells that already hold text are rewritten
    // with the new "yes", so rows without a reply stay empty.
    for (int i = 0; i < LogList->ItemCount(); ++i) {
        TXListItem* row = LogList->Item(i);
        if (row && !row->SubItem(8).empty()) row->SetSubItem(8, yes);
    }
    // The statistics rows tell why their accounts failed in the new language.
    for (int i = 0; i < AccountLog->ItemCount(); ++i)
        if (TXListItem* row = AccountLog->Item(i)) ShowAccountFailReason(*row);
    // The tool rows' texts set the window's least width.
    UpdateMinimumSize();
    // Each dialog may not exist yet, so only the ones already made get their labels. A dialog made
    // later is left for its creator to label.
    if (ImportXDlg) ImportXDlg->LabelCaption = Lg.Txt("ytmiveqbjqxk") + ":";
    if (WorkingFolderDlg) {
        WorkingFolderDlg->LabelCaption = Lg.Txt("ytvdfbrauhty");
        WorkingFolderDlg->SetCaption(Lg.Cap("ycbgfhqjbqyg"));
    }
    if (LoginDlg) {
        LoginDlg->UserLabel = Lg.Cap("yckmedynavds") + ":";
        LoginDlg->PasswordLabel = Lg.Cap("ychvorbmpspt") + ":";
    }
    // The help window's page.
    TMemoryStream& help = Lg.GetItem("help");
    help.SetPosition(0);
    TStringList page;
    page.SetText(help.DataString());
    HelpDlg->SetLines(page);

    // The totals and last-checked panels are redrawn last because their texts come from the
    // language just loaded.
    UpdateTotalsPanel();
    UpdateLastCheckedPanel();
}
