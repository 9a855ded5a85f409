/*
 * Checks the TXLg word table. LoadWords sorts each line into a list chosen by the shape of its
 * key: the case of a leading "y" and of the letter after it, with everything else going to the
 * plain list. Id texts are base-36 decoded and plain texts have #13#10 turned into CR LF. Lookup
 * takes a kind letter, searches that letter's list first and then falls back to the other lists in
 * table order. The tests also cover reading the language id, notifying only from the global Lg
 * while it is active, and finding items by name.
 */
#include "foundation/XLanguage.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/XComponent.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XLanguageListeners.h"

namespace {

// Encodes a text the way id lines store it, so the fixture can write id lines by hand.
std::string Enc(const std::string& text) { return BaseEncode(text, 36); }

class XLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "ycemptyhere" has empty text in the caption list, while "yCemptyhere" is the same key in
        // another case and lands in the other list. The bare "y" line has no "=".
        TMemoryStream s(std::string("LangID=$0009\r\n") + "LangName=English\r\n" + "CapYes=Yes\r\n" +
                        "CapA=first\r\n" + "CapAB=second\r\n" +
                        "MsgUnableSave=Unable to save %s#13#10Disk full?\r\n" +
                        "yctbuttonok=" + Enc("OK") + "\r\n" + "ytxhelptext=" + Enc("Help text") + "\r\n" +
                        "ymxdeleteall=" + Enc("Delete all?") + "\r\n" + "yxabcdefghi=" + Enc("other x") + "\r\n" +
                        "yzunknownkd=" + Enc("unknown kind") + "\r\n" + "ycemptyhere=\r\n" +
                        "yCemptyhere=" + Enc("found elsewhere") + "\r\n" + "y\r\n");
        lg.LoadWords(s, true);
    }
    TXLg lg;
};

// Trace: 'c' on ytxhelptext misses the caption list and falls back to the text list. 'h' shares
// the list of 'x'. 'q' selects no list, so even CapYes is not found. "Cap" returns nothing
// although CapA exists, because keys match whole. For ycemptyhere the caption list holds only an
// empty text, so the search goes on to the other list.
TEST_F(XLanguageTest, LookupsFindTheirKindAndFallBack)
{
    const struct {
        char kind;
        const char* key;
        const char* expected;
    } cases[] = {
        {'c', "yctbuttonok", "OK"},
        {'t', "ytxhelptext", "Help text"},
        {'m', "ymxdeleteall", "Delete all?"},
        {'x', "yxabcdefghi", "other x"},
        {'h', "yxabcdefghi", "other x"},           // h, n, o, x share a list
        {'c', "ytxhelptext", "Help text"},         // any id through any lookup
        {'m', "yzunknownkd", "unknown kind"},      // an unknown kind letter still loads
        {'y', "yzunknownkd", "unknown kind"},
        {'c', "CapYes", "Yes"},                    // a plain key through Cap: not decoded
        {'c', "capyes", "Yes"},                    // keys ignore case
        {'c', "CapA", "first"},
        {'c', "CapAB", "second"},
        {'c', "Cap", ""},
        {'c', "ycemptyhere", "found elsewhere"},   // empty in the chosen list
        {'y', "LangName", "English"},
        {'c', "missing", ""},
        {'q', "CapYes", ""},                       // a letter that selects no list
    };
    for (const auto& c : cases) EXPECT_EQ(lg.Words().Lookup(c.kind, c.key), c.expected) << c.kind << " " << c.key;
    EXPECT_EQ(lg.Msg("MsgUnableSave"), "Unable to save %s\r\nDisk full?");
    EXPECT_EQ(lg.Cap("yctbuttonok"), "OK");
    EXPECT_EQ(lg.Txt("ytxhelptext"), "Help text");
    EXPECT_EQ(lg.Value("LangName"), "English");
    // W, Key, Fmt and Url each return the caption for this id.
    EXPECT_EQ(lg.W("yctbuttonok") + lg.Key("yctbuttonok") + lg.Fmt("yctbuttonok") + lg.Url("yctbuttonok"), "OKOKOKOK");
}

// Trace: 'c' and 'u' on ytsamekey find "text" ahead of "other t" and "plain t", so the text list
// comes before the other and plain lists. 'y' finds the plain list first. 'm' on yxotherid finds
// "other" from yXotherid before "plain" from Yxotherid.
TEST(XLanguage, FallBackSearchesTheListsInTableOrder)
{
    // One key in several lists: the case of the second letter picks the list ("yt" text, "yx"
    // shared, "yT"/"yX" other, "Y" plain), and keys ignore case.
    TXLg lg;
    TMemoryStream s(std::string("ytsamekey=") + Enc("text") + "\n" + "yTsamekey=" + Enc("other t") + "\n" +
                    "YTsamekey=plain t\n" + "yxsharedid=" + Enc("shared") + "\n" + "yXsharedid=" +
                    Enc("other x") + "\n" + "YXsharedid=plain x\n" + "yXotherid=" + Enc("other") + "\n" +
                    "Yxotherid=plain\n");
    lg.LoadWords(s, true);
    const struct {
        char kind;
        const char* key;
        const char* expected;
    } cases[] = {
        {'t', "ytsamekey", "text"},     {'c', "ytsamekey", "text"},       {'u', "ytsamekey", "text"},
        {'y', "ytsamekey", "plain t"},  {'c', "yxsharedid", "shared"},    {'y', "yxsharedid", "plain x"},
        {'m', "yxotherid", "other"},    {'y', "yxotherid", "plain"},      {'x', "yxotherid", "other"},
    };
    for (const auto& c : cases) EXPECT_EQ(lg.Words().Lookup(c.kind, c.key), c.expected) << c.kind << " " << c.key;
}

