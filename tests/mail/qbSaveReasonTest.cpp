// A failed save of the accounts or the filter base tells the system's reason ("The system
// says: No space left on device."), whichever write of the container failed first: on a full
// disk the very first one (the file header), under a file-size limit one further on. The old
// file stays whole and no temporary file is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/XDigitCodec.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStreams.h"
#include "mail/qbAccounts.h"
#include "mail/qbDataFiles.h"
#include "mail/qbFilters.h"
#include "qbCheckTestUtil.h"
#include "support/FileSystemLimits.h"
#include "support/FolderFiles.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

using qbtest::FileBytes;
using qbtest::WriteBytes;

// The engine's texts with the line that gives the system's reason.
void LoadSaveTexts()
{
    qbtest::LoadEngineTexts();
    TMemoryStream more(std::string(qbkey::SaveFailedReason) + "=" + BaseEncode("The system says: %s.", 36) + "\r\n");
    Lg.LoadWords(more, true);
}

struct DataFile {
    const char* name;
    // Saves a modified object of the kind to folder + name; on failure, what the user is told.
    std::function<std::string(const std::string& folder)> failedSave;
};

const DataFile kDataFiles[] = {
    {"Accounts.ini",
     [](const std::string& folder) {
         TComponent owner;
         CreateAccountsObject(&owner, nullptr);
         TqbAccountItem& a = *Accounts->Items()->Add();
         a.Name = "Work";
         a.UserName = "ann";
         a.POP3Server = "pop.example.org";
         AccountsFileName = folder + "Accounts.ini";
         AccountsModified = true;
         std::string told = "saved";
         {
             TXMessageDialogScope dialog([&](const std::string& text, const std::string&, int32_t, int32_t,
                                             const TXMsgBoxButtons&) {
                 told = text;
                 return mrCancel;
             });
             (void)SaveAccountsIfModified();
         }
         Accounts = nullptr;
         AccountsModified = false;
         AccountsFileName.clear();
         return told;
     }},
    {"Filters.ini",
     [](const std::string& folder) {
         TComponent owner;
         CreateFilters(&owner);
         FiltersFileName = folder + "Filters.ini";
         FiltersModified = true;
         const std::string told = SaveFiltersIfModified() ? "saved" : SaveFailureText(FiltersFileName);
         Filters = nullptr;
         FiltersModified = false;
         FiltersFileName.clear();
         return told;
     }},
};

// The names in the folder, sorted, each followed by a blank.
std::string Names(const std::string& folder)
{
    std::string all;
    for (const std::string& n : qbtest::NamesIn(folder)) all += n + " ";
    return all;
}

// What the user is told (with the engine texts of the test).
std::string Told(const std::string& file, const std::string& reason)
{
    return "Unable to save " + file + "\r\nThe system says: " + reason + ".";
}

class qbSaveReason : public ::testing::Test {
protected:
    void SetUp() override { LoadSaveTexts(); }
    void TearDown() override { Lg.Clear(); }
    qbtest::TempRoot root;
};

TEST_F(qbSaveReason, AFullDiskIsNamed)
{
    for (const DataFile& f : kDataFiles) {
        SCOPED_TRACE(f.name);
        const std::string folder = root.Path() + "full/";
        const std::optional<std::string> result = qbtest::OnAFullFileSystem(
            folder, [&](const std::string&) { WriteBytes(folder + f.name, "old"); },
            [&](const std::string&) {
                const std::string told = f.failedSave(folder);
                return told + "|" + FileBytes(folder + f.name) + "|" + Names(folder);
            });
        if (!result) GTEST_SKIP() << "no file system can be mounted here";
        EXPECT_EQ(*result, Told(folder + f.name, "No space left on device") + "|old|" + ".filler " + f.name + " ");
    }
}

TEST_F(qbSaveReason, AFileSizeLimitIsNamed)
{
    for (const DataFile& f : kDataFiles) {
        SCOPED_TRACE(f.name);
        const std::string folder = root.Path() + "limit-" + f.name + "/";
        fs::create_directories(folder);
        WriteBytes(folder + f.name, "old");
        std::string told;
        {
            // Past the container's file header, so that a later write fails.
            const qbtest::FileSizeLimit limit(200);
            told = f.failedSave(folder);
        }
        EXPECT_EQ(told, Told(folder + f.name, "File too large"));
        EXPECT_EQ(FileBytes(folder + f.name), "old");
        EXPECT_EQ(Names(folder), std::string(f.name) + " ");
    }
}

}  // namespace
