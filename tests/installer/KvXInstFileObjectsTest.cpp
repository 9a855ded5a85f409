#include "installer/KvXInstFileObjects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/XDateUtils.h"
#include "installer/KvXInst.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstOverwrite.h"
#include "installer/KvXInstTypes.h"
#include "platform/Clock.h"
#include "shared/KvMessageBox.h"
#include "shared/KvMessages.h"
#include "shared/KvRStream.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXLang.h"
#include "support/ExchangeRace.h"
#include "support/TempRoot.h"

using namespace std::string_literals;
namespace fs = std::filesystem;
using namespace kvinst;

namespace {

std::string Le(uint64_t n, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(n >> (8 * i));
    return s;
}
std::string LStr(const std::string& s) { return Le(s.size(), 8) + s; }

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A local date as TDateTime.
double Local(int y, int mo, int d, int h, int mi, int s)
{
    TDateTime date = 0, time = 0;
    EXPECT_TRUE(TryEncodeDate(y, mo, d, date));
    EXPECT_TRUE(TryEncodeTime(h, mi, s, 0, time));
    return date + time;
}

void SetMTime(const std::string& path, double localDate)
{
    TXDateParts p;
    ASSERT_TRUE(DecodeDateTime(localDate, p));
    platform::TCivilTime t{static_cast<int>(p.Year), p.Month, p.Day, p.Hour, p.Minute, p.Second};
    int64_t unixSeconds = 0;
    ASSERT_TRUE(platform::LocalToUnix(t, unixSeconds));
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unixSeconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A file with a version (what-string) and a date; version "" makes one without.
void MakeVersioned(const std::string& path, const std::string& version, double date, const std::string& tag)
{
    WriteFile(path, version.empty() ? tag : tag + " @(#)prog " + version + "\n");
    if (date != 0) SetMTime(path, date);
}

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// A setup package in memory whose table "files" holds the payloads (kind -4).
class Package {
public:
    explicit Package(const std::vector<std::string>& payloads)
    {
        TKvXResStream w;
        EXPECT_TRUE(w.OpenStream(kvrCreate | kvrWrite, 0, &bytes_));
        w.SetHeader(101, 3002, 0, 0, 0, "Setup");
        EXPECT_TRUE(w.BeginWrite());
        EXPECT_TRUE(w.AddTable("objects"));
        EXPECT_TRUE(w.AddTable("files"));
        for (const std::string& p : payloads) {
            TMemoryStream s(p);
            EXPECT_TRUE(w.AddTableStreamEntry("files", -4, s));
        }
        EXPECT_TRUE(w.EndWrite());
        w.Close();
        Open();
    }
    // Flips a byte inside the stored data of payload i.
    void Damage(int i)
    {
        TKvXResEntry e;
        reader_.Tables().FindTable("files")->GetEntry(static_cast<uint32_t>(i), e);
        std::string data = bytes_.DataString();
        data[static_cast<size_t>(e.Offset + e.StoredSize / 2)] ^= 0x55;
        reader_.Close();
        bytes_.Clear();
        bytes_.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        Open();
    }
    TKvXResStream* Container() { return &reader_; }

private:
    void Open() { EXPECT_TRUE(reader_.OpenStream(kvrRead, 0, &bytes_)); }
    TMemoryStream bytes_;
    TKvXResStream reader_;
};

// Scripted answers of the message box and the input box, with what they were shown.
struct Dialogs {
    std::vector<int32_t> Answers;      // modal results, in order
    std::vector<std::string> Names;    // names typed into the input box, in order
    int Asked = 0;
    int Queried = 0;
    std::vector<std::string> Texts;
    TKvMessageDialogScope Box{[this](const std::string& text, const std::string&, int32_t, int32_t,
                                     const TKvMsgButtons&) {
        Texts.push_back(text);
        return Asked < static_cast<int>(Answers.size()) ? Answers[static_cast<size_t>(Asked++)] : mrCancel;
    }};
    TKvInputQueryScope Input{[this](const std::string&, const std::string&, std::string& value) {
        if (Queried >= static_cast<int>(Names.size())) return false;
        value = Names[static_cast<size_t>(Queried++)];
        return true;
    }};
};

class KvXInstFileObjectsTest : public testing::Test {
protected:
    KvXInstFileObjectsTest()
    {
        TMemoryStream words(
            "MsgFileAlreadyExistsReplaceVersion1=%s exists (version %s, %s). Replace it?\r\n"
            "MsgFileAlreadyExistsReplaceVersion2=New: version %s, %s\r\n"
            "MsgFileAlreadyExistsRename=%s exists (version %s, %s).\r\n");
        CurrentLanguage.Clear();
        CurrentLanguage.LoadWords(words, true);
        InitKvSysUtils();
        fs::create_directories(Path("app"));
    }
    ~KvXInstFileObjectsTest() override { CurrentLanguage.Clear(); }

    std::string Path(const std::string& name) const { return root.Path() + name; }
    // Writes each file (its name below the root, its contents), with the folders it needs.
    void WriteFiles(const std::vector<std::pair<std::string, std::string>>& files) const
    {
        for (const auto& [name, bytes] : files) WriteFile(Path(name), bytes);
    }

    qbtest::TempRoot root;
};

// ---- records ----

TEST_F(KvXInstFileObjectsTest, FileObjectRecordGoldenBytes)
{
    TKvXInstFileObject f;
    f.Conditions = {};
    f.FileName = "<install>quellbox";
    f.FileVersion = "5.2.0.358";
    f.PayloadIndex = 3;
    f.Size = 0x01020304;
    f.Date = 2.5;  // 1900-01-01 12:00
    f.OverwriteMode = omNewer;
    const std::string common = std::string(9 + 32, '\0') + LStr("");
    const std::string bytes = common + LStr("<install>quellbox") + LStr("5.2.0.358") + Le(3, 4) + Le(0x01020304, 4) +
                              "\0\0\0\0\0\0\x04\x40"s + "\x03"s;
    TMemoryStream s;
    ASSERT_TRUE(f.SaveToStream(3000, s));
    EXPECT_EQ(s.DataString(), bytes);

    TKvXInstFileObject back;
    TMemoryStream in(bytes);
    ASSERT_TRUE(back.LoadFromStream(3000, in));
    EXPECT_TRUE(back.IsEqual(&f));
    EXPECT_EQ(back.Date, 2.5);
}

TEST_F(KvXInstFileObjectsTest, MaskObjectRecordsKeepTheirFieldOrder)
{
    TKvXInstRenameFilesObject r;
    r.Conditions = {};
    r.Folder = "<install>";
    r.Masks = "*.txt";
    r.SubFolders = true;
    r.OldMasks = "*.old";
    r.OverwriteMode = omKeep;
    TMemoryStream s;
    ASSERT_TRUE(r.SaveToStream(3000, s));
    const std::string common = std::string(9 + 32, '\0') + LStr("");
    EXPECT_EQ(s.DataString(), common + LStr("<install>") + LStr("*.txt") + "\x01"s + LStr("*.old") + "\x01"s);
    EXPECT_EQ(r.GetDisplayText(), "<install>*.txt");
}

TEST_F(KvXInstFileObjectsTest, AssignCopiesThePayloadButEqualityIgnoresIt)
{
    Package pkg({"x"});
    TKvXInstFileObject f;
    f.FileName = "/a";
    f.SourceFile = "/src/a";
    f.Container = pkg.Container();
    f.PayloadStream.WriteBuffer("bytes", 5);
    auto copy = f.Clone();
    auto& c = static_cast<TKvXInstFileObject&>(*copy);
    EXPECT_EQ(c.SourceFile, "/src/a");
    EXPECT_EQ(c.Container, pkg.Container());
    EXPECT_EQ(c.PayloadStream.DataString(), "bytes");
    c.PayloadStream.Clear();
    c.SourceFile.clear();
    EXPECT_TRUE(c.IsEqual(&f));

    TKvXInstTextFileObject t;
    t.Content = "a";
    auto tc = t.Clone();
    static_cast<TKvXInstTextFileObject&>(*tc).Content = "b";
    EXPECT_FALSE(tc->IsEqual(&t));  // the text-file object compares its content
}

TEST_F(KvXInstFileObjectsTest, MacrosExpandPathsButNeverMasks)
{
    TKvXInstCopyFilesObject c;
    c.Text = "<tmp>";
    c.Folder = "<tmp>to";
    c.SourceFolder = "<tmp>from";
    c.Masks = "<tmp>*.txt";
    c.ExpandMacros();
    const std::string tmp = kv::TempDir;
    EXPECT_EQ(c.Folder, tmp + "to");
    EXPECT_EQ(c.SourceFolder, tmp + "from");
    EXPECT_EQ(c.Masks, "<tmp>*.txt");
    EXPECT_EQ(c.Text, tmp);

    TKvXInstRenameFileObject r;
    r.FileName = "C:\\Program Files\\a.txt";
    r.Source = "<tmp>b.txt";
    r.ExpandMacros();
    EXPECT_EQ(r.FileName, root.Path() + "Program Files/a.txt");
    EXPECT_EQ(r.Source, tmp + "b.txt");
}

// ---- the overwrite decision ----

enum Existing { kMissing, kOlder, kNewer, kLowerBuild, kEqualBuild, kNoVersionOlderDate, kNoVersionNewerDate, kZeroDate };

struct DecisionRow {
    uint8_t Mode;
    Existing State;
    int32_t Answer;  // the message box's answer when asked
    bool Replaced;
    bool Asked;
};

// The payload: version 5.2.0.5, dated 2020-06-01 12:00:00.
const double kPayloadDate = Local(2020, 6, 1, 12, 0, 0);

void MakeExisting(const std::string& path, Existing state)
{
    switch (state) {
        case kMissing: return;
        case kOlder: MakeVersioned(path, "5.1.0.9", kPayloadDate, "old"); return;
        case kNewer: MakeVersioned(path, "5.10.0.1", kPayloadDate, "old"); return;  // 5.10 is above 5.2
        case kLowerBuild: MakeVersioned(path, "5.2.7.6", kPayloadDate, "old"); return;
        case kEqualBuild: MakeVersioned(path, "5.2.9.5", kPayloadDate, "old"); return;
        case kNoVersionOlderDate: MakeVersioned(path, "", Local(2019, 1, 1, 0, 0, 0), "old"); return;
        case kNoVersionNewerDate: MakeVersioned(path, "", Local(2021, 1, 1, 0, 0, 0), "old"); return;
        case kZeroDate: MakeVersioned(path, "", Local(2021, 1, 1, 0, 0, 0), "old"); return;
    }
}

class OverwriteTable : public KvXInstFileObjectsTest, public testing::WithParamInterface<DecisionRow> {};

TEST_P(OverwriteTable, PayloadReplacesOrKeeps)
{
    const DecisionRow row = GetParam();
    const std::string target = Path("app/prog");
    MakeExisting(target, row.State);
    // The package's payload has no version when the row compares dates.
    const bool byDate = row.State >= kNoVersionOlderDate;
    Package pkg({"new payload"});
    TKvXInstFileObject f;
    f.FileName = target;
    f.FileVersion = byDate ? "0.0.0.0" : "5.2.0.5";
    f.Date = row.State == kZeroDate ? 0 : kPayloadDate;
    f.OverwriteMode = row.Mode;
    f.Container = pkg.Container();
    f.CreateUndo = true;
    Dialogs d;
    d.Answers = {row.Answer};
    std::unique_ptr<TKvXInstCustomObject> undo;
    const bool ok = f.Execute(undo);
    EXPECT_EQ(ok, row.Replaced);
    if (row.Replaced)
        EXPECT_EQ(ReadFile(target), "new payload");
    else
        EXPECT_TRUE(ReadFile(target).starts_with("old"));
    EXPECT_EQ(d.Asked > 0, row.Asked);
    EXPECT_EQ(undo != nullptr, row.Replaced);
    EXPECT_EQ(f.Skipped, !row.Replaced);
    EXPECT_EQ(ErrorObject.Code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OverwriteTable,
    testing::Values(
        // a missing target is always written, without a question
        DecisionRow{omReplace, kMissing, mrNo, true, false}, DecisionRow{omKeep, kMissing, mrNo, true, false},
        DecisionRow{omAsk, kMissing, mrNo, true, false}, DecisionRow{omNewer, kMissing, mrNo, true, false},
        DecisionRow{omNewerAsk, kMissing, mrNo, true, false}, DecisionRow{omAskRename, kMissing, mrCancel, true, false},
        // 0 replaces, 1 keeps, whatever the versions
        DecisionRow{omReplace, kNewer, mrNo, true, false}, DecisionRow{omKeep, kOlder, mrYes, false, false},
        // 2 asks
        DecisionRow{omAsk, kOlder, mrYes, true, true}, DecisionRow{omAsk, kOlder, mrNo, false, true},
        // 3: versions (5.2 keeps 5.10; the build decides between equal versions)
        DecisionRow{omNewer, kOlder, mrNo, true, false}, DecisionRow{omNewer, kNewer, mrYes, false, false},
        DecisionRow{omNewer, kLowerBuild, mrYes, false, false}, DecisionRow{omNewer, kEqualBuild, mrYes, true, false},
        // 3 without versions: dates, and a zero date replaces
        DecisionRow{omNewer, kNoVersionOlderDate, mrNo, true, false},
        DecisionRow{omNewer, kNoVersionNewerDate, mrYes, false, false},
        DecisionRow{omNewer, kZeroDate, mrNo, true, false},
        // 4 asks only when not newer
        DecisionRow{omNewerAsk, kOlder, mrNo, true, false}, DecisionRow{omNewerAsk, kNewer, mrNo, false, true},
        DecisionRow{omNewerAsk, kNewer, mrYes, true, true}, DecisionRow{omNewerAsk, kLowerBuild, mrNo, false, true},
        // 5: Overwrite goes ahead, Cancel keeps
        DecisionRow{omAskRename, kOlder, mrRetry, true, true}, DecisionRow{omAskRename, kOlder, mrCancel, false, true},
        // an unknown mode goes ahead without asking
        DecisionRow{9, kNewer, mrNo, true, false}));

TEST(KvXInstOverwrite, VersionsCompareNumerically)
{
    const TKvVersion v52{5, 2, 0, 0}, v510{5, 10, 0, 1}, v51{5, 1, 0, 0}, none{};
    EXPECT_FALSE(IsNewerFile(v52, 0, v510, 0));  // 5.2 does not replace 5.10
    EXPECT_TRUE(IsNewerFile(v510, 0, v52, 0));
    EXPECT_FALSE(IsNewerFile(v51, 0, v510, 0));  // 5.1 and 5.10 are not the same version
    EXPECT_TRUE(IsNewerFile(TKvVersion{5, 2, 9, 3}, 0, TKvVersion{5, 2, 0, 3}, 0));  // release not compared
    EXPECT_FALSE(IsNewerFile(none, 1.0, v52, 2.0));  // one side without version: the dates decide
    EXPECT_TRUE(IsNewerFile(none, 2.0, v52, 2.0));
    EXPECT_FALSE(IsNewerFile(none, 1.0, none, 2.0));
    EXPECT_TRUE(IsNewerFile(none, 0, none, 2.0));
}

TEST_F(KvXInstFileObjectsTest, TheQuestionNamesBothFiles)
{
    const std::string target = Path("q.txt");
    MakeVersioned(target, "5.1.0.0", kPayloadDate, "old");
    std::string t = target;
    Dialogs d;
    d.Answers = {mrNo};
    EXPECT_FALSE(OverwriteDecision(omAsk, t, "5.2.0.1", 0));
    ASSERT_EQ(d.Texts.size(), 1u);
    EXPECT_TRUE(d.Texts[0].starts_with(target + " exists (version 5.1.0.0, ")) << d.Texts[0];
    EXPECT_TRUE(d.Texts[0].ends_with(". Replace it?\r\nNew: version 5.2.0.1, ")) << d.Texts[0];
}

TEST_F(KvXInstFileObjectsTest, RenameAsksAgainUntilTheNameIsFree)
{
    const std::string target = Path("app/prog.dat");
    const std::string taken = Path("app/taken.dat");
    MakeVersioned(target, "", 0, "old");
    WriteFile(taken, "other");
    Package pkg({"new payload"});
    TKvXInstFileObject f;
    f.FileName = target;
    f.OverwriteMode = omAskRename;
    f.Container = pkg.Container();
    f.CreateUndo = true;
    Dialogs d;
    d.Answers = {mrOk};  // Rename
    d.Names = {"taken.dat", "sub/x.dat", "", "fresh.dat"};
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(f.Execute(undo));
    EXPECT_EQ(d.Queried, 4);
    EXPECT_EQ(f.FileName, Path("app/fresh.dat"));
    EXPECT_EQ(ReadFile(Path("app/fresh.dat")), "new payload");
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(ReadFile(taken), "other");
    ASSERT_TRUE(undo);
    EXPECT_EQ(static_cast<TKvXInstDelFileObject&>(*undo).FileName, Path("app/fresh.dat"));
}

TEST_F(KvXInstFileObjectsTest, CancelledRenameBoxSkips)
{
    const std::string target = Path("t.dat");
    WriteFile(target, "old");
    TKvXInstTextFileObject t;
    t.FileName = target;
    t.Content = "new";
    t.OverwriteMode = omAskRename;
    t.CreateUndo = true;
    Dialogs d;
    d.Answers = {mrOk};  // Rename, then the box is cancelled (no names)
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_FALSE(t.Execute(undo));
    EXPECT_TRUE(t.Skipped);
    EXPECT_EQ(undo, nullptr);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(d.Queried, 0);

    // Headless, the input box is always cancelled.
    TKvXInstTextFileObject h;
    h.FileName = target;
    h.Content = "new";
    h.OverwriteMode = omAskRename;
    Dialogs again;
    again.Answers = {mrOk};
    TKvInputQueryScope headless([](const std::string&, const std::string&, std::string&) { return false; });
    EXPECT_FALSE(h.Execute(undo));
    EXPECT_EQ(ReadFile(target), "old");
}

// ---- payloads ----

TEST_F(KvXInstFileObjectsTest, PayloadModeAndDate)
{
    Package pkg({"\x7f" "ELF\x02\x01 binary"s, "#!/bin/sh\necho hi\n", "plain text"});
    const double date = Local(2021, 3, 4, 5, 6, 7);  // odd seconds: a DOS date keeps 6
    struct Case {
        int Index;
        const char* Name;
        unsigned Mode;
    } cases[] = {{0, "prog", 0755}, {1, "script", 0755}, {2, "readme.txt", 0644}};
    for (const Case& c : cases) {
        TKvXInstFileObject f;
        f.FileName = Path(std::string("bin/") + c.Name);
        f.PayloadIndex = c.Index;
        f.Date = date;
        f.Container = pkg.Container();
        ASSERT_TRUE(fs::create_directories(Path("bin")) || fs::exists(Path("bin")));
        std::unique_ptr<TKvXInstCustomObject> undo;
        ASSERT_TRUE(f.Execute(undo)) << c.Name;
        EXPECT_EQ(undo, nullptr) << "no undo record without CreateUndo";
        EXPECT_EQ(ModeOf(f.FileName), c.Mode) << c.Name;
        EXPECT_DOUBLE_EQ(FileDateOf(f.FileName), Local(2021, 3, 4, 5, 6, 6)) << c.Name;
    }
    // Only the payloads are left in the folder: no temporary file.
    EXPECT_EQ(SubFolderNames(Path("bin")).size(), 0u);
    EXPECT_EQ(FileEntryNames(Path("bin")), (std::vector<std::string>{"prog", "readme.txt", "script"}));
}

// A payload written beside the user's own ".tmp" files leaves them alone, and a link under a
// name an earlier temporary took is not written through.
TEST_F(KvXInstFileObjectsTest, PayloadLeavesTheFilesBesideItAndFollowsNoLink)
{
    Package pkg({"RIFF sound"});
    WriteFiles({{"sounds/mail.tmp", "the user's"}, {"sounds/mail2.tmp", "the user's too"}, {"outside/theirs", "theirs"}});
    fs::create_symlink(Path("outside/theirs"), Path("sounds/mail1.tmp"));
    TKvXInstFileObject f;
    f.FileName = Path("sounds/mail.wav");
    f.Container = pkg.Container();
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(f.Execute(undo));
    EXPECT_EQ(ReadFile(f.FileName), "RIFF sound");
    EXPECT_EQ(ReadFile(Path("sounds/mail.tmp")), "the user's");
    EXPECT_EQ(ReadFile(Path("sounds/mail2.tmp")), "the user's too");
    EXPECT_TRUE(fs::is_symlink(Path("sounds/mail1.tmp")));
    EXPECT_EQ(ReadFile(Path("outside/theirs")), "theirs");
    EXPECT_EQ(FileEntryNames(Path("sounds")), (std::vector<std::string>{"mail.tmp", "mail.wav", "mail1.tmp", "mail2.tmp"}));
}

TEST_F(KvXInstFileObjectsTest, DamagedPayloadKeepsTheOldFile)
{
    const std::string target = Path("app/prog");
    WriteFile(target, "old program");
    Package pkg({std::string(4000, 'x') + "payload"});
    pkg.Damage(0);
    TKvXInstFileObject f;
    f.FileName = target;
    f.Container = pkg.Container();
    f.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_FALSE(f.Execute(undo));
    // The package is damaged (code 3), not the target unwritable.
    EXPECT_EQ(ErrorObject.Code, keDamagedContainer);
    EXPECT_EQ(ErrorObject.Message, target);
    EXPECT_FALSE(f.Skipped);
    EXPECT_EQ(undo, nullptr);
    EXPECT_EQ(ReadFile(target), "old program");
    EXPECT_EQ(FileEntryNames(Path("app")), std::vector<std::string>{"prog"});

    // No container or a missing folder: error 10; an index beyond the package's table: the
    // package is damaged.
    TKvXInstFileObject g;
    g.FileName = Path("app/other");
    EXPECT_FALSE(g.Execute(undo));
    EXPECT_EQ(ErrorObject.Code, keFileNotCreated);
    Package good({"a"});
    g.Container = good.Container();
    g.PayloadIndex = 1;
    EXPECT_FALSE(g.Execute(undo));
    EXPECT_EQ(ErrorObject.Code, keDamagedContainer);
    g.PayloadIndex = 0;
    g.FileName = Path("missing/other");
    EXPECT_FALSE(g.Execute(undo));
    EXPECT_EQ(ErrorObject.Message, Path("missing/other"));
}

TEST_F(KvXInstFileObjectsTest, ReadOnlyTargetIsReplaced)
{
    const std::string target = Path("ro.txt");
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    Package pkg({"new"});
    TKvXInstFileObject f;
    f.FileName = target;
    f.Container = pkg.Container();
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(f.Execute(undo));
    EXPECT_EQ(ReadFile(target), "new");

    TKvXInstTextFileObject t;
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    t.FileName = target;
    t.Content = "text";
    ASSERT_TRUE(t.Execute(undo));
    EXPECT_EQ(ReadFile(target), "text");
}

TEST_F(KvXInstFileObjectsTest, UndoRecordsCarryTheMakersPlace)
{
    TKvXInstTextFileObject t;
    t.FileName = Path("t.txt");
    t.Content = "x";
    t.CreateUndo = true;
    t.Stage = 7;
    t.Language = 0x407;
    t.Component = 3;
    t.ErrorMode = 2;
    t.Text = "note";
    t.Conditions = {icPreviousVersion};
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(t.Execute(undo));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->TypeCode, kInstDelFileObject);
    EXPECT_EQ(undo->Stage, 7);
    EXPECT_EQ(undo->Language, 0x407);
    EXPECT_EQ(undo->Component, 3);
    EXPECT_EQ(undo->ErrorMode, 0);
    EXPECT_TRUE(undo->UninstallOnly);
    EXPECT_FALSE(undo->CreateUndo);
    EXPECT_EQ(undo->Text, "");
    EXPECT_EQ(undo->Conditions, (TKvXInstConditions{icAlways}));

    // The undo record removes the file.
    std::unique_ptr<TKvXInstCustomObject> none;
    EXPECT_TRUE(undo->Execute(none));
    EXPECT_FALSE(fs::exists(Path("t.txt")));
}

// ---- folders, copies, deletions, renames ----

TEST_F(KvXInstFileObjectsTest, FolderObjects)
{
    TKvXInstFolderObject f;
    f.Folder = Path("a/b/c/");
    f.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(f.Execute(undo));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->TypeCode, kInstDelFolderObject);
    EXPECT_EQ(undo->GetDisplayText(), Path("a/b/c/"));

    WriteFile(Path("a/b/c/keep"), "x");
    std::unique_ptr<TKvXInstCustomObject> none;
    EXPECT_FALSE(undo->Execute(none)) << "only an empty folder goes";
    fs::remove(Path("a/b/c/keep"));
    EXPECT_TRUE(undo->Execute(none));
    EXPECT_FALSE(fs::exists(Path("a/b/c")));

    WriteFile(Path("file"), "x");
    TKvXInstFolderObject bad;
    bad.Folder = Path("file/sub/");
    EXPECT_FALSE(bad.Execute(none));
    EXPECT_EQ(ErrorObject.Code, keFolderNotCreated);
    EXPECT_EQ(ErrorObject.Message, Path("file/sub/"));
}

TEST_F(KvXInstFileObjectsTest, CopyAndRenameUseTheSourcesVersion)
{
    MakeVersioned(Path("src/lib.so"), "5.2.0.0", kPayloadDate, "new");
    MakeVersioned(Path("dst/lib.so"), "5.10.0.0", kPayloadDate, "old");
    TKvXInstCopyFileObject c;
    c.Source = Path("src/lib.so");
    c.FileName = Path("dst/lib.so");
    c.OverwriteMode = omNewer;
    c.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_FALSE(c.Execute(undo));  // 5.2 keeps 5.10
    EXPECT_TRUE(c.Skipped);
    EXPECT_TRUE(ReadFile(Path("dst/lib.so")).starts_with("old"));
    c.OverwriteMode = omReplace;
    ASSERT_TRUE(c.Execute(undo));
    EXPECT_TRUE(ReadFile(Path("dst/lib.so")).starts_with("new"));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->GetDisplayText(), Path("dst/lib.so"));

