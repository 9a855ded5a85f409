/*
 * Tests registry value and key objects against the platform registry. They cover how each Kind
 * turns its text into stored data, when Mode 1 leaves a value alone, and how an HKEY_LOCAL_MACHINE
 * root moves to the current user without administrator rights. They also check which writes
 * produce undo records and how a value object is saved to a stream. Helpers build a value object
 * under one shared test key and reopen keys to read back what was stored. The fixture sets
 * IsAdministratorAtStart to false on both construction and destruction, so only a test that sets
 * it itself runs with rights, and no later test inherits them.
 */
#include "installer/KvXInstRegObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "installer/KvXInst.h"
#include "installer/KvXInstTypes.h"
#include "platform/Registry.h"
#include "shared/KvMessages.h"
#include "support/TempRoot.h"

using namespace std::string_literals;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

namespace {

// Returns the eight bytes of d, low byte first, which is the form the binary kinds are checked
// against. For 1.0 (bits 0x3FF0000000000000) this gives six zero bytes, then 0xF0 and 0x3F.
std::string Le64(double d)
{
    uint64_t u = 0;
    std::memcpy(&u, &d, 8);
    std::string s;
    for (int i = 0; i < 8; ++i) s += static_cast<char>(u >> (8 * i));
    return s;
}

class KvXInstRegObjectsTest : public testing::Test {
protected:
    KvXInstRegObjectsTest() { kvinst::IsAdministratorAtStart = false; }
    ~KvXInstRegObjectsTest() override { kvinst::IsAdministratorAtStart = false; }

    // Every value object built here has CreateUndo set, so each successful write must return an
    // undo record.
    static std::unique_ptr<TKvXInstRegValObject> Value(const std::string& name, uint8_t kind, const std::string& data)
    {
        auto v = std::make_unique<TKvXInstRegValObject>();
        v->Key = "Software\\Korvane\\Test";
        v->ValueName = name;
        v->Kind = kind;
        v->Data = data;
        v->CreateUndo = true;
        return v;
    }
    // A key that cannot be opened fails the check, which names the key. The registry object is
    // returned for reading.
    static platform::TRegistry Open(platform::HKEY root, const std::string& key)
    {
        platform::TRegistry reg(root);
        EXPECT_TRUE(reg.OpenKey(key, false)) << key;
        return reg;
    }

