#include "installer/gui/KvUnInstForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>

#include "foundation/Win1252.h"
#include "foundation/gui/XQtStrings.h"
#include "installer/KvXInst.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstTypes.h"
#include "installer/KvXLeftovers.h"
#include "installer/KvXMacros.h"
#include "installer/KvlgStream.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvWizardParts.h"
#include "platform/FileSystem.h"
#include "platform/FolderRemoval.h"
#include "platform/SpecialFolders.h"
#include "shared/KvMessageBox.h"
#include "shared/KvMessageText.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXRes.h"
#include "shared/gui/KvMessageBoxGui.h"
#include "shared/gui/KvShellCtrls.h"

namespace kvinst {

namespace {

constexpr int32_t kStopIcon = 32513;
constexpr int32_t kQuestionIcon = 32514;
constexpr int32_t kExclamationIcon = 32515;
constexpr uint8_t kCleanupStage = 13;
constexpr const char* kPageCaptions[] = {kvres::CapConfirmUninstall, kvres::CapRemoving, kvres::CapUninstallComplete};

std::string Text(const char* key) { return CurrentLanguage.GetWord(key); }

// Files and folders are named in the user's own letters, as the file system holds them.
void Warn(const char* key, const std::string& path)
{
    NamedMessageDialog(LanguageMessage(key, {TKvMessageText::Name(path)}), Text(kvres::CapWarning), kExclamationIcon, 0,
                       KvMsgButtonsOK);
}

bool Ask(const char* key, const TKvMessageText& names)
{
    return NamedMessageDialog(LanguageMessage(key, {names}), Text(kvres::CapConfirm), kQuestionIcon, 1,
                              KvMsgButtonsYesNo) == 6;
}

void CannotOpenLog(const std::string& log)
{
    NamedMessageDialog(LanguageMessage(kvres::MsgUnableToOpenUninstallDataFile, {TKvMessageText::Name(log)}),
                       Text(kvres::CapErrorStartingUninstall), kStopIcon, 0, KvMsgButtonsOK);
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
}

// At most this many of the items an uninstall could not remove are named on the finish page.
constexpr size_t kNamedLeftItems = 12;

std::string DefaultChooseLog(const std::string& filter, const std::string& folder)
{
    // "Text|*.ui3" in the class library's form; Qt wants "Text (*.ui3)".
    const std::string name = filter.substr(0, filter.find('|'));
    return FileNameFromQString(QFileDialog::getOpenFileName(nullptr, QString(), FileNameToQString(folder),
                                                            Win1252ToQString(name)));
}

}  // namespace

TUnInstForm::TUnInstForm(QWidget* parent) : TKvWizardWindow(parent), ChooseLog(DefaultChooseLog)
{
    BuildWindow();
    listener_ = RegisterLanguageMethod([this] { Texts(); });
}

TUnInstForm::~TUnInstForm() { UnregisterLanguageObject(listener_); }

void TUnInstForm::BuildWindow()
{
    setObjectName("UnInstForm");
    Header = new TKvWizardHeader(this);
    Notebook = new QStackedWidget(this);

    auto* start = new QWidget;
    StartTitle = WrappedLabel(start, true);
    StartText = WrappedLabel(start);
    // It names the install folder, whose name may look like markup.
    StartText->setTextFormat(Qt::PlainText);
    auto* startLayout = new QVBoxLayout(start);
    startLayout->setContentsMargins(16, 12, 16, 8);
    startLayout->addWidget(StartTitle);
    startLayout->addWidget(StartText, 1);

    auto* running = new QWidget;
    StageLabel = new QLabel(running);
    ProgressBar = new QProgressBar(running);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    auto* runLayout = new QVBoxLayout(running);
    runLayout->setContentsMargins(16, 24, 16, 8);
    runLayout->addWidget(StageLabel);
    runLayout->addWidget(ProgressBar);
    runLayout->addStretch(1);

    auto* finish = new QWidget;
    FinishText = WrappedLabel(finish);
    FolderTree = new TKvMultiShellTreeView(finish);
    FolderTree->setObjectName("CleanFolderTree");
    // Nothing behind a link goes with the folder that holds it, so nothing behind one is listed.
    FolderTree->Model().LinksAsLinks = true;
    FolderTree->SetShowFiles(true);
    DeleteButton = new QPushButton(finish);
    DeleteButton->setObjectName("DeleteButton");
    DeleteAllButton = new QPushButton(finish);
    DeleteAllButton->setObjectName("DeleteAllButton");
    auto* deleteButtons = new QHBoxLayout();
    deleteButtons->addStretch(1);
    deleteButtons->addWidget(DeleteButton);
    deleteButtons->addWidget(DeleteAllButton);
    auto* finishLayout = new QVBoxLayout(finish);
    finishLayout->setContentsMargins(16, 12, 16, 8);
    finishLayout->addWidget(FinishText);
    finishLayout->addWidget(FolderTree, 1);
    finishLayout->addLayout(deleteButtons);

    Notebook->addWidget(start);
    Notebook->addWidget(running);
    Notebook->addWidget(finish);

    NextButton = WizardButton(this, "NextButton");
    NextButton->setDefault(true);
    CancelButton = WizardButton(this, "CancelButton");
    LayOutWizard(this, Header, Notebook, {NextButton, CancelButton});

    connect(NextButton, &QPushButton::clicked, this, &TUnInstForm::Next);
    connect(CancelButton, &QPushButton::clicked, this, &TUnInstForm::Cancel);
    connect(DeleteButton, &QPushButton::clicked, this, &TUnInstForm::Delete);
    connect(DeleteAllButton, &QPushButton::clicked, this, &TUnInstForm::DeleteAll);
    Undo.OnProgress = [this](TObject*, uint8_t stage, int32_t percent, const std::string&) { Progress(stage, percent); };
}

void TUnInstForm::Texts()
{
    setWindowTitle(Word(kvres::CapRemovingProgramFromYourComputer));
    NextButton->setText(Word(kvres::CapNext) + " >");
    CancelButton->setText(Word(Page == pgFinish ? kvres::CapFinish : kvres::CapCancel));
    StartTitle->setText(Word(kvres::CapRemoving) + ": " + Win1252ToQString(Undo.DisplayName));
    std::string folder = WithoutDotSegments(Undo.InstallFolder);
    if (folder.empty()) folder = WithoutDotSegments(ExpandMacroPath(GetTagValue("inst folder", Undo.DataText)));
    StartText->setText(kv::MessageTextToQString(
        LanguageMessage(kvres::TxtUninstallWelcome, {Undo.DisplayName, TKvMessageText::Name(folder)})));
    DeleteButton->setText(Word(kvres::CapDelete));
    DeleteAllButton->setText(Word(kvres::CapDeleteAll));
    Header->SetCaption(Word(PageCaption()));
}

void TUnInstForm::Start(const std::vector<std::string>& args)
{
    std::string log = args.empty() ? std::string() : Unquote(args[0]);
    if (log.empty()) {
        if (ChooseLog) log = ChooseLog(Text(kvres::FmtKorvaneUninstallLog) + " (*.ui3)|*.ui3", kv::ExeDir);
        if (log.empty()) {
            TerminateProgram(kvExitCancelled);
            return;
        }
    }
    LogPath = log;
    if (!Undo.LoadFromFile(LogPath, false) || Undo.Version != TKvXUndo::kLogVersion) {
        CannotOpenLog(LogPath);
        TerminateProgram(kvExitCannotStart);
        return;
    }
    LoadLanguageFile(LanguageFileNameIn(kv::ExeDir, Undo.LanguageId), kInstallerLanguageKind,
                     kInstallerLanguageVersion);
    Texts();
    if (Undo.RequiresAdmin && !IsAdministratorAtStart) {
        MessageDialog(Text(kvres::MsgUninstallAdministratorNeeded), "", kExclamationIcon, 0, KvMsgButtonsOK);
        TerminateProgram(kvExitNeedsAdmin);
        return;
    }
    Header->SetPicture(Undo.WizardBitmap);
    Header->SetColors(Undo.Color1, Undo.Color3, Undo.Color4);
    ShowPage(pgStart);
    CentreOnScreen(this);
    show();
}

void TUnInstForm::ShowPage(int page)
{
    Page = std::clamp(page, int(pgStart), int(pgFinish));
    Notebook->setCurrentIndex(Page);
    Header->SetCaption(Word(PageCaption()));
    NextButton->setHidden(Page != pgStart);
    CancelButton->setEnabled(Page != pgUninstalling);
    CancelButton->setText(Word(Page == pgFinish ? kvres::CapFinish : kvres::CapCancel));
}

void TUnInstForm::Progress(uint8_t stage, int32_t percent)
{
    StageLabel->setText(Win1252ToQString(UninstallStageText(stage)));
    ProgressBar->setValue(std::clamp(percent, 0, 100));
    QCoreApplication::processEvents();
}

void TUnInstForm::Next()
{
    if (busy_ || Page != pgStart) return;
    busy_ = true;
    ShowPage(pgUninstalling);
    QCoreApplication::processEvents();
    // The records now; a log that no longer reads is not run at all.
    if (!Undo.LoadFromFile(LogPath, true) || Undo.Version != TKvXUndo::kLogVersion) {
        CannotOpenLog(LogPath);
        busy_ = false;
        TerminateProgram(kvExitCannotStart);
        return;
    }
    Progress(kCleanupStage, 1);
    const bool closed = CloseRunningCopies(
        Undo.MutexNames, Undo.WindowTitles, Undo.ProgramName,
        [this] {
            StageLabel->setText(Word(kvres::CapClosing) + " " + Win1252ToQString(Undo.ProgramName));
            ProgressBar->setValue(2);
            QCoreApplication::processEvents();
        },
        CloseWaitMs);
    if (!closed) {
        busy_ = false;
        TerminateProgram(kvExitCancelled);
        return;
    }
    // The records of the folders that hold the uninstaller, for when it has gone.
    selfFolders_.clear();
    const std::string selfFolder = FolderOf(ExpandMacroPath(Undo.UninstallerPath));
    for (int i = 0; i < Undo.Objects.Count(); ++i) {
        const TKvXInstCustomObject* record = Undo.Objects.Items(i);
        const std::string folder = record->GetDisplayText();
        if (record->TypeCode == kInstDelFolderObject && !folder.empty() && IsAbsolutePath(selfFolder) &&
            selfFolder.rfind(IncludeBackslash(folder), 0) == 0)
            selfFolders_.push_back(record->Clone());
    }
    installedFolders_ = Undo.InstalledFolderRecords();
    (void)Undo.Execute(true);  // what it could not remove stays in the log (LeftItems)
    Ran = true;
    FillCleanFolders();
    busy_ = false;
    ShowPage(pgFinish);
    RunEnded();
}

void TUnInstForm::FillCleanFolders()
{
    CleanFolders.Clear();
    FolderTree->Paths.Clear();
    if (Undo.OfferCleanFolders) {
        TStringList lines;
        lines.SetText(ExpandMacros(GetTagValue("clean folder", Undo.DataText)));
        for (int i = 0; i < lines.Count(); ++i) {
            // "." and ".." taken out before anything else looks at the folder.
            const std::string folder = WithoutDotSegments(platform::MapWindowsPath(Trim(lines[i])));
            // Never the home folder, a special folder, one that holds them or one behind a link.
            if (!folder.empty() && CleanFolders.IndexOf(folder) < 0 && IsOfferableFolder(folder))
                CleanFolders.Add(folder);
        }
    }
    const bool any = CleanFolders.Count() > 0;
    for (int i = 0; i < CleanFolders.Count(); ++i) FolderTree->AddPath(RemoveBackslash(CleanFolders[i]));
    TreeWhole = FolderTree->ExpandWithin(kTreeRows, kTreeDepth);
    FolderTree->setHidden(!any);
    DeleteButton->setHidden(!any);
    DeleteAllButton->setHidden(!any);
    ShowLeftovers();
}

std::vector<std::string> TUnInstForm::LeftItems() const
{
    std::vector<std::string> items;
    const TInstalledFoldersScope installed(installedFolders_);
    // The uninstaller itself and the folders that hold it go when it ends, not during the run.
    const std::string self = RemoveBackslash(MacroLogExe);
    const std::string selfFolder = FolderOf(MacroLogExe);
    for (int i = Undo.Objects.Count() - 1; i >= 0; --i) {
        const TKvXInstCustomObject* record = Undo.Objects.Items(i);
        const std::string item = record->GetDisplayText();
        const bool removesPath = record->TypeCode == kInstDelFileObject || record->TypeCode == kInstDelFolderObject;
        const bool holdsSelf = record->TypeCode == kInstDelFolderObject && !item.empty() &&
                               selfFolder.rfind(IncludeBackslash(item), 0) == 0;
        if (removesPath && !self.empty() && (RemoveBackslash(item) == self || holdsSelf)) continue;
        // A file or folder removed since (by the leftover offer) is no longer left. It is looked
        // for as the run reached it: one that stayed because a folder on the way became a link
        // or a mount is left, whatever lies behind the link.
        if (removesPath && !ReachedEntryStands(item)) continue;
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

TKvMessageText TUnInstForm::LeftRecordsText(const std::vector<std::string>& items) const
{
    if (items.empty()) return TKvMessageText();
    TKvMessageText text = Text(kvres::TxtUninstallIncomplete);
    for (size_t i = 0; i < items.size() && i < kNamedLeftItems; ++i) {
        // A file or folder in its own letters; other items (registry keys) are texts of the system.
        text += "\r\n  " + (IsAbsolutePath(items[i]) ? TKvMessageText::Name(items[i]) : TKvMessageText(items[i]));
    }
    if (items.size() > kNamedLeftItems) text += "\r\n  ...";
    return text;
}

std::string TUnInstForm::OfferedFolderOf(const std::string& path) const
{
    for (int i = 0; i < CleanFolders.Count(); ++i) {
        const std::string folder = IncludeBackslash(CleanFolders[i]);
        if (path.compare(0, folder.size(), folder) == 0) return folder;
    }
    return "/";  // not below an offered folder: every folder on the way counts
}

std::vector<std::string> TUnInstForm::ExistingCleanFolders() const
{
    std::vector<std::string> folders;
    for (int i = 0; i < CleanFolders.Count(); ++i) {
        const std::string folder = RemoveBackslash(CleanFolders[i]);
        if (IsFolder(folder)) folders.push_back(folder);  // offerable when the list was filled
    }
    return folders;
}

bool TUnInstForm::OfferHoldsLeftItems(std::vector<std::string> offered, const std::vector<std::string>& items)
{
    for (std::string& folder : offered) folder = IncludeBackslash(folder);
    for (const std::string& item : items) {
        for (const std::string& inside : offered)
            if (item.size() > inside.size() && item.rfind(inside, 0) == 0) return true;
    }
    return false;
}

void TUnInstForm::ShowLeftovers()
{
    // The offered folders and the items left are looked up once: each look asks the file system.
    const std::vector<std::string> offered = ExistingCleanFolders();
    const std::vector<std::string> items = LeftItems();
    const bool left = !offered.empty();
    const TKvMessageText failed = LeftRecordsText(items);
    Complete = failed.Empty();
    // One account: what could not be removed, else what the run did; then the leftovers, which
    // may hold the installation's own files named above as well as files of the user's.
    TKvMessageText text = failed;
    if (left) {
        const char* offer = OfferHoldsLeftItems(offered, items) ? kvres::TxtLeftoversHoldInstallationFiles
                                                                : kvres::TxtFilesCreatedBeforeInstallation;
        text += (text.Empty() ? "" : "\r\n\r\n") + Text(offer);
        if (!TreeWhole) text += "\r\n" + Text(kvres::TxtLeftoversPartlyListed);
    } else if (Complete) {
        text = Text(CleanFolders.Count() > 0 ? kvres::TxtNothingLeftOfInstallation
                                             : kvres::TxtUninstallSuccessfullyCompleted);
    }
    FinishText->setText(kv::MessageTextToQString(text));
    DeleteButton->setEnabled(left);
    DeleteAllButton->setEnabled(left);
    Header->SetCaption(Word(PageCaption()));
}

const char* TUnInstForm::PageCaption() const
{
    if (Page == pgFinish && !Complete) return kvres::CapUninstallIncomplete;
    return kPageCaptions[Page];
}

void TUnInstForm::ReloadTree()
{
    FolderTree->Reload();
    TreeWhole = FolderTree->ExpandWithin(kTreeRows, kTreeDepth);
    ShowLeftovers();
}

bool TUnInstForm::DeleteFolderAsked(const std::string& folder)
{
    if (!IsOfferableFolder(folder)) {
        Warn(kvres::MsgUnableDelete, folder);
        return false;
    }
    if (!Ask(kvres::MsgConfirmDeleteFolder, TKvMessageText::Name(folder))) return true;
    const bool deleted = RemoveOffered(folder, platform::kRemoveFolder | platform::kRemoveSubFolders);
    if (!deleted) Warn(kvres::MsgUnableDelete, folder);
    ReloadTree();
    return deleted;
}

bool TUnInstForm::RemoveOffered(const std::string& path, unsigned what)
{
    const std::string item = RemoveBackslash(path);
    const bool folder = (what & platform::kRemoveFolder) != 0;
    // The offered folder that holds it; a folder outside every offered one stands for itself.
    std::string offered = OfferedFolderOf(IncludeBackslash(item));
    offered = offered != "/" ? RemoveBackslash(offered) : folder ? item : std::string();
    if (offered.empty()) return false;
    // Looked at again right before, as what was offered may have changed since, and held by its
    // handle from that look to the removal: a folder exchanged on the way meanwhile, or put in
    // its place, is not what goes.
    platform::THeldFolder held;
    if (!held.Hold(offered) || !IsOfferableFolder(offered) || (folder && item != offered && !IsOfferableFolder(item)) ||
        !held.IsAt(offered))
        return false;
    if (BeforeRemoval) BeforeRemoval(item);
    return held.Remove(item, what);
}

void TUnInstForm::Delete()
{
    const std::string path = FolderTree->SelectedPath();
    if (path.empty()) return;
    // A link, even to a folder, is removed as a link; nothing is reached through one.
    if (IsFolder(path)) {
        // Nor through a mount inside an offered folder: what it shows is not the offer's.
        const std::string folder = IncludeBackslash(path);
        if (OfferedFolderOf(folder) != folder && platform::IsMountPoint(path)) {
            Warn(kvres::MsgUnableDelete, path);
            return;
        }
        DeleteFolderAsked(path);
        return;
    }
    if (ReachedThroughLink(path, OfferedFolderOf(path))) {
        Warn(kvres::MsgUnableDelete, path);
        return;
    }
    if (!Ask(kvres::MsgConfirmDeleteFile, TKvMessageText::Name(path))) return;
    if (!RemoveOffered(path, platform::kRemoveFile)) Warn(kvres::MsgUnableDelete, path);
    ReloadTree();
}

void TUnInstForm::DeleteAll()
{
    const std::vector<std::string> folders = ExistingCleanFolders();
    if (folders.empty()) return;
    TKvMessageText list;
    for (const std::string& folder : folders) list += (list.Empty() ? "  " : "\r\n  ") + TKvMessageText::Name(folder);
    if (!Ask(kvres::MsgConfirmDeleteFolders, list)) return;
    for (const std::string& folder : folders) {
        if (!RemoveOffered(folder, platform::kRemoveFolder | platform::kRemoveSubFolders))
            Warn(kvres::MsgUnableDelete, folder);
    }
    ReloadTree();
}

void TUnInstForm::RemoveUninstaller()
{
    if (!Ran) return;
    Ran = false;
    const std::string self = RemoveBackslash(ExpandMacroPath(Undo.UninstallerPath));
    const std::string folder = FolderOf(self);
    if (!IsAbsolutePath(self) || NameOf(self).empty() || !IsRealFolder(RemoveBackslash(folder)) ||
        ReachedThroughLink(self))
        return;
    // Another installation's log still needs the uninstaller and its language files.
    for (const std::string& name : FileEntryNames(folder)) {
        if (name.size() >= 4 && AnsiSameText(std::string_view(name).substr(name.size() - 4), ".ui3")) return;
    }
    for (const std::string& file : {self, LanguageFileNameIn(folder, Undo.LanguageId)}) {
        platform::TFileStatus st;
        if (platform::LinkStatus(file, st) && st.Regular()) (void)platform::RemoveFile(file);
    }
    // The folders of the log that held them, innermost first; one that holds anything stays.
    for (auto it = selfFolders_.rbegin(); it != selfFolders_.rend(); ++it) {
        std::unique_ptr<TKvXInstCustomObject> undo;
        try {
            (void)(*it)->Execute(undo);
        } catch (const std::exception&) {
            // what cannot go stays
        }
    }
    selfFolders_.clear();
}

void TUnInstForm::Cancel()
{
    if (busy_ || !CancelButton->isEnabled()) return;
    close();
}

void TUnInstForm::CloseRequested(QCloseEvent* event)
{
    event->accept();
    RemoveUninstaller();
    TerminateProgram(StopStatus());
}

TKvExitCode TUnInstForm::StopStatus() const
{
    return Page != pgFinish ? kvExitCancelled : Complete ? kvExitDone : kvExitFailed;
}

}  // namespace kvinst