    TKvXInstRenameFileObject r;
    r.Source = Path("src/lib.so");
    r.FileName = Path("src/lib.bak");
    ASSERT_TRUE(r.Execute(undo));
    EXPECT_FALSE(fs::exists(Path("src/lib.so")));
    EXPECT_TRUE(fs::exists(Path("src/lib.bak")));
    // A rename whose source is missing keeps the target.
    r.Source = Path("src/none");
    EXPECT_FALSE(r.Execute(undo));
    EXPECT_FALSE(r.Skipped);
    EXPECT_TRUE(fs::exists(Path("src/lib.bak")));
    // A rename onto itself keeps the file.
    r.Source = Path("src/lib.bak");
    EXPECT_TRUE(r.Execute(undo));
    EXPECT_TRUE(fs::exists(Path("src/lib.bak")));
}

TEST_F(KvXInstFileObjectsTest, DeleteFileTakesHelpCompanions)
{
    for (const char* name : {"h/Guide.HLP", "h/Guide.GID", "h/Guide.FTS", "h/Guide.txt"}) WriteFile(Path(name), "x");
    TKvXInstDelFileObject d;
    d.FileName = Path("h/Guide.HLP");
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(d.Execute(undo));
    EXPECT_EQ(FileEntryNames(Path("h")), std::vector<std::string>{"Guide.txt"});
    // Missing help file: the companions go and the result is true.
    WriteFile(Path("h/Other.gid"), "x");
    d.FileName = Path("h/Other.hlp");
    EXPECT_TRUE(d.Execute(undo));
    EXPECT_FALSE(fs::exists(Path("h/Other.gid")));
    // A read-only file is deleted; a folder is not.
    WriteFile(Path("h/ro"), "x");
    ::chmod(Path("h/ro").c_str(), 0444);
    d.FileName = Path("h/ro");
    EXPECT_TRUE(d.Execute(undo));
    EXPECT_FALSE(fs::exists(Path("h/ro")));
    fs::create_directories(Path("h/dir"));
    d.FileName = Path("h/dir");
    EXPECT_FALSE(d.Execute(undo));
    EXPECT_TRUE(fs::is_directory(Path("h/dir")));
}

