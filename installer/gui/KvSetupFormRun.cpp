// The setup window's page moves: showing a page, Next, Back, Cancel, the close query, and the
// install and import runs with their progress.
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "foundation/gui/XQtStrings.h"
#include "installer/KvXInst.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXMacros.h"
#include "installer/KvlgStream.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvSetupForm.h"
#include "installer/gui/KvWizardParts.h"
#include "platform/SpecialFolders.h"
#include "shared/KvMessageBox.h"
#include "shared/KvMessageText.h"
#include "shared/KvShellUtils.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXRes.h"
#include "shared/gui/KvRichEdOLE.h"

namespace kvinst {

namespace {

constexpr int32_t kExclamationIcon = 32515;
// The stage reported before the install starts, while running copies are closed; InstallStageText
// gives its words.
constexpr uint8_t kCleanupStage = 13;

// Header captions indexed by page number, in the enum's order. ShowPageIdx looks them up with
// CurrentPage, except on the finish page of an incomplete install.
constexpr const char* kPageCaptions[TSetupForm::PageCount] = {
    kvres::CapInstalling,       kvres::CapReadme,
    kvres::CapSoftwareLicenseAgreement, kvres::CapSelectComponents,
    kvres::CapSelectDestinationFolder,  kvres::CapSelectStartMenuFolder,
    kvres::CapInstall,          kvres::CapInstalling,
    kvres::CapImport,           kvres::CapImporting,
    kvres::CapSetupComplete,
};

std::string Text(const char* key) { return CurrentLanguage.GetWord(key); }

// A typed folder as this system's path, with "." and ".." taken out.
std::string MappedPath(const QString& text)
{
    return WithoutDotSegments(platform::MapWindowsPath(FileNameFromQString(text)));
}

void Warn(const TKvMessageText& text)
{
    // Every warning in this file has a single OK button and the same Warning caption.
    NamedMessageDialog(text, Text(kvres::CapWarning), kExclamationIcon, 0, KvMsgButtonsOK);
}

// Whether a folder to be made fits its file system (FolderPathFit); when it does not, the
// message of nameKey (a part too long) or pathKey (the whole path) says so, naming shown.
bool FitsOrSaid(const TKvPathFit& fit, const char* nameKey, const char* pathKey, const std::string& shown)
{
    if (fit.Kind == TKvPathFit::Fits) return true;
    // Only NameTooLong picks nameKey; any other kind that does not fit picks pathKey. The message
    // gets the shown name and the limit as a decimal string, e.g. 255 becomes "255".
    const char* key = fit.Kind == TKvPathFit::NameTooLong ? nameKey : pathKey;
    Warn(LanguageMessage(key, {TKvMessageText::Name(shown), std::to_string(fit.Limit)}));
    return false;
}

}  // namespace

void TSetupForm::SetButtons(bool back, bool next, bool cancel)
{
    // The buttons are hidden or shown and then all re-enabled, so a page never keeps a disabled
    // button from the page before. Pages that need a button disabled do so after this call.
    BackButton->setHidden(!back);
    NextButton->setHidden(!next);
    CancelButton->setHidden(!cancel);
    BackButton->setEnabled(true);
    NextButton->setEnabled(true);
    CancelButton->setEnabled(true);
}

void TSetupForm::ShowPageIdx(int idx)
{
    // An index outside the page list is ignored and the current page stays.
    if (idx < 0 || idx >= static_cast<int>(PageList.size())) return;
    PageIdx = idx;
    CurrentPage = PageList[static_cast<size_t>(idx)];
    Notebook->setCurrentIndex(CurrentPage);
    const bool incomplete = CurrentPage == pgFinish && Incomplete;
    Header->SetCaption(Word(incomplete ? kvres::CapSetupIncomplete : kPageCaptions[CurrentPage]));
    // Next and Cancel get their usual words back on every page; the cases below change them for
    // Start, Upgrade and Finish.
    NextButton->setText(Word(kvres::CapNext) + " >");
    CancelButton->setText(Word(kvres::CapCancel));
    switch (CurrentPage) {
    case pgWelcome: SetButtons(false, true, true); break;
    case pgLicense:
        SetButtons(true, true, true);
        // Next follows the acceptance box, which keeps its state across visits to the page.
        NextButton->setEnabled(LicenseCheck->isChecked());
        break;
    case pgFolder: {
        SetButtons(true, true, true);
        QString label;
        // Three labels are possible. A free folder's label names AppName. A kept folder's label
        // says whether the earlier version's folder was found (MacroPrevious) and names
        // UpdateName.
        if (!KeepFolder())
            label = Win1252ToQString(SafeFormat(Text(kvres::TxtSetupInstallFolder), AppName));
        else if (!MacroPrevious.empty())
            label = Win1252ToQString(SafeFormat(Text(kvres::TxtSetupInstallFolderFound), UpdateName()));
        else
            label = Win1252ToQString(SafeFormat(Text(kvres::TxtSetupInstallFolderNotFound), UpdateName()));
        FolderLabel->setText(label);
        UpdateFolderNext();
        break;
    }
    case pgStart:
        SetButtons(true, true, true);
        NextButton->setText(Word(kvres::CapInstall));
        // The group is read again each time Start is entered, so the summary shows the name that
        // will be used.
        MacroGroup = FileNameFromQString(GroupEdit->text());
        // MacroInstall is empty only if no folder page set it; then the "inst folder" tag gives
        // the folder, made to end in a separator.
        if (MacroInstall.empty()) {
            const std::string folder = WithoutDotSegments(ExpandMacroPath(GetTagValue("inst folder", DataText())));
            MacroInstall = IncludeBackslash(folder);
        }
        // Installing needs a place of its own: never the folder the program happens to run in.
        NextButton->setEnabled(IsAbsolutePath(MacroInstall));
        BuildSummary();
        break;
    case pgInstalling:
    case pgUpgrading:
        SetButtons(false, false, true);
        // During a run Back and Next are hidden and Cancel is shown but disabled, so no page move
        // can start.
        CancelButton->setEnabled(false);
        // Tells Progress which page's widgets to write to.
        upgradeProgress_ = CurrentPage == pgUpgrading;
        break;
    case pgUpgrade:
        SetButtons(false, true, true);
        NextButton->setText(Word(kvres::CapImport));
        // On the upgrade page Cancel reads Skip, and Cancel jumps two entries, past Upgrading, to
        // Finish.
        CancelButton->setText(Word(kvres::CapSkip));
        break;
    case pgFinish:
        SetButtons(false, false, true);
        CancelButton->setText(Word(kvres::CapFinish));
        break;
    default: SetButtons(true, true, true); break;  // readme, components, icons
    }
}

void TSetupForm::UpdateFolderNext()
{
    // Acts only on the folder page, because textChanged also fires while PreparePages fills the
    // edit.
    if (CurrentPage != pgFolder) return;
    // Next needs an absolute path after mapping: "App" alone keeps Next disabled, while "/opt/App"
    // enables it.
    NextButton->setEnabled(IsAbsolutePath(MappedPath(FolderEdit->text())));
}

void TSetupForm::BuildSummary()
{
    const TKvXInstall& s = Package.SetupData;
    // The folder and the group are file names, shown in the user's own letters.
    QStringList lines;
    for (const auto& [key, name] : {std::pair{kvres::CapDestinationFolder, &MacroInstall},
                                    std::pair{kvres::CapStartMenuFolder, &MacroGroup}}) {
        // Each non-empty folder adds its caption, the name indented by a tab, and an empty line.
        if (!name->empty()) lines << Word(key) + ":" << "\t" + FileNameToQString(*name) << "";
    }
    // SelectedComponents is rebuilt from the checked rows, and components_ gives each row's
    // component Index.
    SelectedComponents.reset();
    if (ComponentList->count() > 0) {
        lines << Word(kvres::CapInstallComponents) + ":";
        for (int i = 0; i < ComponentList->count(); ++i) {
            if (ComponentList->item(i)->checkState() != Qt::Checked) continue;
            lines << "\t" + Win1252ToQString(components_[static_cast<size_t>(i)]->Name);
            SelectedComponents.set(components_[static_cast<size_t>(i)]->Index);
        }
        lines << "";
    }
    // The shortcut choice is recorded here, on each entry to Start, from the package's offer and
    // the box.
    CreateDesktopShortcut = s.OfferDesktopShortcut && DesktopCheck->isChecked();
    if (CreateDesktopShortcut) lines << Word(kvres::TxtCreateDesktopShortcut);
    Summary->clear();
    Summary->setPlainText(lines.join('\n'));
}

bool TSetupForm::FolderAccepted()
{
    TKvXInstall& s = Package.SetupData;
    const std::string name = UpdateName();
    const std::string folder = IncludeBackslash(MappedPath(FolderEdit->text()));
    if (!FitsOrSaid(FolderPathFit(folder), kvres::MsgSetupFolderTooLong, kvres::MsgSetupFolderPathTooLong,
                    RemoveBackslash(folder)))
        return false;
    // MacroInstall takes the folder as soon as it fits, before the version checks below.
    MacroInstall = folder;
    // A folder holding the version checked with 0 is refused. When the folder must stay, it must
    // also hold the version checked with 1, and that message names the product twice.
    if (s.FolderHoldsVersion(folder, 0)) {
        Warn(SafeFormat(Text(kvres::MsgSetupFolderContainsOldVer), name));
        return false;
    }
    if (KeepFolder() && !s.FolderHoldsVersion(folder, 1)) {
        Warn(SafeFormat(Text(kvres::MsgSetupFolderNeedsReinstallVer), name, name));
        return false;
    }
    return true;
}

bool TSetupForm::GroupAccepted()
{
    // The group goes to disk as the folder page's folder does; the messages name it so.
    const std::string group = FileNameFromQString(GroupEdit->text());
    // The name is tested for use as a start-menu folder first, so length limits are only reported
    // for a usable name.
    if (!IsUsableGroupName(group)) {
        Warn(LanguageMessage(kvres::MsgSetupGroupNotUsable, {TKvMessageText::Name(group)}));
        return false;
    }
    const std::string programs = GetSpecialFolder(platform::sfPrograms);
    // The length limits are measured with the group placed under the programs folder.
    return FitsOrSaid(GroupPathFit(group, programs), kvres::MsgSetupGroupTooLong, kvres::MsgSetupGroupPathTooLong,
                      group);
}

void TSetupForm::Next()
{
    // Next acts only as a press of the shown, enabled button would. It does nothing while a run is
    // busy or before any page has been shown.
    if (busy_ || CurrentPage < 0 || NextButton->isHidden() || !NextButton->isEnabled()) return;
    if (CurrentPage == pgFolder && !FolderAccepted()) return;
    if (CurrentPage == pgIcons && !GroupAccepted()) return;
    // The import folder is read on leaving the upgrade page, before RunImport uses MacroOld on the
    // next page.
    if (CurrentPage == pgUpgrade) MacroOld = IncludeBackslash(MappedPath(UpgradeEdit->text()));
    if (PageIdx + 1 >= static_cast<int>(PageList.size())) return;
    ShowPageIdx(PageIdx + 1);
    // The run starts after its progress page is shown, so the widgets that Progress writes to are
    // on screen.
    if (CurrentPage == pgInstalling)
        RunInstall();
    else if (CurrentPage == pgUpgrading)
        RunImport();
}

void TSetupForm::Back()
{
    if (busy_ || BackButton->isHidden()) return;
    // Leaving the license page backwards re-enables Next in case the box was unticked.
    if (CurrentPage == pgLicense) NextButton->setEnabled(true);
    if (CurrentPage == pgStart) NextButton->setText(Word(kvres::CapNext) + " >");
    if (PageIdx > 0) ShowPageIdx(PageIdx - 1);
}

void TSetupForm::Cancel()
{
    if (busy_ || !CancelButton->isEnabled()) return;
    if (CurrentPage == pgUpgrade) {
        // Skip goes past Upgrading straight to Finish, and no import runs.
        ShowPageIdx(PageIdx + 2);
        return;
    }
    // On other pages Cancel goes through the close request, so CloseRequested asks the user first
    // or, on Finish, ends the program.
    close();
}

void TSetupForm::CloseRequested(QCloseEvent* event)
{
    if (CurrentPage == pgFinish) {
        // On Finish, closing launches the product if asked and ends with StopStatus.
        Launch();
        event->accept();
        TerminateProgram(StopStatus());
        return;
    }
    // Elsewhere the event is ignored. The program ends only when the user picks Exit Setup (button
    // 2); Resume (button 1) keeps the page.
    event->ignore();
    TKvMsgButtons buttons{{Text(kvres::CapResume), 1}, {Text(kvres::CapExitSetup), 2}};
    if (MessageDialog(Text(kvres::MsgExitSetupWarning), Text(kvres::CapExitSetup), kExclamationIcon, 0, buttons) == 2)
        TerminateProgram(kvExitCancelled);
}

TKvExitCode TSetupForm::StopStatus() const
{
    if (CurrentPage != pgFinish) return kvExitCancelled;
    return Incomplete ? kvExitFailed : kvExitDone;
}

void TSetupForm::Launch()
{
    const TKvXInstall& s = Package.SetupData;
    // Nothing is launched when the box is hidden or unticked, or when the package names no file.
    if (LaunchCheck->isHidden() || !LaunchCheck->isChecked() || s.LaunchFile.empty()) return;
    kv::ShellOpen(s.LaunchVerb, s.LaunchFile, s.LaunchParams, "");
}

void TSetupForm::Progress(uint8_t stage, int32_t percent, const std::string& text)
{
    // One hook serves both runs. upgradeProgress_, set by ShowPageIdx, picks the install widgets
    // or the import widgets.
    QLabel* section = upgradeProgress_ ? UpgradeSectionLabel : SectionLabel;
    QLabel* file = upgradeProgress_ ? UpgradeFileLabel : FileLabel;
    QProgressBar* bar = upgradeProgress_ ? UpgradeProgressBar : ProgressBar;
    section->setText(Win1252ToQString(InstallStageText(stage)));
    file->setText(FileNameToQString(text));
    // A reported -5 shows as 0, and 120 shows as 100.
    bar->setValue(std::clamp(percent, 0, 100));
    // Window events are handled here, so the window repaints during a run that holds the GUI
    // thread.
    QCoreApplication::processEvents();
}

void TSetupForm::RunInstall()
{
    TKvXInstall& s = Package.SetupData;
    // While busy_ is set, Next, Back and Cancel do nothing, although events still flow through
    // Progress.
    busy_ = true;
    Progress(kCleanupStage, 1, "");
    // Running copies of the product must close before the install runs. While the code waits, the
    // section label names the program, and CloseWaitMs is passed as the wait time.
    const bool closed = CloseRunningCopies(
        s.MutexNames, s.WindowTitles, s.ProgramName,
        [this, &s] {
            SectionLabel->setText(Word(kvres::CapClosing) + " " + Win1252ToQString(s.ProgramName));
            QCoreApplication::processEvents();
        },
        CloseWaitMs);
    // The install reads from the open package file; it does not run when a copy stayed open.
    const bool installed = closed && s.Install(Package.PackageStream.get());
    busy_ = false;
    if (!installed) {
        // Cancelled while a running copy would not close, or stopped on an error it has shown.
        TerminateProgram(closed ? kvExitFailed : kvExitCancelled);
        return;
    }
    // The current language's file is written only when it does not exist yet, so an existing file
    // is kept.
    const std::string languageFile = ExpandMacros(InstalledLanguageFileName(CurrentLanguageId));
    if (!FileOrDirExists(languageFile)) SaveLanguageFile(CurrentLanguage, languageFile);
    // A step that failed has said so; the finish page and the status say the install is not whole.
    Incomplete = s.FailedSteps > 0;
    FinishTexts();
    // The next listed page is Upgrade when imports are offered, and Finish otherwise.
    ShowPageIdx(PageIdx + 1);
    RunEnded();
}

void TSetupForm::RunImport()
{
    busy_ = true;
    // The import uses MacroOld as Next set it on the upgrade page.
    Package.SetupData.Import();
    busy_ = false;
    ShowPageIdx(PageIdx + 1);
    RunEnded();
}

void TSetupForm::ComponentChanged(QListWidgetItem* item)
{
    const int row = ComponentList->row(item);
    if (row < 0 || row >= static_cast<int>(components_.size())) return;
    // A fixed component cannot be unticked. Its box is set back to checked with signals blocked,
    // so this handler is not entered again.
    if (components_[static_cast<size_t>(row)]->Fixed && item->checkState() != Qt::Checked) {
        const QSignalBlocker block(ComponentList);
        item->setCheckState(Qt::Checked);
    }
}

void TSetupForm::ComponentSelected()
{
    const int row = ComponentList->currentRow();
    // With no current row (-1, e.g. an empty list), the description is cleared.
    if (row < 0 || row >= static_cast<int>(components_.size())) {
        DescriptionText->clear();
        return;
    }
    DescriptionText->LoadFromString(components_[static_cast<size_t>(row)]->Description);
}

}  // namespace kvinst
