// Empty and relative paths: every object that acts on a file, folder, mask, group or link,
// and every record of an uninstall log, refuses them instead of acting in the current folder
// (or beside the start menu); nothing below the test root changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstTypes.h"
#include "installer/KvXUndo.h"
#include "platform/SpecialFolders.h"
#include "installer/InstallerTestUtil.h"
#include "installer/MachineState.h"

namespace fs = std::filesystem;
using namespace insttest;
using namespace kvinst;

namespace {

using TMake = std::function<std::unique_ptr<TKvXInstCustomObject>(const std::string& bad)>;

// Make turns a field setter into a factory. Each call builds a new T with CreateUndo set, lets the
// setter place the bad path, and returns the object as the base type, so cases of different
// classes fit in one vector.
template <class T>
TMake Make(std::function<void(T&, const std::string&)> set)
{
    return [set](const std::string& bad) {
        auto o = std::make_unique<T>();
        // With CreateUndo on, an object that acted despite the bad path would hand back an undo
        // record, which the check on undo would then catch.
        o->CreateUndo = true;
        set(*o, bad);
        return std::unique_ptr<TKvXInstCustomObject>(std::move(o));
    };
}

// One kind of object under test: a name for the trace, its factory, the ErrorObject code every
// refusal must leave, and the paths tried one after another.
struct Case {
    std::string name;
    TMake make;
    int32_t code;
    std::vector<std::string> bad;  // the paths tried
};

// The current folder of the test: a folder below the root holding files every mask matches.
class PathSafetyTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        // The trailing slash lets file names be appended directly, as in the loop below.
        work_ = root.Path() + "work/";
        // These entries make the relative paths real: "a.txt", "sub" and "rel/sub/" from kBadPaths
        // all exist here. The masks "*.flt" and "*.txt" match files at both levels, so acting in
        // the current folder would visibly change something.
        for (const char* f : {"a.flt", "a.txt", "a.old", "sub/b.flt", "sub/b.txt", "rel/sub/c.flt"})
            WriteFile(work_ + f, "x");
        fs::create_directories(Programs());
        // What "../x" below the start menu would reach.
        WriteFile(Programs() + "../x/keep.txt", "x");
        WriteFile(Programs() + "../a.desktop", "x");
        // A good source outside the work folder, so in copy and link cases only the bad side of
        // the pair is wrong.
        WriteFile(root.Path() + "src/s.flt", "x");
        // The old current folder is restored in TearDown before the base TearDown, so the process
        // does not stay inside the test root.
        old_ = fs::current_path();
        fs::current_path(work_);
    }
    void TearDown() override
    {
        fs::current_path(old_);
        InstallerTest::TearDown();
    }
    static std::string Programs() { return platform::SpecialFolderPath(platform::sfPrograms); }
    std::string Src() const { return root.Path() + "src/"; }

    std::string work_;
    fs::path old_;
};

// The empty path, plus relative paths to a file, a nested folder with a trailing slash, and a
// plain folder, all relative to work_.
const std::vector<std::string> kBadPaths = {"", "a.txt", "rel/sub/", "sub"};
// Group names that are empty or step outside with "..", written with slashes or backslashes, or
// start with "./".
const std::vector<std::string> kBadNames = {"", "..", "../x", "a/../../x", "\\..\\x", "./x"};
const std::vector<std::string> kBadLinks = {"", "../a.lnk", "x/../../a.lnk", "..\\a.lnk", "./a.lnk"};

// A copy or rename of one file: the bad path as target, then as source (the other a good file).
template <class T>
std::vector<Case> TargetAndSource(const std::string& name, const std::string& good)
{
    std::vector<Case> cases;
    // Two cases per class. With badTarget true, the bad path goes in FileName and src + "s.flt" in
    // Source. With it false, the bad path goes in Source and the target is src + "t.flt". Both
    // expect keFileNotCreated.
    for (const bool badTarget : {true, false}) {
        cases.push_back({name + (badTarget ? " to" : " from"),
                         Make<T>([good, badTarget](auto& o, auto& p) {
                             o.FileName = badTarget ? p : good + "t.flt";
                             o.Source = badTarget ? good + "s.flt" : p;
                         }),
                         keFileNotCreated, kBadPaths});
    }
    return cases;
}

}  // namespace

