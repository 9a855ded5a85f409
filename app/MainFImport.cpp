// TMainForm's File > Import commands and the portable copy: the pickers, the folder test, and
// the stages of app/qbImport.h run in order, each failure told in a warning box; afterwards
// the lists and the filter windows show what arrived.
#include <QAction>

#include <exception>
#include <string>

#include "app/MainF.h"
#include "app/qbImport.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XSysUtils.h"
#include "ui/XDataFolder.h"
#include "ui/XFolderDialog.h"

namespace {

void WarningBox(const std::string& text, const std::string& caption)
{
    (void)XMessageDialog(text, caption, miWarning, 0, MsgButtonsOK);
}

// The box of a stage that failed: the message formatted with the file's path.
void StageWarning(const char* messageKey, const std::string& path)
{
    WarningBox(SafeFormat(Lg.Msg(messageKey), path), "");
}

}  // namespace

// Both import commands share ImportXDlg, whose folder test reads importing4x, so each command must
// set that flag before ExecuteSafe opens the dialog. The importing dialog is read-only because the
// chosen folder is only read from, while the portable copy's dialog asks for a writable folder.
void TMainForm::CreateImportParts()
{
    ImportXDlg = std::make_shared<TXFolderDialog>();
    ImportXDlg->optReadOnly = true;
    ImportXDlg->OnFolderTest = [this](QObject* sender, const std::string& folder, bool& testOK) {
        ImportXDlgFolderTest(sender, folder, testOK);
    };
    CardFolderDlg = std::make_shared<TXFolderDialog>();
    CardFolderDlg->optFolderWritable = true;
    connect(actImport4x, &QAction::triggered, this, [this] { actImport4xExecute(); });
    connect(actImport5x, &QAction::triggered, this, [this] { actImport5xExecute(); });
    connect(actUSBCopy, &QAction::triggered, this, [this] { actUSBCopyExecute(); });
}

void TMainForm::ImportXDlgFolderTest(QObject* /*sender*/, const std::string& folder, bool& testOK)
{
    // The folder is accepted only if it has the layout of the version being imported, and that
    // version is chosen by the command that opened the dialog.
    testOK = importing4x ? Is4xDataFolder(folder) : Is5xDataFolder(folder);
}

void TMainForm::actImport4xExecute()
{
    importing4x = true;
    const std::string product = "Quellbox 4.x";
    ImportXDlg->SetCaption(SafeFormat(Lg.Cap("ycputemyrdur"), product));
    ImportXDlg->InfoCaption = SafeFormat(Lg.Txt("ytrvvmwxbhoa"), product);
    if (!ImportXDlg->ExecuteSafe()) return;
    const std::string folder = ImportXDlg->Folder;

    // The settings stage runs first because it yields the filtering mode that the account stage
    // needs.
    const TqbFilteringMode mode = Import4xSettings(folder, *qbIni, StageWarning);
    (void)Import4xAccounts(folder, mode);
    (void)SaveImportedAccounts();
    // The accounts list is refreshed right after the accounts are saved, before the filter stages
    // run, so it shows the imported accounts even if a later stage fails.
    RefreshAccounts();
    (void)Import4xCustomFilters(folder);
    Import4xWordLists(folder, StageWarning);
    // The log is reloaded only when the log stage succeeded and the full log is shown.
    if (Import4xLog(folder, logFileName, StageWarning) && qbIni->ShowFullLog) ReloadLog(true);

    (void)SaveImportedFilters();
    // Settings are saved before the filter lists and windows are reloaded, so those windows show
    // the imported filters together with the imported settings.
    SaveSettings();
    LoadComplexFilterList();
    LoadFilterWindows();
}

void TMainForm::actImport5xExecute()
{
    importing4x = false;
    const std::string product = "Quellbox 5.x";
    ImportXDlg->SetCaption(SafeFormat(Lg.Cap("ycputemyrdur"), product));
    ImportXDlg->InfoCaption = SafeFormat(Lg.Txt("ytrvvmwxbhoa"), product);
    if (!ImportXDlg->ExecuteSafe()) return;
    const std::string folder = ImportXDlg->Folder;
    // The program's own folder holds the data files of this copy (portable mode).
    if (SameFileObject(folder, ProgramFolder())) {
        WarningBox(Lg.Msg("ymisljmdiutm"), Lg.Cap("ycawedfdujns"));
        return;
    }
    // Each flag of the result tells whether that kind of data arrived; only that kind is saved and
    // reloaded, while settings are saved in every case.
    const TImport5xResult result = Import5xData(folder, nullptr);
    if (result.Accounts) {
        (void)SaveImportedAccounts();
        RefreshAccounts();
    }
    if (result.Filters) {
        (void)SaveImportedFilters();
        LoadComplexFilterList();
        LoadFilterWindows();
    }
    SaveSettings();
}

void TMainForm::actUSBCopyExecute()
{
    CardFolderDlg->SetCaption(SafeFormat(Lg.Cap("ycnkcnidhhej"), std::string("Quellbox")));
    CardFolderDlg->LabelCaption = Lg.Txt("ytswamuxssve") + ":";
    if (!CardFolderDlg->ExecuteSafe()) return;
    const std::string target = CardFolderDlg->Folder;
    const TPortableCopySource source{ProgramPath, ProgramFolder(), DataDir};
    // The target may be neither the program's folder nor the working folder (DataDir), since those
    // are the copy's own sources.
    if (SameFileObject(target, source.ProgramFolder) || SameFileObject(target, source.WorkingFolder)) {
        WarningBox(Lg.Msg("ymisljmdiutm"), Lg.Cap("ycroxbeupujq"));
        return;
    }
    // Any std::exception thrown by the copy counts as a failure, so execution always reaches
    // Progress->Finish and the warning.
    bool ok = false;
    try {
        TXProgressItem* root = Progress->Start("");
        ok = CopyPortable(source, target, root);
    } catch (const std::exception&) {
        ok = false;
    }
    Progress->Finish();
    if (!ok)
        WarningBox(SafeFormat(Lg.Msg("ymkmynpuyylj"), std::string()) + "\r\n" + Lg.Msg("ymmkmcnmhgyu"),
                   Lg.Cap("ycroxbeupujq"));
}
