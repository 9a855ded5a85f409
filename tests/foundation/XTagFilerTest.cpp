// The tag filer's groups: header and item elements, groups without a name, object lists
// made by class, and the failures of a read.
#include <gtest/gtest.h>

#include "TagTextTestUtil.h"
#include "foundation/XErrors.h"
#include "foundation/XTagHelpers.h"

using namespace tagtest;

namespace {

// The factory test reads Number 42 from a TTfChild made from its class name, so objects built by
// class run this constructor. Caption is set by TTfGroup::ReadItemText.
class TTfBase : public TXObject {
    QB_DECLARE_CLASS(TTfBase)
public:
    TTfBase() { Number = 42; }  // a constructor of the class's own
    std::string Caption;
};
QB_IMPLEMENT_CLASS(TTfBase, TXObject)

class TTfChild : public TTfBase {
    QB_DECLARE_CLASS(TTfChild)
};
QB_IMPLEMENT_CLASS(TTfChild, TTfBase)

class TTfOther : public TXObject {
    QB_DECLARE_CLASS(TTfOther)
};
QB_IMPLEMENT_CLASS(TTfOther, TXObject)

class TTfHeader : public TPersistent {
    QB_DECLARE_CLASS(TTfHeader)
public:
    std::string Title;
};
QB_IMPLEMENT_CLASS(TTfHeader, TPersistent)

class TTfGroup : public TXTagFilerGroup {
    QB_DECLARE_CLASS(TTfGroup)
public:
    TTfGroup()
    {
        HeaderTag = "head";
        ItemTag = "obj";
    }
    bool GetHeaderText(bool, std::string& text) override
    {
        // The false flag keeps the title on one line, and the text is escaped: "a<b" becomes
        // "<title>a&lt;b</title>", as the first test expects.
        text = MakeTagText("title", static_cast<TTfHeader*>(HeaderObject)->Title, false);
        return true;
    }
    bool ReadHeaderText(const std::string& text, TXProgressItem*, bool) override
    {
        static_cast<TTfHeader*>(HeaderObject)->Title = ReadTagText("title", text, 1);
        return true;
    }
    TObject* ReadItemText(TObject* item, const std::string& text, TXProgressItem*, bool) override
    {
        // Items of other classes are returned unchanged, without a caption.
        if (auto* b = dynamic_cast<TTfBase*>(item)) b->Caption = ReadTagText("caption", text, 1);
        return item;
    }
};
QB_IMPLEMENT_CLASS(TTfGroup, TXTagFilerGroup)

struct TTfData : public TObject {
    TTfHeader Header;
    TXObjectList Objs{true};
};

class TTfFiler : public TXTagFiler {
    QB_DECLARE_CLASS(TTfFiler)
public:
    // The base Attach runs first, then one "objs" group is added over the header and the list. The
    // cast assumes data is a TTfData. ItemClass TTfBase is what makes the list refuse TTfOther and
    // the other classes in the refusal test.
    void Attach(TObject* data) override
    {
        TXTagFiler::Attach(data);
        auto* d = static_cast<TTfData*>(data);
        Groups.AddGroup<TTfGroup>(this, "objs", &d->Header, &d->Objs)->ItemClass = &TTfBase::StaticClass();
    }
};
QB_IMPLEMENT_CLASS(TTfFiler, TXTagFiler)

TEST(XTagFilerTest, HeaderElementInsideTheGroup)
{
    // Saves and merges back the header alone, then shows that WriteParts 0 leaves out the head
    // element.
    TTfData data;
    data.Header.Title = "a<b";
    TTfFiler filer;
    filer.Attach(&data);
    std::string text;
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    // Items of an object list are not written by the text flavour.
    EXPECT_EQ(text, Lines({"<objs>", "<head>", "<title>a&lt;b</title>", "</head>", "", "</objs>"}));
    TTfData back;
    TTfFiler reader;
    reader.Attach(&back);
    ASSERT_TRUE(reader.MergeFromString(text, nullptr, false));
    EXPECT_EQ(back.Header.Title, "a<b");
    // Without the header part, the header is not written.
    filer.Groups.Group(0)->WriteParts = 0;
    ASSERT_TRUE(filer.SaveToString(text, nullptr, false));
    EXPECT_EQ(text, Lines({"<objs>", "", "</objs>"}));
}

// A null item clears the text ("x" becomes empty). A named object gets a name attribute. An object
// with no Name member (TObjectList) gets a bare open tag.
TEST(XTagFilerTest, WritingItemsOfEveryKind)
{
    TTfGroup group;
    group.ItemTag = "it";
    std::string text = "x";
    ASSERT_TRUE(group.WriteItemText(nullptr, text, nullptr, false));
    EXPECT_EQ(text, "");
    TTfBase named;
    named.Name = "n";
    ASSERT_TRUE(group.WriteItemText(&named, text, nullptr, false));
    EXPECT_EQ(text, Lines({"<it name=\"n\">", "", "</it>"}));
    TObjectList plain;
    ASSERT_TRUE(group.WriteItemText(&plain, text, nullptr, false));
    EXPECT_EQ(text, Lines({"<it>", "", "</it>"}));
}

// The element without a class element is skipped, so three elements give two objects. Each object
// has the class its class element names and keeps the name attribute.
TEST(XTagFilerTest, ObjectListsMakeObjectsOfTheirItemClassByFactory)
{
    TTfData data;
    TTfFiler filer;
    filer.Attach(&data);
    const std::string text =
        "<objs><obj name=\"one\"><class>TTfChild</class><caption>c1</caption></obj>"
        "<obj name=\"skipped\"><caption>no class</caption></obj>"
        "<obj name=\"two\"><class>TTfBase</class></obj></objs>";
    ASSERT_TRUE(filer.MergeFromString(text, nullptr, false)) << XError.GetMessage();
    ASSERT_EQ(data.Objs.Count(), 2);
    auto* one = dynamic_cast<TTfChild*>(data.Objs.Items(0));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Name, "one");
    EXPECT_EQ(one->Caption, "c1");
    EXPECT_EQ(one->Number, 42);
    EXPECT_EQ(static_cast<TTfBase*>(data.Objs.Items(1))->Name, "two");
}