TEST_F(KvXInstFileObjectsTest, DeleteByMasksNeverFollowsALink)
{
    WriteFiles({{"outside/precious.txt", "keep"},
                {"app/a.txt", "x"},
                {"app/b.dat", "x"},
                {"app/sub/c.txt", "x"},
                {"app/sub/deeper/d.txt", "x"}});
    fs::create_directory_symlink(Path("outside"), Path("app/link"));
    TKvXInstDelFilesObject d;
    d.Folder = Path("app");
    d.Masks = "*.txt;*.TXT";
    d.SubFolders = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(d.Execute(undo));
    EXPECT_EQ(ReadFile(Path("outside/precious.txt")), "keep");
    EXPECT_TRUE(fs::exists(Path("app/b.dat")));
    EXPECT_FALSE(fs::exists(Path("app/a.txt")));
    EXPECT_FALSE(fs::exists(Path("app/sub/c.txt")));
    EXPECT_FALSE(fs::exists(Path("app/sub/deeper/d.txt")));
    EXPECT_TRUE(fs::is_directory(Path("app/sub/deeper")));  // folders stay

    // "*.*" takes every file, also the link, but never what it points to.
    d.Masks = "*.*";
    ASSERT_TRUE(d.Execute(undo));
    EXPECT_FALSE(fs::exists(Path("app/b.dat")));
    EXPECT_FALSE(fs::is_symlink(Path("app/link")));
    EXPECT_EQ(ReadFile(Path("outside/precious.txt")), "keep");
}