TEST_F(XLanguageTest, LinesGoToTheirLists)
{
    const TXW& w = lg.Words();
    // The plain count of 6 is LangID, LangName, CapYes, CapA, CapAB and MsgUnableSave. The text
    // and message ids go to lists that are not counted here.
    EXPECT_EQ(w.List(TXW::wlCaption).Count(), 2);  // yctbuttonok, ycemptyhere
    EXPECT_EQ(w.List(TXW::wlShared).Count(), 1);
    EXPECT_EQ(w.List(TXW::wlOther).Count(), 3);  // yz..., yC..., and the bare "y"
    EXPECT_EQ(w.List(TXW::wlPlain).Count(), 6);
    // Loading again adds nothing new: equal lines are kept once.
    TMemoryStream again(std::string("CapYes=Yes\nCapNo=No\n"));
    // LoadWords adds to what is already loaded rather than replacing it. The repeated CapYes line
    // adds nothing and CapNo adds one, giving 7.
    lg.LoadWords(again, true);
    EXPECT_EQ(w.List(TXW::wlPlain).Count(), 7);
    lg.Clear();
    // Clear empties every list from 0 to wlCount - 1.
    for (int i = 0; i < TXW::wlCount; ++i) EXPECT_EQ(w.List(i).Count(), 0) << i;
}

TEST(XLanguage, LineBreaksOfEveryKindSplitLines)
{
    TXLg lg;
    TMemoryStream s(std::string("a=1\r\nb=2\rc=3\nd=4"));
    s.SetPosition(4);  // rewind reads from the start
    lg.LoadWords(s, true);
    EXPECT_EQ(lg.Value("a") + lg.Value("b") + lg.Value("c") + lg.Value("d"), "1234");
}

TEST(XLanguage, GetLangID)
{
    // "$" and "0x" mean hexadecimal and anything else is read as decimal. A bare "$", a
    // non-number, an empty value or a missing LangID line gives -1. "$12345678" shows that all
    // eight hex digits are kept.
    const struct {
        const char* lines;
        int32_t id;
    } cases[] = {
        {"LangID=$0009", 9}, {"LangID=$0407", 0x407}, {"LangID=12", 12}, {"LangID=0", 0},
        {"LangID=abc", -1},  {"LangID=$", -1},       {"LangID=$12345678", 0x12345678},
        {"Other=1", -1},     {"LangID=", -1},        {"LangID=0x10", 16},
    };
    for (const auto& c : cases) {
        TXLg lg;
        TMemoryStream s{std::string(c.lines)};
        lg.LoadWords(s, true);
        EXPECT_EQ(lg.GetLangID(), c.id) << c.lines;
    }
}

TEST(XLanguage, OnlyTheActiveCurrentLanguageNotifies)
{
    int calls = 0;
    TXProcedureObject* listener = AddLanguageProc([&] { ++calls; });
    // Registering a listener calls it at once, so the count is reset before the loads that are
    // being counted.
    calls = 0;
    TXLg other;
    TMemoryStream s(std::string("LangID=$0009\n"));
    other.LoadWords(s, true);
    // Loading into a TXLg other than the global Lg never notifies.
    EXPECT_EQ(calls, 0);
    Lg.LoadWords(s, true);
    EXPECT_EQ(calls, 1);
    Lg.Active = false;
    Lg.LoadWords(s, true);
    // While Lg.Active is false, loading does not notify.
    EXPECT_EQ(calls, 1);
    Lg.Active = true;
    EXPECT_EQ(Lg.GetLangID(), DefaultLgID);
    // Clear does not notify.
    Lg.Clear();
    EXPECT_EQ(calls, 1);
    RemoveLanguageListener(listener);
}

TEST(XLanguage, ItemsByName)
{
    TXLg lg;
    TMemoryStream help(std::string("{\\rtf1 help}"));
    lg.AddItem("help", "rtf", help, true);
    // GetItem ignores case. A missing name returns a reference to the shared, empty EmptyStream,
    // and Clear removes the items along with the words.
    EXPECT_EQ(lg.GetItem("HELP").DataString(), "{\\rtf1 help}");
    EXPECT_EQ(&lg.GetItem("missing"), &EmptyStream);
    EXPECT_EQ(EmptyStream.Size(), 0);
    lg.Clear();
    EXPECT_EQ(&lg.GetItem("help"), &EmptyStream);
}

}  // namespace
