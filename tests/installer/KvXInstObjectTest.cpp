#include "installer/KvXInstObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstTypes.h"
#include "shared/KvMessages.h"

using namespace std::string_literals;

namespace {

std::string Le64(uint64_t n)
{
    std::string s;
    for (int i = 0; i < 8; ++i) s += static_cast<char>(n >> (8 * i));
    return s;
}
std::string LStr(const std::string& s) { return Le64(s.size()) + s; }
std::string Zeros(size_t n) { return std::string(n, '\0'); }

// A text object with every common field away from its default.
void FillSample(TKvXInstTextObject& t)
{
    t.LogIndex = 5;
    t.ErrorMode = 2;
    t.Language = 0x0409;
    t.Component = 3;
    t.UninstallOnly = true;
    t.Conditions = {icAlways, icNotLocalMachine};
    t.Text = "t";
    t.Value = "Hello";
    t.Key = "Welcome";
}

// The record of SampleText after the LogIndex byte, written out from the record's layout.
const std::string kSampleTail = "\x02"s          // ErrorMode
                                "\x01"s          // Stage (text objects: 1)
                                "\x09\x04\0\0"s  // Language 0x0409
                                "\x03"s          // Component
                                "\x01"s          // UninstallOnly
                                "\x00"s          // CreateUndo
                                "\x01\x01"s +    // Conditions: elements 0 and 8
                                Zeros(30) + LStr("t") + LStr("Hello") + LStr("Welcome");

std::string Save(const TKvXInstCustomObject& o, int32_t version)
{
    TMemoryStream s;
    EXPECT_TRUE(o.SaveToStream(version, s));
    return s.DataString();
}

template <class T>
std::unique_ptr<T> Load(const std::string& bytes, int32_t version)
{
    auto o = std::make_unique<T>();
    TMemoryStream s(bytes);
    if (!o->LoadFromStream(version, s)) return nullptr;
    return o;
}

}  // namespace

TEST(KvXInstRecord, TextObjectGoldenBytesInBothVersions)
{
    TKvXInstTextObject t;
    FillSample(t);
    EXPECT_EQ(Save(t, 3000), kSampleTail);
    EXPECT_EQ(Save(t, 3002), "\x05"s + kSampleTail);

    auto old = Load<TKvXInstTextObject>(kSampleTail, 3000);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->LogIndex, 0);  // no byte, no index
    TKvXInstTextObject expected;
    FillSample(expected);
    expected.LogIndex = 0;
    EXPECT_TRUE(old->IsEqual(&expected));

    auto current = Load<TKvXInstTextObject>("\x05"s + kSampleTail, 3002);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->IsEqual(&t));
}

TEST(KvXInstRecord, ComponentObjectGoldenBytes)
{
    TKvXInstComponentObject c;
    c.Conditions = {};
    c.Name = "Help";
    c.Description = "{\\rtf1 x}";
    c.Fixed = true;
    c.Index = 7;
    const std::string bytes = "\0\x02\0\0\0\0\0\0\0"s + Zeros(32) + LStr("") + LStr("Help") + LStr("{\\rtf1 x}") +
                              "\x01\x07"s;
    EXPECT_EQ(Save(c, 3000), bytes);
    auto back = Load<TKvXInstComponentObject>(bytes, 3000);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(&c));
    EXPECT_EQ(back->Stage, 2);
}

TEST(KvXInstRecord, ConditionBitsBeyondTheElements)
{
    // Stored bits 9 and 15 and 16 to 255 set besides element 1.
    std::string record = Zeros(9);
    record += "\x02\x82"s + std::string(30, '\xff') + LStr("");
    auto o = Load<TKvXInstCustomObject>(record, 3000);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Conditions.Bits(), 0x8202);  // 16 to 255 ignored, 9 and 15 kept
    EXPECT_TRUE(o->Conditions.Contains(icFolderHasVersion));

    const auto copy = o->Clone();
    EXPECT_EQ(copy->Conditions.Bits(), 0x8202);
    EXPECT_TRUE(copy->IsEqual(o.get()));
    copy->Conditions = TKvXInstConditions::FromBits(0x0202);
    EXPECT_FALSE(copy->IsEqual(o.get()));  // bit 15 alone makes a difference

    // Saved again, only the element bits remain.
    const std::string saved = Save(*o, 3000);
    EXPECT_EQ(saved.substr(9, 32), "\x02\0"s + Zeros(30));
    auto reloaded = Load<TKvXInstCustomObject>(saved, 3000);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->Conditions.Bits(), 0x0002);
}

TEST(KvXInstRecord, CutRecordsDoNotLoad)
{
    const std::string good = "\x05"s + kSampleTail;
    ASSERT_TRUE(Load<TKvXInstTextObject>(good, 3002));
    // Every shorter prefix fails: a fixed field cut off or a string running past the end.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Load<TKvXInstTextObject>(good.substr(0, n), 3002)) << "prefix of " << n << " bytes";

    // A text length far beyond the entry, and one that is negative (an empty text).
    std::string huge = Zeros(41) + Le64(uint64_t(1) << 62) + "abc";
    EXPECT_FALSE(Load<TKvXInstCustomObject>(huge, 3000));
    std::string negative = Zeros(41) + Le64(~uint64_t(0));
    auto o = Load<TKvXInstCustomObject>(negative, 3000);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Text, "");
}

TEST(KvXInstRecord, FlagBytesReadAsBooleans)
{
    std::string record = Zeros(41) + LStr("");
    record[7] = '\x07';  // UninstallOnly
    record[8] = '\x01';  // CreateUndo
    auto o = Load<TKvXInstCustomObject>(record, 3000);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->UninstallOnly);
    EXPECT_TRUE(o->CreateUndo);
    EXPECT_EQ(Save(*o, 3000).substr(7, 2), "\x01\x01"s);
}