// A file in a folder that may be listed but not searched, or below one, cannot be looked at, nor
// deleted: the deletion, by its path or by masks, fails, never taking the file for one that is
// not there. Nor does a deletion by masks succeed when a sub-folder cannot be listed (its files
// may match); a folder that is not there holds nothing to delete.
// Run as the owner of the folder, not as root (whom no mode stops): as root the folder is given
// to "nobody" and the deletions made by a child running as that user.
TEST_F(KvXInstFileObjectsTest, AFileThatCannotBeLookedAtIsNotTakenForGone)
{
    constexpr uid_t kNobody = 65534;
    WriteFiles({{"app/locked/a.txt", "x"}, {"app/shut/inner/b.txt", "x"}, {"app/tree/unlisted/c.txt", "x"}});
    const std::string locked = Path("app/locked");
    const std::string shut = Path("app/shut");
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ::chmod(root.Path().c_str(), 0755);
        for (const char* name : {"app", "app/locked", "app/locked/a.txt", "app/shut", "app/shut/inner",
                                 "app/shut/inner/b.txt", "app/tree", "app/tree/unlisted", "app/tree/unlisted/c.txt"})
            ASSERT_EQ(::lchown(Path(name).c_str(), kNobody, kNobody), 0) << name;
    }
    ::chmod(locked.c_str(), 0600);
    ::chmod(shut.c_str(), 0600);
    ::chmod(Path("app/tree/unlisted").c_str(), 0300);
    // Each answer that is wrong sets a bit of its own.
    const auto deletions = [&] {
        int wrong = 0;
        if (DeleteOneFile(locked + "/a.txt")) wrong |= 1;
        TKvXInstDelFilesObject d;
        d.Folder = locked;
        d.Masks = "*.txt";
        std::unique_ptr<TKvXInstCustomObject> undo;
        if (d.Execute(undo)) wrong |= 2;
        if (DeleteOneFile(shut + "/inner/b.txt")) wrong |= 4;
        d.Folder = Path("app/tree");
        d.SubFolders = true;
        if (d.Execute(undo)) wrong |= 8;
        d.Folder = Path("app/none");
        if (!d.Execute(undo)) wrong |= 16;
        return wrong;
    };
    if (!asRoot) {
        EXPECT_EQ(deletions(), 0);
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
            ::_exit(dropped ? deletions() : 64);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ::chmod(locked.c_str(), 0700);
    ::chmod(shut.c_str(), 0700);
    ::chmod(Path("app/tree/unlisted").c_str(), 0700);
    EXPECT_EQ(ReadFile(locked + "/a.txt"), "x");
    EXPECT_EQ(ReadFile(shut + "/inner/b.txt"), "x");
    EXPECT_EQ(ReadFile(Path("app/tree/unlisted/c.txt")), "x");
}

