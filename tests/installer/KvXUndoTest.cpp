// The uninstall log at work: the merge-save that keeps older installs' records, the macros
// a loaded log sets, and the replay of its records with its progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstall.h"
#include "installer/KvXUndo.h"
#include "installer/InstallerTestUtil.h"
#include "shared/KvRStream.h"

using namespace insttest;
namespace fs = std::filesystem;

namespace {

TKvXInstTextObject* Rec(const std::string& key)
{
    auto* t = new TKvXInstTextObject;
    t->Key = key;
    t->Stage = 6;
    return t;
}

std::vector<std::string> Keys(const TKvXCustomUI& log)
{
    std::vector<std::string> keys;
    for (int i = 0; i < log.Objects.Count(); ++i)
        keys.push_back(static_cast<const TKvXInstTextObject*>(log.Objects.Items(i))->Key);
    return keys;
}

std::vector<std::string> KeysOfFile(const std::string& file)
{
    TKvXUndo u;
    EXPECT_TRUE(u.LoadFromFile(file, true));
    return Keys(u);
}

// A record whose replay fails (or throws), and one that counts its runs.
struct FailingRecord : TKvXInstCustomObject {
    bool throws = false;
    bool Execute(std::unique_ptr<TKvXInstCustomObject>&) override
    {
        if (throws) throw std::runtime_error("refused");
        return false;
    }
};

class UndoTest : public InstallerTest {
protected:
    std::string file() const { return root.Path() + "Quellbox.ui3"; }
};

}  // namespace