// Each name fails in its own way: a class outside TTfBase, a name no class has, an unrelated
// registered class, and the root class. Each returns false with xeRead and a message naming the
// class. With raise set, the same read throws EXError instead.
TEST(XTagFilerTest, ObjectListRefusesOtherAndUnknownClasses)
{
    for (const char* cls : {"TTfOther", "TNoSuchClass", "TXServerItem", "TObject"}) {
        TTfData data;
        data.Objs.Add(new TTfBase);
        TTfFiler filer;
        filer.Attach(&data);
        const std::string text = std::string("<objs><obj name=\"x\"><class>") + cls + "</class></obj></objs>";
        EXPECT_FALSE(filer.LoadFromString(text, nullptr, false)) << cls;
        EXPECT_EQ(XError.GetCode(), xeRead) << cls;
        EXPECT_NE(XError.GetMessage().find(cls), std::string::npos) << XError.GetMessage();
        EXPECT_EQ(data.Objs.Count(), 1) << cls;  // a failed replace gives the list its items back
        EXPECT_THROW(filer.MergeFromString(text, nullptr, true), EXError) << cls;
    }
}

TEST(XTagFilerTest, UnknownModeFailsAndLeavesTheData)
{
    TXServerCollection servers;
    FillServers(servers, {{"a", "b"}});
    TXServerTagFiler filer;
    filer.Attach(&servers);
    // 3 is none of the filer's modes; the load fails with xeRead before touching the one server.
    filer.Mode = 3;
    EXPECT_FALSE(filer.LoadFromString("<servers></servers>", nullptr, false));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_EQ(servers.Count(), 1);
}

TEST(XTagFilerTest, TagCollectionList)
{
    // GetItem returns an entry only if it is a tag collection. The plain TXObject at index 1 gives
    // null although it is in the list.
    TXTagCollectionList list;
    auto* servers = new TXServerCollection;
    list.Add(servers);
    list.Add(new TXObject);
    EXPECT_EQ(list.GetItem(0), servers);
    EXPECT_EQ(list.GetItem(1), nullptr);
}

}  // namespace
