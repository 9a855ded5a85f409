// The container filer: layout of filer groups in a container, round trips, appending,
// the text filter, entry selection and the container header check.
#include <gtest/gtest.h>

#include "ContainerTestUtil.h"
#include "FilerTestClasses.h"
#include "foundation/XErrors.h"
#include "foundation/XFilerIO.h"
#include "foundation/XQStream.h"
#include "support/TempRoot.h"

using namespace filertest;

namespace {

using Strings = std::vector<std::string>;

// Each test gets its own temporary folder from TempRoot. File appends a name straight onto Path(),
// with no separator added between them.
class XRStreamFilerTest : public ::testing::Test {
protected:
    qbtest::TempRoot root;
    std::string File(const std::string& name) const { return root.Path() + name; }
};

// One header and three messages with sizes 10, 20 and 30. The distinct sizes let ExpectSameLog
// tell the items apart. Two messages share a sender.
void FillLog(TFtLog& log)
{
    log.Header.Title = "Quellbox log";
    log.Header.Version = 3;
    log.Add("alice", "one", 10);
    log.Add("bob", "two", 20);
    log.Add("alice", "three", 30);
}

// ASSERT_EQ on the counts ends the test before the loop could index past the shorter list. Items
// are then compared pairwise in order, by Subject and Size only.
void ExpectSameLog(const TFtLog& got, const TFtLog& want)
{
    EXPECT_EQ(got.Header.Title, want.Header.Title);
    EXPECT_EQ(got.Header.Version, want.Header.Version);
    ASSERT_EQ(got.Msgs.Count(), want.Msgs.Count());
    for (int i = 0; i < want.Msgs.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.Msgs.ItemsAs<TFtMsg>(i)->Subject, want.Msgs.ItemsAs<TFtMsg>(i)->Subject);
        EXPECT_EQ(got.Msgs.ItemsAs<TFtMsg>(i)->Size, want.Msgs.ItemsAs<TFtMsg>(i)->Size);
    }
}

// One save feeds both read paths. The file's bytes must equal SaveToString's output, so a file and
// a string carry the same container format, and each loads back to an equal log.
TEST_F(XRStreamFilerTest, HeaderAndCollectionRoundTripThroughAFileAndAString)
{
    TFtLog log;
    FillLog(log);
    TFtFiler filer;
    filer.Attach(&log);
    ASSERT_TRUE(filer.SaveToFile(File("log.dat"), nullptr, false));
    // Written items carry their record index: the header is record 0.
    EXPECT_EQ(log.Msgs.ItemsAs<TFtMsg>(0)->Number, 1);
    // The header is record 0, so the third message is record 3.
    EXPECT_EQ(log.Msgs.ItemsAs<TFtMsg>(2)->Number, 3);
    // One group chunk and then four records: the header record first, then one record per message.
    EXPECT_EQ(ChunkTags(ReadFileBytes(File("log.dat"))), (Strings{"XXGQ", "XXHQ", "XXHQ", "XXHQ", "XXHQ"}));

    TFtLog fromFile;
    ASSERT_TRUE(LoadObjectFromFile(File("log.dat"), TFtFiler::StaticClass(), &fromFile, nullptr, false));
    ExpectSameLog(fromFile, log);
    // A load that succeeds leaves no error code behind.
    EXPECT_EQ(XError.GetCode(), 0);

    std::string text;
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(text, ReadFileBytes(File("log.dat")));
    TFtLog fromString;
    TFtFiler reader;
    reader.Attach(&fromString);
    ASSERT_TRUE(reader.LoadFromString(text, nullptr, false));
    ExpectSameLog(fromString, log);
}

// The same log is saved by two filers. Under TFtFiler the first message is numbered 1, because the
// header takes record 0. Under TFtLogFiler it is numbered 0 and the third message is numbered 2,
// so that filer writes no header record before the messages.
TEST_F(XRStreamFilerTest, FirstItemNumberIsItsRecordIndex)
{
    TFtLog log;
    FillLog(log);
    ASSERT_TRUE(SaveObjectToFile(File("with.dat"), TFtFiler::StaticClass(), &log, nullptr, false));
    ASSERT_TRUE(SaveObjectToFile(File("without.dat"), TFtLogFiler::StaticClass(), &log, nullptr, false));

    TFtLog with, without;
    ASSERT_TRUE(LoadObjectFromFile(File("with.dat"), TFtFiler::StaticClass(), &with, nullptr, false));
    ASSERT_TRUE(LoadObjectFromFile(File("without.dat"), TFtLogFiler::StaticClass(), &without, nullptr, false));
    EXPECT_EQ(with.Msgs.ItemsAs<TFtMsg>(0)->Number, 1);
    EXPECT_EQ(without.Msgs.ItemsAs<TFtMsg>(0)->Number, 0);
    EXPECT_EQ(without.Msgs.ItemsAs<TFtMsg>(2)->Number, 2);
}

