// TUnInstForm: the uninstaller's window. It reads the header of an uninstall log (".ui3"),
// speaks the language the product was installed in, asks for confirmation (page 0), closes
// running copies and replays the log (page 1: stage and progress, no way back), and finally
// (page 2) offers to delete the folders the installation did not create that are still there
// (the "clean folder" lines of the log's data text, when the log offers them).
//
// The window owns the log (Undo) and the list of leftover folders. Its texts follow the
// current language. A close request while the run is in progress is ignored without a
// question; otherwise closing ends the program (on page 0 without any change). The program
// ends through TerminateProgram (KvInstApp.h). GUI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XStringList.h"
#include "installer/KvXUndo.h"
#include "installer/gui/KvWizardParts.h"
#include "shared/KvMessageText.h"
#include "shared/KvXLang.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TKvMultiShellTreeView;

namespace kvinst {

class TUnInstForm : public TKvWizardWindow {
    Q_OBJECT
public:
    enum : int { pgStart = 0, pgUninstalling = 1, pgFinish = 2 };

    // Created hidden; texts itself at once.
    explicit TUnInstForm(QWidget* parent = nullptr);
    ~TUnInstForm() override;

    // The start routine: args is the command line without the program's name (its first
    // argument the log, quotes removed; without one, ChooseLog asks). Reads the log's header,
    // the installed language file beside this program, checks the rights, and shows page 0;
    // or shows why it cannot and asks the program to end.
    void Start(const std::vector<std::string>& args);
    void ShowPage(int page);
    // Page 0's Next: the log with its records, closing running copies, the uninstall run, the
    // leftover folders, page 2.
    void Next();
    void Cancel() override;
    // The selected row of the leftover tree, after a question: a folder with its contents, a
    // file or link alone; nothing reached through a link.
    void Delete();
    // Every offered leftover folder that still exists, after one question that lists them.
    void DeleteAll();
    // The question for folder, then the deletion (links inside removed as links, never
    // followed) and the tree rebuilt. False when the folder could not be deleted or may not
    // be (IsOfferableFolder, KvXLeftovers.h).
    bool DeleteFolderAsked(const std::string& folder);
    // Once the program ends after an uninstall run: the installed uninstaller (the log's
    // UninstallerPath) and its language file go, unless a log of another installation is still
    // in its folder; then the folders the install made that the run could not remove because
    // these were in them, each only when empty. A link is never followed; done once.
    void RemoveUninstaller();

    TKvXUndo Undo;
    std::string LogPath;
    TStringList CleanFolders;  // the offered leftover folders (never a protected one)
    // The uninstall run removed all it had to (the uninstaller itself, which goes when it
    // ends, apart); false names what is left on the finish page.
    bool Complete = true;
    // The leftover tree shows everything in the offered folders (false: its walk stopped at
    // kTreeRows rows or kTreeDepth levels, and the finish page says so).
    bool TreeWhole = true;
    static constexpr int kTreeRows = 2000;
    static constexpr int kTreeDepth = 8;
    // The uninstall run has been made (RemoveUninstaller has something to do).
    bool Ran = false;
    int Page = pgStart;
    // The open dialog for a log when none is given: the chosen file, or empty when cancelled.
    std::function<std::string(const std::string& filter, const std::string& folder)> ChooseLog;
    // Called with what goes between the last look at it (and at the offered folder that holds
    // it) and its removal, for tests of what another process changes at that moment.
    std::function<void(const std::string& path)> BeforeRemoval;

    QLabel* StartTitle = nullptr;
    QLabel* StartText = nullptr;
    QLabel* StageLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* FinishText = nullptr;
    TKvMultiShellTreeView* FolderTree = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* DeleteAllButton = nullptr;

protected:
    // Closing ends the program.
    void CloseRequested(QCloseEvent* event) override;
    // Before the run, or after a run that could not remove everything, the uninstall has not
    // finished: kvExitCancelled or kvExitFailed; after a complete run kvExitDone.
    TKvExitCode StopStatus() const override;

private:
    void BuildWindow();
    void Texts();
    void Progress(uint8_t stage, int32_t percent);
    void FillCleanFolders();
    void ReloadTree();
    // The header caption of the page shown (the finish page says whether the uninstall is
    // complete).
    const char* PageCaption() const;
    // The finish text: what the run could not remove, then whether leftovers remain (the
    // Delete buttons enabled only then).
    void ShowLeftovers();
    // Whether an item the run could not remove (items) lies inside one of the offered folders.
    static bool OfferHoldsLeftItems(std::vector<std::string> offered, const std::vector<std::string>& items);
    // What the run could not remove (the display texts of the records left in the log, apart
    // from the uninstaller's own file and folder and what is gone since), newest first.
    std::vector<std::string> LeftItems() const;
    // The account of items, what the run could not remove; empty when none is left.
    TKvMessageText LeftRecordsText(const std::vector<std::string>& items) const;
    std::vector<std::string> ExistingCleanFolders() const;
    // The offered folder (with its "/") that holds path; "/" when none does.
    std::string OfferedFolderOf(const std::string& path) const;
    // Removes path (platform::RemoveBelow's what), a file or folder in an offered folder or
    // the offered folder itself, with that folder held by its handle from the look that it may
    // still be deleted (IsOfferableFolder, for path too when it is a folder) to the removal;
    // below it nothing is reached through a link or a mount. False when refused or not removed.
    bool RemoveOffered(const std::string& path, unsigned what);

    // The folders the installation made as the run found them, which the finish page looks
    // below as the run reached them.
    std::vector<std::string> installedFolders_;
    // Copies of the log's records of the uninstaller's folder and the folders above it.
    std::vector<std::unique_ptr<TKvXInstCustomObject>> selfFolders_;

    TMethodObject* listener_ = nullptr;
};

}  // namespace kvinst
