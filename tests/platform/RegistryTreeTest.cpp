/*
 * Tests the in-memory tree behind the registry store and its text format. Keys hang from fixed
 * roots and hold subkeys sorted without regard to case and values in insertion order. Names keep
 * their case but compare without it. Serialize emits printable ASCII lines that Parse reads back
 * into the same text. Parse rejects bad input by naming the failing line and leaves the tree
 * empty, and both Parse and SplitRegistryPath enforce the depth and name-length limits.
 */
#include "platform/RegistryTree.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Builds all 256 byte values in order, to check that escaping covers control bytes, quotes,
// backslashes and bytes above 0x7e.
std::string AllBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

TEST(RegistryTree, EveryValueKindRoundTrips)
{
    TRegistryTree tree;
    // Create makes every missing key along the path and returns the last one.
    TRegistryNode* k = tree.Create(HKEY_CURRENT_USER, {"Software", "Korvane", "Quellbox"});
    ASSERT_NE(k, nullptr);
    k->SetValue({"DataFolder", TRegDataType::rdString, "/home/u/\"quoted\" \\ back\xe9", 0});
    k->SetValue({"", TRegDataType::rdString, "default value", 0});
    k->SetValue({"Path", TRegDataType::rdExpandString, "%HOME%/x", 0});
    // Integers are held in Number; 0xFFFFFFFF must round-trip as the largest 32-bit value.
    k->SetValue({"Max", TRegDataType::rdInteger, "", 0xFFFFFFFFu});
    k->SetValue({"Zero", TRegDataType::rdInteger, "", 0});
    k->SetValue({"Bytes", TRegDataType::rdBinary, AllBytes(), 0});
    k->SetValue({"Empty", TRegDataType::rdBinary, "", 0});
    // This value name holds every byte except NUL.
    k->SetValue({AllBytes().substr(1), TRegDataType::rdString, AllBytes(), 0});
    tree.Create(HKEY_LOCAL_MACHINE, {"Software", "Empty Key"});
    // A value can sit directly on a root.
    tree.Root(HKEY_CLASSES_ROOT)->SetValue({"OnRoot", TRegDataType::rdString, "r", 0});
    tree.Create(HKEY_CLASSES_ROOT, {"http", "shell", "open", "command"})->SetValue({"", TRegDataType::rdString, "x", 0});

    const std::string text = tree.Serialize();
    // Every serialized character must be a newline or printable ASCII, so all other bytes have to
    // be escaped.
    for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e)) << int(c);

    TRegistryTree back;
    std::string error;
    ASSERT_TRUE(back.Parse(text, error)) << error;
    // Parsing and serializing again must give identical text, and the values must come back in the
    // same order with equal fields.
    EXPECT_EQ(back.Serialize(), text);
    const TRegistryNode* b = back.Find(HKEY_CURRENT_USER, {"software", "KORVANE", "Quellbox"});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Values().size(), k->Values().size());
    for (size_t i = 0; i < k->Values().size(); ++i) {
        const TRegValue &x = k->Values()[i], &y = b->Values()[i];
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.Type, y.Type) << x.Name;
        EXPECT_EQ(x.Data, y.Data) << x.Name;
        EXPECT_EQ(x.Number, y.Number) << x.Name;
    }
    EXPECT_NE(back.Find(HKEY_LOCAL_MACHINE, {"Software", "Empty Key"}), nullptr);
    ASSERT_NE(back.Root(HKEY_CLASSES_ROOT)->FindValue("onroot"), nullptr);
    EXPECT_NE(back.Find(HKEY_CLASSES_ROOT, {"http", "shell", "open", "command"}), nullptr);
}

TEST(RegistryTree, NamesKeepTheirCaseAndCompareWithoutIt)
{
    TRegistryNode n("k");
    n.SetValue({"Value", TRegDataType::rdString, "1", 0});
    // Setting a name that differs only in case replaces the data but keeps the first spelling.
    n.SetValue({"VALUE", TRegDataType::rdString, "2", 0});
    ASSERT_EQ(n.Values().size(), 1u);
    EXPECT_EQ(n.Values()[0].Name, "Value");
    EXPECT_EQ(n.Values()[0].Data, "2");
    n.AddKey("Sub");
    n.AddKey("sub");
    n.AddKey("alpha");
    ASSERT_EQ(n.Keys().size(), 2u);
    // Subkeys are sorted without regard to case, so alpha comes before Sub, and the duplicate
    // "sub" was not added.
    EXPECT_EQ(n.Keys()[0]->Name(), "alpha");
    EXPECT_EQ(n.Keys()[1]->Name(), "Sub");
    EXPECT_TRUE(n.RemoveKey("SUB"));
    EXPECT_TRUE(n.RemoveValue("value"));
    EXPECT_FALSE(n.RemoveValue("value"));
}