    qbtest::TempRoot root;
};

TEST_F(KvXInstRegObjectsTest, KindsStoreExactValues)
{
    // Kind 0 stores "True", "t" and "1" as 1 and anything else, including an empty string, as 0.
    // Kind 3 stores a whole number and stores 0 for "4x". Kinds 2, 4, 5 and 6 store an eight-byte
    // double. For kind 2, "7" without a decimal point gives 0. Kind 4 keeps 358 as it is, and kind
    // 5 turns "358" into 0.358.
    struct Row {
        uint8_t Kind;
        const char* Data;
        platform::TRegDataType Type;
        int32_t Number;     // DWORD kinds
        std::string Bytes;  // binary kinds
    } rows[] = {
        {0, "True", platform::TRegDataType::rdInteger, 1, ""},
        {0, "t", platform::TRegDataType::rdInteger, 1, ""},
        {0, "1", platform::TRegDataType::rdInteger, 1, ""},
        {0, "False", platform::TRegDataType::rdInteger, 0, ""},
        {0, "0", platform::TRegDataType::rdInteger, 0, ""},
        {0, "", platform::TRegDataType::rdInteger, 0, ""},
        {1, "C:\\x y", platform::TRegDataType::rdString, 0, ""},
        {2, "5.1", platform::TRegDataType::rdBinary, 0, Le64(5.1)},
        {2, "5.10", platform::TRegDataType::rdBinary, 0, Le64(5.1)},
        {2, "7", platform::TRegDataType::rdBinary, 0, Le64(0)},
        {3, "42", platform::TRegDataType::rdInteger, 42, ""},
        {3, "4x", platform::TRegDataType::rdInteger, 0, ""},
        {4, "358", platform::TRegDataType::rdBinary, 0, Le64(358)},
        {5, "358", platform::TRegDataType::rdBinary, 0, Le64(0.358)},
        {6, "4.25", platform::TRegDataType::rdBinary, 0, Le64(4.25)},
    };
    // Each row gets its own name (v0, v1, ...), so no row overwrites a value that is checked for
    // an earlier one.
    int i = 0;
    for (const Row& r : rows) {
        const std::string name = "v" + std::to_string(i++);
        auto v = Value(name, r.Kind, r.Data);
        std::unique_ptr<TKvXInstCustomObject> undo;
        ASSERT_TRUE(v->Execute(undo)) << name;
        platform::TRegistry reg = Open(HKEY_CURRENT_USER, "Software\\Korvane\\Test");
        EXPECT_EQ(reg.GetDataType(name), r.Type) << name;
        if (r.Type == platform::TRegDataType::rdInteger) {
            int32_t n = -1;
            EXPECT_TRUE(reg.ReadInteger(name, n));
            EXPECT_EQ(n, r.Number) << "kind " << int(r.Kind) << " " << r.Data;
        } else if (r.Type == platform::TRegDataType::rdString) {
            std::string s;
            EXPECT_TRUE(reg.ReadString(name, s));
            EXPECT_EQ(s, r.Data);
        } else {
            std::string bytes;
            EXPECT_TRUE(reg.ReadBinaryData(name, bytes));
            EXPECT_EQ(bytes, r.Bytes) << "kind " << int(r.Kind) << " " << r.Data;
        }
        // Every stored kind yields a delete-value undo record.
        ASSERT_TRUE(undo);
        EXPECT_EQ(undo->TypeCode, kInstDelRegValObject);
    }
    // Kind 7 writes nothing and succeeds.
    auto seven = Value("seven", 7, "x");
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_TRUE(seven->Execute(undo));
    EXPECT_FALSE(Open(HKEY_CURRENT_USER, "Software\\Korvane\\Test").ValueExists("seven"));
}

TEST_F(KvXInstRegObjectsTest, KeepModeLeavesAnExistingValueWithoutUndo)
{
    auto first = Value("DataFolder", 1, "/old/");
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(first->Execute(undo));
    auto keep = Value("DataFolder", 1, "/new/");
    keep->Mode = 1;
    std::unique_ptr<TKvXInstCustomObject> none;
    // Mode 1 on an existing value returns false, but it sets Skipped and leaves ErrorObject.Code
    // at 0, which tells a kept value apart from an error. No undo is made and the old data stays.
    EXPECT_FALSE(keep->Execute(none));
    EXPECT_TRUE(keep->Skipped);
    EXPECT_EQ(ErrorObject.Code, 0);
    EXPECT_EQ(none, nullptr);
    std::string s;
    EXPECT_TRUE(Open(HKEY_CURRENT_USER, "Software\\Korvane\\Test").ReadString("DataFolder", s));
    EXPECT_EQ(s, "/old/");
    // Mode 1 on a missing value writes it.
    auto fresh = Value("Other", 1, "x");
    fresh->Mode = 1;
    EXPECT_TRUE(fresh->Execute(none));
    ASSERT_TRUE(none);
    // The undo for a value that Mode 1 wrote fresh is a delete-value object with Mode 0.
    EXPECT_EQ(static_cast<TKvXInstDelRegValObject&>(*none).Mode, 0);
}

TEST_F(KvXInstRegObjectsTest, LocalMachineWithoutRightsGoesToTheUser)
{
    auto v = Value("Path", 1, "/opt/q");
    v->Root = HKEY_LOCAL_MACHINE;
    v->Key = "Software\\X";
    std::unique_ptr<TKvXInstCustomObject> undo;
    ASSERT_TRUE(v->Execute(undo));
    // Without rights, Execute rewrites the object's own Root to HKEY_CURRENT_USER. The undo
    // carries that root too, so removal happens where the value was really written.
    EXPECT_EQ(v->Root, HKEY_CURRENT_USER);
    EXPECT_TRUE(Open(HKEY_CURRENT_USER, "Software\\X").ValueExists("Path"));
    EXPECT_FALSE(platform::TRegistry(HKEY_LOCAL_MACHINE).KeyExists("Software\\X"));
    ASSERT_TRUE(undo);
    auto& del = static_cast<TKvXInstDelRegValObject&>(*undo);
    EXPECT_EQ(del.Root, HKEY_CURRENT_USER);
    EXPECT_EQ(del.Key, "Software\\X");
    EXPECT_EQ(del.ValueName, "Path");
    std::unique_ptr<TKvXInstCustomObject> none;
    // Running the undo record removes the value.
    EXPECT_TRUE(undo->Execute(none));
    EXPECT_FALSE(Open(HKEY_CURRENT_USER, "Software\\X").ValueExists("Path"));
    // A delete object for HKLM works on HKCU for the call but keeps its root.
    TKvXInstDelRegValObject d;
    d.Root = HKEY_LOCAL_MACHINE;
    d.Key = "Software\\None";
    // Deleting under a missing key succeeds, and the object's Root stays HKEY_LOCAL_MACHINE
    // afterwards.
    EXPECT_TRUE(d.Execute(none)) << "a missing key: nothing to delete";
    EXPECT_EQ(d.Root, HKEY_LOCAL_MACHINE);

    // With rights, HKLM stays HKLM.
    kvinst::IsAdministratorAtStart = true;
    auto admin = Value("Path", 1, "/opt/q");
    admin->Root = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(admin->Execute(undo));
    EXPECT_EQ(admin->Root, HKEY_LOCAL_MACHINE);
    // Value() used the shared test key, so the value is looked for there.
    EXPECT_TRUE(Open(HKEY_LOCAL_MACHINE, "Software\\Korvane\\Test").ValueExists("Path"));
}

TEST_F(KvXInstRegObjectsTest, OnlyANewKeyGetsAnUndoRecord)
{
    // Another program's data lives below an existing key: the uninstall must not delete it.
    {
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Korvane\\Other", true));
        ASSERT_TRUE(reg.WriteString("Keep", "me"));
    }
    TKvXInstRegKeyObject existing;
    existing.Key = "Software\\Korvane";
    existing.CreateUndo = true;
    std::unique_ptr<TKvXInstCustomObject> undo;
    // Software\Korvane already exists, with Other below it, so no undo is made. Removing that key
    // later would take Other with it.
    EXPECT_TRUE(existing.Execute(undo));
    EXPECT_EQ(undo, nullptr);

    TKvXInstRegKeyObject fresh;
    fresh.Key = "Software\\Korvane\\Quellbox\\Sub";
    fresh.CreateUndo = true;
    // Without rights this HKEY_LOCAL_MACHINE root turns into HKEY_CURRENT_USER in the record.
    fresh.Root = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(fresh.Execute(undo));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->TypeCode, kInstDelRegKeyObject);
    auto& del = static_cast<TKvXInstDelRegKeyObject&>(*undo);
    EXPECT_EQ(del.Root, HKEY_CURRENT_USER);
    EXPECT_EQ(del.Key, "Software\\Korvane\\Quellbox\\Sub");
    EXPECT_TRUE(del.UninstallOnly);

