// Loads that meet bad data and saves that fail: unreadable records are left out and
// reported, replace mode keeps the data when nothing could be read, and a failed save keeps
// the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "FilerTestClasses.h"
#include "foundation/XErrors.h"
#include "foundation/XFilerIO.h"
#include "foundation/XObjectComponent.h"
#include "foundation/XQStream.h"
#include "foundation/XSafeSave.h"
#include "foundation/XSysUtils.h"
#include "platform/SaveTemp.h"
#include "support/TempRoot.h"

using namespace filertest;

namespace {

using Strings = std::vector<std::string>;

// Each test gets its own temporary folder, and File() appends a name to its path.
class XFilerLoadTest : public ::testing::Test {
protected:
    qbtest::TempRoot root;
    std::string File(const std::string& name) const { return root.Path() + name; }
};

// Builds the object text of a TXObjectComponent whose ObjClassName and Obj.Label carry the given
// class name and label. A class name that is not registered makes the record unreadable, as the
// first test shows.
std::string Wrapped(const std::string& className, const std::string& label)
{
    return "object TXObjectComponent\r\n  ObjClassName = '" + className + "'\r\n  Obj.Label = '" + label +
           "'\r\nend\r\n";
}

// A container with group "Objs" (no header, as TFtMixFiler reads it with ReadParts cleared)
// holding one record per given entry-1 text.
std::string ObjsContainer(const Strings& texts)
{
    TMemoryStream out;
    TXQStream c;
    EXPECT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &out, 0, nullptr, false));
    EXPECT_TRUE(c.AddGroup("Objs", "", nullptr, false));
    for (const std::string& t : texts) {
        // Each record holds an empty text entry first and the object text as entry 1.
        EXPECT_TRUE(c.AddRecord("Objs", 4, 2, nullptr, false));
        EXPECT_TRUE(c.WriteEntryString(etText, "", nullptr, false));
        EXPECT_TRUE(c.WriteEntryString(etObject, t, nullptr, false));
        EXPECT_TRUE(c.EndRecord(nullptr, false));
    }
    // Close finishes the container before its bytes are taken from the memory stream.
    c.Close();
    return out.DataString();
}

// Collects the Label of each object in mix.Objs, in list order, casting each item to TFtObj.
Strings Labels(const TFtMix& mix)
{
    Strings out;
    for (int i = 0; i < mix.Objs.Count(); ++i) out.push_back(static_cast<TFtObj*>(mix.Objs.Items(i))->Label);
    return out;
}

