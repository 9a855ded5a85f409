/*
 * Tests the foundation class library. TXObject assignment and defaults come first, then nested
 * change notification and lock counting. The TXCollection tests cover ownership, unique names,
 * lookup and copying, and the object-list tests cover cloning, ownership and freeing order.
 * Component ownership and naming, TMemoryStream::TakeData, and TXStoredStream's Data and CData
 * properties follow. TCountingItem's static alive counter shows how many items are still live.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "foundation/XClasses.h"
#include "foundation/XErrors.h"

namespace {

// A descendant with a field of its own, to show that cloning keeps the class.
class TTestThing : public TXObject {
    QB_DECLARE_CLASS(TTestThing)
public:
    int32_t Extra = 0;
    // Extra is copied only from another TTestThing; the base call then copies the shared slots, so
    // a clone keeps both.
    void Assign(const TPersistent* source) override
    {
        if (auto* t = dynamic_cast<const TTestThing*>(source)) Extra = t->Extra;
        TXObject::Assign(source);
    }
};
QB_IMPLEMENT_CLASS(TTestThing, TXObject)

class TCountingItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TCountingItem)
public:
    // Counts constructions minus destructions; tests reset it to 0 before they count.
    static inline int alive = 0;
    TCountingItem() { ++alive; }
    ~TCountingItem() override { --alive; }
    std::string Label;
    // A non-empty Label takes the place of Name as the display name.
    std::string GetDisplayName() const override { return Label.empty() ? Name : Label; }
};
QB_IMPLEMENT_CLASS(TCountingItem, TXCollectionItem)

TEST(TXObjectTest, AssignCopiesSlotsButNotName)
{
    TXObject a, b;
    a.Name = "source";
    a.Text = "t";
    a.Flag = false;
    a.Number = 7;
    a.Value = 9;
    b.Name = "target";
    // Assign copies Text, Flag, Number and Value but leaves the target's Name as it was.
    b.Assign(&a);
    EXPECT_EQ(b.Name, "target");
    EXPECT_EQ(b.Text, "t");
    EXPECT_FALSE(b.Flag);
    EXPECT_EQ(b.Number, 7);
    EXPECT_EQ(b.Value, 9u);
    TXCollectionItem unrelated;
    // Assigning from an unrelated class throws EConvertError.
    EXPECT_THROW(b.Assign(&unrelated), EConvertError);
}

TEST(TXObjectTest, Defaults)
{
    TXObject o;
    EXPECT_TRUE(o.Flag);
    EXPECT_EQ(o.Number, -1);
    EXPECT_EQ(o.Value, 0u);
    TXCollectionItem i;
    EXPECT_TRUE(i.Flag);
    EXPECT_EQ(i.Number, -1);
}

TEST(TXChangeableObjectTest, EndUpdateFiresOnceAtOuterEnd)
{
    TXChangeableObject o;
    int fired = 0;
    TObject* sender = nullptr;
    o.OnChange = [&](TObject* s) {
        ++fired;
        sender = s;
    };
    // A Begin/End pair with no Changed in between still fires once at the end.
    o.BeginUpdate();
    o.EndUpdate();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(sender, &o);

    fired = 0;
    o.BeginUpdate();
    o.BeginUpdate();
    // A Changed inside nested updates is held back and fires once, at the outer EndUpdate.
    o.Changed();
    o.EndUpdate();
    EXPECT_EQ(fired, 0);
    o.EndUpdate();
    EXPECT_EQ(fired, 1);
    o.Changed();
    EXPECT_EQ(fired, 2);
}

TEST(TXThreadableObjectTest, LockCountsNesting)
{
    TXThreadableObject o;
    o.Lock();
    o.Lock();
    EXPECT_EQ(o.LockCount(), 2);
    o.Unlock();
    o.Unlock();
    EXPECT_EQ(o.LockCount(), 0);
}

TEST(TXCollectionTest, OwnsItemsAndItemsLeaveOnDelete)
{
    TCountingItem::alive = 0;
    {
        TXCollection c(nullptr, TCountingItem::StaticClass());
        auto* a = c.Add();
        c.Add();
        c.Add();
        EXPECT_EQ(TCountingItem::alive, 3);
        EXPECT_TRUE(dynamic_cast<TCountingItem*>(a));
        auto* middle = c.Items(1);
        // Deleting an item directly takes it out of its collection; the later items move down one
        // place.
        delete a;
        EXPECT_EQ(c.Count(), 2);
        EXPECT_EQ(c.Items(0), middle);
        c.Delete(0);
        EXPECT_EQ(c.Count(), 1);
        EXPECT_EQ(TCountingItem::alive, 1);
        // An index out of range throws EListError.
        EXPECT_THROW(c.Items(5), EListError);
    }
    EXPECT_EQ(TCountingItem::alive, 0);
}

TEST(TXCollectionTest, UniqueNameTable)
{
    struct Case {
        std::vector<std::string> names;
        std::string base;
        std::string expected;
    };
    // Names are compared ignoring case. The base is used as it stands if it is free; otherwise the
    // first free number from 1 up is appended. "A1" and "A2" without "A" give "A"; "A", "a1" and
    // "A2" give "A3".
    const Case cases[] = {
        {{}, "Filter", "Filter"},
        {{"Filter"}, "Filter", "Filter1"},
        {{"filter", "FILTER1"}, "Filter", "Filter2"},
        {{"A", "a1", "A2"}, "A", "A3"},
        {{"A1", "A2"}, "A", "A"},
        {{"\xC9t\xE9"}, "\xE9T\xC9", "\xE9T\xC9" "1"},  // accented letters fold too
    };
    for (const Case& k : cases) {
        TXCollection c;
        for (const auto& n : k.names) static_cast<TXCollectionItem*>(c.Add())->Name = n;
        std::string out;
        c.UniqueName(k.base, out);
        EXPECT_EQ(out, k.expected) << k.base;
    }
}

TEST(TXCollectionTest, FindByNameAndIndexOfName)
{
    TXCollection c;
    EXPECT_EQ(c.FindByName("x"), nullptr);
    EXPECT_EQ(c.IndexOfName("x"), -1);
    static_cast<TXCollectionItem*>(c.Add())->Name = "First";
    auto* second = static_cast<TXCollectionItem*>(c.Add());
    second->Name = "Second";
    static_cast<TXCollectionItem*>(c.Add())->Name = "second";
    // Both lookups ignore case and return the first match, index 1 here, not 2.
    EXPECT_EQ(c.FindByName("SECOND"), second);
    EXPECT_EQ(c.IndexOfName("second"), 1);
    EXPECT_EQ(FindCollectionItem(&c, "first"), c.Items(0));
}

TEST(TXCollectionTest, AssignAndAddFromCopyItemsByDisplayName)
{
    TXCollection src(nullptr, TCountingItem::StaticClass());
    auto* a = static_cast<TCountingItem*>(src.Add());
    a->Name = "plain";
    a->Label = "shown";
    a->Number = 4;
    a->Text = "t";

    TXCollection dst;
    static_cast<TXCollectionItem*>(dst.Add())->Name = "old";
    // Assign removes "old" and copies each source item, handing over its display name as the new
    // Name.
    dst.Assign(&src);
    ASSERT_EQ(dst.Count(), 1);
    auto* copy = static_cast<TXCollectionItem*>(dst.Items(0));
    EXPECT_EQ(copy->Name, "shown");  // the display name is what is handed over
    EXPECT_EQ(copy->Number, 4);
    EXPECT_EQ(copy->Text, "t");

    // AddFrom on itself copies the single item once, giving 2. A source that is not a collection
    // adds nothing.
    dst.AddFrom(&dst);  // doubling itself is safe
    EXPECT_EQ(dst.Count(), 2);
    TXObject unrelated;
    dst.AddFrom(&unrelated);
    EXPECT_EQ(dst.Count(), 2);
}

TEST(TXObjectListTest, AddFromClonesByClassAndSkipsOthers)
{
    TObjectList src(true);
    auto* thing = new TTestThing;
    thing->Extra = 42;
    thing->Text = "x";
    src.Add(thing);
    src.Add(new TObject);  // not a TXObject: skipped
    src.Add(new TXObject);

    TXObjectList dst(true);
    dst.AddFrom(&src);
    ASSERT_EQ(dst.Count(), 2);
    auto* clone = dynamic_cast<TTestThing*>(dst.Items(0));
    ASSERT_NE(clone, nullptr);
    // The clone is a new object of the source's class, with its own field copied.
    EXPECT_NE(clone, thing);
    EXPECT_EQ(clone->Extra, 42);
    EXPECT_EQ(clone->Text, "x");
    EXPECT_EQ(dst.Items(1)->ClassName(), "TXObject");

    // Assign replaces the contents, so the count stays 2 rather than 4; a null source leaves the
    // list unchanged.
    dst.Assign(&src);
    EXPECT_EQ(dst.Count(), 2);
    dst.Assign(nullptr);
    EXPECT_EQ(dst.Count(), 2);
}

TEST(TObjectListTest, ClearFreesAnObjectListedTwiceOnce)
{
    TCountingItem::alive = 0;
    {
        TObjectList owning(true);
        auto* twice = new TCountingItem;
        owning.Add(new TCountingItem);
        owning.Add(twice);
        owning.Add(new TCountingItem);
        // The same pointer is listed twice, so only three objects are live.
        owning.Add(twice);
        EXPECT_EQ(TCountingItem::alive, 3);
        owning.Clear();
        EXPECT_EQ(owning.Count(), 0);
        EXPECT_EQ(TCountingItem::alive, 0);
        // An item added after Clear is freed by the list's destructor at the end of the scope.
        owning.Add(new TCountingItem);
    }
    EXPECT_EQ(TCountingItem::alive, 0);
}

// Clear frees the members from the last to the first, with or without one held twice, whether
// the members lie at rising, falling or mixed addresses in the list.
TEST(TObjectListTest, ClearFreesFromTheLastMemberToTheFirst)
{
    struct TNoted : TObject {
        // Each TNoted appends its number to the shared log when it is destroyed.
        TNoted(std::vector<int>& log, int n) : log_(log), n_(n) {}
        ~TNoted() override { log_.push_back(n_); }
        std::vector<int>& log_;
        int n_;
    };
    enum class TAddresses { AsMade, Rising, Falling, Mixed };
    for (const TAddresses addresses : {TAddresses::AsMade, TAddresses::Rising, TAddresses::Falling, TAddresses::Mixed}) {
        for (const bool withTwice : {false, true}) {
            std::vector<int> freed;
            std::vector<TNoted*> members;
            // All members start as 0 and are renumbered by list position after any reordering, so
            // the log shows list order rather than creation order.
            for (int n = 0; n < 5; ++n) members.push_back(new TNoted(freed, 0));
            // std::less gives a total order on pointers, which makes the sort by address well
            // defined.
            if (addresses != TAddresses::AsMade) std::sort(members.begin(), members.end(), std::less<TNoted*>());
            if (addresses == TAddresses::Falling) std::reverse(members.begin(), members.end());
            if (addresses == TAddresses::Mixed) std::swap(members[1], members[3]);
            TObjectList owning(true);
            for (int n = 0; n < 5; ++n) {
                members[static_cast<size_t>(n)]->n_ = n;
                owning.Add(members[static_cast<size_t>(n)]);
            }
            if (withTwice) owning.Add(members[0]);
            owning.Clear();
            // Without a duplicate, positions 4 to 0 are freed in turn. With members[0] added again
            // at the end, that last slot is freed first, so 0 comes first, then 4, 3, 2 and 1, and
            // the earlier slot of member 0 is not freed again.
            EXPECT_EQ(freed, (withTwice ? std::vector<int>{0, 4, 3, 2, 1} : std::vector<int>{4, 3, 2, 1, 0}))
                << "addresses " << static_cast<int>(addresses) << (withTwice ? ", one held twice" : "");
        }
    }
}

TEST(TObjectListTest, OwnershipSwitch)
{
    TCountingItem::alive = 0;
    auto* kept = new TCountingItem;
    {
        TObjectList notOwning(false);
        notOwning.Add(kept);
        // Delete on a list that does not own its members leaves the object alive.
        notOwning.Delete(0);
    }
    EXPECT_EQ(TCountingItem::alive, 1);
    {
        TObjectList owning(true);
        owning.Add(kept);
        // Extract takes the object out without freeing it; it is added again so the owning list
        // frees it at the end of the scope.
        EXPECT_EQ(owning.Extract(kept), kept);
        owning.Add(kept);
    }
    EXPECT_EQ(TCountingItem::alive, 0);
}

TEST(TComponentTest, OwnerFreesOwnedAndListsForgetFreed)
{
    auto* owner = new TXComponent;
    auto* a = new TXComponent(owner);
    auto* b = new TXComponent(owner);
    a->SetName("Alpha");
    // Names clash ignoring case, and a name that begins with a digit is rejected.
    EXPECT_THROW(b->SetName("alpha"), EComponentError);
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    b->SetName("Beta");
    EXPECT_EQ(owner->FindComponent("BETA"), b);

    TXComponentList list(false);
    // A duplicate is not added again; its existing index is returned.
    EXPECT_EQ(list.AddUnique(a), 0);
    EXPECT_EQ(list.AddUnique(b), 1);
    EXPECT_EQ(list.AddUnique(a), 0);
    // Freeing a component takes it out of both the list and its owner.
    delete a;
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(owner->ComponentCount(), 1);
    delete owner;  // frees b, which leaves the list
    EXPECT_EQ(list.Count(), 0);
}

TEST(TComponentTest, UniqueComponentNameEndsAlways)
{
    TXComponent owner;
    auto* a = new TXComponent(&owner);
    a->SetName("Panel");
    auto* b = new TXComponent(&owner);
    b->SetName("Panel1");
    auto* c = new TXComponent(&owner);
    std::string name;
    // "Panel" and "Panel1" are taken, so the first free name is "Panel2".
    ASSERT_TRUE(UniqueComponentName(c, "Panel", name));
    EXPECT_EQ(name, "Panel2");
    ASSERT_TRUE(UniqueComponentName(a, "Panel", name));
    EXPECT_EQ(name, "Panel");  // its own name is no clash

    // XError is cleared before and after the check so that other tests do not see this error code.
    XError.Clear();
    EXPECT_FALSE(UniqueComponentName(c, "not valid", name));
    EXPECT_EQ(name, "");
    EXPECT_EQ(XError.GetCode(), xeUnspecified);
    XError.Clear();
}

TEST(TMemoryStreamTest, TakeDataLeavesAnEmptyStreamThatWritesAnew)
{
    TMemoryStream s(std::string("object text"));
    // The position does not matter: TakeData hands over all the bytes and leaves an empty stream
    // at position 0.
    s.SetPosition(6);
    EXPECT_EQ(s.TakeData(), "object text");
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
    s.WriteString("new");
    EXPECT_EQ(s.DataString(), "new");
    EXPECT_EQ(s.TakeData(), "new");
    // A second TakeData with nothing written in between returns an empty string.
    EXPECT_EQ(s.TakeData(), "");
}

TEST(TXStoredStreamTest, DataPropertyRoundTripAndAssign)
{
    TXStoredStream s;
    TDefinedProperties props;
    s.DefineProperties(props);
    ASSERT_FALSE(props.empty());
    EXPECT_EQ(props[0].Name, "Data");
    EXPECT_FALSE(props[0].HasData);  // an empty stream writes nothing

    std::string bytes;
    // 40000 bytes whose values cycle through every byte, to fill the "Data" property.
    for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i * 7);
    s.BinStream().WriteString(bytes);
    props.clear();
    s.DefineProperties(props);
    ASSERT_TRUE(props[0].HasData);
    TMemoryStream stored;
    props[0].Write(stored);

    TXStoredStream back;
    // The stream already holds "old"; the read replaces these bytes rather than appending to them.
    back.BinStream().WriteString("old");
    TDefinedProperties backProps;
    back.DefineProperties(backProps);
    stored.SetPosition(0);
    backProps[0].Read(stored);
    EXPECT_EQ(back.BinStream().DataString(), bytes);

    TXStoredStream copy;
    // Assign copies the bytes together with Version, TimeStamp and Compressed.
    s.Version = "0.0.0.0";
    s.TimeStamp = 39433.5;
    s.Compressed = true;
    copy.Assign(&s);
    EXPECT_EQ(copy.BinStream().DataString(), bytes);
    EXPECT_EQ(copy.Version, "0.0.0.0");
    EXPECT_TRUE(copy.Compressed);
    EXPECT_DOUBLE_EQ(copy.TimeStamp, 39433.5);
}

TEST(TXStoredStreamTest, CDataPropertyRoundTrip)
{
    std::string bytes;
    // Runs of seven equal bytes, which compress well, so the stored CData should stay below 40000
    // bytes.
    for (int i = 0; i < 40000; ++i) bytes += static_cast<char>((i / 7) % 251);
    TXStoredStream s;
    s.Compressed = true;
    s.BinStream().WriteString(bytes);
    TDefinedProperties props;
    s.DefineProperties(props);
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[1].Name, "CData");
    // With Compressed set, the data goes to "CData" and "Data" writes nothing.
    EXPECT_FALSE(props[0].HasData);  // only one of the two is written
    ASSERT_TRUE(props[1].HasData);
    TMemoryStream stored;
    props[1].Write(stored);
    EXPECT_LT(stored.Size(), 40000);
    EXPECT_EQ(static_cast<unsigned char>(stored.Memory()[0]), 0x78) << "a zlib stream with its header";

    // Either property is read whatever Compressed says.
    TXStoredStream back;
    back.BinStream().WriteString("old bytes");
    TDefinedProperties backProps;
    back.DefineProperties(backProps);
    stored.SetPosition(0);
    backProps[1].Read(stored);
    EXPECT_EQ(back.BinStream().DataString(), bytes);

    // A cut-off property is an error, not a shorter stream.
    TMemoryStream cut(stored.DataString().substr(0, static_cast<size_t>(stored.Size() - 3)));
    EXPECT_THROW(backProps[1].Read(cut), EStreamError);

    TXStoredStream empty;
    empty.Compressed = true;
    TDefinedProperties emptyProps;
    empty.DefineProperties(emptyProps);
    // An empty stream writes neither property, even with Compressed set.
    EXPECT_FALSE(emptyProps[0].HasData);
    EXPECT_FALSE(emptyProps[1].HasData);
}

}  // namespace