// Three appends of 2, 1 and 2 messages must load back as one list of five, in the order they were
// written. Numbering carries on across the appends: the fifth message is 4. The data entry holding
// the header text also survives.
TEST_F(XRStreamFilerTest, AppendsReadBackAsOneGroupInFileOrder)
{
    const std::string file = File("quellbox.log");
    TFtLog first, second, third;
    first.Add("a", "m1");
    first.Add("a", "m2");
    second.Add("b", "m3");
    third.Add("c", "m4");
    third.Add("c", "m5");
    // The first append finds no file and writes it new.
    ASSERT_TRUE(AppendObjectToFile(file, TFtLogFiler::StaticClass(), &first, nullptr, false));
    const std::string before = ReadFileBytes(file);
    ASSERT_TRUE(AppendObjectToFile(file, TFtLogFiler::StaticClass(), &second, nullptr, false));
    ASSERT_TRUE(AppendObjectToFile(file, TFtLogFiler::StaticClass(), &third, nullptr, false));

    // Appending never rewrites what was there: the old units stay byte for byte (the old
    // end marker is overwritten by the first new unit).
    const std::string after = ReadFileBytes(file);
    // Compares all of the first file except its last 16 bytes, which hold the end marker that the
    // next append overwrites. The rest must be an unchanged prefix of the final file.
    EXPECT_EQ(after.compare(0, before.size() - 16, before, 0, before.size() - 16), 0);
    const Strings tags = ChunkTags(after);
    // Five record chunks, one for each message across the three appends.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "KvHQ"), 5);

    TFtLog all;
    ASSERT_TRUE(LoadObjectFromFile(file, TFtLogFiler::StaticClass(), &all, nullptr, false));
    EXPECT_EQ(all.Subjects(), (Strings{"m1", "m2", "m3", "m4", "m5"}));
    EXPECT_EQ(all.Msgs.ItemsAs<TFtMsg>(4)->MHeader, "Subject: m5\r\n");
    EXPECT_EQ(all.Msgs.ItemsAs<TFtMsg>(4)->Number, 4);
}

// Three containers are saved separately and joined with JoinContainers using the "Kv" tag base.
// The tag list shows a group chunk before each batch of records. The load must gather all three
// chunks of the same group into one collection.
TEST_F(XRStreamFilerTest, RepeatedGroupChunksOfOneIdReadAsOneGroup)
{
    // A log appended to by writers that start a new group chunk for every append: three
    // chunks "Message Log" of id 1, each followed by its records.
    std::vector<std::string> parts;
    for (const Strings& subjects : {Strings{"m1", "m2"}, Strings{"m3"}, Strings{"m4", "m5"}}) {
        TFtLog log;
        for (const std::string& s : subjects) log.Add("a", s);
        std::string bytes;
        TFtLogFiler filer;
        filer.Attach(&log);
        ASSERT_TRUE(filer.SaveToString(bytes, nullptr, false));
        parts.push_back(bytes);
    }
    const std::string file = File("quellbox.log");
    WriteFileBytes(file, JoinContainers(parts, "Kv"));
    const Strings tags = ChunkTags(ReadFileBytes(file));
    EXPECT_EQ(tags, (Strings{"KvGQ", "KvHQ", "KvHQ", "KvGQ", "KvHQ", "KvGQ", "KvHQ", "KvHQ"}));

    TFtLog all;
    ASSERT_TRUE(LoadObjectFromFile(file, TFtLogFiler::StaticClass(), &all, nullptr, false));
    EXPECT_EQ(all.Subjects(), (Strings{"m1", "m2", "m3", "m4", "m5"}));

    // Appending to such a file adds to the same group.
    TFtLog more;
    more.Add("a", "m6");
    // The append must join the merged group rather than start a separate one, so m6 follows m5.
    ASSERT_TRUE(AppendObjectToFile(file, TFtLogFiler::StaticClass(), &more, nullptr, false));
    TFtLog again;
    ASSERT_TRUE(LoadObjectFromFile(file, TFtLogFiler::StaticClass(), &again, nullptr, false));
    EXPECT_EQ(again.Subjects(), (Strings{"m1", "m2", "m3", "m4", "m5", "m6"}));
}

