/*
 * Tests TStringList and its owning variant TObjStringList. Areas covered are order and duplicates,
 * case rules including accented letters, bulk loading, line-break splitting, comma text,
 * name=value access, object ownership, Assign, change events, custom sort, streams and files, and
 * class registration. Counted keeps a shared count of live instances. ObjectsFixture requires that
 * count to be zero after each of its tests, so a list that leaks or frees the wrong object shows
 * up as a failure. Sorted lists apply their duplicate rule on every insertion path, so each path
 * is checked against adding one line at a time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"

namespace {

using Lines = std::vector<std::string>;

// An object that counts the live instances, to see what a list frees.
struct Counted : TObject {
    // This count is shared by every Counted. It is reset in SetUp and must be back to 0 in
    // TearDown.
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

class ObjectsFixture : public ::testing::Test {
protected:
    void SetUp() override { Counted::alive = 0; }
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};

// Move(from, to) takes the line out and inserts it at to, so Move(0, 3) puts "z" last. An index
// outside the list throws EListError for Delete, Insert and operator[].
TEST(StringList, UnsortedKeepsOrderAndDuplicates)
{
    TStringList l;
    l.Add("b");
    l.Add("a");
    l.Add("B");
    l.Insert(0, "z");
    EXPECT_EQ(l.ToVector(), (Lines{"z", "b", "a", "B"}));
    EXPECT_EQ(l.IndexOf("A"), 2);  // case-insensitive by default
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf("A"), -1);
    EXPECT_EQ(l.IndexOf("B"), 3);
    l.Move(0, 3);
    EXPECT_EQ(l.ToVector(), (Lines{"b", "a", "B", "z"}));
    l.Move(3, 1);
    EXPECT_EQ(l.ToVector(), (Lines{"b", "z", "a", "B"}));
    l.Exchange(0, 3);
    l.Delete(1);
    EXPECT_EQ(l.ToVector(), (Lines{"B", "a", "b"}));
    EXPECT_THROW(l.Delete(3), EListError);
    EXPECT_THROW(l.Insert(5, "x"), EListError);
    EXPECT_THROW((void)l[-1], EListError);
}

// Sorting is case-insensitive by default, so "B" lands between "a" and "c". In case-sensitive
// order, uppercase sorts before lowercase. dupIgnore keeps the first of equal lines, and dupAccept
// keeps all of them in arrival order. Each case builds the list both one line at a time and with
// AddStrings, and the two must match.
TEST(StringList, SortedRulesForDuplicatesAndCase)
{
    struct Case {
        const char* what;
        TDuplicates dup;
        bool caseSensitive;
        Lines expected;
    } cases[] = {
        {"ignore, no case", TDuplicates::dupIgnore, false, {"a", "B", "c", "\xE9t\xE9"}},
        {"ignore, case", TDuplicates::dupIgnore, true, {"B", "a", "b", "c", "\xC9T\xC9", "\xE9t\xE9"}},
        {"accept, no case", TDuplicates::dupAccept, false, {"a", "B", "b", "c", "c", "\xE9t\xE9", "\xC9T\xC9"}},
    };
    const Lines input = {"c", "B", "a", "b", "c", "\xE9t\xE9", "\xC9T\xC9"};
    for (const Case& c : cases) {
        TStringList one(true, c.dup, c.caseSensitive);
        for (const std::string& s : input) one.Add(s);
        EXPECT_EQ(one.ToVector(), c.expected) << c.what;
        TStringList bulk(true, c.dup, c.caseSensitive);
        bulk.AddStrings(input);
        EXPECT_EQ(bulk.ToVector(), c.expected) << c.what << " (bulk)";
    }
    // dupError throws on a duplicate. AddStrings stops at that duplicate but keeps the lines it
    // already added. Insert and Exchange would set positions directly, so a sorted list refuses
    // them with a throw.
    TStringList refuse(true, TDuplicates::dupError);
    refuse.Add("a");
    EXPECT_THROW(refuse.Add("A"), EListError);
    EXPECT_THROW(refuse.AddStrings(Lines{"b", "a"}), EListError);
    EXPECT_EQ(refuse.ToVector(), (Lines{"a", "b"}));  // added up to the duplicate
    EXPECT_THROW(refuse.Insert(0, "x"), EListError);
    EXPECT_THROW(refuse.Exchange(0, 1), EListError);
}

// Add returns the line's index. For a refused duplicate it returns the index of the line that was
// kept. Find returns true with the index on a hit, and false with the insertion point on a miss.
// On a sorted list, Put replaces the line and moves it to its sorted place. If the new text equals
// another line, dupIgnore drops the line completely.
TEST(StringList, FindAndAddReturnIndexes)
{
    TStringList l(true, TDuplicates::dupIgnore);
    EXPECT_EQ(l.Add("m"), 0);
    EXPECT_EQ(l.Add("a"), 0);
    EXPECT_EQ(l.Add("z"), 2);
    EXPECT_EQ(l.Add("M"), 1);  // the equal line kept
    int index = -1;
    EXPECT_TRUE(l.Find("Z", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(l.Find("n", index));
    EXPECT_EQ(index, 2);  // where it would go
    EXPECT_FALSE(l.Find("zz", index));
    EXPECT_EQ(index, 3);
    l.Put(0, "y");  // moves to its place
    EXPECT_EQ(l.ToVector(), (Lines{"m", "y", "z"}));
    l.Put(0, "Z");  // now equal to another line: dropped
    EXPECT_EQ(l.ToVector(), (Lines{"y", "z"}));
}

// Many lines, in any order, into a sorted list: the same result as adding one by one.
TEST(StringList, BulkLoadEqualsOneByOne)
{
    // 2000 numbers, each with either "a" or "A", give many lines that differ only in case, so most
    // of the 3000 adds are duplicates.
    std::mt19937 rng(3);
    Lines words;
    for (int i = 0; i < 3000; ++i) words.push_back(std::to_string(rng() % 2000) + (rng() % 2 ? "a" : "A"));
    std::string text;
    for (const std::string& w : words) text += w + "\n";
    TStringList one(true, TDuplicates::dupIgnore), loaded(true, TDuplicates::dupIgnore);
    // Both lists start with a line, so the bulk path has to merge into existing content, not just
    // sort fresh input.
    one.Add("5A");
    loaded.Add("5A");
    for (const std::string& w : words) one.Add(w);
    loaded.AddStrings(words);
    EXPECT_TRUE(loaded.Equals(one));
    // SetText replaces the content, so the reference list is cleared and rebuilt before comparing.
    loaded.SetText(text);
    one.Clear();
    for (const std::string& w : words) one.Add(w);
    EXPECT_TRUE(loaded.Equals(one));
    // Strictly increasing case-insensitive order proves that no equal lines remain.
    for (int i = 1; i < loaded.Count(); ++i) ASSERT_LT(AnsiCompareText(loaded[i - 1], loaded[i]), 0);
}

TEST(StringList, TurningSortingOnAppliesTheDuplicateRule)
{
    // The default list is unsorted with dupIgnore. Turning sorting on keeps the first of each
    // equal pair, so input b, A, a, c, B gives A, b, c. With dupError the switch throws and the
    // list stays unsorted. Making a sorted case-sensitive list case-insensitive re-sorts it and
    // drops lines that are now equal, keeping "B", the earlier of the pair.
    TStringList l;
    l.SetText("b\r\nA\r\na\r\nc\r\nB\r\n");
    l.SetSorted(true);
    EXPECT_EQ(l.ToVector(), (Lines{"A", "b", "c"}));
    TStringList e(false, TDuplicates::dupError);
    e.SetText("b\na\nA\n");
    EXPECT_THROW(e.SetSorted(true), EListError);
    EXPECT_FALSE(e.Sorted());
    TStringList cs(true, TDuplicates::dupIgnore, true);
    cs.AddStrings(Lines{"b", "B", "a"});
    EXPECT_EQ(cs.ToVector(), (Lines{"B", "a", "b"}));
    cs.SetCaseSensitive(false);
    EXPECT_EQ(cs.ToVector(), (Lines{"a", "B"}));
}

// Each "\r\n" is one break, while a lone "\r" or "\n" is also a break, and "\n\r" counts as two. A
// final break adds no empty line. NUL bytes stay inside lines. Text() ends every line, the last
// one included, with "\r\n".
TEST(StringList, TextSplitsAtEveryLineBreak)
{
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
        {"a\r", {"a"}},
        {"\r\r\n", {"", ""}},
        {"a\r\rb\n\n", {"a", "", "b", ""}},
        {"\n", {""}},
        {std::string(70, 'x') + "\r" + std::string(80, 'y') + "\r\n" + std::string(90, 'z') + "\n\r",
         {std::string(70, 'x'), std::string(80, 'y'), std::string(90, 'z'), ""}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(l.ToVector(), c.lines) << c.text;
    }
    TStringList l;
    l.AddStrings(Lines{"one", "", "two"});
    EXPECT_EQ(l.Text(), "one\r\n\r\ntwo\r\n");
}

// A line is quoted when it is empty or holds a space, comma or quote, and quotes inside are
// doubled. A sole empty line is written as a pair of quotes, but a trailing empty line shows only
// as a final comma. Accented letters are not quoted. When reading, an unquoted item also splits at
// spaces, so "a b" becomes two lines.
TEST(StringList, CommaText)
{
    struct Case {
        Lines lines;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b c", "d,e", "say \"hi\"", ""}, "a,\"b c\",\"d,e\",\"say \"\"hi\"\"\","},
        {{"caf\xE9"}, "caf\xE9"},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.AddStrings(c.lines);
        EXPECT_EQ(l.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(back.ToVector(), c.lines) << c.text;
    }
    TStringList l;
    l.SetCommaText("  a b , \"c\"\"d\" ,");
    EXPECT_EQ(l.ToVector(), (Lines{"a", "b", "c\"d", ""}));
}

// The name is the text before the first '='. A line without '=' has an empty name, and its value
// is empty. Name lookup ignores case. SetValues rewrites an existing line using the caller's
// spelling of the name ("key=2"), appends a new line when the name is missing, and deletes the
// line when the value is empty. On a sorted list the line keeps its sorted place.
TEST(StringList, NamesAndValues)
{
    TStringList l;
    l.SetText("Key=1\nother=a=b\nnovalue\nEmpty=\n");
    EXPECT_EQ(l.Names(0), "Key");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.Values("KEY"), "1");
    EXPECT_EQ(l.Values("other"), "a=b");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_EQ(l.IndexOfName("empty"), 3);
    l.SetValues("key", "2");
    EXPECT_EQ(l[0], "key=2");
    l.SetValues("new", "n");
    EXPECT_EQ(l[4], "new=n");
    l.SetValues("other", "");
    EXPECT_EQ(l.IndexOfName("other"), -1);
    l.SetValueFromIndex(0, "3");
    EXPECT_EQ(l.Values("key"), "3");

    TStringList sorted(true, TDuplicates::dupIgnore);
    sorted.AddStrings(Lines{"b=2", "a=1"});
    sorted.SetValues("a", "9");  // the line keeps a sorted place
    sorted.SetValues("c", "3");
    EXPECT_EQ(sorted.ToVector(), (Lines{"a=9", "b=2", "c=3"}));
}

// The owning list frees an object when its line is deleted, when the list is cleared and when the
// list is destroyed. Lines with nullptr objects are allowed. PutObject(0, nullptr) detaches the
// object without freeing it, so the test has to delete taken itself. A plain TStringList never
// frees its objects.
TEST_F(ObjectsFixture, OwningListFreesItsObjects)
{
    {
        TObjStringList l;
        l.AddObject("a", new Counted);
        l.AddObject("b", new Counted);
        l.AddObject("c", nullptr);
        l.AddObject("d", new Counted);
        EXPECT_EQ(Counted::alive, 3);
        l.Delete(0);
        EXPECT_EQ(Counted::alive, 2);
        TObject* taken = l.GetObject(0);
        l.PutObject(0, nullptr);  // takes it back out
        l.Delete(0);
        EXPECT_EQ(Counted::alive, 2);
        delete taken;
        l.Clear();
        EXPECT_EQ(Counted::alive, 0);
        l.AddObject("e", new Counted);
    }  // destruction frees the rest
    EXPECT_EQ(Counted::alive, 0);

    TStringList plain;
    Counted keep;
    plain.AddObject("x", &keep);
    plain.Clear();  // does not own: nothing freed
    EXPECT_EQ(Counted::alive, 1);
}

// Assign into a plain list copies the object pointers. An owning list takes only the text, from
// both Assign and AddStrings, and its objects stay nullptr, so no object ends up with two owners.
// When a sorted owning list refuses a duplicate, it does not take the object, and AddObject
// returns the index of the existing "x". The four live objects are a, b, the owned one and
// refused.
TEST_F(ObjectsFixture, TwoListsNeverOwnOneObject)
{
    TStringList source;
    Counted a, b;
    source.AddObject("a", &a);
    source.AddObject("b", &b);
    TStringList view;
    view.Assign(&source);
    EXPECT_EQ(view.GetObject(1), &b);
    TObjStringList owner;
    owner.Assign(&source);
    owner.AddStrings(source);
    EXPECT_EQ(owner.ToVector(), (Lines{"a", "b", "a", "b"}));
    EXPECT_EQ(owner.GetObject(0), nullptr);
    EXPECT_EQ(owner.IndexOfObject(&a), -1);

    TObjStringList sorted;
    sorted.SetSorted(true);
    sorted.AddObject("x", new Counted);
    auto* refused = new Counted;
    EXPECT_EQ(sorted.AddObject("X", refused), 0);  // refused line: the object stays the caller's
    EXPECT_EQ(sorted.IndexOfObject(refused), -1);
    EXPECT_EQ(Counted::alive, 4);
    delete refused;
}

// Assign replaces the target's lines but keeps the target's sorting and duplicate rules, so "B" is
// dropped. Assigning a list to itself changes nothing. A TPersistent that is not a string list
// throws EConvertError.
TEST(StringList, AssignKeepsTheTargetsRules)
{
    TStringList source;
    source.AddStrings(Lines{"b", "a", "B"});
    TStringList target(true, TDuplicates::dupIgnore);
    target.Add("old");
    target.Assign(&source);
    EXPECT_EQ(target.ToVector(), (Lines{"a", "b"}));
    target.Assign(&target);
    EXPECT_EQ(target.Count(), 2);
    TPersistent other;
    EXPECT_THROW(target.Assign(&other), EConvertError);
}

// Outside an update, each change fires OnChanging and OnChange once. With nested BeginUpdate
// calls, the events fire once, only when the outermost EndUpdate runs. SetText and AddStrings each
// count as a single change, taking the count from 2 to 4. An extra EndUpdate leaves the count at
// 0.
TEST(StringList, ChangeEventsFireOncePerUpdate)
{
    TStringList l;
    int changes = 0, changing = 0;
    l.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &l);
        ++changes;
    };
    l.OnChanging = [&](TObject*) { ++changing; };
    l.Add("a");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changing, 1);
    l.BeginUpdate();
    l.Add("b");
    l.BeginUpdate();
    l.Delete(0);
    l.EndUpdate();
    EXPECT_EQ(changes, 1);
    l.EndUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changing, 2);
    l.SetText("x\ny\nz");
    l.AddStrings(Lines{"1", "2"});
    EXPECT_EQ(changes, 4);
    l.EndUpdate();  // unbalanced: ignored
    EXPECT_EQ(l.UpdateCount(), 0);
}

TEST(StringList, CustomSortAndStreams)
{
    TStringList l;
    l.AddStrings(Lines{"ccc", "a", "bb", "dd"});
    // The comparator returns negative, zero or positive like a comparison function. This one
    // orders lines by length.
    l.CustomSort([](const TStringList& list, int i, int j) {
        return static_cast<int>(list[i].size()) - static_cast<int>(list[j].size());
    });
    EXPECT_EQ(l.ToVector(), (Lines{"a", "bb", "dd", "ccc"}));
    TMemoryStream m;
    l.SaveToStream(m);
    EXPECT_EQ(m.DataString(), "a\r\nbb\r\ndd\r\nccc\r\n");
    // LoadFromStream reads from the current position. Position 3 skips "a\r\n".
    m.SetPosition(3);
    TStringList back;
    back.LoadFromStream(m);
    EXPECT_EQ(back.ToVector(), (Lines{"bb", "dd", "ccc"}));
    TStringList sorted(true, TDuplicates::dupAccept);
    // CustomSort throws on a list that keeps itself sorted.
    EXPECT_THROW(sorted.CustomSort([](const TStringList&, int, int) { return 0; }), EListError);
}

TEST(StringList, Files)
{
    namespace fs = std::filesystem;
    // mkdtemp replaces the X's to create a unique folder, so parallel runs do not collide.
    std::string tmpl = (fs::temp_directory_path() / "qbstrlistXXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string f = tmpl + "/terms.txt";
    TStringList l(true, TDuplicates::dupIgnore);
    l.AddStrings(Lines{"viagra", "Casino", "casino", "\xE9t\xE9"});
    l.SaveToFile(f);
    TStringList back(true, TDuplicates::dupIgnore);
    // Loading into a sorted dupIgnore list drops "casino" as equal to "Casino", which leaves three
    // lines, the same as the saved list.
    back.LoadFromFile(f);
    EXPECT_TRUE(back.Equals(l));
    EXPECT_THROW(back.LoadFromFile(tmpl + "/missing.txt"), EFOpenError);
    EXPECT_EQ(back.Count(), 3);  // a failed load leaves the list as it was
    fs::remove_all(tmpl);
}

TEST(StringList, RegisteredForObjectText)
{
    // FindClass looks a class up by name. Create builds a default instance, which owns its
    // objects. The abstract TStrings cannot be created.
    const TClassInfo* c = FindClass("TObjStringList");
    ASSERT_NE(c, nullptr);
    std::unique_ptr<TObject> o(c->Create());
    EXPECT_NE(dynamic_cast<TStrings*>(o.get()), nullptr);
    EXPECT_TRUE(static_cast<TStringList*>(o.get())->OwnsObjects());
    EXPECT_FALSE(TStrings::StaticClass().CanCreate());
}

}  // namespace
