// The widgets of the setup window: header, notebook pages and buttons.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "installer/gui/KvSetupForm.h"
#include "foundation/gui/XQtStrings.h"
#include "installer/gui/KvWizardParts.h"
#include "shared/KvString.h"
#include "shared/gui/KvRichEdOLE.h"
#include "shared/gui/KvShellTreeView.h"

namespace kvinst {

namespace {

// Builds a read-only rich box whose text can be selected and whose links open through OpenLink on
// a left click. Other mouse buttons open nothing. The welcome, readme, license, description and
// summary boxes all come from here.
TKvRichEditOLE* ReadOnlyBox(QWidget* parent)
{
    auto* box = new TKvRichEditOLE(parent);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    QObject::connect(box, &TKvRichEditOLE::URLClick, box, [](const std::string& url, Qt::MouseButton button) {
        if (button == Qt::LeftButton) OpenLink(url);
    });
    return box;
}

}  // namespace

void TSetupForm::BuildWindow()
{
    setObjectName("SetupForm");
    Header = new TKvWizardHeader(this);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName("Notebook");
    // Pages are added in the enum's order, so a page number is also its index in the stacked
    // widget. ShowPageIdx relies on this when it calls setCurrentIndex(CurrentPage); changing the
    // order of these calls would show the wrong pages.
    Notebook->addWidget(BuildWelcomePage());
    // The readme page gets no check box. The license page passes LicenseCheck's address, so
    // BuildTextPage creates the box and stores it there.
    Notebook->addWidget(BuildTextPage(ReadmeText, nullptr));
    Notebook->addWidget(BuildTextPage(LicenseText, &LicenseCheck));
    Notebook->addWidget(BuildComponentsPage());
    Notebook->addWidget(BuildFolderPage());
    Notebook->addWidget(BuildIconsPage());
    Notebook->addWidget(BuildStartPage());
    // Installing and Upgrading share one builder but each gets its own labels and bar; Progress
    // picks between them by upgradeProgress_.
    Notebook->addWidget(BuildProgressPage(SectionLabel, FileLabel, ProgressBar));
    Notebook->addWidget(BuildUpgradePage());
    Notebook->addWidget(BuildProgressPage(UpgradeSectionLabel, UpgradeFileLabel, UpgradeProgressBar));
    Notebook->addWidget(BuildFinishPage());

    BackButton = WizardButton(this, "BackButton");
    NextButton = WizardButton(this, "NextButton");
    // As the default button, Next is the one that Enter presses.
    NextButton->setDefault(true);
    CancelButton = WizardButton(this, "CancelButton");
    LayOutWizard(this, Header, Notebook, {BackButton, NextButton, CancelButton});

    // The buttons call the same methods that code can call directly; those methods check busy_ and
    // the buttons' state themselves.
    connect(BackButton, &QPushButton::clicked, this, &TSetupForm::Back);
    connect(NextButton, &QPushButton::clicked, this, &TSetupForm::Next);
    connect(CancelButton, &QPushButton::clicked, this, &TSetupForm::Cancel);
}

QWidget* TSetupForm::BuildWelcomePage()
{
    auto* page = new QWidget;
    WelcomeTitle = WrappedLabel(page, true);
    WelcomeDefaultText = WrappedLabel(page);
    WelcomeText = ReadOnlyBox(page);
    // Stays hidden until DataTexts finds a welcome text in the package.
    WelcomeText->hide();
    CopyLabel = WrappedLabel(page);
    CopyLabel->setObjectName("CopyLabel");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(WelcomeTitle);
    layout->addWidget(WelcomeDefaultText);
    layout->addWidget(WelcomeText, 1);
    layout->addStretch(0);
    layout->addWidget(CopyLabel);
    return page;
}

QWidget* TSetupForm::BuildTextPage(TKvRichEditOLE*& box, QCheckBox** check)
{
    auto* page = new QWidget;
    box = ReadOnlyBox(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(box, 1);
    // check is null for the readme page.
    if (check) {
        *check = new QCheckBox(page);
        (*check)->setObjectName("LicenseCheck");
        layout->addWidget(*check);
        // Ticking the box enables Next only while the license page is shown. ShowPageIdx sets the
        // same state each time the page is entered.
        connect(*check, &QCheckBox::toggled, this, [this](bool on) {
            if (CurrentPage == pgLicense) NextButton->setEnabled(on);
        });
    }
    return page;
}

QWidget* TSetupForm::BuildComponentsPage()
{
    auto* page = new QWidget;
    ComponentsLabel = new QLabel(page);
    ComponentList = new QListWidget(page);
    ComponentList->setObjectName("ComponentList");
    DescriptionLabel = new QLabel(page);
    DescriptionText = ReadOnlyBox(page);
    auto* left = new QVBoxLayout();
    left->addWidget(ComponentsLabel);
    left->addWidget(ComponentList, 1);
    auto* right = new QVBoxLayout();
    right->addWidget(DescriptionLabel);
    right->addWidget(DescriptionText, 1);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    // itemChanged keeps fixed components checked, and currentRowChanged shows the selected
    // component's description.
    connect(ComponentList, &QListWidget::itemChanged, this, &TSetupForm::ComponentChanged);
    connect(ComponentList, &QListWidget::currentRowChanged, this, &TSetupForm::ComponentSelected);
    return page;
}

QWidget* TSetupForm::BuildFolderPage()
{
    auto* page = new QWidget;
    FolderLabel = WrappedLabel(page);
    FolderEdit = new QLineEdit(page);
    FolderEdit->setObjectName("FolderEdit");
    FolderTree = new TKvShellTreeView(page);
    FolderTree->setObjectName("FolderTree");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(FolderLabel);
    layout->addWidget(FolderEdit);
    layout->addWidget(FolderTree, 1);
    // Every change to the edit, whether typed or set from the tree, re-tests whether Next may be
    // pressed.
    connect(FolderEdit, &QLineEdit::textChanged, this, [this] { UpdateFolderNext(); });
    // A folder picked in the tree becomes the parent of the install folder: picking "/opt" with
    // FolderName "App" gives "/opt" plus a separator plus "App". When the folder must stay
    // (KeepFolder), the picked folder itself is used.
    FolderTree->OnPathChanged = [this](TKvShellTreeView*, const std::string& path) {
        std::string folder = path;
        if (!KeepFolder()) folder = IncludeBackslash(path) + Package.SetupData.FolderName;
        FolderEdit->setText(FileNameToQString(folder));
    };
    return page;
}

QWidget* TSetupForm::BuildIconsPage()
{
    auto* page = new QWidget;
    IconsText = WrappedLabel(page);
    IconsTypeText = WrappedLabel(page);
    GroupLabel = new QLabel(page);
    GroupEdit = new QLineEdit(page);
    GroupEdit->setObjectName("GroupEdit");
    ExistingLabel = new QLabel(page);
    ExistingList = new QListWidget(page);
    ExistingList->setObjectName("ExistingList");
    DesktopCheck = new QCheckBox(page);
    DesktopCheck->setObjectName("DesktopCheck");
    // Ticked by default. BuildSummary only takes it into account when the package offers a desktop
    // shortcut.
    DesktopCheck->setChecked(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(IconsText);
    layout->addWidget(IconsTypeText);
    layout->addWidget(GroupLabel);
    layout->addWidget(GroupEdit);
    layout->addWidget(ExistingLabel);
    layout->addWidget(ExistingList, 1);
    layout->addWidget(DesktopCheck);
    // Picking an existing folder copies its name into the group edit. An empty current text, such
    // as after the list is cleared, leaves the edit as it is.
    connect(ExistingList, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) GroupEdit->setText(text);
    });
    return page;
}

QWidget* TSetupForm::BuildStartPage()
{
    auto* page = new QWidget;
    StartText = WrappedLabel(page);
    SettingsLabel = new QLabel(page);
    Summary = ReadOnlyBox(page);
    Summary->setObjectName("Summary");
    Summary->PlainText = true;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(StartText);
    layout->addWidget(SettingsLabel);
    layout->addWidget(Summary, 1);
    return page;
}

QWidget* TSetupForm::BuildProgressPage(QLabel*& section, QLabel*& file, QProgressBar*& bar)
{
    auto* page = new QWidget;
    section = new QLabel(page);
    file = new QLabel(page);
    // File names are shown as plain text, so characters in them are not read as markup.
    file->setTextFormat(Qt::PlainText);
    bar = new QProgressBar(page);
    // The bar runs from 0 to 100, and Progress clamps each reported percent into that range.
    bar->setRange(0, 100);
    bar->setValue(0);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 24, 16, 8);
    layout->addWidget(section);
    layout->addWidget(file);
    layout->addWidget(bar);
    layout->addStretch(1);
    return page;
}