// The filter text "Alice" matches the senders "alice" and "ALICE" but not "bob" or the empty
// sender. The kept items keep their stored numbers: the second one kept is 2, not 1.
TEST_F(XRStreamFilerTest, TextFilterKeepsOneAccountIgnoringCase)
{
    TFtLog log;
    log.Add("alice", "1");
    log.Add("bob", "2");
    log.Add("ALICE", "3");
    log.Add("", "4");
    ASSERT_TRUE(SaveObjectToFile(File("quellbox.log"), TFtLogFiler::StaticClass(), &log, nullptr, false));

    TFtLog got;
    TFtLogFiler filer;
    filer.Attach(&got);
    filer.Groups.Group(0)->TextFilter.Add("Alice");
    ASSERT_TRUE(filer.LoadFromFile(File("quellbox.log"), nullptr, false));
    // Only messages 1 and 3 come from a sender matching "Alice".
    EXPECT_EQ(got.Subjects(), (Strings{"1", "3"}));
    EXPECT_EQ(got.Msgs.ItemsAs<TFtMsg>(1)->Number, 2);
    EXPECT_EQ(XError.GetCode(), 0);
    // Records dropped by the filter are not counted as skipped and raise no error.
    EXPECT_EQ(filer.SkippedRecords(), 0);
}