TEST_F(PathSafetyTest, EveryObjectRefusesEmptyAndRelativePaths)
{
    // Copied once and captured by value, since the factories run later inside the loop.
    const std::string src = Src();
    std::vector<Case> cases = {
        {"folder", Make<TKvXInstFolderObject>([](auto& o, auto& p) { o.Folder = p; }), keFolderNotCreated, kBadPaths},
        {"delete folder", Make<TKvXInstDelFolderObject>([](auto& o, auto& p) { o.Folder = p; }), keFolderNotCreated,
         kBadPaths},
        {"payload", Make<TKvXInstFileObject>([](auto& o, auto& p) { o.FileName = p; }), keFileNotCreated, kBadPaths},
        {"text file",
         Make<TKvXInstTextFileObject>([](auto& o, auto& p) {
             o.FileName = p;
             o.Content = "text";
         }),
         keFileNotCreated, kBadPaths},
        {"delete file", Make<TKvXInstDelFileObject>([](auto& o, auto& p) { o.FileName = p; }), keFileNotCreated,
         kBadPaths},
        {"copy files to",
         Make<TKvXInstCopyFilesObject>([src](auto& o, auto& p) {
             o.Folder = p;
             o.SourceFolder = src;
             o.Masks = "*.flt";
             o.SubFolders = true;
         }),
         keFolderNotCreated, kBadPaths},
        {"copy files from (matching nothing)",
         Make<TKvXInstCopyFilesObject>([src](auto& o, auto& p) {
             // Both folders are bad and the mask matches nothing, so the refusal must come from
             // the path check and not from finding no files.
             o.Folder = p;
             o.SourceFolder = p;
             o.Masks = "*.none";
         }),
         keFolderNotCreated, kBadPaths},
        {"delete files",
         Make<TKvXInstDelFilesObject>([](auto& o, auto& p) {
             o.Folder = p;
             o.Masks = "*.flt;*.txt";
             o.SubFolders = true;
         }),
         keFolderNotCreated, kBadPaths},
        {"rename files",
         Make<TKvXInstRenameFilesObject>([](auto& o, auto& p) {
             o.Folder = p;
             o.OldMasks = "*.flt";
             o.Masks = "*.old";
             o.SubFolders = true;
         }),
         keFolderNotCreated, kBadPaths},
        {"group", Make<TKvXInstGroupObject>([](auto& o, auto& p) { o.GroupName = p; }), keFolderNotCreated, kBadNames},
        {"delete group", Make<TKvXInstDelGroupObject>([](auto& o, auto& p) { o.GroupName = p; }), keFolderNotCreated,
         kBadNames},
        {"link",
         Make<TKvXInstIconObject>([src](auto& o, auto& p) {
             o.LinkName = p;
             o.Target = src + "s.flt";
         }),
         keFileNotCreated, kBadLinks},
        {"delete link", Make<TKvXInstDelIconObject>([](auto& o, auto& p) { o.LinkName = p; }), keFileNotCreated,
         kBadLinks},
        {"settings file",
         Make<TKvXInstXIniObject>([](auto& o, auto& p) {
             o.FileName = p;
             o.ObjectName = "Settings";
             o.ClassName = "TSettings";
             o.PropertyName = "Value";
             o.Value = "1";
         }),
         keFileNotCreated, kBadPaths},
        {"delete from settings file",
         Make<TKvXInstDelXIniObject>([](auto& o, auto& p) {
             o.FileName = p;
             o.PropertyName = "Value";
         }),
         keFileNotCreated, kBadPaths},
    };
    // Copy file and rename file each add two cases, bad target and bad source, after the table.
    for (std::vector<Case> more : {TargetAndSource<TKvXInstCopyFileObject>("copy file", src),
                                   TargetAndSource<TKvXInstRenameFileObject>("rename file", src)})
        cases.insert(cases.end(), more.begin(), more.end());
    // A snapshot of every file below the root. It is compared after each single attempt, so the
    // scoped trace names the first case that changed anything.
    const std::set<std::string> before = Files(root.Path());
    for (const Case& c : cases) {
        for (const std::string& bad : c.bad) {
            SCOPED_TRACE(c.name + " with \"" + bad + "\"");
            std::unique_ptr<TKvXInstCustomObject> object = c.make(bad);
            std::unique_ptr<TKvXInstCustomObject> undo;
            EXPECT_FALSE(object->Execute(undo));
            // The refusal must leave this case's code: folder kinds expect keFolderNotCreated,
            // file and link kinds keFileNotCreated.
            EXPECT_EQ(ErrorObject.Code, c.code);
            EXPECT_FALSE(undo) << "no undo record for what was not done";
            EXPECT_EQ(Files(root.Path()), before);
        }
    }
}

// The counterpart to the refusals: backslash separators and a trailing backslash still give nested
// folders below the programs folder, so valid group names are not rejected.
TEST_F(PathSafetyTest, AGroupBelowTheStartMenuIsMadeThere)
{
    TKvXInstGroupObject group;
    group.GroupName = "Korvane\\Quellbox\\";
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(group.Execute(undo));
    EXPECT_TRUE(fs::is_directory(Programs() + "Korvane/Quellbox"));
}

TEST_F(PathSafetyTest, LogRecordsWithEmptyOrRelativePathsStayAndTouchNothing)
{
    TKvXUndo log;
    // Every record is flagged UninstallOnly before it joins the log, the same way for every kind.
    auto add = [&log](TKvXInstCustomObject* record) {
        record->UninstallOnly = true;
        log.Objects.Add(record);
    };
    // Four record kinds for each bad path, followed by group records for the bad names and link
    // records for the bad links.
    for (const std::string& bad : kBadPaths) {
        auto* files = new TKvXInstDelFilesObject;
        files->Folder = bad;
        files->Masks = "*.flt;*.txt";
        files->SubFolders = true;
        add(files);
        auto* file = new TKvXInstDelFileObject;
        file->FileName = bad;
        add(file);
        auto* folder = new TKvXInstDelFolderObject;
        folder->Folder = bad;
        add(folder);
        auto* xini = new TKvXInstDelXIniObject;
        xini->FileName = bad;
        xini->PropertyName = "Value";
        add(xini);
    }
    for (const std::string& bad : kBadNames) {
        auto* group = new TKvXInstDelGroupObject;
        group->GroupName = bad;
        add(group);
    }
    for (const std::string& bad : kBadLinks) {
        auto* link = new TKvXInstDelIconObject;
        link->LinkName = bad;
        add(link);
    }
    // The count is taken after the log is filled. Execute must leave it unchanged, which shows
    // refused records are kept rather than dropped.
    const int records = log.Objects.Count();
    const std::set<std::string> before = Files(root.Path());
    // Execute(true) reports failure because at least one record was refused. The file snapshot
    // then shows that no record touched anything below the root.
    EXPECT_FALSE(log.Execute(true));
    EXPECT_EQ(log.Objects.Count(), records) << "every refused record stays in the log";
    EXPECT_EQ(Files(root.Path()), before);
}
