/*
 * Builds the wizard window's texts and fills its pages from the setup package. The constructor
 * builds the widgets and registers two language listeners: one for the fixed captions and one for
 * the texts from the setup data. The destructor unregisters both. The start window calls ReadSetup
 * to read the package while it reports load progress. StartWizard then runs PreparePages, which
 * builds PageList and fills the pages once, and shows the first listed page. Captions and
 * DataTexts re-show the current page so that captions which depend on the page follow a language
 * change.
 */
#include "installer/gui/KvSetupForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <algorithm>
#include <filesystem>

#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "installer/KvXInst.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXMacros.h"
#include "installer/KvlgStream.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvWizardParts.h"
#include "platform/SpecialFolders.h"
#include "shared/KvMessageBox.h"
#include "shared/KvShellUtils.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXRes.h"
#include "shared/gui/KvRichEdOLE.h"
#include "shared/gui/KvShellTreeView.h"

namespace kvinst {

namespace {

// Looks up a word of the current language by its resource key, as a byte string; callers convert
// it with Win1252ToQString after formatting.
std::string Text(const char* key) { return CurrentLanguage.GetWord(key); }

// The nearest existing folder at or above path ("" when none).
std::string ExistingFolderOf(std::string path)
{
    std::error_code ec;
    // Each pass keeps the part of the path up to and including its last '/', so "/opt/app/sub" is
    // tried and then "/opt/app/" is next. A path with no '/' left gives "". An error from
    // is_directory counts as "not a directory" because ec catches it instead of an exception being
    // thrown.
    while (!path.empty()) {
        const std::string folder = RemoveBackslash(path);
        if (std::filesystem::is_directory(folder, ec)) return folder;
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos) return "";
        path = folder.substr(0, slash + 1);
    }
    return "";
}

}  // namespace

TSetupForm::TSetupForm(std::vector<std::string> args, QWidget* parent)
    : TKvWizardWindow(parent), args_(std::move(args))
{
    // The widgets are built before the listeners are registered, because each listener writes to
    // those widgets.
    BuildWindow();
    captionsListener_ = RegisterLanguageMethod([this] { Captions(); });
    textsListener_ = RegisterLanguageMethod([this] { DataTexts(); });
}

TSetupForm::~TSetupForm()
{
    // Both listeners are removed here, in the reverse order of registration, before the widgets
    // they write to are destroyed.
    UnregisterLanguageObject(textsListener_);
    UnregisterLanguageObject(captionsListener_);
}

// --- texts ---------------------------------------------------------------------------------

void TSetupForm::Captions()
{
    // The arrow marks sit outside the translated word, so a language's word for Back or Next is
    // used unchanged, e.g. "< Back" and "Next >".
    BackButton->setText("< " + Word(kvres::CapBack));
    NextButton->setText(Word(kvres::CapNext) + " >");
    CancelButton->setText(Word(kvres::CapCancel));
    LicenseCheck->setText(Word(kvres::TxtSetupAcceptLicense));
    ComponentsLabel->setText(Word(kvres::CapInstallComponents));
    DescriptionLabel->setText(Word(kvres::CapDescription));
    IconsText->setText(Word(kvres::TxtSetupAddProgramIconsToProgramFolder));
    IconsTypeText->setText(Word(kvres::TxtSetupTypeNewFolderOrSelectExisting));
    GroupLabel->setText(Word(kvres::CapStartMenuFolder));
    ExistingLabel->setText(Word(kvres::CapExistingFolders));
    DesktopCheck->setText(Word(kvres::TxtCreateDesktopShortcut));
    StartText->setText(Word(kvres::TxtSetupNextBeginInstall));
    SettingsLabel->setText(Word(kvres::CapCurrentSettings) + ":");
    UpgradeText->setText(Word(kvres::TxtImportEarlierVersionData));
    UpgradeFolderLabel->setText(Word(kvres::TxtImportDataFromFolder) + ":");
    LaunchCheck->setText(Word(kvres::TxtLaunchtheprogramfile));
    // The page shown keeps its own captions.
    if (CurrentPage >= 0) ShowPageIdx(PageIdx);
}

// The setup data's "data" text in the current language; the tags read with GetTagValue ("app
// name", "update", "inst folder") come from it.
std::string TSetupForm::DataText() const { return Package.SetupData.GetText(CurrentLanguageId, "data"); }