// The sub-folders s0, s1, ... of the folder app<trial>/ of place, each holding a file of that
// name and mode, and beside each a link to outside in links<trial>/: the pairs an
// EntryExchanger exchanges.
std::vector<std::pair<std::string, std::string>> SwappableSubFolders(const std::string& place, int trial,
                                                                     const std::string& outside, int count,
                                                                     const std::string& file, unsigned mode)
{
    const std::string app = place + "app" + std::to_string(trial) + "/";
    const std::string links = place + "links" + std::to_string(trial) + "/";
    fs::create_directories(links);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        WriteFile(app + "s" + n + "/" + file, "x");
        ::chmod((app + "s" + n + "/" + file).c_str(), mode);
        fs::create_directory_symlink(outside, links + "l" + n);
        pairs.emplace_back(app + "s" + n, links + "l" + n);
    }
    return pairs;
}

// A process that may write inside the folder exchanges its sub-folders with links to a folder
// of matching read-only files outside (renameat2 with RENAME_EXCHANGE), round after round,
// while the files are deleted by masks: the deletion never reaches through a link, so nothing
// outside goes or has its mode changed. The trees live in memory where there is such a folder.
TEST_F(KvXInstFileObjectsTest, DeleteByMasksNeverFollowsALinkSwappedInDuringTheDeletion)
{
    constexpr int kSubFolders = 300;
    constexpr int kOutsideFiles = 50;
    const qbtest::ScratchFolder place(Path(""));
    const int trials = place.InMemory() ? 6 : 2;
    const std::string outside = place.Path() + "outside/";
    for (int i = 0; i < kOutsideFiles; ++i) {
        WriteFile(outside + "keep" + std::to_string(i) + ".txt", "keep");
        ::chmod((outside + "keep" + std::to_string(i) + ".txt").c_str(), 0444);
    }
    for (int trial = 0; trial < trials; ++trial) {
        const std::string app = place.Path() + "app" + std::to_string(trial) + "/";
        auto pairs = SwappableSubFolders(place.Path(), trial, outside, kSubFolders, "own.txt", 0444);
        TKvXInstDelFilesObject d;
        d.Folder = app;
        d.Masks = "*.txt";
        d.SubFolders = true;
        std::unique_ptr<TKvXInstCustomObject> undo;
        {
            const qbtest::EntryExchanger exchanger(std::move(pairs));
            (void)d.Execute(undo);
        }
        int kept = 0, readOnly = 0;
        for (int i = 0; i < kOutsideFiles; ++i) {
            const std::string file = outside + "keep" + std::to_string(i) + ".txt";
            kept += fs::exists(file);
            readOnly += fs::exists(file) && ModeOf(file) == 0444;
        }
        EXPECT_EQ(kept, kOutsideFiles) << "trial " << trial;
        EXPECT_EQ(readOnly, kOutsideFiles) << "trial " << trial;
        if (kept != kOutsideFiles || readOnly != kOutsideFiles) break;
    }
}