// Subject comes back in every case, even with an empty selection. Per the case names, the
// selection decides only whether entry 2, the MHeader text, is read. When entry 2 is left out,
// MHeader stays empty.
TEST_F(XRStreamFilerTest, EntrySelectionDecidesWhichDataEntriesAreRead)
{
    TFtLog log;
    log.Add("a", "one");
    ASSERT_TRUE(SaveObjectToFile(File("quellbox.log"), TFtLogFiler::StaticClass(), &log, nullptr, false));

    const struct {
        const char* name;
        TXEntrySelection selection;
        const char* header;
    } cases[] = {
        {"all entries", AllEntries, "Subject: one\r\n"},
        {"entry 2 listed", {1, 2}, "Subject: one\r\n"},
        {"without entry 2", {1}, ""},
        {"empty selection", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFtLog got;
        TFtLogFiler filer;
        filer.Attach(&got);
        filer.Groups.Group(0)->EntrySelection = c.selection;
        ASSERT_TRUE(filer.LoadFromFile(File("quellbox.log"), nullptr, false));
        ASSERT_EQ(got.Msgs.Count(), 1);
        EXPECT_EQ(got.Msgs.ItemsAs<TFtMsg>(0)->Subject, "one");
        EXPECT_EQ(got.Msgs.ItemsAs<TFtMsg>(0)->MHeader, c.header);
    }
}

// Worked rows: AllEntries selects entry 2. {0, 3} selects entry 7 even though 7 is not listed. {1,
// 3} selects 3 but not 2. An empty list selects entry 0 of nothing.
TEST(IsEntrySelectedTest, Table)
{
    EXPECT_TRUE(IsEntrySelected(2, AllEntries));
    EXPECT_TRUE(IsEntrySelected(7, {0, 3}));
    EXPECT_TRUE(IsEntrySelected(3, {1, 3}));
    EXPECT_FALSE(IsEntrySelected(2, {1, 3}));
    EXPECT_FALSE(IsEntrySelected(0, {}));
}

// The filer's FileHeader is the header it expects. An empty header accepts any file. An empty name
// leaves only the other fields to compare. Names are compared with case, so "message log" is
// refused. A change in the fifth field, the flags in the case names, is also refused.
TEST_F(XRStreamFilerTest, ContainerHeaderMustMatchTheFilers)
{
    TFtLog log;
    log.Add("a", "one");
    ASSERT_TRUE(SaveObjectToFile(File("quellbox.log"), TFtLogFiler::StaticClass(), &log, nullptr, false));

    const struct {
        const char* name;
        TXRFileHeader expected;
        bool ok;
        int32_t code;
    } cases[] = {
        {"same header", {1, 8000, 2000, 500, 0, "Message Log"}, true, 0},
        {"empty header accepts any", {}, true, 0},
        {"no name: kind, application and flags only", {1, 8000, 2000, 500, 0, ""}, true, 0},
        {"another name", {1, 8000, 2000, 500, 0, "Filter"}, false, xeWrongKind},
        {"name differs in case", {1, 8000, 2000, 500, 0, "message log"}, false, xeWrongKind},
        {"another kind", {1, 100, 0, 0, 0, ""}, false, xeWrongKind},
        {"other flags", {1, 8000, 2000, 500, 2, "Message Log"}, false, xeWrongKind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFtLog got;
        got.Add("x", "kept");
        TFtLogFiler filer;
        filer.FileHeader = c.expected;
        // got already holds "kept", so a refused load can be told apart from an accepted one that
        // replaces the items.
        filer.Attach(&got);
        EXPECT_EQ(filer.LoadFromFile(File("quellbox.log"), nullptr, false), c.ok);
        EXPECT_EQ(XError.GetCode(), c.code);
        // A refused file leaves the data as it was, even in replace mode.
        EXPECT_EQ(got.Subjects(), c.ok ? Strings{"one"} : Strings{"kept"});
    }

    // A container of the other tag base is no container of this filer.
    TFtLog got;
    // This filer reads containers of the "XX" tag base, but the file was written with the "Kv"
    // base.
    TFtFiler plain;  // reads "XX" containers
    plain.Attach(&got);
    EXPECT_FALSE(plain.LoadFromFile(File("quellbox.log"), nullptr, false));
    // A container of the wrong tag base is reported as xeCrcMismatch, not xeWrongKind.
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
}

// The file's header names "Filter", while a default TFtLogFiler expects another name. Append and
// merge must both fail with xeWrongKind. The file's bytes must be exactly as before afterwards.
TEST_F(XRStreamFilerTest, AppendAndMergeRefuseAFileOfAnotherKind)
{
    TFtLog other;
    other.Add("a", "one");
    TFtLogFiler otherFiler;
    otherFiler.FileHeader.Name = "Filter";
    otherFiler.Attach(&other);
    ASSERT_TRUE(otherFiler.SaveToFile(File("Filters.ini"), nullptr, false));
    const std::string before = ReadFileBytes(File("Filters.ini"));

    TFtLog log;
    log.Add("b", "two");
    EXPECT_FALSE(AppendObjectToFile(File("Filters.ini"), TFtLogFiler::StaticClass(), &log, nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeWrongKind);
    TFtLogFiler merger;
    merger.Attach(&log);
    EXPECT_FALSE(merger.MergeIntoFile(File("Filters.ini"), nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeWrongKind);
    EXPECT_EQ(ReadFileBytes(File("Filters.ini")), before);
}

// Merging adds m2 to the group already in the file. The result holds one group chunk followed by
// two records, and loads as m1 then m2.
TEST_F(XRStreamFilerTest, MergeIntoFileAddsRecordsToTheExistingGroup)
{
    TFtLog first, second;
    first.Add("a", "m1");
    second.Add("b", "m2");
    ASSERT_TRUE(SaveObjectToFile(File("quellbox.log"), TFtLogFiler::StaticClass(), &first, nullptr, false));
    TFtLogFiler merger;
    merger.Attach(&second);
    ASSERT_TRUE(merger.MergeIntoFile(File("quellbox.log"), nullptr, false));
    EXPECT_EQ(ChunkTags(ReadFileBytes(File("quellbox.log"))), (Strings{"KvGQ", "KvHQ", "KvHQ"}));
    TFtLog all;
    ASSERT_TRUE(LoadObjectFromFile(File("quellbox.log"), TFtLogFiler::StaticClass(), &all, nullptr, false));
    EXPECT_EQ(all.Subjects(), (Strings{"m1", "m2"}));
}

// An empty TFtMix still writes, for each of its two groups, a group chunk followed by one header
// record. The raw TXQStream read shows the "Objs" header record: Kind 4, with a single etObject
// entry of size 0.
TEST_F(XRStreamFilerTest, GroupsWithoutItemsWriteAGroupChunkAndAnEmptyHeaderRecord)
{
    TFtMix mix;
    TFtMixFiler filer;
    filer.Attach(&mix);
    TMemoryStream out;
    ASSERT_TRUE(filer.SaveToStream(out, nullptr, false));
    EXPECT_EQ(ChunkTags(out.DataString()), (Strings{"XXGQ", "XXHQ", "XXGQ", "XXHQ"}));

    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmRead, &out, 0, nullptr, false));
    TXRGroupObject* g = c.Groups().FindByName("Objs");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Records.Count(), 1);
    const TXRHeaderObject* header = g->Records.Record(0);
    EXPECT_EQ(header->Body.Kind, 4u);
    ASSERT_EQ(header->Entries.size(), 1u);
    EXPECT_EQ(header->Entries[0].Type, etObject);
    EXPECT_EQ(header->Entries[0].Size, 0u);
}

// The container bytes hold a file header, the ctest::Next piece, one group chunk and an end
// marker, with no records. For the log, which has a header object, the missing header record fails
// the load with xeRead and counts one skipped record. For the mix's "Objs" group, the load
// succeeds with nothing read.
TEST_F(XRStreamFilerTest, AGroupWithoutRecordsNeedsAHeaderRecordOnlyForAHeaderObject)
{
    // Containers built from the layout tables: header, one group chunk, end marker -- no
    // records at all, so the group has no header record.
    const struct {
        const char* name;
        std::string group;
        bool hasHeaderObject;
    } cases[] = {
        {"no header object: nothing to read, no failure", "Objs", false},
        {"a header object whose record is missing", "Log", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ctest::FileHeader("XX", 0, 0, 0, 0, "") + ctest::Next("XX", 216) +
                                  ctest::GroupChunk("XX", 1, c.group) + ctest::End("XX");
        XError.Clear();
        if (c.hasHeaderObject) {
            TFtLog log;
            TFtFiler filer;
            filer.Attach(&log);
            EXPECT_FALSE(filer.LoadFromString(bytes, nullptr, false));
            EXPECT_EQ(XError.GetCode(), xeRead);
            EXPECT_EQ(filer.SkippedRecords(), 1);
        } else {
            TFtMix mix;
            TFtMixFiler filer;
            filer.Attach(&mix);
            // Makes sure group 1 does ask to read the header part, so the success below does not
            // come from header reading being turned off.
            ASSERT_TRUE(HasFilerPart(filer.Groups.Group(1)->ReadParts, fpHeader));
            EXPECT_TRUE(filer.LoadFromString(bytes, nullptr, false));
            EXPECT_EQ(XError.GetCode(), xeSuccess);
            EXPECT_EQ(filer.SkippedRecords(), 0);
            EXPECT_EQ(mix.Objs.Count(), 0);
        }
    }
}

// One component and one object go through a string and back. Saving numbers the object 1, after
// header record 0. In the raw container, record 1's entry 1 holds the component or object. Entry 0
// of the "Objs" record holds the Text, "text". dynamic_cast checks that loading builds the right
// classes.
TEST_F(XRStreamFilerTest, ComponentAndObjectListsRoundTrip)
{
    TFtMix mix;
    auto* c1 = new TFtComp;
    c1->SetName("First");
    c1->Weight = 5;
    mix.Comps.Add(c1);
    auto* o1 = new TFtObj;
    o1->Label = "label";
    o1->Text = "text";
    mix.Objs.Add(o1);
    std::string text;
    TFtMixFiler filer;
    filer.Attach(&mix);
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(o1->Number, 1);

    TMemoryStream s(text);
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmRead, &s, 0, nullptr, false));
    EXPECT_EQ(c.Groups().FindByName("Comps")->Records.Record(1)->Entries[1].Type, etComponent);
    EXPECT_EQ(c.Groups().FindByName("Objs")->Records.Record(1)->Entries[1].Type, etObject);
    std::string stored;
    ASSERT_TRUE(c.ReadEntryString("Objs", 1, 0, stored, nullptr, false));
    EXPECT_EQ(stored, "text");

    TFtMix got;
    TFtMixFiler reader;
    reader.Attach(&got);
    ASSERT_TRUE(reader.LoadFromString(text, nullptr, false));
    ASSERT_EQ(got.Comps.Count(), 1);
    auto* gc = dynamic_cast<TFtComp*>(got.Comps.Items(0));
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->Name(), "First");
    EXPECT_EQ(gc->Weight, 5);
    ASSERT_EQ(got.Objs.Count(), 1);
    auto* go = dynamic_cast<TFtObj*>(got.Objs.Items(0));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->Label, "label");
    EXPECT_EQ(go->Number, 1);
}

