// TSetupForm: the setup program's wizard window. It reads the setup package for the start
// window (KvSetupRead.h), then leads through up to eleven pages on a stacked widget:
//   0 Welcome, 1 Readme, 2 License, 3 Components, 4 Folder, 5 Icons, 6 Start (summary),
//   7 Installing, 8 Upgrade, 9 Upgrading, 10 Finish
// in the order of a page list built once from the setup data (PreparePages). The install
// (page 7) and the import (page 9) run inside Next while window events flow; meanwhile (and
// while running copies are closed) a close request is ignored without a question, as these
// runs cannot stop halfway. Closing on any page but Finish asks first (Resume / Exit Setup).
//
// The window owns the package it read (languages, setup data, the open package file). Its
// texts follow the current language (two listeners). The program ends through
// TerminateProgram (KvInstApp.h). GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "installer/KvSetupRead.h"
#include "installer/gui/KvSetupStart.h"
#include "installer/gui/KvWizardParts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TKvRichEditOLE;
class TKvShellTreeView;
class TKvXInstComponentObject;

namespace kvinst {

class TSetupForm : public TKvWizardWindow, public TKvSetupWizardLink {
    Q_OBJECT
public:
    enum : int {
        pgWelcome = 0,
        pgReadme = 1,
        pgLicense = 2,
        pgComponents = 3,
        pgFolder = 4,
        pgIcons = 5,
        pgStart = 6,
        pgInstalling = 7,
        pgUpgrade = 8,
        pgUpgrading = 9,
        pgFinish = 10,
        PageCount = 11,
    };

    // args: the command line without the program's name. The window is created hidden.
    explicit TSetupForm(std::vector<std::string> args, QWidget* parent = nullptr);
    ~TSetupForm() override;

    // TKvSetupWizardLink: the start window's side.
    bool ReadSetup(const TKvLoadProgress& progress) override;
    const TKvXLanguageList& Languages() const override { return Package.Languages; }
    int32_t DefaultLanguage() const override { return Package.SetupData.DefaultLanguage; }
    // PreparePages, the texts from the setup data, page list index 0, and the window shown.
    void StartWizard() override;

    // Builds the page list and fills the pages from the setup data (once).
    void PreparePages();
    // Shows page list index idx with its buttons and actions.
    void ShowPageIdx(int idx);
    void Next();
    void Back();
    void Cancel() override;

    TKvSetupPackage Package;
    std::vector<int> PageList;
    int PageIdx = 0;
    int CurrentPage = -1;
    std::string AppName;
    // The install finished, but a step of it failed (and said so): the finish page says the
    // setup is not complete and Finish ends with kvExitFailed.
    bool Incomplete = false;

    QPushButton* BackButton = nullptr;
    // 0 Welcome
    QLabel* WelcomeTitle = nullptr;
    QLabel* WelcomeDefaultText = nullptr;
    TKvRichEditOLE* WelcomeText = nullptr;
    QLabel* CopyLabel = nullptr;
    // 1 Readme, 2 License
    TKvRichEditOLE* ReadmeText = nullptr;
    TKvRichEditOLE* LicenseText = nullptr;
    QCheckBox* LicenseCheck = nullptr;
    // 3 Components
    QLabel* ComponentsLabel = nullptr;
    QListWidget* ComponentList = nullptr;
    QLabel* DescriptionLabel = nullptr;
    TKvRichEditOLE* DescriptionText = nullptr;
    // 4 Folder
    QLabel* FolderLabel = nullptr;
    QLineEdit* FolderEdit = nullptr;
    TKvShellTreeView* FolderTree = nullptr;
    // 5 Icons
    QLabel* IconsText = nullptr;
    QLabel* IconsTypeText = nullptr;
    QLabel* GroupLabel = nullptr;
    QLineEdit* GroupEdit = nullptr;
    QLabel* ExistingLabel = nullptr;
    QListWidget* ExistingList = nullptr;
    QCheckBox* DesktopCheck = nullptr;
    // 6 Start
    QLabel* StartText = nullptr;
    QLabel* SettingsLabel = nullptr;
    TKvRichEditOLE* Summary = nullptr;
    // 7 Installing, 9 Upgrading
    QLabel* SectionLabel = nullptr;
    QLabel* FileLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* UpgradeSectionLabel = nullptr;
    QLabel* UpgradeFileLabel = nullptr;
    QProgressBar* UpgradeProgressBar = nullptr;
    // 8 Upgrade
    QLabel* UpgradeText = nullptr;
    QLabel* UpgradeFolderLabel = nullptr;
    QLineEdit* UpgradeEdit = nullptr;
    TKvShellTreeView* UpgradeTree = nullptr;
    // 10 Finish
    QLabel* FinishTitle = nullptr;
    QLabel* FinishText = nullptr;
    QCheckBox* LaunchCheck = nullptr;

protected:
    // On Finish: the program ends (launching the product when asked); elsewhere it asks first.
    void CloseRequested(QCloseEvent* event) override;
    // On Finish kvExitDone, or kvExitFailed when Incomplete (the product is not launched);
    // elsewhere kvExitCancelled.
    TKvExitCode StopStatus() const override;

private:
    void BuildWindow();
    QWidget* BuildWelcomePage();
    QWidget* BuildTextPage(TKvRichEditOLE*& box, QCheckBox** check);
    QWidget* BuildComponentsPage();
    QWidget* BuildFolderPage();
    QWidget* BuildIconsPage();
    QWidget* BuildStartPage();
    QWidget* BuildProgressPage(QLabel*& section, QLabel*& file, QProgressBar*& bar);
    QWidget* BuildUpgradePage();
    QWidget* BuildFinishPage();

    void Captions();
    void DataTexts();
    // The finish page's text: whether the install is whole (Incomplete) or not.
    void FinishTexts();
    std::string DataText() const;
    std::string UpdateName() const;
    bool KeepFolder() const;
    void SetButtons(bool back, bool next, bool cancel);
    void UpdateFolderNext();
    void BuildSummary();
    // Next on the folder page: the folder must be one its file system can hold (FolderPathFit,
    // the check the icons page makes of the group) and one the version search lets the setup
    // use; otherwise a message, and the page stays.
    bool FolderAccepted();
    // Next on the icons page: the group must name a folder inside the start menu
    // (IsUsableGroupName) that its file system can hold (GroupPathFit); otherwise a message
    // that says which limit it goes over, and the page stays.
    bool GroupAccepted();
    void RunInstall();
    void RunImport();
    void Progress(uint8_t stage, int32_t percent, const std::string& text);
    void ComponentChanged(QListWidgetItem* item);
    void ComponentSelected();
    void FillExistingFolders();
    void Launch();

    std::vector<std::string> args_;
    std::vector<TKvXInstComponentObject*> components_;  // the rows of ComponentList
    TMethodObject* captionsListener_ = nullptr;
    TMethodObject* textsListener_ = nullptr;
    bool prepared_ = false;
    bool upgradeProgress_ = false;
};

}  // namespace kvinst
