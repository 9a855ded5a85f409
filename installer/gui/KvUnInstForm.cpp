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
#include <filesystem>

#include "foundation/gui/XQtStrings.h"
#include "installer/KvXInst.h"
#include "installer/KvXMacros.h"
#include "installer/KvlgStream.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvWizardParts.h"
#include "platform/SpecialFolders.h"
#include "shared/KvMessageBox.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXRes.h"
#include "shared/gui/KvShellCtrls.h"

namespace kvinst {

namespace {

constexpr int32_t kStopIcon = 32513;
constexpr int32_t kQuestionIcon = 32514;
constexpr int32_t kExclamationIcon = 32515;
constexpr uint8_t kCleanupStage = 13;
constexpr const char* kPageCaptions[] = {kvres::CapConfirmUninstall, kvres::CapRemoving, kvres::CapUninstallComplete};

std::string Text(const char* key) { return CurrentLanguage.GetWord(key); }

void Warn(const std::string& text, const std::string& path)
{
    MessageDialog(SafeFormat(Text(text.c_str()), path), Text(kvres::CapWarning), kExclamationIcon, 0, KvMsgButtonsOK);
}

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
    std::string folder = Undo.InstallFolder;
    if (folder.empty()) folder = ExpandMacroPath(GetTagValue("inst folder", Undo.DataText));
    StartText->setText(Win1252ToQString(SafeFormat(Text(kvres::TxtUninstallWelcome), Undo.DisplayName, folder)));
    DeleteButton->setText(Word(kvres::CapDelete));
    DeleteAllButton->setText(Word(kvres::CapDeleteAll));
    Header->SetCaption(Word(kPageCaptions[Page]));
}

void TUnInstForm::Start(const std::vector<std::string>& args)
{
    std::string log = args.empty() ? std::string() : Unquote(args[0]);
    if (log.empty()) {
        if (ChooseLog) log = ChooseLog(Text(kvres::FmtKorvaneUninstallLog) + " (*.ui3)|*.ui3", kv::ExeDir);
        if (log.empty()) {
            TerminateProgram();
            return;
        }
    }
    LogPath = log;
    if (!Undo.LoadFromFile(LogPath, false) || Undo.Version != TKvXUndo::kLogVersion) {
        MessageDialog(SafeFormat(Text(kvres::MsgUnableToOpenUninstallDataFile), LogPath),
                      Text(kvres::CapErrorStartingUninstall), kStopIcon, 0, KvMsgButtonsOK);
        TerminateProgram();
        return;
    }
    LoadLanguageFile(LanguageFileNameIn(kv::ExeDir, Undo.LanguageId), kInstallerLanguageKind,
                     kInstallerLanguageVersion);
    Texts();
    if (Undo.RequiresAdmin && !IsAdministratorAtStart) {
        MessageDialog(Text(kvres::MsgUninstallAdministratorNeeded), "", kExclamationIcon, 0, KvMsgButtonsOK);
        TerminateProgram();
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
    Header->SetCaption(Word(kPageCaptions[Page]));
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
        MessageDialog(SafeFormat(Text(kvres::MsgUnableToOpenUninstallDataFile), LogPath),
                      Text(kvres::CapErrorStartingUninstall), kStopIcon, 0, KvMsgButtonsOK);
        busy_ = false;
        TerminateProgram();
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
        TerminateProgram();
        return;
    }
    Undo.Execute(true);
    FillCleanFolders();
    busy_ = false;
    ShowPage(pgFinish);
}

void TUnInstForm::FillCleanFolders()
{
    CleanFolders.Clear();
    FolderTree->Paths.Clear();
    if (Undo.OfferCleanFolders) {
        TStringList lines;
        lines.SetText(ExpandMacros(GetTagValue("clean folder", Undo.DataText)));
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string folder = Trim(lines[i]);
            if (!folder.empty()) CleanFolders.Add(platform::MapWindowsPath(folder));
        }
    }
    const bool any = CleanFolders.Count() > 0;
    FinishText->setText(Word(any ? kvres::TxtFilesCreatedBeforeInstallation : kvres::TxtUninstallSuccessfullyCompleted));
    for (int i = 0; i < CleanFolders.Count(); ++i) FolderTree->AddPath(RemoveBackslash(CleanFolders[i]));
    FolderTree->expandAll();
    FolderTree->setHidden(!any);
    DeleteButton->setHidden(!any);
    DeleteAllButton->setHidden(!any);
}

void TUnInstForm::ReloadTree()
{
    FolderTree->Reload();
    FolderTree->expandAll();
}

bool TUnInstForm::DeleteFolderAsked(const std::string& folder)
{
    if (MessageDialog(SafeFormat(Text(kvres::MsgConfirmDeleteFolder), folder), Text(kvres::CapConfirm), kQuestionIcon,
                      1, KvMsgButtonsYesNo) != 6)
        return true;
    const bool deleted = DeleteFolder(folder, true);
    if (!deleted) Warn(kvres::MsgUnableDelete, folder);
    ReloadTree();
    return deleted;
}

void TUnInstForm::Delete()
{
    const std::string path = FolderTree->SelectedPath();
    if (path.empty()) return;
    std::error_code ec;
    // A link, even to a folder, is removed as a link.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
        DeleteFolderAsked(path);
        return;
    }
    if (!std::filesystem::remove(path, ec) || ec) {
        Warn(kvres::MsgUnableDelete, path);
        return;
    }
    ReloadTree();
}

void TUnInstForm::DeleteAll()
{
    for (int i = 0; i < CleanFolders.Count(); ++i) {
        const std::string folder = RemoveBackslash(CleanFolders[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)) ||
            std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec)))
            DeleteFolderAsked(folder);
    }
}

void TUnInstForm::Cancel()
{
    if (busy_ || !CancelButton->isEnabled()) return;
    close();
}

void TUnInstForm::CloseRequested(QCloseEvent* event)
{
    event->accept();
    TerminateProgram();
}

}  // namespace kvinst