// A link to a read-only file outside, met where a file is deleted or made writable, is taken as
// itself: the link goes, and the file it points to stays with its mode. A read-only file itself
// is made writable.
TEST_F(KvXInstFileObjectsTest, ALinkToAReadOnlyFileOutsideKeepsThatFilesMode)
{
    WriteFiles({{"outside/ro.txt", "keep"}, {"app/own.txt", "x"}, {"app/sub/other.dat", "x"}});
    const std::string target = Path("outside/ro.txt");
    ::chmod(target.c_str(), 0444);
    ::chmod(Path("app/own.txt").c_str(), 0444);
    for (const char* link : {"app/link.txt", "app/link.hlp", "app/link.gid", "app/sub/link.txt"})
        fs::create_symlink(target, Path(link));

    ClearReadOnly(Path("app/link.txt"));
    EXPECT_EQ(ModeOf(target), 0444u);
    EXPECT_TRUE(fs::is_symlink(Path("app/link.txt")));
    ClearReadOnly(Path("app/own.txt"));
    EXPECT_EQ(ModeOf(Path("app/own.txt")), 0644u);

    TKvXInstDelFileObject one;
    one.FileName = Path("app/link.txt");
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_TRUE(one.Execute(undo));
    EXPECT_FALSE(fs::is_symlink(Path("app/link.txt")));

    TKvXInstDelFilesObject d;  // a link named as a help file takes its companions with it
    d.Folder = Path("app");
    d.Masks = "*.hlp;*.txt";
    d.SubFolders = true;
    EXPECT_TRUE(d.Execute(undo));
    for (const char* gone : {"app/link.hlp", "app/link.gid", "app/sub/link.txt", "app/own.txt"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path(gone)))) << gone;
    EXPECT_TRUE(fs::exists(Path("app/sub/other.dat")));
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_EQ(ModeOf(target), 0444u);
}

