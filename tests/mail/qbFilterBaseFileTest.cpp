// The filter base on disk: "Filters.ini" written and read back, the prebuilt "*.flt" files,
// failed saves, damaged files and files of another kind, and the filter log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/XQStream.h"
#include "foundation/XSafeSave.h"
#include "mail/qbFilterFiler.h"
#include "mail/qbFilterLogFiler.h"
#include "mail/qbFilters.h"
#include "support/TempRoot.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A missing file gives an empty string, because the stream
// fails and the iterator range is then empty.
std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with exactly these bytes. Binary mode keeps CRLF pairs and high bytes
// unchanged, which the tests rely on when they plant damaged or foreign files.
void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returns the terms of the filter's first rule node. GetItem(0) is called without a check, so the
// filter must already have at least one node.
TStringList* terms(TKvXSkinTFilterBase* f) { return f->Data()->GetItem(0)->TextList(); }

// Every built-in that has a word list, in table order: 6 friends, then 12 spam lists.
std::vector<TKvXSkinTFilterBase*> wordListFilters(const TqbFilters& filters)
{
    // The tests compare saved and loaded lists index by index in the order built here, so both
    // sides must be walked by this same function.
    std::vector<TKvXSkinTFilterBase*> v;
    for (int i = 0; i < qbBuiltinFriendCount; ++i) v.push_back(filters.BuiltinFriendFilters(i));
    for (int i = 0; i < qbBuiltinSpamCount; ++i) {
        // Spam rows with a null WordListName are skipped, so index i in the result is not row i of
        // BuiltinSpamTable.
        if (BuiltinSpamTable[i].WordListName) v.push_back(filters.BuiltinSpamFilters(i));
    }
    return v;
}

TKvXSkinTCustomFilterBase* addComplexFilter(TqbFilters& filters, const std::string& name, int32_t id)
{
    // The filter is handed to the custom list by Add and is never deleted by the test itself.
    auto* f = new TKvXSkinTCustomFilterBase();
    f->SetName("CustomFilter" + std::to_string(id));
    f->FilterName = name;
    f->FilterDescription = "about " + name;
    f->FilterID = id;
    f->FilterPriority = 80000005;
    f->FilterActive = true;
    // Even ids get AlwaysDelete, so a round trip of ids 1 and 2 covers both true and false.
    f->AlwaysDelete = id % 2 == 0;
    // Rule 0 checks the first 5 body lines for all of its terms (AndTerms). On a match it goes on
    // to rule 1 instead of acting.
    TKvXBTFilterItem* body = f->Data()->Add();
    body->ActionID = 0;
    body->SetTFAction(faBodyContain);
    body->SetBodyLines(5);
    body->AndTerms = true;
    body->YesAction = raNext;
    body->YesNext = 1;
    // The terms hold an apostrophe and the filter's name, so quoting and per-filter text are both
    // checked in the stored object text.
    body->TextList()->SetText("cheap\r\nit's " + name + "\r\n");
    TKvXBTFilterItem* subject = f->Data()->Add();
    subject->ActionID = 1;
    subject->SetTFAction(faSubjectIs);
    subject->YesAction = raDelete;
    // High bytes in the subject term check that non-ASCII text survives a save and a load.
    subject->TextList()->Add("Offer \xE9t\xE9");
    filters.CustomFilters()->Add(f);
    return f;
}

// A prebuilt filter file as object text (compressed or plain).
void writePrebuilt(const std::string& fileName, int32_t id, int rules, bool compress)
{
    // A plain filter with `rules` header rules, each deleting on "X-Spam: yes". With rules of 0 it
    // gives a file that the loader must skip.
    TKvXSkinTFilterBase f;
    f.SetName("Prebuilt");
    f.FilterID = id;
    f.FilterPriority = 10;
    f.FilterName = "Prebuilt " + std::to_string(id);
    for (int i = 0; i < rules; ++i) {
        TKvXBTFilterItem* rule = f.Data()->Add();
        rule->ActionID = i;
        rule->SetTFAction(faHeaderContain);
        rule->YesAction = raDelete;
        rule->TextList()->Add("X-Spam: yes");
    }
    // ASSERT inside a void helper only returns from the helper, so a failed save here does not by
    // itself stop the calling test.
    ASSERT_TRUE(f.SaveToFile(fileName, compress));
}

class FilterBaseFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // There are two sibling folders under the temporary root: one for the filter base and one
        // scanned for prebuilt "*.flt" files.
        folder = root.Path() + "work/";
        fltFolder = root.Path() + "program/";
        fs::create_directories(folder);
        fs::create_directories(fltFolder);
        fileName = folder + "Filters.ini";
    }
    // Every TqbFilters made here looks for prebuilt filters only in fltFolder. Whatever a test
    // writes there is what the next load finds.
    std::unique_ptr<TqbFilters> makeFilters()
    {
        auto f = std::make_unique<TqbFilters>();
        f->PrebuiltFiltersFolder = fltFolder;
        return f;
    }

    // The root is a member, so its folders exist for the whole test.
    qbtest::TempRoot root;
    std::string folder, fltFolder, fileName;
};

}  // namespace

TEST_F(FilterBaseFile, RoundTripOfListsSettingsComplexAndPrebuiltFilters)
{
    // One prebuilt filter with id 5 and one rule, so the loaded prebuilt list has exactly one
    // entry.
    writePrebuilt(fltFolder + "a.flt", 5, 1, false);
    auto saved = makeFilters();
    ASSERT_TRUE(saved->LoadFilterBase(fileName, nullptr));  // no file yet: defaults, no failure
    ASSERT_EQ(saved->PrebuiltFilters()->Count(), 1);
    // This per-prebuilt switch is stored with the settings and must come back through
    // PrebuiltFiltersIni.
    saved->PrebuiltFilters()->GetItem(0)->DoubleCheckFriends = true;

    const std::vector<TKvXSkinTFilterBase*> lists = wordListFilters(*saved);
    ASSERT_EQ(lists.size(), 18u);
    for (size_t i = 0; i < lists.size(); ++i) {
        // Each list gets distinct terms, so a save or load that puts a list under the wrong record
        // fails the comparison.
        terms(lists[i])->SetText("term" + std::to_string(i) + "\r\nit's\r\nZ\xFC" "rich " + std::to_string(i));
    }
    TqbFilterIni* ini = saved->FilterIni();
    // Longer than one line of object text.
    ini->SpFilters = "5,-101,-102,-104,-105,-107,-108,1000001,1000002,1000003,1000004,1000005,";
    ini->FrFilters.clear();  // no friend filter active: must stay so
    ini->DeleteSize50 = true;
    ini->DeleteSizeKB = 120;
    // The passwords are given out of order and are expected back as "pw1" then "pw2", so the
    // stored list comes back sorted.
    ini->FrPassword()->SetText("pw2\r\npw1\r\n");
    ini->IgnoredWords()->Add("the");
    addComplexFilter(*saved, "Ads", 1);
    addComplexFilter(*saved, "News", 2);
    ASSERT_TRUE(saved->SaveFilterBase(fileName, nullptr)) << XError.GetMessage();
    // A successful save leaves no "Filters.tmp" beside the target.
    EXPECT_FALSE(fs::exists(folder + "Filters.tmp"));

    auto loaded = makeFilters();
    // A spam filter is activated before the load. The count of 0 afterwards shows that the load
    // replaces the active list rather than adding to it.
    loaded->ActiveSpamFilters()->Add(loaded->BuiltinSpamFilters(1));
    ASSERT_TRUE(loaded->LoadFilterBase(fileName, nullptr)) << XError.GetMessage();
    EXPECT_EQ(loaded->ActiveSpamFilters()->Count(), 0);
    const std::vector<TKvXSkinTFilterBase*> back = wordListFilters(*loaded);
    // The index is streamed so that a failure names the list that differs.
    for (size_t i = 0; i < back.size(); ++i) EXPECT_TRUE(terms(back[i])->Equals(*terms(lists[i]))) << i;

    const TqbFilterIni* got = loaded->FilterIni();
    EXPECT_EQ(got->SpFilters, ini->SpFilters);
    EXPECT_EQ(got->FrFilters, "");
    EXPECT_TRUE(got->DeleteSize50);
    EXPECT_EQ(got->DeleteSizeKB, 120);
    EXPECT_EQ(got->FrPassword()->Text(), "pw1\r\npw2\r\n");
    EXPECT_EQ(got->IgnoredWords()->Text(), "the\r\n");
    ASSERT_EQ(got->PrebuiltFiltersIni()->Count(), 1);
    EXPECT_EQ(got->PrebuiltFiltersIni()->GetItem(0)->FilterID, 5);
    EXPECT_TRUE(got->PrebuiltFiltersIni()->GetItem(0)->DoubleCheckFriends);
    // AlwaysDelete was never set on the prebuilt entry, so false shows it is stored on its own and
    // not confused with DoubleCheckFriends.
    EXPECT_FALSE(got->PrebuiltFiltersIni()->GetItem(0)->AlwaysDelete);

    ASSERT_EQ(loaded->CustomFilters()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        // The saved side is known to hold complex filters, so static_cast is enough there. The
        // loaded side uses dynamic_cast to prove that the load built that class.
        auto* a = static_cast<TKvXSkinTCustomFilterBase*>(saved->CustomFilters()->GetItem(i));
        auto* b = dynamic_cast<TKvXSkinTCustomFilterBase*>(loaded->CustomFilters()->GetItem(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Name(), a->Name());
        EXPECT_EQ(b->FilterName, a->FilterName);
        EXPECT_EQ(b->FilterDescription, a->FilterDescription);
        EXPECT_EQ(b->FilterID, a->FilterID);
        EXPECT_EQ(b->FilterPriority, a->FilterPriority);
        EXPECT_EQ(b->FilterActive, a->FilterActive);
        EXPECT_EQ(b->AlwaysDelete, a->AlwaysDelete);
        ASSERT_EQ(b->Data()->Count(), 2);
        for (int r = 0; r < 2; ++r) {
            const TKvXBTFilterItem* x = a->Data()->GetItem(r);
            const TKvXBTFilterItem* y = b->Data()->GetItem(r);
            EXPECT_EQ(y->ActionID, x->ActionID);
            EXPECT_EQ(y->TFAction(), x->TFAction());
            EXPECT_EQ(y->YesAction, x->YesAction);
            EXPECT_EQ(y->YesNext, x->YesNext);
            EXPECT_EQ(y->BodyLines(), x->BodyLines());
            EXPECT_EQ(y->AndTerms, x->AndTerms);
            EXPECT_TRUE(y->TextList()->Equals(*x->TextList()));
        }
        // These values are derived from the loaded rules: rule 0 is a body rule over 5 lines, so
        // the filter needs 5 body lines.
        EXPECT_TRUE(b->HasBodyRules());
        EXPECT_EQ(b->BodyLinesNeeded(), 5);
    }
    // The lookup goes by FilterName, not by component name. "News" was added second, so its index
    // is 1.
    EXPECT_EQ(loaded->IndexOfCustomFilter("News"), 1);
    // A load that succeeds keeps no copy aside.
    EXPECT_EQ(loaded->KeptAsideFile(), "");
}

TEST_F(FilterBaseFile, FileWithEmptyListsHoldsEighteenDefaultRecords)
{
    auto filters = makeFilters();
    // A fresh filter set with no edits is saved, so every word list is empty.
    ASSERT_TRUE(filters->SaveFilterBase(fileName, nullptr));

    TqbFilterFiler filer;
    // The saved file is opened through the filer's own container type, so its raw groups and
    // records can be inspected.
    std::unique_ptr<TXRStream> c = filer.NewContainer();
    ASSERT_TRUE(c->OpenFile(xrmRead, fileName, 0, nullptr, DefaultRaise));
    EXPECT_EQ(c->Header(), DataFileHeader("Filter"));
    EXPECT_EQ(c->TagBase(), "Kv");
    const TXRGroupObject* custom = c->Groups().FindByName("Custom Filter");
    ASSERT_NE(custom, nullptr);
    ASSERT_EQ(custom->Records.Count(), 1);  // the settings only
    EXPECT_EQ(custom->Records.Record(0)->Body.Kind, 2000u);
    const TXRGroupObject* lists = c->Groups().FindByName("Default Filter");
    ASSERT_NE(lists, nullptr);
    // There is one record per word list even when every list is empty.
    ASSERT_EQ(lists->Records.Count(), 18);
    const std::vector<TKvXSkinTFilterBase*> order = wordListFilters(*filters);
    std::vector<std::string> names;
    // The expected names in file order are the friend table names, then the spam table names that
    // have a word list.
    for (int i = 0; i < qbBuiltinFriendCount; ++i) names.push_back(BuiltinFriendTable[i].WordListName);
    for (const auto& info : BuiltinSpamTable) {
        if (info.WordListName) names.push_back(info.WordListName);
    }
    // Each record holds three text entries: the literal "Default", the list's table name, and the
    // list text, which is empty here.
    for (int r = 0; r < 18; ++r) {
        EXPECT_EQ(lists->Records.Record(r)->Body.Kind, 2000u);
        EXPECT_EQ(lists->Records.Record(r)->Count(), 3);
        std::string text;
        ASSERT_TRUE(c->ReadEntryString("Default Filter", r, 0, text, nullptr, DefaultRaise));
        EXPECT_EQ(text, "Default");
        ASSERT_TRUE(c->ReadEntryString("Default Filter", r, 1, text, nullptr, DefaultRaise));
        EXPECT_EQ(text, names[static_cast<size_t>(r)]);
        ASSERT_TRUE(c->ReadEntryString("Default Filter", r, 2, text, nullptr, DefaultRaise));
        EXPECT_EQ(text, "");
    }
    c->Close();
}

TEST_F(FilterBaseFile, StoredListLosesOneEmptyLineAndNamesIgnoreCase)
{
    {
        TqbFilters source;
        TqbFilterFiler filer;
        // The filer is attached to a bare TqbFilters and given raw list texts, so the file holds
        // just these named list records.
        filer.Attach(&source);
        // The upper-case name still reaches friend list 0. The expected result shows the text
        // sorted and without its blank lines.
        filer.Texts().Add("FRFROM.DAT", "bob\r\n\r\nalice\r\n\r\n");
        // A record whose name matches no list is expected to be ignored without failing the load.
        filer.Texts().Add("unknown.dat", "ignored\r\n");
        ASSERT_TRUE(filer.SaveToFile(fileName, nullptr, DefaultRaise));
    }
    auto filters = makeFilters();
    ASSERT_TRUE(filters->LoadFilterBase(fileName, nullptr));
    EXPECT_EQ(terms(filters->BuiltinFriendFilters(0))->Text(), "alice\r\nbob\r\n");
    // A file without a "Default Filter" record for a list leaves that list empty.
    EXPECT_EQ(terms(filters->BuiltinSpamFilters(1))->Count(), 0);
}

TEST_F(FilterBaseFile, PrebuiltFiltersSkipRuleLessAndDamagedFiles)
{
    writePrebuilt(fltFolder + "a.flt", 11, 1, false);
    // An upper-case extension and compressed content are both still accepted.
    writePrebuilt(fltFolder + "b.FLT", 12, 2, true);
    writePrebuilt(fltFolder + "c.flt", 13, 0, false);                // no rules
    writeFile(fltFolder + "d.flt", "object X: Y\r\n  FilterID = 'x\r\n");  // not object text
    writeFile(fltFolder + "e.flt", std::string("\x78\x9c\x01\x02garbage", 11));  // does not inflate
    writeFile(fltFolder + "f.flt", "");
    writePrebuilt(fltFolder + "g.txt", 14, 1, false);                // not a filter file
    fs::create_directories(fltFolder + "sub");
    writePrebuilt(fltFolder + "sub/h.flt", 15, 1, false);            // not looked for

    auto filters = makeFilters();
    EXPECT_TRUE(filters->LoadFilterBase(fileName, nullptr));
    TqbFilterList* prebuilt = filters->PrebuiltFilters();
    // Only a.flt and b.FLT are taken. c, d, e, f, g.txt and sub/h.flt are all left out.
    ASSERT_EQ(prebuilt->Count(), 2);
    // Loaded prebuilt filters are named FilterBase<n> in load order, whatever name they were saved
    // under ("Prebuilt").
    EXPECT_EQ(prebuilt->GetItem(0)->Name(), "FilterBase0");
    EXPECT_EQ(prebuilt->GetItem(1)->Name(), "FilterBase1");
    // Ids 11 then 12 show that a.flt was loaded before b.FLT.
    EXPECT_EQ(prebuilt->GetItem(0)->FilterID, 11);
    EXPECT_EQ(prebuilt->GetItem(1)->FilterID, 12);
    EXPECT_EQ(prebuilt->GetItem(1)->Data()->Count(), 2);
    // Each prebuilt filter has the filter set that loaded it as its owner.
    EXPECT_EQ(prebuilt->GetItem(0)->Owner(), filters.get());

    // A second load replaces them (the names are free again).
    EXPECT_TRUE(filters->LoadFilterBase(fileName, nullptr));
    // The count is still two, not four, and naming restarts at FilterBase0. So the second load
    // clears the first set before it reads.
    ASSERT_EQ(prebuilt->Count(), 2);
    EXPECT_EQ(prebuilt->GetItem(0)->Name(), "FilterBase0");
}

TEST_F(FilterBaseFile, FailedSaveLeavesTheOldFileAndNoTemporary)
{
    auto filters = makeFilters();
    terms(filters->BuiltinSpamFilters(1))->Add("old");
    ASSERT_TRUE(filters->SaveFilterBase(fileName, nullptr));
    // A snapshot of the good file, compared again after the failed saves.
    const std::string before = readFile(fileName);

    // A folder that cannot be written (not even by root).
    terms(filters->BuiltinSpamFilters(1))->Add("new");
    // /proc/version exists, but no file can be created beside it. The save must fail with an error
    // code set, and no ".tmp" may appear there.
    EXPECT_FALSE(filters->SaveFilterBase("/proc/version", nullptr));
    EXPECT_NE(XError.GetCode(), 0);
    EXPECT_TRUE(fs::exists("/proc/version"));
    EXPECT_FALSE(fs::exists("/proc/version.tmp"));

    // The temporary file is written but cannot take the target's place.
    const std::string blocked = folder + "Blocked.ini";
    // A non-empty directory stands where the target file would go, so the step that puts the
    // temporary in its place fails.
    fs::create_directories(blocked + "/inside");
    EXPECT_FALSE(filters->SaveFilterBase(blocked, nullptr));
    // The directory and its content survive the failed save.
    EXPECT_TRUE(fs::is_directory(blocked + "/inside"));
    // No name in the work folder contains ".tmp", so the failing save has removed its own
    // temporary.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(readFile(fileName), before);

    // A temporary that a save interrupted by a crash left is removed by the next successful
    // save; a user's "Filters.tmp" is neither written into nor removed.
    const std::string left = SafeSaveTempName(fileName);
    writeFile(left, "left by a crash");
    writeFile(folder + "Filters.tmp", "the user's");
    ASSERT_TRUE(filters->SaveFilterBase(fileName, nullptr));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(readFile(folder + "Filters.tmp"), "the user's");
    // The successful save wrote the list with the added "new" term.
    EXPECT_NE(readFile(fileName), before);
}

TEST_F(FilterBaseFile, DamagedFileIsKeptAsideAndWhatReadsIsKept)
{
    auto filters = makeFilters();
    terms(filters->BuiltinFriendFilters(0))->Add("friend");
    // Spam list 14 is a second list whose survival is checked after the damage.
    terms(filters->BuiltinSpamFilters(14))->Add("spam subject");
    // The three complex filters go into records 1 to 3 of "Custom Filter", after the settings
    // record 0.
    for (int id = 1; id <= 3; ++id) addComplexFilter(*filters, "F" + std::to_string(id), id);
    ASSERT_TRUE(filters->SaveFilterBase(fileName, nullptr));

    // Damage the entry bytes of the second complex filter's record.
    uint64_t at = 0;
    {
        TqbFilterFiler filer;
        std::unique_ptr<TXRStream> c = filer.NewContainer();
        ASSERT_TRUE(c->OpenFile(xrmRead, fileName, 0, nullptr, DefaultRaise));
        // Record 2 is the second complex filter, because record 0 holds the settings.
        const TXRHeaderObject* record = c->Groups().FindByName("Custom Filter")->Records.Record(2);
        // The offset points into entry 1 of that record, which is its component entry.
        at = record->EntryOffset(1) + 4;
        c->Close();
    }
    std::string bytes = readFile(fileName);
    ASSERT_LT(at, bytes.size());
    // XOR with 0x5A changes one byte of that entry, so the record no longer reads.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    writeFile(fileName, bytes);

    auto loaded = makeFilters();
    EXPECT_FALSE(loaded->LoadFilterBase(fileName, nullptr));
    EXPECT_NE(XError.GetCode(), 0);
    // The damaged file is copied byte for byte to "<stem>.damaged.ini" in the same folder.
    EXPECT_EQ(loaded->KeptAsideFile(), folder + "Filters.damaged.ini");
    EXPECT_EQ(readFile(loaded->KeptAsideFile()), bytes);
    // F1 and F3 are kept and F2 is dropped, so the load goes on past the bad record.
    ASSERT_EQ(loaded->CustomFilters()->Count(), 2);
    EXPECT_EQ(loaded->CustomFilters()->GetItem(1)->FilterName, "F3");
    // The word lists that were read whole are not thrown away.
    EXPECT_EQ(terms(loaded->BuiltinFriendFilters(0))->Text(), "friend\r\n");
    EXPECT_EQ(terms(loaded->BuiltinSpamFilters(14))->Text(), "spam subject\r\n");

    // Saving is possible again, and the damaged bytes stay where they were put aside.
    ASSERT_TRUE(loaded->SaveFilterBase(fileName, nullptr));
    // The save leaves the copy kept aside untouched.
    EXPECT_EQ(readFile(folder + "Filters.damaged.ini"), bytes);
    auto again = makeFilters();
    EXPECT_TRUE(again->LoadFilterBase(fileName, nullptr));
    // The new file holds only the two complex filters that survived.
    EXPECT_EQ(again->CustomFilters()->Count(), 2);
    EXPECT_EQ(terms(again->BuiltinFriendFilters(0))->Text(), "friend\r\n");
}

TEST_F(FilterBaseFile, FileCutShortIsKeptAsideAndNotTakenForWhole)
{
    auto filters = makeFilters();
    terms(filters->BuiltinFriendFilters(0))->Add("friend");
    for (int id = 1; id <= 2; ++id) addComplexFilter(*filters, "F" + std::to_string(id), id);
    ASSERT_TRUE(filters->SaveFilterBase(fileName, nullptr));
    // An interrupted write: the end marker and the tail of the last record are gone.
    const std::string whole = readFile(fileName);
    // 40 bytes are cut from the end of the file.
    const std::string cut = whole.substr(0, whole.size() - 40);
    writeFile(fileName, cut);

    auto loaded = makeFilters();
    // Clearing first makes sure the code checked below comes from this load.
    XError.Clear();
    EXPECT_FALSE(loaded->LoadFilterBase(fileName, nullptr));
    // The missing end marker is reported as xeNoEndMarker rather than passing the partial data off
    // as a whole file.
    EXPECT_EQ(XError.GetCode(), xeNoEndMarker);
    EXPECT_EQ(loaded->KeptAsideFile(), folder + "Filters.damaged.ini");
    // The copy kept aside holds the shortened bytes, not the original ones.
    EXPECT_EQ(readFile(loaded->KeptAsideFile()), cut);
    // The friend list lay before the cut, so it is still read.
    EXPECT_EQ(terms(loaded->BuiltinFriendFilters(0))->Text(), "friend\r\n");
}

TEST_F(FilterBaseFile, UnreadableFileIsKeptAsideUnderAUniqueName)
{
    // The plain aside name is taken beforehand, so the load has to choose another one.
    writeFile(folder + "Filters.damaged.ini", "older");
    // 300 copies of one control byte, which no filter base header matches.
    writeFile(fileName, std::string(300, '\x13'));
    auto filters = makeFilters();
    EXPECT_FALSE(filters->LoadFilterBase(fileName, nullptr));
    // Because "Filters.damaged.ini" already exists, the next numbered name,
    // "Filters.damaged1.ini", is used.
    EXPECT_EQ(filters->KeptAsideFile(), folder + "Filters.damaged1.ini");
    EXPECT_EQ(readFile(folder + "Filters.damaged1.ini"), std::string(300, '\x13'));
    // The older aside file is neither overwritten nor removed.
    EXPECT_EQ(readFile(folder + "Filters.damaged.ini"), "older");
    // The lists and settings stay as they were before the load.
    EXPECT_EQ(terms(filters->BuiltinFriendFilters(0))->Count(), 0);
    EXPECT_EQ(filters->FilterIni()->SpFilters, DefaultSpFilters);  // nothing was read over them
}

TEST_F(FilterBaseFile, FileThatCannotBeKeptAsideIsNotWrittenOver)
{
    // Neither this file can be read as a filter base nor can a copy be made beside it.
    auto filters = makeFilters();
    // The load fails, and no copy can be made beside /proc/version, so nothing is recorded as kept
    // aside.
    EXPECT_FALSE(filters->LoadFilterBase("/proc/version", nullptr));
    EXPECT_EQ(filters->KeptAsideFile(), "");
    // Since its failed load kept no copy, the same file is refused on save with code 3 and a
    // message mentioning "damaged", so its content is not written over.
    EXPECT_FALSE(filters->SaveFilterBase("/proc/version", nullptr));
    EXPECT_EQ(XError.GetCode(), 3);
    EXPECT_NE(XError.GetMessage().find("damaged"), std::string::npos) << XError.GetMessage();
    // Another file is saved as usual.
    EXPECT_TRUE(filters->SaveFilterBase(fileName, nullptr));
}

TEST_F(FilterBaseFile, FileOfAnotherKindIsRefusedWithCode12)
{
    // Files whose data file header is "Account" or "Filter Log" are written through a generic
    // filer.
    for (const char* name : {"Account", "Filter Log"}) {
        SCOPED_TRACE(name);
        const std::string other = folder + "Other.ini";
        {
            TXRStreamFiler filer;
            // The container class is the same one a filter base uses, so only the header tells
            // these files apart.
            filer.ContainerClass = &TKvQStream::StaticClass();
            filer.FileHeader = DataFileHeader(name);
            TqbFilterLogCollection log;
            filer.Attach(&log);
            ASSERT_TRUE(filer.SaveToFile(other, nullptr, DefaultRaise));
        }
        auto filters = makeFilters();
        // A filter base load refuses such a file with code 12.
        EXPECT_FALSE(filters->LoadFilterBase(other, nullptr));
        EXPECT_EQ(XError.GetCode(), 12);
    }
}

TEST_F(FilterBaseFile, SaveFiltersIfModifiedWritesOnlyAfterAChange)
{
    TComponent owner;
    // CreateFilters fills the global Filters under owner. The test then points the global file
    // name and the prebuilt folder at its own folders.
    CreateFilters(&owner);
    Filters->PrebuiltFiltersFolder = fltFolder;
    FiltersFileName = fileName;
    // With FiltersModified false, the call returns true and writes nothing.
    EXPECT_TRUE(SaveFiltersIfModified());
    EXPECT_FALSE(fs::exists(fileName));

    FiltersModified = true;
    // Once the flag is set, the call writes the file.
    EXPECT_TRUE(SaveFiltersIfModified());
    EXPECT_TRUE(fs::exists(fileName));
    fs::remove(fileName);
    EXPECT_TRUE(SaveFiltersIfModified());  // the flag is never cleared
    EXPECT_TRUE(fs::exists(fileName));

    FiltersFileName = "/proc/version";  // the result reaches the caller
    EXPECT_FALSE(SaveFiltersIfModified());
    // The globals are restored so later tests start with no file name and no pending change.
    FiltersFileName.clear();
    FiltersModified = false;
}

TEST_F(FilterBaseFile, FilterLogReadsBackAndMissingFileIsNoFailure)
{
    const std::string logName = folder + "Filters.log";
    auto filters = makeFilters();
    // A missing log file counts as success and leaves the log empty.
    EXPECT_TRUE(filters->LoadFilterLog(logName, nullptr));
    EXPECT_EQ(filters->FilterLog()->Count(), 0);

    TqbFilterLogCollection log;
    for (int i = 0; i < 3; ++i) {
        TqbFilterLogItem* e = log.Add();
        e->Filter = "Filter " + std::to_string(i);
        // The three entries take three consecutive action values starting at faSubjectContain.
        e->FilterAction = static_cast<TqbFilterAction>(faSubjectContain + i);
        // Entry 1 has an empty term. The others contain an apostrophe, which checks quoting.
        e->FilterTerm = i == 1 ? std::string() : "term'" + std::to_string(i);
        // 4000000000 exceeds 2147483647, so the comparison fails unless the count round-trips as a
        // full unsigned 32-bit value.
        e->FilterCount = 4000000000u + static_cast<uint32_t>(i);
    }
    {
        TqbFilterLogFiler filer;
        filer.Attach(&log);
        ASSERT_TRUE(filer.SaveToFile(logName, nullptr, DefaultRaise));
        std::unique_ptr<TXRStream> c = filer.NewContainer();
        ASSERT_TRUE(c->OpenFile(xrmRead, logName, 0, nullptr, DefaultRaise));
        const TXRGroupObject* g = c->Groups().FindByName("Filter Log");
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->Records.Count(), 4);  // an empty header record, then the entries
        // Log records use kind 2001, while filter base records use 2000.
        EXPECT_EQ(g->Records.Record(0)->Body.Kind, 2001u);
        std::string header;
        ASSERT_TRUE(c->ReadEntryString("Filter Log", 0, 0, header, nullptr, DefaultRaise));
        EXPECT_EQ(header, "");
        c->Close();
    }
    // A stray entry is added before the load. The count of 3 afterwards shows that the load
    // replaces the log rather than appending to it.
    filters->FilterLog()->Add()->Filter = "replaced";
    ASSERT_TRUE(filters->LoadFilterLog(logName, nullptr));
    ASSERT_EQ(filters->FilterLog()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TqbFilterLogItem* a = log.GetItem(i);
        const TqbFilterLogItem* b = filters->FilterLog()->GetItem(i);
        EXPECT_EQ(b->Filter, a->Filter);
        EXPECT_EQ(b->FilterAction, a->FilterAction);
        EXPECT_EQ(b->FilterTerm, a->FilterTerm);
        EXPECT_EQ(b->FilterCount, a->FilterCount);
    }
    // A filter base offered as the log is refused.
    ASSERT_TRUE(filters->SaveFilterBase(fileName, nullptr));
    // A filter base offered as the log is refused with the same code 12 as other foreign files.
    EXPECT_FALSE(filters->LoadFilterLog(fileName, nullptr));
    EXPECT_EQ(XError.GetCode(), 12);
}
