// The application wizard: the order of its load and save events, the first start, a folder
// that cannot be used, Close after a failed Open, portable mode, and the change of the
// working folder (cancelled, to a good folder, to one that fails).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/XErrors.h"
#include "foundation/XSysUtils.h"
#include "tests/foundation_gui/GuiTestUtil.h"
#include "tests/ui/AppWizardFixture.h"
#include "ui/XAppWizard.h"
#include "ui/XDialogs.h"

namespace {

using Events = std::vector<std::string>;

// A folder picker that answers as told instead of showing its form.
class PickerStub : public TXCustomFolderDialog {
public:
    // Decides what ExecuteSafe returns. Picked replaces Folder only when Answer is true.
    bool Answer = false;
    std::string Picked;
    // The Folder value at the moment of the call, so a test can check which folder the wizard
    // offered.
    std::string Offered;
    bool ExecuteSafe() override
    {
        Offered = Folder;
        if (Answer) Folder = Picked;
        return Answer;
    }
};

// Each event is recorded with a check that the wizard itself is the sender. The folder helpers
// come from WizardFolders.
class AppWizardTest : public qbtest::WizardFolders {
protected:
    void SetUp() override
    {
        WizardFolders::SetUp();
        wizard_ = std::make_unique<TXAppWizard>();
        wizard_->RegKey = qbtest::kRegKey;
        wizard_->OnLoadIni = [this](QObject* s) { Record("LoadIni", s); };
        wizard_->OnLoadData = [this](QObject* s) { Record("LoadData", s); };
        wizard_->OnSaveData = [this](QObject* s) { Record("SaveData", s); };
        wizard_->OnSaveIni = [this](QObject* s) {
            Record("SaveIni", s);
            // The folder is stored after the settings are saved.
            events_.push_back("stored " + StoredFolder());
        };
    }
    void TearDown() override
    {
        wizard_.reset();
        WizardFolders::TearDown();
    }
    void Record(const std::string& name, QObject* sender)
    {
        EXPECT_EQ(sender, wizard_.get()) << name;
        events_.push_back(name);
    }
    // LoadData comes from the start timer after Open returns, so events are processed until it is
    // the last recorded event.
    bool WaitForLoadData()
    {
        return qbtest::ProcessEventsUntil([&] { return !events_.empty() && events_.back() == "LoadData"; });
    }

