/*
 * Checks the word table of TKvXLanguage, its binary items, how Assign copies a language, the
 * language list and the listeners told of a language change. Words go in as "key=value" lines
 * through Load and come out through Saved, both over a TMemoryStream. The tests of CurrentLanguage
 * share global state, so their fixture unregisters every listener it added and empties
 * CurrentLanguage after each test.
 */
#include "shared/KvXLang.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/KvXRes.h"

namespace {

// SaveWords writes the table in its own order, not the loaded one: TxtTwo loaded before TxtOne
// comes back with TxtOne first.
std::string Saved(const TKvXLanguage& language)
{
    TMemoryStream out;
    language.SaveWords(out);
    return out.DataString();
}

// The true makes LoadWords read from the stream's start; with false it starts at the stream's
// current position, as LoadingTwiceKeepsOneCopyAndDoesNotClear shows.
void Load(TKvXLanguage& language, const std::string& text)
{
    TMemoryStream in(text);
    language.LoadWords(in, true);
}

// Leaves CurrentLanguage and its listeners as a test found them.
class CurrentLanguageTest : public testing::Test {
protected:
    // Listeners go first because their lambdas capture the finished test's locals by reference.
    // Active is set back because a test may copy a false Active in through Assign.
    void TearDown() override
    {
        for (TLanguageInitObject* l : registered) UnregisterLanguageObject(l);
        CurrentLanguage.Clear();
        CurrentLanguage.Active = true;
    }
    // The registered function runs once at once; keeping its object lets TearDown unregister it.
    TLanguageInitObject* Add(std::function<void()> f)
    {
        registered.push_back(RegisterLanguageProc(std::move(f)));
        return registered.back();
    }
    std::vector<TLanguageInitObject*> registered;
};

}  // namespace

TEST(KvXWords, LookupIgnoresCaseAndFindsTheFirstOfAKey)
{
    TKvXLanguage l;
    // Seven lines are stored: the line without '=' is kept but finds nothing, and MsgX splits at
    // its first '=', so its value is a=b.
    Load(l, "CapOK=OK\r\nCapOKAY=Okay\r\nCap=short\r\nCapNo=No\r\nCapNo=Nein\r\nMsgX=a=b\r\nnoequals\r\n");
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"capok", "OK"}, {"CAPOK", "OK"}, {"CapOKAY", "Okay"}, {"Cap", "short"}, {"CapNo", "Nein"},
        {"MsgX", "a=b"}, {"Missing", ""}, {"", ""}, {"noequals", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(l.GetWord(c.key), c.value) << c.key;
    // Both lines of CapNo are kept; in table order "Nein" comes first.
    EXPECT_EQ(l.Words.Count(), 7);
}

TEST(KvXWords, LineBreaksAreStoredAsSixCharacters)
{
    TKvXLanguage l;
    Load(l, "TxtTwo=first#13#10second\r\nTxtOne=single\r\n");
    EXPECT_EQ(l.GetWord("TxtTwo"), "first\r\nsecond");
    EXPECT_EQ(Saved(l), "TxtOne=single\r\nTxtTwo=first#13#10second\r\n");

    TKvXLanguage copy;
    Load(copy, Saved(l));
    EXPECT_EQ(copy.GetWord("txttwo"), "first\r\nsecond");
}

TEST(KvXWords, LoadingTwiceKeepsOneCopyAndDoesNotClear)
{
    TKvXLanguage l;
    const std::string table = "LangID=$0009\r\nLangName=English\r\nCapYes=Yes\r\n";
    Load(l, table);
    Load(l, table);
    EXPECT_EQ(l.Words.Count(), 3);
    Load(l, "capyes=Ja\r\n");  // another value: kept besides
    EXPECT_EQ(l.Words.Count(), 4);
    Load(l, "CAPYES=Yes\r\n");  // equal ignoring case: not added
    EXPECT_EQ(l.Words.Count(), 4);

    // Position 6 is just past "Junk\r\n", so the false load sees only CapNew. ClearAndLoadWords
    // with true reads from the start again, which is why Junk is stored once more and two lines
    // remain.
    TMemoryStream in(std::string("Junk\r\nCapNew=New\r\n"));
    in.SetPosition(6);
    l.LoadWords(in, false);  // from the stream's position
    EXPECT_EQ(l.GetWord("CapNew"), "New");
    EXPECT_EQ(l.GetWord("Junk"), "");
    l.ClearAndLoadWords(in, true);
    EXPECT_EQ(l.Words.Count(), 2);
}