TEST(KvXInstObject, DefaultsAndTypeCodes)
{
    TKvXInstCustomObject base;
    EXPECT_EQ(base.TypeCode, -1000);
    EXPECT_EQ(base.Conditions, (TKvXInstConditions{icAlways}));
    EXPECT_EQ(base.Stage, 0);
    EXPECT_FALSE(base.UninstallOnly);
    EXPECT_EQ(TKvXInstTextObject().TypeCode, -1001);
    EXPECT_EQ(TKvXInstTextObject().Stage, 1);
    EXPECT_EQ(TKvXInstComponentObject().TypeCode, -1002);
    EXPECT_EQ(TKvXInstComponentObject().Stage, 2);
}

TEST(KvXInstObject, CloneAssignAndEquality)
{
    TKvXInstTextObject t;
    FillSample(t);
    auto copy = t.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(&copy->ClassType(), &TKvXInstTextObject::StaticClass());
    EXPECT_TRUE(copy->IsEqual(&t));
    EXPECT_TRUE(t.IsEqual(copy.get()));

    // Run-time fields are copied and compared, never stored.
    TKvXInstTextObject ranged;
    FillSample(ranged);
    ranged.VersionFrom = TKvVersion{4, 0, 0, 0};
    ranged.VersionTo = TKvVersion{4, 99, 0, 0};
    EXPECT_FALSE(ranged.IsEqual(&t));
    EXPECT_TRUE(ranged.Clone()->IsEqual(&ranged));
    EXPECT_EQ(Save(ranged, 3002), Save(t, 3002));

    // Each field of the class counts.
    auto other = t.Clone();
    static_cast<TKvXInstTextObject&>(*other).Key = "welcome";  // strings compare with case
    EXPECT_FALSE(other->IsEqual(&t));
    EXPECT_FALSE(t.IsEqual(nullptr));
}

TEST(KvXInstObject, DifferentClassesAreNeverEqual)
{
    // Equal common fields, but a text object and a component object (or the base).
    TKvXInstTextObject t;
    TKvXInstComponentObject c;
    c.TypeCode = t.TypeCode;
    c.Stage = t.Stage;
    EXPECT_FALSE(t.IsEqual(&c));
    EXPECT_FALSE(c.IsEqual(&t));
    TKvXInstCustomObject base;
    base.Assign(&t);
    EXPECT_EQ(base.TypeCode, t.TypeCode);
    EXPECT_FALSE(base.IsEqual(&t));
    EXPECT_FALSE(t.IsEqual(&base));
}

TEST(KvXInstObject, AssignAcrossClasses)
{
    // The common fields come from any install-script object, the class's own only from its
    // class; any other source is ignored without an error.
    TKvXInstTextObject t;
    FillSample(t);
    TKvXInstComponentObject c;
    c.Name = "Docs";
    c.Assign(&t);
    EXPECT_EQ(c.Text, "t");
    EXPECT_EQ(c.Language, 0x0409);
    EXPECT_EQ(c.Name, "Docs");

    TKvXInstTextObject u;
    u.Assign(&c);
    EXPECT_EQ(u.Value, "");
    u.Assign(&t);
    EXPECT_TRUE(u.IsEqual(&t));

    TKvErrorObject notAnObject;
    EXPECT_NO_THROW(u.Assign(&notAnObject));
    EXPECT_TRUE(u.IsEqual(&t));
}

TEST(KvXInstObject, BaseExecuteClearsTheErrorAndSucceeds)
{
    ErrorObject.SetError(10, 0, "/x", false);
    TKvXInstTextObject t;
    FillSample(t);
    t.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_TRUE(t.Execute(undo));
    EXPECT_EQ(ErrorObject.Code, 0);
    EXPECT_EQ(undo, nullptr);
    EXPECT_EQ(t.GetDisplayText(), "");
}

TEST(KvXInstTypes, EveryCodeMakesItsClass)
{
    ASSERT_FALSE(InstTypes().empty());
    for (const TKvXInstType& type : InstTypes()) {
        auto o = CreateInstObject(type.TypeCode);
        ASSERT_TRUE(o) << type.TypeCode;
        EXPECT_EQ(o->TypeCode, type.TypeCode);
        EXPECT_EQ(&o->ClassType(), &type.Class());
        EXPECT_EQ(FindInstClass(type.TypeCode), &type.Class());
        // An object of every class survives its own record in both versions.
        for (int32_t version : {3000, 3002}) {
            TMemoryStream s;
            ASSERT_TRUE(o->SaveToStream(version, s));
            s.SetPosition(0);
            auto back = CreateInstObject(type.TypeCode);
            ASSERT_TRUE(back->LoadFromStream(version, s));
            EXPECT_TRUE(back->IsEqual(o.get()));
        }
    }
    EXPECT_EQ(CreateInstObject(-4), nullptr);  // a payload entry
    EXPECT_EQ(CreateInstObject(-900), nullptr);
    EXPECT_EQ(FindInstClass(0), nullptr);
}

TEST(KvXInstObjectList, OwnershipIsChosenAtCreation)
{
    TKvXInstObjectList owner(true);
    TKvXInstObjectList section(false);
    auto* t = new TKvXInstTextObject;
    owner.Add(t);
    section.Add(t);
    EXPECT_EQ(owner.Items(0), t);
    EXPECT_EQ(section.Items(0), t);
    section.Clear();  // only refers: the object stays (ASan reports a double free otherwise)
    EXPECT_EQ(static_cast<TKvXInstTextObject*>(owner.Items(0))->Value, "");
    EXPECT_EQ(owner.Count(), 1);
}