TEST(RegistryTree, MalformedFilesAreRefusedWithTheLine)
{
    const std::string head = "QuellboxRegistry 1\n";
    const struct {
        const char* what;
        std::string text;
        const char* line;
    } cases[] = {
        {"empty", "", "line 1"},
        {"wrong header", "QuellboxRegistry 2\n", "line 1"},
        {"value before key", head + "value \"a\" sz \"b\"\n", "line 2"},
        {"unknown root", head + "key HKEY_USERS \"x\"\n", "line 2"},
        {"unknown record", head + "keys HKEY_CURRENT_USER\n", "line 2"},
        {"unterminated name", head + "key HKEY_CURRENT_USER \"abc\n", "line 2"},
        {"empty key name", head + "key HKEY_CURRENT_USER \"\"\n", "line 2"},
        {"backslash in key name", head + "key HKEY_CURRENT_USER \"a\\\\b\"\n", "line 2"},
        {"bad escape", head + "key HKEY_CURRENT_USER \"a\\q\"\n", "line 2"},
        {"short hex escape", head + "key HKEY_CURRENT_USER \"a\\x4\"\n", "line 2"},
        {"two blanks", head + "key  HKEY_CURRENT_USER\n", "line 2"},
        {"unknown type", head + "key HKEY_CURRENT_USER\nvalue \"a\" qword 1\n", "line 3"},
        {"number too big", head + "key HKEY_CURRENT_USER\nvalue \"a\" dword 4294967296\n", "line 3"},
        {"negative number", head + "key HKEY_CURRENT_USER\nvalue \"a\" dword -1\n", "line 3"},
        {"odd hex", head + "key HKEY_CURRENT_USER\nvalue \"a\" binary 0\n", "line 3"},
        {"bad hex", head + "key HKEY_CURRENT_USER\nvalue \"a\" binary zz\n", "line 3"},
        {"trailing text", head + "key HKEY_CURRENT_USER\nvalue \"a\" sz \"b\" x\n", "line 3"},
        {"missing data", head + "key HKEY_CURRENT_USER\nvalue \"a\" sz\n", "line 3"},
        {"trailing blank", head + "key HKEY_CURRENT_USER\nvalue \"a\" sz \"b\" \n", "line 3"},
    };
    for (const auto& c : cases) {
        TRegistryTree t;
        // A key is created first, so the test can check that a failed Parse clears old content
        // instead of leaving it.
        t.Create(HKEY_CURRENT_USER, {"left", "over"});
        std::string error;
        EXPECT_FALSE(t.Parse(c.text, error)) << c.what;
        EXPECT_NE(error.find(c.line), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(t.Find(HKEY_CURRENT_USER, {"left"}), nullptr) << c.what << ": a failed parse leaves an empty tree";
    }
}

TEST(RegistryTree, LimitsHold)
{
    std::string deep = "QuellboxRegistry 1\nkey HKEY_CURRENT_USER";
    // The key record gets kRegMaxDepth+1 names, one beyond the limit, and the error must mention
    // "deep".
    for (size_t i = 0; i <= kRegMaxDepth; ++i) deep += " \"k\"";
    TRegistryTree t;
    std::string error;
    EXPECT_FALSE(t.Parse(deep + "\n", error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;

    // The name is one character longer than kRegMaxKeyName.
    const std::string longName(kRegMaxKeyName + 1, 'n');
    EXPECT_FALSE(t.Parse("QuellboxRegistry 1\nkey HKEY_CURRENT_USER \"" + longName + "\"\n", error));

    std::vector<std::string> parts;
    // The same limits apply when a path string is split.
    EXPECT_FALSE(SplitRegistryPath("Software\\" + longName, parts, error));
    std::string deepPath;
    for (size_t i = 0; i <= kRegMaxDepth; ++i) deepPath += "k\\";
    EXPECT_FALSE(SplitRegistryPath(deepPath, parts, error));
}

TEST(RegistryTree, SplitPath)
{
    std::vector<std::string> parts;
    std::string error;
    // Leading, trailing and doubled backslashes produce no empty parts, and an empty path succeeds
    // with no parts.
    ASSERT_TRUE(SplitRegistryPath("\\Software\\\\Korvane\\Quellbox\\", parts, error));
    EXPECT_EQ(parts, (std::vector<std::string>{"Software", "Korvane", "Quellbox"}));
    ASSERT_TRUE(SplitRegistryPath("", parts, error));
    EXPECT_TRUE(parts.empty());
}

}  // namespace
