/*
 * Checks the language header list and the item collection: sort order, lookups by language id,
 * which fields TXLgHeader::Assign and TXB::Assign copy, and the order of the published properties.
 * The lists are given raw pointers from Header, which the tests never delete themselves.
 */
#include "foundation/XLanguageHeaders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TXLgHeader* Header(const std::string& name, int32_t id, TStream* stream = nullptr)
{
    auto* h = new TXLgHeader();
    h->Name = name;
    h->LgID = id;
    h->Stream = stream;
    return h;
}

std::string Names(const TXLgHeaderList& list)
{
    std::string s;
    for (int i = 0; i < list.Count(); ++i) s += list.Headers(i)->Name + ";";
    return s;
}

// English, given DefaultLgID, comes first and the rest follow by name without regard to case. So
// "deutsch" sorts after "Dansk" and before "Zulu". A one-element list is left as it is.
TEST(XLanguageHeaders, SortKeepsEnglishFirstThenByName)
{
    TXLgHeaderList list;
    list.Add(Header("deutsch", 7));
    list.Add(Header("Zulu", 53));
    list.Add(Header("English", DefaultLgID));
    list.Add(Header("Afrikaans", 54));
    list.Add(Header("Dansk", 6));
    list.Sort();
    EXPECT_EQ(Names(list), "English;Afrikaans;Dansk;deutsch;Zulu;");

    TXLgHeaderList one;
    one.Add(Header("Zulu", 53));
    one.Sort();
    EXPECT_EQ(Names(one), "Zulu;");
}

TEST(XLanguageHeaders, Lookups)
{
    TMemoryStream builtIn;
    TXLgHeaderList list;
    // An empty list has no default and gives -1.
    EXPECT_EQ(list.IndexOfDefault(), -1);
    list.Add(Header("Deutsch", 7));
    list.Add(Header("English", 9, &builtIn));
    list.Add(Header("Deutsch 2", 7));
    // With two headers for id 7, IndexOfLgID returns the first one. An id that is absent gives -1.
    EXPECT_EQ(list.IndexOfLgID(7), 0);
    EXPECT_EQ(list.IndexOfLgID(9), 1);
    EXPECT_EQ(list.IndexOfLgID(12), -1);
    EXPECT_EQ(list.IndexOfDefault(), 1);
}

TEST(XLanguageHeaders, AssignCopiesAllButTheName)
{
    TMemoryStream s;
    TXLgHeader a;
    a.Name = "English";
    a.LgID = 9;
    a.AppID = 2000;
    a.AppVer = 500;
    a.Revision = "3";
    a.Author = "A";
    a.Contact = "C";
    a.Comments = "no";
    a.Data = "d";
    a.FileName = "/x/enqb.xlg";
    a.Stream = &s;
    a.Text = "t";
    a.Number = 5;
    TXLgHeader b;
    b.Name = "kept";
    // Assign copies every field except Name. Stream is the same pointer afterwards; the stream
    // itself is not duplicated.
    b.Assign(&a);
    EXPECT_EQ(b.Name, "kept");
    EXPECT_EQ(b.LgID, 9);
    EXPECT_EQ(b.AppID, 2000u);
    EXPECT_EQ(b.AppVer, 500u);
    EXPECT_EQ(b.Revision + b.Author + b.Contact + b.Comments + b.Data, "3ACnod");
    EXPECT_EQ(b.FileName, "/x/enqb.xlg");
    EXPECT_EQ(b.Stream, &s);
    EXPECT_EQ(b.Text, "t");
    EXPECT_EQ(b.Number, 5);

    // The published properties, in order, for the language files' object text.
    std::string names;
    for (const TPropInfo* p : TXLgHeader::StaticClass().Properties()) names += p->Name + ",";
    EXPECT_EQ(names, "Name,LgID,AppID,AppVer,Revision,Author,Contact,Comments,Data,");
}

TEST(XLanguageItems, AddItemAndAssign)
{
    TXBCollection items;
    TMemoryStream bytes(std::string("BM\0\1", 4));
    // The position is moved away from the start to show that AddItem copies the whole stream, not
    // just the bytes after the position.
    bytes.SetPosition(3);
    TXB* b = items.AddItem("and", "bmp", bytes, true);
    EXPECT_EQ(b->Name, "and");
    EXPECT_EQ(b->Format, "bmp");
    EXPECT_TRUE(b->AllowTranslate);
    EXPECT_EQ(b->Data().DataString(), std::string("BM\0\1", 4)) << "the whole stream, whatever its position";
    // FindByName ignores case, so "AND" finds "and".
    EXPECT_EQ(items.FindByName("AND"), b);

    TXB copy;
    copy.Assign(b);
    EXPECT_EQ(copy.Name, "and");
    EXPECT_EQ(copy.Format, "bmp");
    EXPECT_TRUE(copy.AllowTranslate);
    EXPECT_EQ(copy.Data().DataString(), b->Data().DataString());

    std::string names;
    for (const TPropInfo* p : TXB::StaticClass().Properties()) names += p->Name + ",";
    EXPECT_EQ(names, "Name,Format,AllowTranslate,");
}

}  // namespace