    // The delete-key record removes the key with its sub-keys, nothing above it.
    {
        platform::TRegistry reg;
        // A deeper key added after the record shows that the delete takes sub-keys too.
        ASSERT_TRUE(reg.OpenKey("Software\\Korvane\\Quellbox\\Sub\\Deeper", true));
        ASSERT_TRUE(reg.WriteInteger("n", 1));
    }
    std::unique_ptr<TKvXInstCustomObject> none;
    EXPECT_TRUE(undo->Execute(none));
    platform::TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("Software\\Korvane\\Quellbox\\Sub"));
    EXPECT_TRUE(reg.KeyExists("Software\\Korvane\\Quellbox"));
    EXPECT_TRUE(reg.KeyExists("Software\\Korvane\\Other"));
    // Unlike deleting a value under a missing key, deleting a missing key fails.
    EXPECT_FALSE(undo->Execute(none)) << "a missing key";

    TKvXInstRegKeyObject blank;
    // A key made only of blanks is refused.
    blank.Key = "  ";
    EXPECT_FALSE(blank.Execute(none));
}

TEST_F(KvXInstRegObjectsTest, RefusedWriteRecordsCodeEight)
{
    // A value name the store refuses (too long for a registry name).
    auto v = Value(std::string(platform::kRegMaxValueName + 1, 'n'), 1, "x");
    std::unique_ptr<TKvXInstCustomObject> undo;
    EXPECT_FALSE(v->Execute(undo));
    // A refused write sets keScriptObjectFailed with the key path as message. It is not marked
    // Skipped and makes no undo.
    EXPECT_EQ(ErrorObject.Code, keScriptObjectFailed);
    EXPECT_EQ(ErrorObject.Message, "Software\\Korvane\\Test");
    EXPECT_FALSE(v->Skipped);
    EXPECT_EQ(undo, nullptr);
}

TEST_F(KvXInstRegObjectsTest, RecordAndMacros)
{
    TKvXInstRegValObject v;
    v.Conditions = {};
    v.Root = HKEY_LOCAL_MACHINE;
    v.Mode = 1;
    v.Key = "K";
    v.ValueName = "N";
    v.Data = "D";
    v.Kind = 3;
    TMemoryStream s;
    ASSERT_TRUE(v.SaveToStream(3000, s));
    // The s suffix keeps the embedded zero bytes in the literal. Only the end of the record and
    // its total length are compared.
    const std::string tail = "\x02\0\0\x80"s + "\x01"s + "\x01\0\0\0\0\0\0\0K"s + "\x01\0\0\0\0\0\0\0N"s +
                             "\x01\0\0\0\0\0\0\0D"s + "\x03"s;
    EXPECT_TRUE(s.DataString().ends_with(tail));
    EXPECT_EQ(s.DataString().size(), 49u + tail.size());
    // The display text is the key.
    EXPECT_EQ(v.GetDisplayText(), "K");

    TKvXInstRegValObject defaults;
    EXPECT_EQ(defaults.Root, HKEY_CURRENT_USER);
    EXPECT_EQ(defaults.Mode, 0);
    EXPECT_EQ(defaults.Kind, 0);

    // DoubleValueBytes produces the same low-byte-first layout that Le64 builds.
    EXPECT_DOUBLE_EQ(RegValueDouble(2, "5.25"), 5.25);
    EXPECT_EQ(DoubleValueBytes(1.0), "\0\0\0\0\0\0\xf0\x3f"s);
}

}  // namespace