// Saving with fpItemFlag added to WriteParts sets Flag on each written item. A later save with
// DefaultFilerParts leaves it false again, so the flag follows the parts of the most recent save.
TEST_F(XRStreamFilerTest, WritePartFourSetsTheFlagOfWrittenItems)
{
    TFtLog log;
    log.Add("a", "one")->Flag = false;
    TFtFiler filer;
    filer.Attach(&log);
    filer.Groups.Group(0)->WriteParts |= FilerPart(fpItemFlag);
    std::string text;
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_TRUE(log.Msgs.ItemsAs<TFtMsg>(0)->Flag);
    filer.Groups.Group(0)->WriteParts = DefaultFilerParts;
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_FALSE(log.Msgs.ItemsAs<TFtMsg>(0)->Flag);
}

// A load in flmUpdate mode fails with xeRead and leaves the attached log as it was.
TEST_F(XRStreamFilerTest, UpdateModeIsNotSupported)
{
    TFtLog log;
    log.Add("a", "one");
    std::string text;
    TFtFiler filer;
    filer.Attach(&log);
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    filer.Mode = flmUpdate;
    EXPECT_FALSE(filer.LoadFromString(text, nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_EQ(log.Subjects(), Strings{"one"});
}

// Only the load's progress is checked, because positions is cleared after the save. It must report
// at least once, never go backwards, and end at position 1000 with all 50 messages read.
TEST(XRStreamFilerProgressTest, RunsForwardToItsEnd)
{
    TFtLog log;
    for (int i = 0; i < 50; ++i) log.Add("", "m" + std::to_string(i));
    TFtFiler filer;
    filer.Attach(&log);
    std::vector<int32_t> positions;
    TXProgress progress;
    progress.OnPositionChanged = [&](TObject*, int32_t p) { positions.push_back(p); };
    std::string text;
    ASSERT_TRUE(filer.SaveToString(text, progress.Start("save"), false));
    TFtLog got;
    TFtFiler reader;
    reader.Attach(&got);
    positions.clear();
    ASSERT_TRUE(reader.LoadFromString(text, progress.Start("load"), false));
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(progress.Position(), 1000);
    EXPECT_EQ(got.Msgs.Count(), 50);
}

}  // namespace

namespace {

// A file cut short by an interrupted write keeps what it holds but never loads as complete:
// callers must not save over it as if nothing were missing.
TEST_F(XRStreamFilerTest, AFileCutShortLoadsWhatItHoldsAndReportsCode16)
{
    // Save a whole file once, then write shortened copies of it to cut.dat.
    TFtLog log;
    FillLog(log);
    ASSERT_TRUE(SaveObjectToFile(File("log.dat"), TFtFiler::StaticClass(), &log, nullptr, false));
    const std::string whole = ReadFileBytes(File("log.dat"));

    struct Case {
        const char* what;
        size_t cut;       // bytes removed from the end
        int records;      // messages read back
    };
    // Cutting 16 bytes removes only the end marker, and all three messages still load. Cutting 26
    // bytes also tears the last record, leaving two. In both cases the load returns false with
    // xeNoEndMarker, yet the header and the records before the cut are kept.
    const Case cases[] = {
        {"end marker missing", 16, 3},
        {"last record torn", 16 + 10, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        {
            TFileStream f(File("cut.dat"), fmCreate);
            f.WriteString(whole.substr(0, whole.size() - k.cut));
        }
        TFtLog back;
        // Cleared on each pass so the code checked comes from this load alone.
        XError.Clear();
        EXPECT_FALSE(LoadObjectFromFile(File("cut.dat"), TFtFiler::StaticClass(), &back, nullptr, false));
        EXPECT_EQ(XError.GetCode(), xeNoEndMarker);
        EXPECT_EQ(back.Msgs.Count(), k.records);
        EXPECT_EQ(back.Header.Title, "Quellbox log");
    }
    // Clears the error left by the last case so it cannot carry over into later tests.
    XError.Clear();
}

}  // namespace