std::string TSetupForm::UpdateName() const
{
    // The product name used in the folder page's labels and the folder messages. It is the
    // "update" tag, and AppName when that tag is empty.
    const std::string name = GetTagValue("update", DataText());
    return name.empty() ? AppName : name;
}

// True when the install must go into the folder an earlier version used; either flag sets it. The
// folder page then proposes MacroPrevious, and FolderAccepted also requires the version checked
// with 1 to be found there.
bool TSetupForm::KeepFolder() const { return Package.SetupData.KeepFolder1 || Package.SetupData.KeepFolder2; }

void TSetupForm::DataTexts()
{
    const TKvXInstall& s = Package.SetupData;
    // AppName is the "app name" tag, or else the first display name. It stays empty when both are
    // missing.
    AppName = GetTagValue("app name", DataText());
    if (AppName.empty() && s.DisplayNameList.Count() > 0) AppName = s.DisplayNameList[0];
    const QString app = Win1252ToQString(AppName);
    setWindowTitle(Word(kvres::CapInstalling) + ": " + app);
    CopyLabel->setText(Win1252ToQString(s.GetText(CurrentLanguageId, "copyright")));
    WelcomeTitle->setText(app);
    WelcomeDefaultText->setText(Win1252ToQString(SafeFormat(Text(kvres::TxtSetupWelcome), AppName)));
    const std::string welcome = s.GetText(CurrentLanguageId, "welcome");
    WelcomeText->LoadFromString(welcome);
    // The rich welcome box shows only when the package has a welcome text; WelcomeDefaultText
    // stays in place either way.
    WelcomeText->setHidden(welcome.empty());
    FinishTitle->setText(app);
    // The finish text is formatted with AppName, so it is rebuilt here as well as after the
    // install sets Incomplete.
    FinishTexts();
    // Of the pages, only the folder page's label takes AppName or UpdateName, so only that page is
    // re-shown.
    if (CurrentPage == pgFolder) ShowPageIdx(PageIdx);
}

void TSetupForm::FinishTexts()
{
    const char* finish = Incomplete ? kvres::TxtSetupFinishIncomplete : kvres::TxtSetupFinish;
    FinishText->setText(Win1252ToQString(SafeFormat(Text(finish), AppName)));
}

// --- reading and preparing -----------------------------------------------------------------

bool TSetupForm::ReadSetup(const TKvLoadProgress& progress)
{
    UpdateLanguage();
    TKvXInstall& s = Package.SetupData;
    // Install progress (stage, percent, file) goes to the progress pages for the rest of the setup
    // data's life. Only the load hook is removed after reading.
    s.OnProgress = [this](TObject*, uint8_t stage, int32_t percent, const std::string& text) {
        Progress(stage, percent, text);
    };
    // Forwards Position and Count to the start window's callback, and skips an empty callback.
    // progress is captured by value, so the lambda does not depend on the caller's reference.
    s.OnLoadProgress = [this, progress](TObject*) {
        if (progress) progress(Package.SetupData.Position, Package.SetupData.Count);
    };
    const TKvSetupReadResult result = ReadSetupPackage(args_, Package);
    // Cleared whatever the result, so the start window's callback is not called after ReadSetup
    // returns.
    s.OnLoadProgress = nullptr;
    if (result != TKvSetupReadResult::Ready) {
        // A package that needs administrator rights ends with kvExitNeedsAdmin. Every other result
        // that is not Ready ends with kvExitCannotStart.
        TerminateProgram(result == TKvSetupReadResult::AdministratorNeeded ? kvExitNeedsAdmin : kvExitCannotStart);
        return false;
    }
    return true;
}