TEST_F(XFilerLoadTest, UnreadableRecordsAreReportedAndTheOthersStillLoad)
{
    // Six records: a, c and f can be read. The record for b names an unknown class, the fourth is
    // empty and the fifth is not object text, so three are skipped.
    const std::string bytes = ObjsContainer({Wrapped("TFtObj", "a"), Wrapped("TNoSuchClass", "b"), Wrapped("TFtObj", "c"),
                                             "", "not object text", Wrapped("TFtObj", "f")});
    TFtMix mix;
    TFtMixFiler filer;
    filer.Attach(&mix);
    filer.Groups.Group(1)->ReadParts = 0;
    // The load reports failure with xeRead even though three objects arrived, so a single skipped
    // record is enough to fail the whole call.
    EXPECT_FALSE(filer.LoadFromString(bytes, nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_EQ(Labels(mix), (Strings{"a", "c", "f"}));
    EXPECT_EQ(filer.SkippedRecords(), 3);
    EXPECT_EQ(static_cast<TFtObj*>(mix.Objs.Items(1))->Number, 2);

    // Through a file the first failure keeps its place: record 1 of group "Objs".
    WriteFileBytes(File("mix.dat"), bytes);
    TFtMix again;
    TFtMixFiler reader;
    reader.Attach(&again);
    reader.Groups.Group(1)->ReadParts = 0;
    EXPECT_FALSE(reader.LoadFromFile(File("mix.dat"), nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeRead);
    // Records count from 0: a is record 0 and b, the first failure, is record 1. The later
    // failures at 3 and 4 leave this message as it is.
    EXPECT_NE(XError.GetMessage().find("\"Objs\": record 1: Class TNoSuchClass not found"), std::string::npos)
        << XError.GetMessage();
    EXPECT_EQ(Labels(again), (Strings{"a", "c", "f"}));
}

TEST_F(XFilerLoadTest, ListsTakeOnlyObjectsOfTheirItemClass)
{
    // A file must not make the reader put objects of any registered class into a list whose
    // owner expects its own class there.
    TFtMix mix;
    TFtMixFiler filer;
    filer.Attach(&mix);
    filer.Groups.Group(1)->ReadParts = 0;
    // With TFtObj as the item class, the TXObject and TFtHeader records are refused even though
    // both classes are known. Only a is kept and two records are skipped.
    filer.Groups.Group(1)->ItemClass = &TFtObj::StaticClass();
    EXPECT_FALSE(filer.LoadFromString(ObjsContainer({Wrapped("TFtObj", "a"), Wrapped("TXObject", "b"),
                                                     Wrapped("TFtHeader", "c")}),
                                      nullptr, false));
    EXPECT_EQ(Labels(mix), Strings{"a"});
    EXPECT_EQ(filer.SkippedRecords(), 2);

    TMemoryStream out;
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &out, 0, nullptr, false));
    ASSERT_TRUE(c.AddGroup("Comps", "", nullptr, false));
    // A and D are TFtComp. B is a plain TXComponent, and C is a TFtHeader, the only one that is
    // not a component.
    for (const char* text : {"object A: TFtComp\r\n  Weight = 1\r\nend\r\n", "object B: TXComponent\r\nend\r\n",
                             "object C: TFtHeader\r\nend\r\n", "object D: TFtComp\r\nend\r\n"}) {
        ASSERT_TRUE(c.AddRecord("Comps", 4, 2, nullptr, false));
        ASSERT_TRUE(c.WriteEntryString(etText, "", nullptr, false));
        ASSERT_TRUE(c.WriteEntryString(etComponent, text, nullptr, false));
        ASSERT_TRUE(c.EndRecord(nullptr, false));
    }
    c.Close();
    TFtMix comps;
    TFtMixFiler reader;
    reader.Attach(&comps);
    // Group 0 is the one whose records land in comps.Comps.
    reader.Groups.Group(0)->ReadParts = 0;
    reader.Groups.Group(0)->ItemClass = &TFtComp::StaticClass();
    // Two of the four records are refused, so the load fails while A and D stay in file order.
    EXPECT_FALSE(reader.LoadFromString(out.DataString(), nullptr, false));
    ASSERT_EQ(comps.Comps.Count(), 2);
    EXPECT_EQ(comps.Comps.Items(0)->Name(), "A");
    EXPECT_EQ(comps.Comps.Items(1)->Name(), "D");

    // Without an item class, any component is taken, but never a non-component.
    TFtMix any;
    TFtMixFiler anyReader;
    anyReader.Attach(&any);
    anyReader.Groups.Group(0)->ReadParts = 0;
    EXPECT_FALSE(anyReader.LoadFromString(out.DataString(), nullptr, false));
    EXPECT_EQ(any.Comps.Count(), 3);
    EXPECT_EQ(anyReader.SkippedRecords(), 1);
}

TEST_F(XFilerLoadTest, DamagedMiddleRecordIsSkipped)
{
    TFtLog log;
    log.Header.Title = "head";
    for (const char* s : {"one", "two", "three", "four", "five"}) log.Add("a", s, 1);
    TMemoryStream out;
    TFtFiler writer;
    writer.Attach(&log);
    ASSERT_TRUE(writer.SaveToStream(out, nullptr, false));

    // Flip a byte inside the compressed object text of the third item (record 3).
    std::string bytes = out.DataString();
    {
        TXQStream c;
        ASSERT_TRUE(c.OpenStream(xrmRead, &out, 0, nullptr, false));
        // Record 0 of Log holds the header, so record 3 is the third item, "three". The byte in
        // the middle of its entry 1 is XORed with 0x55 so that the entry no longer decodes.
        const TXRHeaderObject* rec = c.Groups().FindByName("Log")->Records.Record(3);
        // EntryOffset is used as a position in the whole saved byte string, so it indexes bytes
        // directly.
        const uint64_t at = rec->EntryOffset(1) + rec->Entries[1].Size / 2;
        bytes[static_cast<size_t>(at)] = static_cast<char>(bytes[static_cast<size_t>(at)] ^ 0x55);
    }
    WriteFileBytes(File("Filters.ini"), bytes);

    TFtLog got;
    TFtFiler filer;
    filer.Attach(&got);
    EXPECT_FALSE(filer.LoadFromFile(File("Filters.ini"), nullptr, false));
    EXPECT_NE(XError.GetCode(), 0);
    EXPECT_EQ(got.Header.Title, "head");
    // Only the damaged item is lost; the header and the items on either side of it still load.
    EXPECT_EQ(got.Subjects(), (Strings{"one", "two", "four", "five"}));
    EXPECT_EQ(filer.SkippedRecords(), 1);

    // The class-based loader reports the same failure.
    TFtLog viaClass;
    // Loading through the filer class rather than a filer instance meets the same damaged record
    // and keeps the other four items.
    EXPECT_FALSE(LoadObjectFromFile(File("Filters.ini"), TFtFiler::StaticClass(), &viaClass, nullptr, false));
    EXPECT_NE(XError.GetCode(), 0);
    EXPECT_EQ(viaClass.Msgs.Count(), 4);
}

// The container TFtFiler writes for a log of these subjects (account "a").
std::string SavedLog(const Strings& subjects)
{
    TFtLog log;
    for (const std::string& subject : subjects) log.Add("a", subject);
    std::string bytes;
    TFtFiler writer;
    writer.Attach(&log);
    // A failed save only marks the calling test as failed; the bytes are returned all the same.
    EXPECT_TRUE(writer.SaveToString(bytes, nullptr, false));
    return bytes;
}

TEST_F(XFilerLoadTest, ReplaceKeepsTheDataWhenNothingCouldBeRead)
{
    const std::string good = SavedLog({"new1", "new2"});

    // Mode 3 is neither flmReplace nor flmMerge and makes even a good file fail. In every failing
    // case the old data stays. Merge adds to "old", while replace drops it only when the read
    // succeeds.
    const struct {
        const char* name;
        uint8_t mode;
        std::string bytes;
        bool ok;
        Strings subjects;
    } cases[] = {
        {"replace, good file", flmReplace, good, true, {"new1", "new2"}},
        {"merge, good file", flmMerge, good, true, {"old", "new1", "new2"}},
        {"replace, not a container", flmReplace, "junk", false, {"old"}},
        {"replace, cut-off header", flmReplace, good.substr(0, 50), false, {"old"}},
        {"merge, not a container", flmMerge, "junk", false, {"old"}},
        {"unknown mode", 3, good, false, {"old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh log holding "old" and a fresh filer, so no state carries
        // from one case to the next.
        TFtLog data;
        data.Add("x", "old");
        TFtFiler filer;
        filer.Attach(&data);
        filer.Mode = c.mode;
        EXPECT_EQ(filer.LoadFromString(c.bytes, nullptr, false), c.ok);
        EXPECT_EQ(XError.GetCode(), c.ok ? 0 : xeRead);
        EXPECT_EQ(data.Subjects(), c.subjects);
    }
}

TEST_F(XFilerLoadTest, ReplaceTakesOverAPartialRead)
{
    TFtMix mix;
    mix.Objs.Add(new TFtObj);
    TFtMixFiler filer;
    filer.Attach(&mix);
    filer.Groups.Group(1)->ReadParts = 0;
    // Replace mode drops the existing object once one record was read, even though the load as a
    // whole fails on the broken record.
    EXPECT_FALSE(filer.LoadFromString(ObjsContainer({Wrapped("TFtObj", "a"), "broken"}), nullptr, false));
    EXPECT_EQ(Labels(mix), Strings{"a"});
}

// Two groups bound to one collection (records of either kind go into the same list).
class TFtTwoGroupFiler : public TXRStreamFiler {
public:
    // Binds two groups to the same Msgs list after the base Attach: Log with the header, and More
    // without one and with ReadParts cleared.
    void Attach(TObject* data) override
    {
        TXRStreamFiler::Attach(data);
        auto* log = static_cast<TFtLog*>(data);
        Groups.AddGroup<TXRStreamFilerGroup>(this, "Log", &log->Header, &log->Msgs);
        Groups.AddGroup<TXRStreamFilerGroup>(this, "More", nullptr, &log->Msgs)->ReadParts = 0;
    }
};

TEST_F(XFilerLoadTest, ReplaceKeepsTheDataOfAListBoundToTwoGroups)
{
    const std::string good = SavedLog({"new1"});

    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        Strings subjects;
    } cases[] = {
        {"good file", good, true, {"new1"}},
        {"not a container", "junk", false, {"old1", "old2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFtLog data;
        data.Add("x", "old1");
        data.Add("x", "old2");
        TFtTwoGroupFiler filer;
        filer.Attach(&data);
        // A failed replace keeps both old items of the shared list, and a good file still leaves
        // only new1.
        EXPECT_EQ(filer.LoadFromString(c.bytes, nullptr, false), c.ok);
        EXPECT_EQ(data.Subjects(), c.subjects);
    }
}

TEST_F(XFilerLoadTest, AFolderIsNoFile)
{
    // A folder where the file should be: loading by class finds no file (25); appending and
    // merging write a new file, which cannot replace a folder (3). The folder stays.
    const std::string folder = File("Filters.ini");
    ASSERT_TRUE(ForceDirs(folder));
    // Each case starts from a fresh log. It checks the code, checks that the data and the folder
    // survive, and checks that the folder is the root's only entry, so no temporary file is left.
    const struct {
        const char* name;
        std::function<bool(TFtLog&)> op;
        int32_t code;
    } cases[] = {
        {"load by class",
         [&](TFtLog& d) { return LoadObjectFromFile(folder, TFtFiler::StaticClass(), &d, nullptr, false); },
         xeFileMissing},
        {"append by class",
         [&](TFtLog& d) { return AppendObjectToFile(folder, TFtLogFiler::StaticClass(), &d, nullptr, false); },
         xeFileCopy},
        {"merge into file",
         [&](TFtLog& d) {
             TFtLogFiler filer;
             filer.Attach(&d);
             return filer.MergeIntoFile(folder, nullptr, false);
         },
         xeFileCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFtLog data;
        data.Add("x", "old");
        EXPECT_FALSE(c.op(data));
        EXPECT_EQ(XError.GetCode(), c.code);
        EXPECT_EQ(data.Subjects(), Strings{"old"});
        EXPECT_TRUE(FileOrDirExists(folder));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1) << "no temporary left";
    }
}

TEST_F(XFilerLoadTest, AFailedSaveToStringGivesNoText)
{
    TFtLog log;
    log.Add("a", "one");
    log.Add("a", "two");
    log.FailWriteAt = 1;
    TFtFiler filer;
    filer.Attach(&log);
    std::string text = "from an earlier save";
    // FailWriteAt makes the write fail with xeWrite. The string is then cleared, neither keeping
    // its earlier text nor holding a partial container.
    EXPECT_FALSE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeWrite);
    EXPECT_EQ(text, "");
}

TEST_F(XFilerLoadTest, MissingFileGivesCode25AndLeavesTheData)
{
    TFtLog data;
    data.Add("x", "old");
    EXPECT_FALSE(LoadObjectFromFile(File("none.dat"), TFtFiler::StaticClass(), &data, nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeFileMissing);
    EXPECT_EQ(data.Subjects(), Strings{"old"});

    // A filer's own LoadFromFile reports code 3 with the system error number.
    TFtFiler filer;
    filer.Attach(&data);
    EXPECT_FALSE(filer.LoadFromFile(File("none.dat"), nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeFileCopy);
    EXPECT_EQ(XError.GetParam(), ENOENT);
    EXPECT_EQ(data.Subjects(), Strings{"old"});
    // With the raise flag set, the same failure throws EXError.
    EXPECT_THROW(filer.LoadFromFile(File("none.dat"), nullptr, true), EXError);
}

TEST_F(XFilerLoadTest, SafeSaveWritesATempOfItsOwnAndKeepsTheOldFileOnFailure)
{
    const std::string target = File("X.ini");
    WriteFileBytes(target, "old contents");
    // X.tmp looks like a plain temporary of X.ini. The safe save must use a name of its own
    // pattern and leave this file alone.
    WriteFileBytes(File("X.tmp"), "someone else's");

    TFtLog log;
    log.Add("a", "one");
    log.Add("a", "two");
    log.FailWriteAt = 1;
    log.probe = root.Path();
    EXPECT_FALSE(SaveObjectToFileSafe(target, TFtFiler::StaticClass(), &log, nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeWrite);
    // While the save was writing, the folder held one temporary of the save's own pattern.
    ASSERT_EQ(log.seenFiles.size(), 3u);
    EXPECT_EQ(std::count_if(log.seenFiles.begin(), log.seenFiles.end(),
                            [](const std::string& n) { return platform::IsSaveTempOf(n, "X.ini"); }),
              1);
    EXPECT_EQ(ReadFileBytes(target), "old contents");
    EXPECT_EQ(ReadFileBytes(File("X.tmp")), "someone else's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 2) << "the temporary is gone";

    log.FailWriteAt = -1;
    // With FailWriteAt at -1 the save succeeds and still leaves X.tmp untouched and no temporary,
    // two entries again.
    ASSERT_TRUE(SaveObjectToFileSafe(target, TFtFiler::StaticClass(), &log, nullptr, false));
    EXPECT_EQ(ReadFileBytes(File("X.tmp")), "someone else's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 2);
    TFtLog got;
    ASSERT_TRUE(LoadObjectFromFile(target, TFtFiler::StaticClass(), &got, nullptr, false));
    EXPECT_EQ(got.Subjects(), (Strings{"one", "two"}));
}

// Saves that a crash interrupted leave their temporary files; the next successful save of the
// same file removes those of its own pattern, and nothing else, whatever its name.
TEST_F(XFilerLoadTest, ASuccessfulSaveRemovesTheTempFilesOfCrashedSaves)
{
    const std::string target = File("Filters.ini");
    // Leftovers of crashed saves of Filters.ini, named with the same function the save uses.
    const std::string left[] = {SafeSaveTempName(target), SafeSaveTempName(target)};
    for (const std::string& name : left) WriteFileBytes(name, "left");
    // These names resemble temporaries of Filters.ini but do not follow the SafeSaveTempName
    // pattern, so every one of them must survive.
    const char* kept[] = {"Filters.tmp", "Filters1.tmp", "Filters17.tmp", "Filters.ini.tmp", "Filters01.tmp",
                          "Other.tmp",   "Filters.bak",  "Filters.tmp.keep"};
    for (const char* name : kept) WriteFileBytes(File(name), "other");
    // A temporary of another target must be kept even though it follows the same form.
    const std::string otherTargets = SafeSaveTempName(File("Accounts.ini"));
    WriteFileBytes(otherTargets, "another file's");
    // A folder carrying a temporary's name is not removed by the cleanup, as the count below
    // shows.
    std::filesystem::create_directory(SafeSaveTempName(target));

    TFtLog log;
    log.Add("a", "one");
    ASSERT_TRUE(SaveObjectToFileSafe(target, TFtFiler::StaticClass(), &log, nullptr, false));
    for (const std::string& name : left) EXPECT_FALSE(FileExists(name)) << name;
    for (const char* name : kept) EXPECT_EQ(ReadFileBytes(File(name)), "other") << name;
    EXPECT_EQ(ReadFileBytes(otherTargets), "another file's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1 + 8 + 1 + 1)
        << "the target, the kept files, the other file's temporary and the folder";
    TFtLog got;
    ASSERT_TRUE(LoadObjectFromFile(target, TFtFiler::StaticClass(), &got, nullptr, false));
    EXPECT_EQ(got.Subjects(), Strings{"one"});
}

}  // namespace