QWidget* TSetupForm::BuildUpgradePage()
{
    auto* page = new QWidget;
    UpgradeText = WrappedLabel(page);
    UpgradeFolderLabel = new QLabel(page);
    UpgradeEdit = new QLineEdit(page);
    UpgradeEdit->setObjectName("UpgradeEdit");
    UpgradeTree = new TKvShellTreeView(page);
    UpgradeTree->setObjectName("UpgradeTree");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(UpgradeText);
    layout->addWidget(UpgradeFolderLabel);
    layout->addWidget(UpgradeEdit);
    layout->addWidget(UpgradeTree, 1);
    // Unlike on the folder page, the picked folder is taken as it is, with no name added.
    UpgradeTree->OnPathChanged = [this](TKvShellTreeView*, const std::string& path) {
        UpgradeEdit->setText(FileNameToQString(path));
    };
    return page;
}

QWidget* TSetupForm::BuildFinishPage()
{
    auto* page = new QWidget;
    FinishTitle = WrappedLabel(page, true);
    FinishText = WrappedLabel(page);
    LaunchCheck = new QCheckBox(page);
    LaunchCheck->setObjectName("LaunchCheck");
    // Ticked by default. Launch also needs the box to be shown and the package to name a launch
    // file.
    LaunchCheck->setChecked(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->addWidget(FinishTitle);
    layout->addWidget(FinishText);
    layout->addWidget(LaunchCheck);
    layout->addStretch(1);
    return page;
}

}  // namespace kvinst