void TSetupForm::PreparePages()
{
    // Only the first call does the work; later calls keep the page list and whatever the user has
    // typed.
    if (prepared_) return;
    prepared_ = true;
    TKvXInstall& s = Package.SetupData;
    LaunchCheck->setHidden(s.LaunchFile.empty());
    Header->SetPicture(s.WizardBitmap);
    Header->SetColors(s.Color1, s.Color3, s.Color4);

    // Welcome is always listed first. Readme and License follow only when the package has that
    // text in the current language.
    PageList = {pgWelcome};
    for (auto [key, page, box] : {std::tuple{"readme", int(pgReadme), ReadmeText},
                                  std::tuple{"license", int(pgLicense), LicenseText}}) {
        const std::string text = s.GetText(CurrentLanguageId, key);
        if (text.empty()) continue;
        box->LoadFromString(text);
        PageList.push_back(page);
    }

    components_.clear();
    {
        // The blocker stops itemChanged and currentRowChanged from reaching ComponentChanged and
        // ComponentSelected while components_ and the rows are still being built in step.
        const QSignalBlocker block(ComponentList);
        ComponentList->clear();
        for (int i = 0; i < s.Components.Count(); ++i) {
            auto* c = dynamic_cast<TKvXInstComponentObject*>(s.Components.Items(i));
            // A component with Language 0 is listed for every language, and one tied to another
            // language is left out. A row number can therefore differ from the component's Index,
            // and components_ maps each row back to its component.
            if (!c || (c->Language != 0 && c->Language != CurrentLanguageId)) continue;
            auto* item = new QListWidgetItem(Win1252ToQString(c->Name), ComponentList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            components_.push_back(c);
        }
    }
    if (!components_.empty()) {
        ComponentList->setCurrentRow(0);
        // ComponentSelected is called directly because the signal was blocked while the list was
        // filled; the first component's description then shows.
        ComponentSelected();
        PageList.push_back(pgComponents);
    }

    // The folder page is offered only when the package names a default folder.
    if (!s.DefaultFolder.empty()) {
        PageList.push_back(pgFolder);
        std::string proposed;
        if (!KeepFolder()) {
            proposed = ExpandMacroPath(s.DefaultFolder);
            // An earlier version there may not be installed over (Next would refuse the
            // folder): the proposal is the first folder beside it, "<folder> 2" on, that may.
            const std::string base = RemoveBackslash(proposed);
            // Each pass tests the last proposal. For example, if "<folder>" holds such a version,
            // then "<folder> 2", "<folder> 3" and so on are tried. The loop stops with "<folder>
            // 99", which is not tested.
            for (int n = 2; n < 100 && s.FolderHoldsVersion(IncludeBackslash(proposed), 0); ++n)
                proposed = base + " " + std::to_string(n);
        } else
            proposed = !MacroPrevious.empty() ? MacroPrevious : platform::MapWindowsPath("c:\\");
        // The tree opens on the nearest folder that exists, because the proposed folder need not
        // exist yet. The edit still shows the full proposal.
        const std::string shown = ExistingFolderOf(proposed);
        if (!shown.empty()) FolderTree->SetPath(shown);
        FolderEdit->setText(FileNameToQString(proposed));
    }

    if (!s.GroupName.empty()) {
        PageList.push_back(pgIcons);
        FillExistingFolders();
        DesktopCheck->setHidden(!s.OfferDesktopShortcut);
        GroupEdit->setText(Win1252ToQString(ExpandMacros(s.GroupName)));
    }
    // Start and Installing are always listed. Upgrade and Upgrading are listed only when an
    // earlier version's folder (MacroOld) is known and the package has imports. Finish is always
    // last.
    PageList.push_back(pgStart);
    PageList.push_back(pgInstalling);
    if (!MacroOld.empty() && s.Imports.Count() > 0) {
        PageList.push_back(pgUpgrade);
        PageList.push_back(pgUpgrading);
        const std::string shown = ExistingFolderOf(MacroOld);
        if (!shown.empty()) UpgradeTree->SetPath(shown);
        UpgradeEdit->setText(FileNameToQString(MacroOld));
    }
    PageList.push_back(pgFinish);
    DataTexts();
}

void TSetupForm::FillExistingFolders()
{
    ExistingList->clear();
    const std::string programs = GetSpecialFolder(platform::sfPrograms);
    std::error_code ec;
    QStringList names;
    // Lists the folders directly under the start menu's programs folder. If that folder cannot be
    // read, ec is set and the list is left empty instead of an exception being thrown.
    for (const auto& e : std::filesystem::directory_iterator(programs, ec)) {
        if (!e.is_directory(ec)) continue;
        const std::string name = e.path().filename().string();
        if (name == "." || name == "..") continue;
        names << FileNameToQString(name);
    }
    // The names are sorted without regard to case, so the order does not depend on the order the
    // file system returns.
    names.sort(Qt::CaseInsensitive);
    ExistingList->addItems(names);
}

void TSetupForm::StartWizard()
{
    PreparePages();
    // The first page is put in place before the window is centred and shown.
    ShowPageIdx(0);
    CentreOnScreen(this);
    show();
}

}  // namespace kvinst