// Read-only files of the folder exchanged with links to read-only files outside, round after
// round, while they are made writable one by one: the mode change never reaches through a link.
TEST_F(KvXInstFileObjectsTest, ClearReadOnlyNeverFollowsALinkSwappedIn)
{
    constexpr int kFiles = 40;
    constexpr int kRounds = 100;
    const qbtest::ScratchFolder place(Path(""));
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<int> own;  // the folder's files, wherever they are at the moment
    for (int i = 0; i < kFiles; ++i) {
        const std::string n = std::to_string(i);
        WriteFile(place.Path() + "outside/keep" + n, "keep");
        ::chmod((place.Path() + "outside/keep" + n).c_str(), 0444);
        WriteFile(place.Path() + "app/f" + n, "x");
        own.push_back(::open((place.Path() + "app/f" + n).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(own.back(), 0);
        fs::create_directories(place.Path() + "links");
        fs::create_symlink(place.Path() + "outside/keep" + n, place.Path() + "links/l" + n);
        pairs.emplace_back(place.Path() + "app/f" + n, place.Path() + "links/l" + n);
    }
    {
        const qbtest::EntryExchanger exchanger(std::move(pairs));
        for (int round = 0; round < kRounds; ++round) {
            for (const int fd : own) ::fchmod(fd, 0444);
            for (int i = 0; i < kFiles; ++i) ClearReadOnly(place.Path() + "app/f" + std::to_string(i));
        }
    }
    for (const int fd : own) ::close(fd);
    int readOnly = 0;
    for (int i = 0; i < kFiles; ++i) readOnly += ModeOf(place.Path() + "outside/keep" + std::to_string(i)) == 0444;
    EXPECT_EQ(readOnly, kFiles);
}

TEST_F(KvXInstFileObjectsTest, CopyByMasks)
{
    WriteFiles({{"src/a.txt", "a"}, {"src/b.dat", "b"}, {"src/sub/c.txt", "c"}});
    TKvXInstCopyFilesObject c;
    c.SourceFolder = Path("src");
    c.Folder = Path("dst");
    c.Masks = "*.txt";
    c.SubFolders = true;
    c.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(c.Execute(undo));
    EXPECT_EQ(ReadFile(Path("dst/a.txt")), "a");
    EXPECT_EQ(ReadFile(Path("dst/sub/c.txt")), "c");
    EXPECT_FALSE(fs::exists(Path("dst/b.dat")));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->TypeCode, kInstDelFilesObject);
    EXPECT_EQ(undo->GetDisplayText(), Path("dst") + "*.txt");

    // No match: no target folder.
    c.Folder = Path("none");
    c.Masks = "*.xyz";
    std::unique_ptr<TKvXInstCustomObject> second;
    ASSERT_TRUE(c.Execute(second));
    EXPECT_FALSE(fs::exists(Path("none")));

    // The undo record deletes the copies again.
    std::unique_ptr<TKvXInstCustomObject> none;
    ASSERT_TRUE(undo->Execute(none));
    EXPECT_FALSE(fs::exists(Path("dst/a.txt")));
    EXPECT_FALSE(fs::exists(Path("dst/sub/c.txt")));
    EXPECT_TRUE(fs::exists(Path("src/a.txt")));

    // A kept file makes the copy a skip, without an undo record.
    WriteFile(Path("dst/a.txt"), "mine");
    c.Folder = Path("dst");
    c.Masks = "a.txt";
    c.OverwriteMode = omKeep;
    std::unique_ptr<TKvXInstCustomObject> third;
    EXPECT_FALSE(c.Execute(third));
    EXPECT_TRUE(c.Skipped);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(ReadFile(Path("dst/a.txt")), "mine");
}

TEST_F(KvXInstFileObjectsTest, RenameByMasks)
{
    WriteFiles({{"r/one.OLD", "1"}, {"r/two.OLD", "2"}, {"r/three.dat", "3"}, {"r/sub/four.OLD", "4"}});
    TKvXInstRenameFilesObject r;
    r.Folder = Path("r");
    r.OldMasks = "*.OLD;*.dat";
    r.Masks = "*.TXT;noext";
    r.SubFolders = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(r.Execute(undo));
    EXPECT_EQ(FileEntryNames(Path("r")), (std::vector<std::string>{"one.TXT", "three", "two.TXT"}));
    EXPECT_EQ(FileEntryNames(Path("r/sub")), std::vector<std::string>{"four.TXT"});
    EXPECT_EQ(ReadFile(Path("r/one.TXT")), "1");

    // An old mask that matches files but has no partner: code 8 with the display text.
    WriteFile(Path("r/five.bak"), "5");
    r.OldMasks = "*.none;*.bak";
    r.Masks = "*.x";
    EXPECT_FALSE(r.Execute(undo));
    EXPECT_EQ(ErrorObject.Code, keScriptObjectFailed);
    EXPECT_EQ(ErrorObject.Message, r.GetDisplayText());
    EXPECT_TRUE(fs::exists(Path("r/five.bak")));
    // Without a matching file the missing partner does not matter.
    r.OldMasks = "*.x;*.none";
    EXPECT_TRUE(r.Execute(undo));
}

// The install folder ("<install>") set for the lifetime of the object.
class InstallFolderScope {
public:
    explicit InstallFolderScope(const std::string& folder) : old_(kvinst::MacroInstall) { kvinst::MacroInstall = folder; }
    ~InstallFolderScope() { kvinst::MacroInstall = old_; }
    InstallFolderScope(const InstallFolderScope&) = delete;
    InstallFolderScope& operator=(const InstallFolderScope&) = delete;

private:
    std::string old_;
};

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A sub-folder of the install folder that is a link to a folder of the user's is never written
// through by the copy by masks: the copies into it fail, the user's read-only file of the same
// name stays as it was, and the copies beside it are made. The rename by masks takes no link
// for a sub-folder either.
TEST_F(KvXInstFileObjectsTest, CopyAndRenameByMasksWriteThroughNoLinkBelowTheInstallFolder)
{
    WriteFiles({{"src/a.txt", "a"}, {"src/sub/keep.txt", "new"}, {"outside/keep.txt", "theirs"},
                {"outside/u.OLD", "theirs"}, {"app/x.OLD", "x"}});
    ::chmod(Path("outside/keep.txt").c_str(), 0444);
    fs::create_directory_symlink(Path("outside"), Path("app/sub"));
    const InstallFolderScope install(Path("app/"));
    TKvXInstCopyFilesObject c;
    c.SourceFolder = Path("src");
    c.Folder = Path("app");
    c.Masks = "*.txt";
    c.SubFolders = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_FALSE(c.Execute(undo));
    EXPECT_EQ(ReadFile(Path("app/a.txt")), "a");
    EXPECT_EQ(ReadFile(Path("outside/keep.txt")), "theirs");
    EXPECT_EQ(ModeOf(Path("outside/keep.txt")), 0444u);
    // A folder named with ".." is taken where it lies: out of the install folder, as given.
    c.Folder = Path("app/../elsewhere");
    c.SubFolders = false;
    EXPECT_TRUE(c.Execute(undo));
    EXPECT_EQ(ReadFile(Path("elsewhere/a.txt")), "a");

    TKvXInstRenameFilesObject r;
    r.Folder = Path("app");
    r.OldMasks = "*.OLD";
    r.Masks = "*.TXT";
    r.SubFolders = true;
    EXPECT_TRUE(r.Execute(undo));
    EXPECT_EQ(ReadFile(Path("app/x.TXT")), "x");
    EXPECT_EQ(NamesIn(Path("outside")), (std::vector<std::string>{"keep.txt", "u.OLD"}));
}

// A process that may write in the install folder exchanges its sub-folders with links to a folder
// of the user's, round after round, while files are copied and renamed into them by masks:
// nothing is written, renamed or made writable there. A few trials.
TEST_F(KvXInstFileObjectsTest, CopyAndRenameByMasksNeverWriteThroughALinkSwappedIn)
{
    constexpr int kSubFolders = 30;
    const qbtest::ScratchFolder place(Path(""));
    const int trials = place.InMemory() ? 3 : 2;
    const std::string outside = place.Path() + "outside/";
    WriteFile(outside + "keep.txt", "theirs");
    ::chmod((outside + "keep.txt").c_str(), 0444);
    WriteFile(outside + "u.OLD", "theirs");
    for (int i = 0; i < kSubFolders; ++i) WriteFile(place.Path() + "src/s" + std::to_string(i) + "/keep.txt", "new");
    for (int trial = 0; trial < trials; ++trial) {
        const std::string app = place.Path() + "app" + std::to_string(trial) + "/";
        auto pairs = SwappableSubFolders(place.Path(), trial, outside, kSubFolders, "x.OLD", 0644);
        const InstallFolderScope install(app);
        TKvXInstCopyFilesObject c;
        c.SourceFolder = place.Path() + "src";
        c.Folder = app;
        c.Masks = "*.txt";
        c.SubFolders = true;
        TKvXInstRenameFilesObject r;
        r.Folder = app;
        r.OldMasks = "*.OLD";
        r.Masks = "*.TXT";
        r.SubFolders = true;
        std::unique_ptr<TKvXInstCustomObject> undo;
        {
            const qbtest::EntryExchanger exchanger(std::move(pairs));
            (void)c.Execute(undo);
            (void)r.Execute(undo);
        }
        EXPECT_EQ(NamesIn(outside), (std::vector<std::string>{"keep.txt", "u.OLD"})) << "trial " << trial;
        EXPECT_EQ(ReadFile(outside + "keep.txt"), "theirs") << "trial " << trial;
        EXPECT_EQ(ModeOf(outside + "keep.txt"), 0444u) << "trial " << trial;
        if (HasFailure()) break;
    }
}

}  // namespace