TEST(KvXLanguage, LangID)
{
    struct Case {
        const char* table;
        int32_t id;
    } cases[] = {
        {"LangID=$0009\r\n", 9}, {"LangID=9\r\n", 9}, {"LangID=$0407\r\n", 0x407}, {"LangID=English\r\n", -1},
        {"LangName=English\r\n", -1}, {"LangID=\r\n", -1},
    };
    // A "$" prefix reads as hex and a plain number as decimal; a missing, empty or non-numeric
    // LangID gives -1.
    for (const Case& c : cases) {
        TKvXLanguage l;
        Load(l, c.table);
        EXPECT_EQ(l.GetLangID(), c.id) << c.table;
    }
    TKvXLanguage l;
    Load(l, "LangName=Deutsch\r\n");
    EXPECT_EQ(l.GetLangName(), "Deutsch");
}

TEST(KvXBinItem, StoredLayoutAndRoundTrip)
{
    TKvXBinItem item;
    item.Name = "help";
    item.ItemType = "rtf";
    item.ItemFlag = 7;
    item.Data.WriteString("{\\rtf1 x}");

    TMemoryStream stored;
    item.WriteToStream(stored);
    const std::string& b = stored.DataString();
    // Layout: 256 bytes for the name (a length byte, then the letters, zero-filled), 256 for the
    // type laid out the same way, one flag byte, then the data; here 256 + 256 + 1 + 9 = 522.
    ASSERT_EQ(b.size(), 256u + 256u + 1u + 9u);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b.substr(1, 4), "help");
    EXPECT_EQ(b[5], '\0');
    EXPECT_EQ(b[256], 3);
    EXPECT_EQ(b.substr(257, 3), "rtf");
    EXPECT_EQ(b[512], 7);
    EXPECT_EQ(b.substr(513), "{\\rtf1 x}");

    TKvXLanguage l;
    // Writing left stored's position past the item; the true makes LoadBinItem read from the
    // start.
    l.LoadBinItem(stored, true);
    ASSERT_EQ(l.Bins.Count(), 1);
    const TKvXBinItem* read = l.Bins.GetItem(0);
    EXPECT_EQ(read->Name, "help");
    EXPECT_EQ(read->ItemType, "rtf");
    EXPECT_EQ(read->ItemFlag, 7);
    EXPECT_EQ(read->Data.DataString(), "{\\rtf1 x}");
}

TEST(KvXBinItem, LongNamesAreCutAndShortSourcesRefused)
{
    TKvXBinItem item;
    item.Name = std::string(300, 'n');
    TMemoryStream stored;
    item.WriteToStream(stored);
    // The 300-letter name is cut to 255, the most a length byte holds; with no data the item is
    // 256 + 256 + 1 = 513 bytes.
    EXPECT_EQ(stored.Size(), 513);
    TKvXBinItem back;
    // Writing left the position at the end, so reading must start again from 0.
    stored.SetPosition(0);
    back.ReadFromStream(stored);
    EXPECT_EQ(back.Name, std::string(255, 'n'));
    EXPECT_EQ(back.Data.Size(), 0);

    // 300 bytes stop inside the type field, so reading throws EReadError instead of returning part
    // of an item.
    TMemoryStream cut(stored.DataString().substr(0, 300));
    EXPECT_THROW(back.ReadFromStream(cut), EReadError);
}

TEST(KvXLanguage, AssignCopiesEverything)
{
    TKvXLanguage a;
    Load(a, "LangID=$0007\r\nCapYes=Ja\r\n");
    a.Header.LangID = 7;
    a.Header.Strings = {"Deutsch", "", "Korvane", "", "", "x"};
    a.Header.FileName = "/x/de.lg";
    a.Header.Reserved = 3;
    auto* bin = new TKvXBinItem();
    bin->Name = "help";
    bin->Data.WriteString("abc");
    a.Bins.Add(bin);
    a.Active = false;

    TKvXLanguage b;
    Load(b, "Old=1\r\n");
    // Assign replaces b's words instead of merging with them, so Old is gone; it also copies the
    // header, deep copies of the binary items, and Active.
    b.Assign(&a);
    EXPECT_EQ(b.GetWord("Old"), "");
    EXPECT_EQ(b.GetWord("CapYes"), "Ja");
    EXPECT_EQ(b.Header.LanguageName(), "Deutsch");
    EXPECT_EQ(b.Header.Author(), "Korvane");
    EXPECT_EQ(b.Header.Strings[5], "x");
    EXPECT_EQ(b.Header.FileName, "/x/de.lg");
    EXPECT_EQ(b.Header.Reserved, 3);
    ASSERT_EQ(b.Bins.Count(), 1);
    EXPECT_NE(b.Bins.GetItem(0), bin);  // a copy
    EXPECT_EQ(b.Bins.GetItem(0)->Data.DataString(), "abc");
    EXPECT_FALSE(b.Active);
    a.Clear();
    EXPECT_EQ(a.Words.Count(), 0);
    EXPECT_EQ(a.Bins.Count(), 0);
    EXPECT_EQ(a.Header.LangID, 7);  // the header stays
}

