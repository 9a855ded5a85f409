/*
 * Tests of TXObjectComponent, which saves a persistent object as object text, a block "object
 * TXObjectComponent" that holds an ObjClassName line and the object's published properties under
 * "Obj.", with nested objects dotted. The component reads such text back: it makes an object of
 * the named registered class, fills a preset object, or adds a collection item. A failed read
 * reports xeRead through XError and leaves no object behind, or raises EXError when asked to. The
 * test classes publish their properties through a static Publish, and each class is registered so
 * that text can name it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/XErrors.h"
#include "foundation/XObjectComponent.h"
#include "foundation/XObjectText.h"

namespace {

class TOcPing : public TPersistent {
    QB_DECLARE_CLASS(TOcPing)
public:
    int32_t PingInterval = 0;
    // The one published property, reached in text as Obj.Ping.PingInterval.
    static void Publish(TPublisher<TOcPing>& p) { p.Integer("PingInterval", &TOcPing::PingInterval); }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TOcPing, TPersistent)

class TOcHeader : public TPersistent {
    QB_DECLARE_CLASS(TOcHeader)
public:
    // Ping is always made, so nested lines have an object to land in.
    TOcHeader() : Ping(std::make_unique<TOcPing>()) {}
    std::string Title;
    int32_t Count = 0;
    bool Enabled = false;
    std::unique_ptr<TOcPing> Ping;
    static void Publish(TPublisher<TOcHeader>& p)
    {
        p.String("Title", &TOcHeader::Title);
        p.Integer("Count", &TOcHeader::Count);
        p.Boolean("Enabled", &TOcHeader::Enabled);
        // The nested object is published through a getter, and its properties are written with a
        // "Ping." prefix.
        p.Object("Ping", [](const TOcHeader& h) -> TPersistent* { return h.Ping.get(); });
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TOcHeader, TPersistent)

class TOcItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TOcItem)
public:
    int32_t Size = 0;
    static void Publish(TPublisher<TOcItem>& p) { p.Integer("Size", &TOcItem::Size); }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TOcItem, TXCollectionItem)

// Lines named as those of TOcHeader, of other kinds or missing.
class TOcOther : public TPersistent {
    QB_DECLARE_CLASS(TOcOther)
public:
    // Count is text here where TOcHeader's is a number, so the same line fits only one of the two
    // classes.
    std::string Count;
    bool Enabled = false;
    static void Publish(TPublisher<TOcOther>& p)
    {
        p.String("Count", &TOcOther::Count);
        p.Boolean("Enabled", &TOcOther::Enabled);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TOcOther, TPersistent)

const char* const HeaderText =
    "object TXObjectComponent\r\n"
    "  ObjClassName = 'TOcHeader'\r\n"
    "  Obj.Title = 'it'#39's'\r\n"
    "  Obj.Count = 3\r\n"
    "  Obj.Enabled = True\r\n"
    "  Obj.Ping.PingInterval = 7\r\n"
    "end\r\n";

TEST(TXObjectComponentTest, WrapsAnObjectWithItsClassAndDottedProperties)
{
    TOcHeader h;
    h.Title = "it's";
    h.Count = 3;
    h.Enabled = true;
    h.Ping->PingInterval = 7;
    // The stream starts longer than the text, and the expected result is exactly the text, so
    // saving replaces the old bytes.
    TMemoryStream s("old bytes that must go away, longer than the text itself ........................");
    ASSERT_TRUE(SaveWrappedObject(&h, s, false));
    // The apostrophe of "it's" is written as #39 between two quoted parts.
    EXPECT_EQ(s.DataString(), HeaderText);
    EXPECT_EQ(XError.GetCode(), 0);
}

TEST(TXObjectComponentTest, LoadFromTextCreatesTheNamedClass)
{
    TXObjectComponent w;
    ASSERT_TRUE(w.LoadFromText(HeaderText, false));
    // The test takes ownership of the object the component made.
    std::unique_ptr<TPersistent> made(w.Obj());
    auto* h = dynamic_cast<TOcHeader*>(made.get());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Title, "it's");
    EXPECT_EQ(h->Count, 3);
    EXPECT_TRUE(h->Enabled);
    EXPECT_EQ(h->Ping->PingInterval, 7);
    EXPECT_EQ(w.ObjClassName(), "TOcHeader");
}

// Each case fails with xeRead and leaves no object.
TEST(TXObjectComponentTest, UnloadableTextsFailWithCode13AndNoObject)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"unregistered class", "object TXObjectComponent\r\n  ObjClassName = 'TNoSuchClass'\r\n  Obj.X = 1\r\nend\r\n"},
        {"no class name", "object TXObjectComponent\r\n  Obj.Title = 'x'\r\nend\r\n"},
        {"not a persistent class", "object TXObjectComponent\r\n  ObjClassName = 'TStream'\r\nend\r\n"},
        {"not object text", "garbage"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XError.Clear();
        TXObjectComponent w;
        EXPECT_FALSE(w.LoadFromText(c.text, false));
        EXPECT_EQ(w.Obj(), nullptr);
        EXPECT_EQ(XError.GetCode(), xeRead);
    }
}

TEST(TXObjectComponentTest, FailedParseAfterCreationFreesTheNewObject)
{
    // The class is found, so an object is made; the text then fails to parse. The wrapper
    // must not leave the made object behind (the sanitizer build catches a leak).
    TXObjectComponent w;
    // The text stops after "Obj.Title = " with no value and no end.
    EXPECT_FALSE(w.LoadFromText("object TXObjectComponent\r\n  ObjClassName = 'TOcHeader'\r\n  Obj.Title = \r\n", false));
    EXPECT_EQ(w.Obj(), nullptr);
}

TEST(TXObjectComponentTest, PresetObjectIsFilledAndKeepsWhatTheTextLacks)
{
    TOcHeader h;
    h.Title = "keep";
    h.Count = 1;
    TMemoryStream s(
        "object TXObjectComponent\r\n  ObjClassName = 'TSomethingElse'\r\n  Obj.Count = 9\r\n"
        "  Obj.Unknown = 5\r\n  Obj.Ping.PingInterval = 2\r\nend\r\n");
    s.SetPosition(5);  // LoadObj reads from the start whatever the position
    // The class named in the text differs and Obj.Unknown fits nothing, yet the preset object is
    // filled; Title, which the text lacks, keeps "keep".
    ASSERT_TRUE(LoadWrappedObject(h, s, false));
    EXPECT_EQ(h.Title, "keep");
    EXPECT_EQ(h.Count, 9);
    EXPECT_EQ(h.Ping->PingInterval, 2);
}

TEST(TXObjectComponentTest, LoadFromStreamReadsFromThePosition)
{
    TMemoryStream s(std::string("prefix") + HeaderText);
    // Position 6 skips "prefix", so reading starts at the object text.
    s.SetPosition(6);
    TXObjectComponent w;
    ASSERT_TRUE(w.LoadFromStream(s, false));
    std::unique_ptr<TPersistent> made(w.Obj());
    EXPECT_EQ(static_cast<TOcHeader*>(made.get())->Count, 3);
}

TEST(TXObjectComponentTest, LoadCollectionItemAddsOrLeavesTheCollectionAsItWas)
{
    // The collection starts with one item, so a loaded item becomes index 1.
    TXCollection c(nullptr, TOcItem::StaticClass());
    c.Add();
    TMemoryStream good("object TXObjectComponent\r\n  ObjClassName = 'TOcItem'\r\n  Obj.Name = 'n'\r\n  Obj.Size = 4\r\nend\r\n");
    TXObjectComponent w1;
    ASSERT_TRUE(w1.LoadCollectionItem(c, good, false));
    ASSERT_EQ(c.Count(), 2);
    // The component's object is the new item in the collection.
    EXPECT_EQ(w1.Obj(), c.Items(1));
    EXPECT_EQ(c.ItemsAs<TOcItem>(1)->Name, "n");
    EXPECT_EQ(c.ItemsAs<TOcItem>(1)->Size, 4);

    TMemoryStream bad("object TXObjectComponent\r\n  Obj.Size = \r\n");
    TXObjectComponent w2;
    EXPECT_FALSE(w2.LoadCollectionItem(c, bad, false));
    // The bad text adds nothing: the count stays 2.
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(w2.Obj(), nullptr);
    EXPECT_EQ(XError.GetCode(), xeRead);
}

// Objects read one after another with the same lines: each line is set as its own object's
// class has it, whatever the object before had under that name.
TEST(TXObjectComponentTest, ObjectsReadInTurnEachTakeTheirOwnProperties)
{
    // The two texts differ only in whether Count is a number or quoted text.
    const std::string asNumber = "object TXObjectComponent\r\n  Obj.Title = 'a'\r\n  Obj.Count = 3\r\n"
                                 "  Obj.Enabled = True\r\n  Obj.Ping.PingInterval = 9\r\nend\r\n";
    const std::string asText = "object TXObjectComponent\r\n  Obj.Title = 'b'\r\n  Obj.Count = '4'\r\n"
                               "  Obj.Enabled = True\r\n  Obj.Ping.PingInterval = 8\r\nend\r\n";
    // The texts alternate over three rounds, so whatever one object took from a line cannot carry
    // over to the next object.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const std::string* text : {&asNumber, &asText}) {
            TOcHeader header;
            TXObjectComponent w1;
            w1.PresetObj(&header);
            EXPECT_TRUE(w1.LoadObjText(*text, &header.ClassType(), false));
            const bool number = text == &asNumber;
            EXPECT_EQ(header.Title, number ? "a" : "b");
            // The quoted '4' does not set the integer Count, which stays 0, while the other lines
            // still apply.
            EXPECT_EQ(header.Count, number ? 3 : 0) << "a text is no number";
            EXPECT_TRUE(header.Enabled);
            EXPECT_EQ(header.Ping->PingInterval, number ? 9 : 8);

            TOcOther other;
            TXObjectComponent w2;
            w2.PresetObj(&other);
            EXPECT_TRUE(w2.LoadObjText(*text, &other.ClassType(), false));
            // The number 3 does not set the text Count, which stays "".
            EXPECT_EQ(other.Count, number ? "" : "4") << "a number is no text";
            EXPECT_TRUE(other.Enabled);

            // The same lines straight on the objects.
            TOTObject tree;
            std::string error;
            ASSERT_TRUE(ParseObjectText(number ? "object X\n  Count = 5\nend\n" : "object X\n  Count = '6'\nend\n",
                                        tree, error));
            TOcHeader plainHeader;
            TOcOther plainOther;
            // Properties applied straight from a parse tree follow the same rule as loading
            // through the component.
            ApplyObjectTextProperties(plainHeader, tree.props);
            ApplyObjectTextProperties(plainOther, tree.props);
            EXPECT_EQ(plainHeader.Count, number ? 5 : 0);
            EXPECT_EQ(plainOther.Count, number ? "" : "6");
        }
    }
}

TEST(TXObjectComponentTest, ClassNameAndClassSetters)
{
    TXObjectComponent w;
    TOcHeader h;
    w.SetObj(&h);
    EXPECT_EQ(w.ObjClassName(), "TOcHeader");
    EXPECT_EQ(w.ObjClass(), &TOcHeader::StaticClass());
    // The name matches in any letter case, so Obj is kept.
    w.SetObjClassName("tocheader");  // the same class: Obj stays
    EXPECT_EQ(w.Obj(), &h);
    // Another class drops Obj.
    w.SetObjClassName("TOcItem");
    EXPECT_EQ(w.Obj(), nullptr);
    EXPECT_EQ(w.ObjClass(), &TOcItem::StaticClass());
    // A name with no registered class throws EClassNotFound.
    EXPECT_THROW(w.SetObjClassName("TNoSuchClass"), EClassNotFound);
    w.SetObjClass(nullptr);
    EXPECT_EQ(w.ObjClassName(), "");
    // Clearing Obj clears the class too.
    w.SetObj(nullptr);
    EXPECT_EQ(w.ObjClass(), nullptr);
}

TEST(TXObjectComponentTest, RaiseSwitchRaisesTheCode)
{
    TXObjectComponent w;
    try {
        // With raise set, the failed read throws an EXError that carries xeRead instead of
        // returning false.
        w.LoadFromText("garbage", true);
        FAIL() << "no exception";
    } catch (const EXError& e) {
        EXPECT_EQ(e.Code(), xeRead);
    }
}

}  // namespace
