// File > Import and the portable copy on the main window: the pickers answered as a user
// would, what arrives, and the refusals and failures with their boxes.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "support/PeFile.h"
#include "support/Screens.h"
#include "tests/app/CommandsFixture.h"
#include "tests/app/OldDataFixture.h"
#include "ui/XFolderDialog.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

class MainImportTest : public qbtest::CommandsFixture {
protected:
    // The next import picker: browses to folder and takes it (OK stays disabled for a folder
    // that fails the test; the picker is then cancelled).
    void PickImportFolder(const std::string& folder, const char* screen = nullptr)
    {
        qbtest::WhenModalOf<TXFolderDlg>([this, folder, screen](TXFolderDlg& dlg) {
            EXPECT_TRUE(dlg.FolderTreeView->SetPath(folder));
            pickerOK = dlg.OKBtn->isEnabled();
            pickerTitle = dlg.windowTitle().toStdString();
            if (screen) {
                EXPECT_TRUE(qbtest::SaveScreen(dlg, "MainImport", screen));
            }
            if (pickerOK)
                dlg.OKBtn->click();
            else
                dlg.CancelBtn->click();
        });
    }
    // The next portable-copy picker: types folder and takes it.
    void PickCardFolder(const std::string& folder)
    {
        qbtest::WhenModalOf<TXFolderDlg>([folder](TXFolderDlg& dlg) {
            dlg.FolderEdit->setText(QString::fromStdString(folder));
            dlg.OKBtn->click();
        });
    }
    std::string Old() const { return root_.Path() + "Old Quellbox/"; }
    bool pickerOK = false;
    std::string pickerTitle;
};

TEST_F(MainImportTest, Version4DataArrivesThroughTheMenu)
{
    Open();
    ASSERT_TRUE(WriteOldDataFolder(Old()));
    // A folder that is not a version-4 folder cannot be taken.
    PickImportFolder(DataFolder());
    form->actImport4x->trigger();
    EXPECT_FALSE(pickerOK);
    EXPECT_EQ(pickerTitle, "Import Data from Quellbox 4.x");
    EXPECT_EQ(AccountNames(), Strings{"home"});

    PickImportFolder(Old(), "Import4xPicker");
    form->actImport4x->trigger();
    EXPECT_TRUE(pickerOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(AccountNames(), (Strings{"home", "Office", "Work"}));
    EXPECT_EQ(ComplexFilterNames(), Strings{"Lottery"});
    EXPECT_EQ(LogSubjects(DataFolder() + "quellbox.log"), (Strings{"old one", "old two"}));
    // Saved: the settings with the counters taken over, the filter base and the accounts.
    const auto saved = SavedSettings();
    EXPECT_DOUBLE_EQ(saved->MBDeleted, 12.5);
    EXPECT_EQ(saved->AutoCleanMinutes, 15);
    EXPECT_TRUE(fs::exists(DataFolder() + "Filters.ini"));
    // The complex filter list shows the imported filter.
    EXPECT_EQ(advancedList->FilterList->topLevelItemCount(), 1);
}

TEST_F(MainImportTest, DamagedSettingsAreToldAndTheRestArrives)
{
    Open();
    TOldFolderOptions options;
    options.DamagedSettings = true;
    ASSERT_TRUE(WriteOldDataFolder(Old(), options));
    PickImportFolder(Old());
    form->actImport4x->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Unable to import the settings from " + Old() + "Ini/QuellBox.INI.");
    EXPECT_EQ(boxes[0].Icon, miWarning);
    EXPECT_EQ(AccountModes(), (std::vector<int>{AccountModes()[0], 0, 0}));
    EXPECT_EQ(ComplexFilterNames(), Strings{"Lottery"});
}

TEST_F(MainImportTest, Version5ImportRefusesTheProgramFolder)
{
    Open();
    ASSERT_TRUE(WriteOtherCopyFolder(ProgFolder(), false, true));
    fs::create_directory_symlink(root_.Path() + "prog", root_.Path() + "prog-link");
    for (const std::string& folder : {ProgFolder(), root_.Path() + "prog-link/"}) {
        SCOPED_TRACE(folder);
        boxes.clear();
        PickImportFolder(folder);
        form->actImport5x->trigger();
        EXPECT_TRUE(pickerOK);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Import");
        EXPECT_EQ(boxes[0].Text, "Please choose another folder. This folder holds the program or its data.");
        EXPECT_TRUE(ComplexFilterNames().empty());
    }
    // Another copy's folder is taken.
    boxes.clear();
    ASSERT_TRUE(WriteOtherCopyFolder(root_.Path() + "other/", true, true));
    PickImportFolder(root_.Path() + "other/");
    form->actImport5x->trigger();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(AccountNames(), (Strings{"home", "Remote"}));
    EXPECT_EQ(ComplexFilterNames(), Strings{"Remote filter"});
}

TEST_F(MainImportTest, PortableCopyRefusalsFailureAndSuccess)
{
    Open();
    for (const char* name : {"quellbox", "mail.wav", "failed.wav"}) {
        ASSERT_TRUE(qbtest::WriteBytes(ProgFolder() + name, name));
    }
    fs::create_directory_symlink(root_.Path() + "appdata", root_.Path() + "data-link");
    const std::string refusedText = "Please choose another folder. This folder holds the program or its data.";
    for (const std::string& target :
         {DataFolder(), ProgFolder(), root_.Path() + "data-link/Korvane/Quellbox/"}) {
        SCOPED_TRACE(target);
        boxes.clear();
        PickCardFolder(target);
        form->actUSBCopy->trigger();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Portable Copy");
        EXPECT_EQ(boxes[0].Text, refusedText);
        EXPECT_FALSE(fs::exists(target + "card.ini"));
    }

    // A file that cannot be written (a folder in its place): the box, and no marker.
    boxes.clear();
    const std::string bad = root_.Path() + "bad stick/";
    ASSERT_TRUE(ForceDirs(bad + "mail.wav/inner"));
    PickCardFolder(bad);
    form->actUSBCopy->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Portable Copy");
    EXPECT_EQ(boxes[0].Text, "The copy could not be completed.\r\nMake sure the drive is connected, not write "
                             "protected and has enough free space.");
    EXPECT_FALSE(fs::exists(bad + "card.ini"));

    boxes.clear();
    const std::string stick = root_.Path() + "stick/";
    PickCardFolder(stick);
    form->actUSBCopy->trigger();
    EXPECT_TRUE(boxes.empty());
    for (const char* name : {"quellbox", "mail.wav", "failed.wav", "quellbox.ini", "Accounts.ini"})
        EXPECT_TRUE(fs::exists(stick + name)) << name;
    EXPECT_TRUE(ReadCardMode(stick + "card.ini"));
}

}  // namespace