TEST(KvXLanguageList, UniqueByLangID)
{
    TKvXLanguageList list(true);
    auto* en = new TKvXLanguage();
    Load(*en, "LangID=$0009\r\n");
    auto* en2 = new TKvXLanguage();
    Load(*en2, "LangID=9\r\n");
    auto* de = new TKvXLanguage();
    Load(*de, "LangID=$0007\r\n");
    // AddLanguage returns the new index, or -1 when that LangID is already listed ($0009 and 9
    // both read as 9) or the object is not a TKvXLanguage.
    EXPECT_EQ(list.AddLanguage(en), 0);
    EXPECT_EQ(list.AddLanguage(en2), -1);
    EXPECT_EQ(list.Count(), 1);
    delete en2;  // refused: the caller's
    EXPECT_EQ(list.AddLanguage(de), 1);
    TObject other;
    EXPECT_EQ(list.AddLanguage(&other), -1);
    EXPECT_EQ(list.IndexOfLangID(7), 1);
    EXPECT_EQ(list.IndexOfLangID(9), 0);
    EXPECT_EQ(list.IndexOfLangID(12), -1);
    EXPECT_EQ(list.GetItem(1), de);
}

TEST_F(CurrentLanguageTest, RegisteringCallsAtOnceAndAssignReTexts)
{
    std::string seen = "-";
    // The listener runs before RegisterLanguageProc returns, while CurrentLanguage has no CapOK.
    Add([&] { seen = CurrentLanguage.GetWord(kvres::CapOK); });
    EXPECT_EQ(seen, "");  // called before RegisterLanguageProc returned

    TKvXLanguage german;
    Load(german, "CapOK=Gut\r\n");
    german.Active = false;
    // Assign re-texts even though german is inactive, and it copies Active=false into
    // CurrentLanguage.
    CurrentLanguage.Assign(&german);  // whatever Active says
    EXPECT_EQ(seen, "Gut");

    // Loading words re-texts only while Active.
    Load(CurrentLanguage, "CapOK=A\r\n");
    EXPECT_EQ(seen, "Gut");
    // Clear first: otherwise the earlier CapOK=A line would sort ahead of B and be the one found.
    CurrentLanguage.Active = true;
    CurrentLanguage.Clear();
    Load(CurrentLanguage, "CapOK=B\r\n");
    EXPECT_EQ(seen, "B");

    // Another language loading words does not re-text.
    TKvXLanguage other;
    Load(other, "CapOK=C\r\n");
    EXPECT_EQ(seen, "B");
}

TEST_F(CurrentLanguageTest, ListenerUnregisteringAnotherDuringUpdate)
{
    std::string calls;
    TLanguageInitObject* second = nullptr;
    TLanguageInitObject* late = nullptr;
    Add([&] {
        calls += "1";
        if (second) {
            UnregisterLanguageObject(second);
            second = nullptr;
        }
    });
    second = RegisterLanguageProc([&] {
        calls += "2";
        if (!late) late = RegisterLanguageProc([&] { calls += "L"; });
    });
    Add([&] { calls += "3"; });
    // At registration, 1 runs while second is still null, 2 runs and registers L, which runs at
    // once, and then 3 runs.
    EXPECT_EQ(calls, "12L3");  // each called once at registration; "2" registered "L"
    // late was registered inside a listener rather than through Add, so it is recorded here for
    // TearDown.
    registered.push_back(late);
    calls.clear();

    // Listeners run in registration order. 1 unregisters 2 partway through the walk, so 2 is
    // skipped, while L and 3 still run.
    UpdateLanguage();
    EXPECT_EQ(calls, "1L3");  // "2" was unregistered by "1" before its turn

    calls.clear();
    int method = 0;
    TObject target;
    TMethodObject* m = RegisterLanguageMethod([&] { ++method; }, &target);
    EXPECT_EQ(method, 1);
    EXPECT_EQ(m->Target, &target);
    UnregisterLanguageObject(m);
    UnregisterLanguageObject(m);  // twice: nothing to free the second time
    UpdateLanguage();
    EXPECT_EQ(method, 1);
}

TEST(KvXLanguageListeners, SeparateFromTheFoundationsLanguage)
{
    int shared = 0, foundation = 0;
    TProcedureObject* a = RegisterLanguageProc([&] { ++shared; });
    TXProcedureObject* b = AddLanguageProc([&] { ++foundation; });
    UpdateLanguage();
    // One call comes from registration and one from UpdateLanguage.
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(foundation, 1);
    // NotifyLanguageChanged reaches only the listener added with AddLanguageProc.
    NotifyLanguageChanged();
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(foundation, 2);
    // This test has no fixture, so each listener is removed with the function that matches how it
    // was added.
    UnregisterLanguageObject(a);
    RemoveLanguageListener(b);
}