TEST_F(UndoTest, MergeKeepsTheOldRecordsFirst)
{
    TKvXUndo old;
    old.Objects.Add(Rec("A"));
    old.Objects.Add(Rec("B"));
    ASSERT_TRUE(old.SaveToFile(file()));

    TKvXUndo now;
    now.DisplayName = "new header";
    now.Objects.Add(Rec("B"));
    now.Objects.Add(Rec("C"));
    EXPECT_TRUE(now.SaveToFileMerge(file()));
    EXPECT_EQ(KeysOfFile(file()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(now.KeptAsideName(), "");
    TKvXUndo back;
    ASSERT_TRUE(back.LoadFromFile(file(), false));
    EXPECT_EQ(back.DisplayName, "new header");
}

TEST_F(UndoTest, MergeCollapsesDuplicatesOfTheOldLog)
{
    TKvXUndo old;
    old.Objects.Add(Rec("A"));
    old.Objects.Add(Rec("X"));
    old.Objects.Add(Rec("A"));
    ASSERT_TRUE(old.SaveToFile(file()));
    TKvXUndo now;
    now.Objects.Add(Rec("C"));
    EXPECT_TRUE(now.SaveToFileMerge(file()));
    EXPECT_EQ(KeysOfFile(file()), (std::vector<std::string>{"X", "A", "C"}));

    // A record that differs in any field is no duplicate.
    TKvXUndo again;
    auto* c = Rec("C");
    c->Stage = 7;
    again.Objects.Add(c);
    EXPECT_TRUE(again.SaveToFileMerge(file()));
    EXPECT_EQ(KeysOfFile(file()), (std::vector<std::string>{"X", "A", "C", "C"}));
}

TEST_F(UndoTest, MergeIntoAMissingFileIsAPlainSave)
{
    TKvXUndo now;
    now.Objects.Add(Rec("C"));
    EXPECT_TRUE(now.SaveToFileMerge(file()));
    EXPECT_EQ(KeysOfFile(file()), (std::vector<std::string>{"C"}));
}

TEST_F(UndoTest, AnUnreadableOldLogIsKeptAside)
{
    WriteFile(file(), "not a log at all");
    TKvXUndo now;
    now.Objects.Add(Rec("C"));
    EXPECT_FALSE(now.SaveToFileMerge(file()));
    ASSERT_NE(now.KeptAsideName(), "");
    EXPECT_EQ(ReadFile(now.KeptAsideName()), "not a log at all");
    EXPECT_EQ(KeysOfFile(file()), (std::vector<std::string>{"C"}));

    // A second damaged log goes aside under another name.
    WriteFile(file(), "damaged again");
    TKvXUndo later;
    later.Objects.Add(Rec("D"));
    EXPECT_FALSE(later.SaveToFileMerge(file()));
    EXPECT_NE(later.KeptAsideName(), now.KeptAsideName());
    EXPECT_EQ(ReadFile(later.KeptAsideName()), "damaged again");
    EXPECT_EQ(ReadFile(now.KeptAsideName()), "not a log at all");
}

TEST_F(UndoTest, APartlyReadableLogContributesWhatItRead)
{
    // The old log's second record is cut: its first still joins, the file goes aside.
    TKvXUndo old;
    old.Objects.Add(Rec("A"));
    old.Objects.Add(Rec("B"));
    TMemoryStream bytes;
    ASSERT_TRUE(old.SaveToStream(bytes));
    std::string damaged = bytes.DataString();
    // Break the last object entry's data (the entries follow the 156-byte header in order):
    // flipping bytes of the compressed record makes it fail its inflate or CRC.
    TKvXResStream c;
    ASSERT_TRUE(c.OpenStream(kvrRead, 0, &bytes));
    TKvXResEntry e;
    c.Tables().GetEntryByIndex(2, e);
    c.Close();
    for (int64_t i = 0; i < e.StoredSize; ++i) damaged[static_cast<size_t>(e.Offset + i)] ^= 0x5A;
    WriteFile(file(), damaged);

    TKvXUndo now;
    now.Objects.Add(Rec("C"));
    EXPECT_FALSE(now.SaveToFileMerge(file()));
    EXPECT_EQ(KeysOfFile(file()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(ReadFile(now.KeptAsideName()), damaged);
}

TEST_F(UndoTest, MergeLeavesTheRunsMacrosAlone)
{
    TKvXUndo old;
    old.InstallFolder = "/elsewhere/";
    old.LogName = "/elsewhere/x.ui3";
    ASSERT_TRUE(old.SaveToFile(file()));
    kvinst::MacroInstall = "/now/";
    kvinst::MacroLogName = file();
    TKvXUndo now;
    EXPECT_TRUE(now.SaveToFileMerge(file()));
    EXPECT_EQ(kvinst::MacroInstall, "/now/");
    EXPECT_EQ(kvinst::MacroLogName, file());
}

TEST_F(UndoTest, InitMacrosOfALog)
{
    TKvXUndo u;
    u.InstallFolder = "<pf>Korvane\\Quellbox\\";
    u.UninstallerPath = "<kvui>kvuinst3";
    u.LogName = "<kvui>Quellbox.ui3";
    kvinst::MacroOld = "/old/";
    const std::string pf = kv::ProgramFilesDir;
    u.InitMacros();
    EXPECT_EQ(kvinst::MacroOld, "");
    EXPECT_EQ(kvinst::MacroInstall, pf + "Korvane/Quellbox/");
    EXPECT_EQ(kvinst::MacroLogExe, pf + "Uninstall Information/Korvane/kvuinst3");
    EXPECT_EQ(kvinst::MacroLogName, pf + "Uninstall Information/Korvane/Quellbox.ui3");

    // A program-files folder that cannot be written moves to the home folder itself when no
    // administrator is required (setup data: below it, in "Programs/").
    fs::remove_all(pf);
    u.InitMacros();
    EXPECT_EQ(kv::ProgramFilesDir, kv::HomeDir);
    EXPECT_EQ(kvinst::MacroInstall, kv::HomeDir + "Korvane/Quellbox/");
    kv::ProgramFilesDir = pf;
    TKvXInstall s;
    s.DefaultFolder = "<pf>Korvane\\Quellbox";
    s.GroupName = "Korvane <x>";
    // The setup proposes a program-files folder that is not made yet (the install makes it),
    // so every install of a user lands in one place; looking does not make it.
    s.InitMacros();
    EXPECT_EQ(kv::ProgramFilesDir, pf);
    EXPECT_EQ(kvinst::MacroInstall, pf + "Korvane/Quellbox/");
    EXPECT_FALSE(fs::exists(pf));
    // One that cannot be written (a file in its place) moves below the home folder.
    WriteFile(RemoveBackslash(pf), "not a folder");
    s.InitMacros();
    fs::remove(RemoveBackslash(pf));
    EXPECT_EQ(kv::ProgramFilesDir, kv::HomeDir + "Programs/");
    EXPECT_EQ(kvinst::MacroInstall, kv::HomeDir + "Programs/Korvane/Quellbox/");
    EXPECT_EQ(kvinst::MacroGroup, "Korvane <x>");

    kv::ProgramFilesDir = pf;
    s.RequiresAdmin = true;
    s.DefaultFolder = "";
    s.InitMacros();
    EXPECT_EQ(kv::ProgramFilesDir, pf);
    EXPECT_EQ(kvinst::MacroInstall, "");
}

TEST_F(UndoTest, ReplayRunsBackwardsWithItsPercents)
{
    TKvXUndo u;
    for (const char* k : {"1", "2", "3", "4", "5"}) u.Objects.Add(Rec(k));
    std::vector<int> percents;
    std::vector<std::string> order;
    u.OnProgress = [&](TObject* sender, uint8_t stage, int32_t percent, const std::string&) {
        EXPECT_EQ(sender, &u);
        percents.push_back(percent);
        if (stage == 6) order.push_back(Keys(u).back());
    };
    u.Execute(true);
    EXPECT_EQ(percents, (std::vector<int>{0, 20, 25, 33, 50, 100}));
    EXPECT_EQ(order, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(u.Objects.Count(), 0);
}

TEST_F(UndoTest, FailedRecordsStayInTheLog)
{
    TKvXUndo u;
    u.Objects.Add(Rec("1"));
    auto* failing = new FailingRecord;
    u.Objects.Add(failing);
    auto* throwing = new FailingRecord;
    throwing->throws = true;
    u.Objects.Add(throwing);
    u.Objects.Add(Rec("4"));
    u.Objects.Items(3)->CreateUndo = true;
    std::vector<int> percents;
    u.OnProgress = [&](TObject*, uint8_t, int32_t percent, const std::string&) { percents.push_back(percent); };
    u.Execute(false);
    EXPECT_EQ(percents, (std::vector<int>{25, 33, 67, 100}));
    ASSERT_EQ(u.Objects.Count(), 2);
    EXPECT_EQ(u.Objects.Items(0), failing);
    EXPECT_EQ(u.Objects.Items(1), throwing);
}