    std::unique_ptr<TXAppWizard> wizard_;
    Events events_;
};

// Open fires LoadIni at once and LoadData later from the 100 ms start timer, which then stops.
// Close fires SaveData and SaveIni, then stores DataDir over the folder another writer put there.
TEST_F(AppWizardTest, OpenAndCloseFireTheirEventsInOrder)
{
    ASSERT_TRUE(wizard_->Open());
    EXPECT_TRUE(wizard_->Opened());
    EXPECT_EQ(events_, Events{"LoadIni"});
    EXPECT_TRUE(wizard_->StartTimer().isActive());
    EXPECT_EQ(wizard_->StartTimer().interval(), 100);
    ASSERT_TRUE(WaitForLoadData());
    EXPECT_EQ(events_, (Events{"LoadIni", "LoadData"}));
    EXPECT_FALSE(wizard_->StartTimer().isActive());

    StoreFolder(Root() + "changed by someone/");
    events_.clear();
    wizard_->Close();
    EXPECT_EQ(events_, (Events{"SaveData", "SaveIni", "stored " + Root() + "changed by someone/"}));
    EXPECT_EQ(StoredFolder(), DataDir);
    EXPECT_FALSE(wizard_->Opened());
}

TEST_F(AppWizardTest, FirstStartCreatesAndStoresTheDefaultFolder)
{
    ASSERT_EQ(StoredFolder(), "<none>");
    ASSERT_TRUE(wizard_->Open());
    EXPECT_EQ(DataDir, DefaultDataDir);
    EXPECT_EQ(IniFileName, DefaultDataDir);
    EXPECT_TRUE(IsFolderWritable(DataDir));
    EXPECT_EQ(StoredFolder(), DefaultDataDir) << "stored at once, before any Close";
}

// With an empty default, DataDir becomes StandardDataDir(), which here lies below Root() and ends
// in the checked 17-character suffix.
TEST_F(AppWizardTest, WithoutADefaultTheApplicationDataFolderIsTaken)
{
    DefaultDataDir.clear();
    ASSERT_TRUE(wizard_->Open());
    EXPECT_EQ(DataDir, StandardDataDir());
    EXPECT_EQ(DataDir.substr(0, Root().size()), Root());
    EXPECT_EQ(DataDir.substr(DataDir.size() - 17), "Korvane/Quellbox/");
}

// A folder below a file cannot be created, so Open fails with xeWrite, leaves DataDir and
// IniFileName empty and starts no timer.
TEST_F(AppWizardTest, AFolderThatCannotBeCreatedOpensNothing)
{
    const std::string bad = BelowAFile();
    StoreFolder(bad);
    EXPECT_FALSE(wizard_->Open());
    EXPECT_FALSE(wizard_->Opened());
    EXPECT_EQ(DataDir, "");
    EXPECT_EQ(IniFileName, "");
    EXPECT_EQ(XError.GetCode(), xeWrite);
    EXPECT_FALSE(wizard_->StartTimer().isActive());

    // Close at exit after the failed start: nothing is saved and the user's folder stays
    // in the registry, so the next start tries it again instead of the default.
    wizard_->Close();
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(StoredFolder(), bad);
}

TEST_F(AppWizardTest, PortableModeNeverTouchesTheRegistry)
{
    StoreFolder(Root() + "elsewhere/");
    WriteText(CardFile(), "CardMode=1\r\n");
    const std::string before = StoreState();
    // The test keeps a raw pointer to set answers while owned holds the picker. owned goes out of
    // scope before the fixture's wizard is reset, and the wizard forgets a deleted picker.
    auto* picker = new PickerStub;
    std::unique_ptr<PickerStub> owned(picker);
    wizard_->SetFolderDlg(picker);

    ASSERT_TRUE(wizard_->Open());
    // A CardMode=1 card file turns on portable mode. The data folder then comes from
    // ProgramFolderOverride, and opening, closing and changing the folder all leave the stored
    // state untouched.
    EXPECT_TRUE(CardModeActive);
    EXPECT_EQ(DataDir, ProgramFolderOverride);
    wizard_->Close();
    EXPECT_EQ(StoreState(), before);

    ASSERT_TRUE(wizard_->Open());
    picker->Answer = true;
    picker->Picked = Root() + "picked/";
    wizard_->ChangeFolder();
    wizard_->Close();
    EXPECT_EQ(StoreState(), before);
    EXPECT_EQ(StoredFolder(), Root() + "elsewhere/");
}

TEST_F(AppWizardTest, ChangeFolderCancelledChangesNothing)
{
    PickerStub picker;
    picker.Answer = false;
    wizard_->SetFolderDlg(&picker);
    ASSERT_TRUE(wizard_->Open());
    const std::string folder = DataDir;
    events_.clear();
    // A cancelled picker changes nothing: it was offered the current folder, no events fire, and
    // the wizard stays open.
    EXPECT_FALSE(wizard_->ChangeFolder());
    EXPECT_EQ(picker.Offered, folder);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(DataDir, folder);
    EXPECT_TRUE(wizard_->Opened());
    // Detaches the stack picker before it goes out of scope.
    wizard_->SetFolderDlg(nullptr);
}

TEST_F(AppWizardTest, ChangeFolderToAGoodFolder)
{
    PickerStub picker;
    picker.Answer = true;
    picker.Picked = Root() + "new place";
    wizard_->SetFolderDlg(&picker);
    ASSERT_TRUE(wizard_->Open());
    const std::string old = DataDir;
    events_.clear();
    ASSERT_TRUE(wizard_->ChangeFolder());
    // A good folder saves the old data, stores the old folder inside SaveIni's sequence and loads
    // the new settings. The path gets a trailing slash, is created writable and is stored, and
    // LoadData follows from the timer.
    EXPECT_EQ(events_, (Events{"SaveData", "SaveIni", "stored " + old, "LoadIni"}));
    EXPECT_EQ(DataDir, Root() + "new place/");
    EXPECT_EQ(StoredFolder(), DataDir);
    EXPECT_TRUE(IsFolderWritable(DataDir));
    EXPECT_TRUE(WaitForLoadData());
    wizard_->SetFolderDlg(nullptr);
}

TEST_F(AppWizardTest, ChangeFolderToAFailingFolderKeepsTheOldOne)
{
    PickerStub picker;
    picker.Answer = true;
    picker.Picked = BelowAFile();
    wizard_->SetFolderDlg(&picker);
    ASSERT_TRUE(wizard_->Open());
    const std::string old = DataDir;
    events_.clear();
    XError.Clear();
    EXPECT_FALSE(wizard_->ChangeFolder());
    EXPECT_EQ(XError.GetCode(), xeWrite);
    EXPECT_EQ(XError.GetMessage(), picker.Picked);
    // The same save and reload sequence runs, but DataDir and the stored folder stay on the old
    // folder. The xeWrite error carries the picked path as its message.
    EXPECT_EQ(events_, (Events{"SaveData", "SaveIni", "stored " + old, "LoadIni"}));
    EXPECT_EQ(DataDir, old);
    EXPECT_EQ(StoredFolder(), old) << "the next start finds the working folder again";
    EXPECT_TRUE(wizard_->Opened());
    wizard_->SetFolderDlg(nullptr);
}

// Without a picker, ChangeFolder returns false. Deleting a set picker makes FolderDlg() null
// again, and no events fire.
TEST_F(AppWizardTest, ChangeFolderNeedsAPickerAndForgetsADeletedOne)
{
    ASSERT_TRUE(wizard_->Open());
    events_.clear();
    EXPECT_FALSE(wizard_->ChangeFolder());
    auto* picker = new PickerStub;
    wizard_->SetFolderDlg(picker);
    EXPECT_EQ(wizard_->FolderDlg(), picker);
    delete picker;
    EXPECT_EQ(wizard_->FolderDlg(), nullptr);
    EXPECT_FALSE(wizard_->ChangeFolder());
    EXPECT_TRUE(events_.empty());
}

}  // namespace
