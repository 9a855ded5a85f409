// The setup data and the uninstall log as documents: both header records byte by byte, the
// container layout, loading and its failures, the per-log lists, the text lookup, the
// macros a load sets and the merge-save of a log.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "installer/KvXInstall.h"
#include "installer/KvXInstSearchObjects.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstTypes.h"
#include "installer/KvXUndo.h"
#include "shared/KvRStream.h"
#include "installer/InstallerTestUtil.h"
#include "shared/KvFXTestUtil.h"

using namespace std::string_literals;
using namespace insttest;
namespace fs = std::filesystem;

namespace {

// Gives every header field a distinct value so that swapped or skipped fields change the golden
// bytes; KeepFolder1 is left unset so the loaded copy can be checked to read it as false.
void FillSetup(TKvXInstall& s)
{
    s.DefaultLanguage = 0x0409;
    s.Reserved1 = -1;
    s.Reserved2 = 2;
    s.VersionMajor = 5;
    s.VersionMinor = 10;
    s.VersionRelease = 3;
    s.VersionBuild = 358;
    s.RequiresAdmin = true;
    s.CreateUninstall = true;
    s.Reserved4 = 9;
    s.OfferDesktopShortcut = true;
    s.KeepFolder2 = true;
    s.Color1 = 0x00FF8000;
    s.Color4 = -2147483643;
    s.LogReserved = 7;
    s.OfferCleanFolders = true;
    s.DisplayNames = "Quellbox";
    s.UninstallKeys = "Quellbox";
    s.MutexNames = "Korvane Quellbox";
    s.ProgramName = "Quellbox";
    s.WindowTitles = "Quellbox\r\nQuellbox Setup";
    s.LaunchVerb = "open";
    s.LaunchFile = "<install>quellbox";
    s.LaunchParams = "/a";
    s.DefaultFolder = "<pf>Korvane\\Quellbox";
    s.FolderName = "Quellbox";
    s.GroupName = "Korvane Quellbox";
    s.UninstallerPath = "<kvui>kvuinst3";
    s.LogNames = "<kvui>Quellbox.ui3";
    s.DisplayIcons = "<install>quellbox";
    s.DisplayVersions = "";
    s.WizardBitmap.WriteString("BM12");
}

// The setup header of FillSetup written out from the record's layout.
std::string SetupHeaderBytes(bool withNewFields)
{
    // The version comes first: 3002 when the two newer strings are present, 3000 when they are
    // not. Seven 32-bit fields follow, from DefaultLanguage to VersionBuild.
    std::string b = Le32(withNewFields ? 3002 : 3000) + Le32(0x0409) + Le32(-1) + Le32(2) + Le32(5) + Le32(10) +
                    Le32(3) + Le32(358);
    // Eleven one-byte fields. The 9 is Reserved4, and each zero is a flag that FillSetup leaves
    // false.
    b += "\x01\x00\x00\x01\x00\x09\x01\x00\x00\x00\x01"s;  // RequiresAdmin .. KeepFolder2
    // Four 32-bit colours. The two middle ones stay zero because FillSetup sets only Color1 and
    // Color4.
    b += Le32(0x00FF8000) + Le32(0) + Le32(0) + Le32(-2147483643);
    b += "\x07\x01"s;  // LogReserved, OfferCleanFolders
    b += LStr("Quellbox") + LStr("Quellbox") + LStr("Korvane Quellbox") + LStr("Quellbox") +
         LStr("Quellbox\r\nQuellbox Setup");
    // LaunchVerb exists only in 3002 records, between WindowTitles and LaunchFile.
    if (withNewFields) b += LStr("open");
    b += LStr("<install>quellbox") + LStr("/a") + LStr("<pf>Korvane\\Quellbox") + LStr("Quellbox") +
         LStr("Korvane Quellbox") + LStr("<kvui>kvuinst3") + LStr("<kvui>Quellbox.ui3") + LStr("<install>quellbox");
    // DisplayVersions, also only in 3002 records. It is empty here, so it is written as an empty
    // string.
    if (withNewFields) b += LStr("");
    // The wizard bitmap's bytes are written as a string, followed by two trailing strings that
    // FillSetup never sets.
    b += LStr("BM12") + LStr("") + LStr("");
    return b;
}

// Fills the log header with distinct values, including a negative Color4, to check that signed
// fields round-trip.
void FillLog(TKvXUndo& u)
{
    u.LanguageId = 0x0407;
    u.RegisterInLocalMachine = true;
    u.LogReserved = 3;
    u.OfferCleanFolders = true;
    u.DisplayName = "Quellbox";
    u.UninstallKey = "Quellbox_i1";
    u.MutexNames = "Korvane Quellbox";
    u.ProgramName = "Quellbox";
    u.WindowTitles = "Quellbox";
    u.InstallFolder = "/pf/Korvane/Quellbox/";
    u.UninstallerPath = "/pf/kvui/kvuinst3";
    u.LogName = "/pf/kvui/Quellbox.ui3";
    u.DataText = "<clean folder>1</clean folder>";
    u.Color1 = 1;
    u.Color2 = 2;
    u.Color3 = 3;
    u.Color4 = -4;
    u.WizardBitmap.WriteString("pic");
}

std::string LogHeaderBytes()
{
    // Unlike the setup header, the log header has no fields that depend on the version. After the
    // version and language come five single bytes, nine strings, four colours and the bitmap.
    return Le32(3000) + Le32(0x0407) + "\x00\x01\x00\x03\x01"s + LStr("Quellbox") + LStr("Quellbox_i1") +
           LStr("Korvane Quellbox") + LStr("Quellbox") + LStr("Quellbox") + LStr("/pf/Korvane/Quellbox/") +
           LStr("/pf/kvui/kvuinst3") + LStr("/pf/kvui/Quellbox.ui3") + LStr("<clean folder>1</clean folder>") +
           Le32(1) + Le32(2) + Le32(3) + Le32(-4) + LStr("pic");
}

// Uses EXPECT rather than ASSERT because the helper returns a value, and ASSERT only works in
// functions that return void.
std::string HeaderOf(TKvXCustomUI& doc)
{
    TMemoryStream s;
    EXPECT_TRUE(doc.SaveHeader(s));
    return s.DataString();
}

// A language of 0 marks a neutral text, which GetText accepts whatever language is asked for.
std::unique_ptr<TKvXInstTextObject> Text(const std::string& key, const std::string& value, int32_t language = 0)
{
    auto t = std::make_unique<TKvXInstTextObject>();
    t->Key = key;
    t->Value = value;
    t->Language = language;
    return t;
}

// The version picks the record layout; a log writes its records at 3000 and the setup data at
// 3002.
std::string Record(const TKvXInstCustomObject& o, int32_t version)
{
    TMemoryStream s;
    EXPECT_TRUE(o.SaveToStream(version, s));
    return s.DataString();
}

// A container of the documents' layout, written entry by entry: kinds and bytes in the
// "objects" table, with optional identity and payload entries between them.
struct Entry {
    // Within the objects table, -900 is the header and other negative kinds name the record
    // classes. The tests also insert kinds -4 and 4, which the loader passes over.
    int32_t Kind;
    std::string Bytes;
    // Puts the entry in the "files" table instead of "objects".
    bool InFiles = false;
};
// The defaults 101/101/0 match the identity that SaveToStream writes. The stream is opened at
// prefix.size(), so the container starts right behind the prefix bytes.
std::string Container(const std::vector<Entry>& entries, uint32_t type = 101, uint32_t id2 = 101, uint32_t id3 = 0,
                      const std::string& prefix = "")
{
    TMemoryStream s(prefix);
    TKvXResStream c;
    c.CompressionLevel = kvcFastest;
    EXPECT_TRUE(c.OpenStream(kvrCreate | kvrWrite, static_cast<int64_t>(prefix.size()), &s));
    // Uses the same name that SaveToStream gives its container, as the save test checks.
    c.SetHeader(type, id2, id3, 0, 0, "Korvane Setup Data");
    // Both tables are created in the order a real save uses, "objects" first, so entry indices
    // match that layout.
    EXPECT_TRUE(c.BeginWrite() && c.AddTable("objects") && c.AddTable("files"));
    for (const Entry& e : entries) {
        TMemoryStream src(e.Bytes);
        EXPECT_TRUE(c.AddTableStreamEntry(e.InFiles ? "files" : "objects", e.Kind, src));
    }
    EXPECT_TRUE(c.EndWrite());
    c.Close();
    return s.DataString();
}

class SetupDataTest : public InstallerTest {};

}  // namespace

// The round trip must consume every byte, and writing the loaded header must give the same bytes
// again.
TEST_F(SetupDataTest, SetupHeaderGoldenBytes)
{
    TKvXInstall s;
    FillSetup(s);
    EXPECT_EQ(HeaderOf(s), SetupHeaderBytes(true));

    TKvXInstall back;
    TMemoryStream in(SetupHeaderBytes(true));
    ASSERT_TRUE(back.LoadHeader(in));
    // Position equal to Size proves that no trailing field is left unread.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(HeaderOf(back), SetupHeaderBytes(true));
    EXPECT_EQ(back.Color4, -2147483643);
    EXPECT_EQ(back.Reserved4, 9);
    EXPECT_TRUE(back.KeepFolder2);
    EXPECT_FALSE(back.KeepFolder1);
    EXPECT_EQ(back.WindowTitles, "Quellbox\r\nQuellbox Setup");
}

// The stale values set beforehand show that loading a 3000 header overwrites the two newer fields
// with their defaults: "open" and empty.
TEST_F(SetupDataTest, SetupHeaderOfVersion3000LacksTheNewerFields)
{
    TKvXInstall s;
    s.LaunchVerb = "print";
    s.DisplayVersions = "stale";
    TMemoryStream in(SetupHeaderBytes(false));
    ASSERT_TRUE(s.LoadHeader(in));
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(s.Version, 3000);
    EXPECT_EQ(s.LaunchVerb, "open");
    EXPECT_EQ(s.DisplayVersions, "");
    EXPECT_EQ(s.LaunchFile, "<install>quellbox");
    EXPECT_EQ(s.DisplayIcons, "<install>quellbox");
    EXPECT_EQ(s.WizardBitmap.DataString(), "BM12");

    // Every log then shows the product version; written again, it is a whole 3002 record.
    s.LogNames = "a\r\nb";
    // With an empty DisplayVersions, each of the two logs gets the product version joined from
    // Major.Minor.Release.Build, here 5.10.3.358. AfterLoad also raises Version, so the next save
    // writes a full 3002 header.
    ASSERT_TRUE(s.AfterLoad());
    EXPECT_EQ(s.DisplayVersionList.Text(), "5.10.3.358\r\n5.10.3.358\r\n");
    EXPECT_EQ(HeaderOf(s).substr(0, 4), Le32(3002));
    EXPECT_EQ(s.Version, 3002);
}

TEST_F(SetupDataTest, CutHeadersDoNotLoad)
{
    const std::string good = SetupHeaderBytes(true);
    // The cuts include an empty stream, cuts inside the fixed fields, and cuts just before the
    // end. Each must fail rather than load a partial header.
    for (size_t n : {size_t{0}, size_t{3}, size_t{40}, size_t{80}, good.size() - 9, good.size() - 1}) {
        TKvXInstall s;
        TMemoryStream in(good.substr(0, n));
        EXPECT_FALSE(s.LoadHeader(in)) << n;
    }
    const std::string log = LogHeaderBytes();
    // The log header is cut every 7 bytes, from 0 up to one short of its full length.
    for (size_t n = 0; n < log.size(); n += 7) {
        TKvXUndo u;
        TMemoryStream in(log.substr(0, n));
        EXPECT_FALSE(u.LoadHeader(in)) << n;
    }
}

TEST_F(SetupDataTest, LogHeaderGoldenBytes)
{
    TKvXUndo u;
    FillLog(u);
    EXPECT_EQ(HeaderOf(u), LogHeaderBytes());

    // Any version is accepted on reading; the writer always writes 3000.
    std::string bytes = LogHeaderBytes();
    // Replaces the version with 2999 to show that reading does not check it.
    bytes.replace(0, 4, Le32(2999));
    TKvXUndo back;
    TMemoryStream in(bytes);
    ASSERT_TRUE(back.LoadHeader(in));
    EXPECT_EQ(back.Version, 2999);
    EXPECT_EQ(back.UninstallKey, "Quellbox_i1");
    EXPECT_EQ(back.DataText, "<clean folder>1</clean folder>");
    EXPECT_EQ(back.Color4, -4);
    // Writing the loaded log again gives 3000 bytes, whatever version was read.
    EXPECT_EQ(HeaderOf(back), LogHeaderBytes());
}

// Three log names make three entries in every per-log list. Shorter lists are padded from their
// first line, and an empty list gives empty lines.
TEST_F(SetupDataTest, PerLogListsArePaddedWithTheirFirstLine)
{
    TKvXInstall s;
    FillSetup(s);
    s.LogNames = "a.ui3\r\nb.ui3\r\nc.ui3";
    s.DisplayNames = "Quellbox";
    s.UninstallKeys = "QB\r\nQB Extras";
    s.DisplayIcons = "";
    s.DisplayVersions = "1.2";
    ASSERT_TRUE(s.AfterLoad());
    EXPECT_EQ(s.LogNameList.Count(), 3);
    EXPECT_EQ(s.DisplayNameList.Text(), "Quellbox\r\nQuellbox\r\nQuellbox\r\n");
    // The third key is missing, so it repeats the first line, "QB".
    EXPECT_EQ(s.UninstallKeyList.Text(), "QB\r\nQB Extras\r\nQB\r\n");
    EXPECT_EQ(s.DisplayIconList.Text(), "\r\n\r\n\r\n");
    // Versions do not follow the padding rule: with "1.2" given, the list comes out as the product
    // version, then 1.2, then the product version again.
    EXPECT_EQ(s.DisplayVersionList.Text(), "5.10.3.358\r\n1.2\r\n5.10.3.358\r\n");
}

// Going by the stages, 1 goes to Texts, 2 to Components, 3 to Searches and 4 to Imports. Stages 0,
// 5, 13 and 200 go to InstallObjects in their order in Objects.
TEST_F(SetupDataTest, DistributeFilesObjectsByStage)
{
    TKvXInstall s;
    std::vector<TKvXInstCustomObject*> made;
    for (int stage : {0, 1, 2, 3, 4, 5, 13, 200, 1}) {
        auto* o = new TKvXInstCustomObject;
        o->Stage = static_cast<uint8_t>(stage);
        s.Objects.Add(o);
        made.push_back(o);
    }
    s.Distribute();
    EXPECT_EQ(s.Texts.Count(), 2);
    // Texts keeps the order of Objects, so the second stage-1 object, made[8], comes second.
    EXPECT_EQ(s.Texts.Items(1), made[8]);
    EXPECT_EQ(s.Components.Items(0), made[2]);
    EXPECT_EQ(s.Searches.Items(0), made[3]);
    EXPECT_EQ(s.Imports.Items(0), made[4]);
    ASSERT_EQ(s.InstallObjects.Count(), 4);  // stages 0, 5, 13 and 200
    EXPECT_EQ(s.InstallObjects.Items(0), made[0]);
    EXPECT_EQ(s.InstallObjects.Items(3), made[7]);
    // A second Distribute clears the lists before filling them again.
    s.Distribute();  // again: the lists are rebuilt, not doubled
    EXPECT_EQ(s.InstallObjects.Count(), 4);
}

// GetText walks the texts in list order and returns the first one with the same key (compared
// case-sensitively) whose language is 0 or the wanted one. An asked id of 0 stands for the current
// language. A key with no match gives an empty string.
TEST_F(SetupDataTest, GetTextByLanguageAndKey)
{
    TKvXInstall s;
    s.Objects.Add(Text("welcome", "Willkommen", 0x0407).release());
    s.Objects.Add(Text("Welcome", "wrong case").release());
    s.Objects.Add(Text("welcome", "Hello").release());
    s.Objects.Add(Text("welcome", "Bonjour", 0x040C).release());
    s.Objects.Add(Text("data0", "<app name>Quellbox</app name>").release());
    s.Distribute();

    struct Case {
        int32_t current;
        int32_t asked;
        const char* key;
        const char* expected;
    } cases[] = {
        {0, 0, "welcome", "Hello"},          // language 0 or the current one (none): the neutral text
        {0x0407, 0, "welcome", "Willkommen"},  // the current language's text comes first in the list
        {0x040C, 0, "welcome", "Hello"},       // the neutral text comes before the French one
        {0, 0x040C, "welcome", "Hello"},
        {0, 0x0407, "welcome", "Willkommen"},
        {0x0407, 0x0413, "welcome", "Hello"},  // an id other than 0 ignores the current language
        {0, 0, "Welcome", "wrong case"},
        {0, 0, "WELCOME", ""},
        {0, 0, "missing", ""},
    };
    for (const Case& c : cases) {
        // CurrentLanguageId is global, so it is reset after the loop to keep later tests from
        // inheriting it.
        kvinst::CurrentLanguageId = c.current;
        EXPECT_EQ(s.GetText(c.asked, c.key), c.expected) << c.current << " " << c.asked << " " << c.key;
    }
    kvinst::CurrentLanguageId = 0;
    // GetLogText first tries the key with the log index appended, so "data" with index 0 finds
    // "data0". Failing that, it falls back to the plain key.
    EXPECT_EQ(s.GetLogText(0, "data", 0), "<app name>Quellbox</app name>");
    EXPECT_EQ(s.GetLogText(0, "welcome", 1), "Hello");  // no "welcome1": "welcome"
}

TEST_F(SetupDataTest, SaveAndLoadKeepTheObjectsInOrder)
{
    TKvXInstall s;
    FillSetup(s);
    s.Objects.Add(Text("data", "<app name>Quellbox</app name>").release());
    auto search = std::make_unique<TKvXInstRegSearchVersionObject>();
    search->FileName = "quellbox";
    search->Key = "Software\\X";
    search->LogIndex = 2;
    s.Objects.Add(search.release());
    auto* component = new TKvXInstComponentObject;
    component->Name = "Program";
    s.Objects.Add(component);

    TMemoryStream bytes;
    ASSERT_TRUE(s.SaveToStream(bytes));

    // The container holds the layout: identity, the header as entry 0, one record per object.
    TKvXResStream c;
    ASSERT_TRUE(c.OpenStream(kvrRead, 0, &bytes));
    EXPECT_TRUE(c.CheckHeader(101, 101, 0));
    EXPECT_EQ(c.Header().Name, "Korvane Setup Data");
    EXPECT_EQ(c.Header().Id4, 0u);
    ASSERT_EQ(c.Tables().Count(), 2);
    EXPECT_EQ(c.Tables().Items(0).Name, "objects");
    EXPECT_EQ(c.Tables().Items(1).Name, "files");
    EXPECT_EQ(c.Tables().Items(1).Count, 0u);
    // The entries appear in save order: the header (-900), then one record per object with its
    // class kind.
    EXPECT_EQ(c.GetEntryKind(0), -900);
    EXPECT_EQ(c.GetEntryKind(1), -1001);
    EXPECT_EQ(c.GetEntryKind(2), -1210);
    EXPECT_EQ(c.GetEntryKind(3), -1002);
    EXPECT_EQ(kvfxtest::Extract(c, 0), SetupHeaderBytes(true));
    // Setup records are written at 3002, so the search object's entry matches a 3002 record.
    EXPECT_EQ(kvfxtest::Extract(c, 2), Record(*s.Objects.Items(1), 3002));
    c.Close();

    int progress = 0;
    TKvXInstall back;
    // While loading, Count is 4: the header plus three objects. Progress fires once on opening,
    // once for the header and once per object.
    back.OnLoadProgress = [&](TObject*) {
        ++progress;
        EXPECT_EQ(back.Count, 4);
    };
    ASSERT_TRUE(back.LoadFromStream(bytes, true));
    EXPECT_EQ(progress, 5);  // open, header, three objects
    // Count and Position go back to 0 once the load ends.
    EXPECT_EQ(back.Count, 0);
    EXPECT_EQ(back.Position, 0);
    ASSERT_EQ(back.Objects.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(back.Objects.Items(i)->IsEqual(s.Objects.Items(i))) << i;
    EXPECT_EQ(back.Texts.Count(), 1);
    EXPECT_EQ(back.Searches.Count(), 1);
    EXPECT_EQ(back.Components.Count(), 1);
    // Loading runs AfterLoad, which rebuilds the per-log lists from LogNames.
    EXPECT_EQ(back.LogNameList.Text(), "<kvui>Quellbox.ui3\r\n");

    // Without objects only the header is read.
    TKvXInstall headerOnly;
    // The same stream is read again here, so the load must position the stream itself rather than
    // rely on where the last read stopped.
    ASSERT_TRUE(headerOnly.LoadFromStream(bytes, false));
    EXPECT_EQ(headerOnly.Objects.Count(), 0);
    EXPECT_EQ(headerOnly.GroupName, "Korvane Quellbox");
}

TEST_F(SetupDataTest, IdentitiesAndPayloadsBetweenRecords)
{
    TKvXInstall s;
    FillSetup(s);
    const std::string header = HeaderOf(s);
    const std::string a = Record(*Text("a", "1"), 3002);
    const std::string b = Record(*Text("b", "2"), 3002);
    const std::vector<Entry> entries = {
        {-900, header}, {-1001, a}, {-4, "payload one"}, {4, "raw payload"}, {-1001, b}, {-4, "in files", true}};

    struct Case {
        uint32_t type, id2, id3;
        bool loads;
    } cases[] = {{101, 101, 0, true}, {0, 0, 0, true}, {101, 5, 2, false}, {101, 101, 1, false}, {0, 101, 0, false}};
    for (const Case& c : cases) {
        TMemoryStream in(Container(entries, c.type, c.id2, c.id3));
        TKvXInstall back;
        EXPECT_EQ(back.LoadFromStream(in, true), c.loads) << c.type << "/" << c.id2 << "/" << c.id3;
        if (!c.loads) continue;
        // The -4 and 4 entries, including the one in "files", are passed over, so only the two
        // text records load.
        ASSERT_EQ(back.Objects.Count(), 2);
        EXPECT_EQ(static_cast<TKvXInstTextObject*>(back.Objects.Items(0))->Key, "a");
        EXPECT_EQ(static_cast<TKvXInstTextObject*>(back.Objects.Items(1))->Key, "b");
    }

    // Behind a prefix, read at BaseOffset.
    TMemoryStream packaged(Container(entries, 101, 101, 0, "LANGUAGE CONTAINER"));
    TKvXInstall atOffset;
    EXPECT_FALSE(atOffset.LoadFromStream(packaged, true));
    // The prefix is 18 bytes long. Without BaseOffset, the loader looks for the container at
    // offset 0 and fails.
    atOffset.BaseOffset = 18;
    EXPECT_TRUE(atOffset.LoadFromStream(packaged, true));
    EXPECT_EQ(atOffset.Objects.Count(), 2);
}

TEST_F(SetupDataTest, LoadFailures)
{
    TKvXInstall s;
    FillSetup(s);
    const std::string header = HeaderOf(s);
    const std::string a = Record(*Text("a", "1"), 3002);
    struct Case {
        const char* name;
        std::string bytes;
        // objectsKept is the number of records already read when the load stops; the tests expect
        // them to remain in Objects.
        int objectsKept;
    } cases[] = {
        {"not a container", "object Quellbox", 0},
        {"empty container", Container({}), 0},
        {"header cut short", Container({{-900, header.substr(0, 50)}, {-1001, a}}), 0},
        {"unknown kind", Container({{-900, header}, {-1001, a}, {-1999, a}, {-1001, a}}), 1},
        {"base class kind", Container({{-900, header}, {-1000, a}}), 0},
        {"record cut short", Container({{-900, header}, {-1001, a}, {-1001, a.substr(0, a.size() - 1)}}), 1},
        {"record of another class", Container({{-900, header}, {-1002, Record(TKvXInstCustomObject(), 3002)}}), 0},
    };
    for (const Case& c : cases) {
        TMemoryStream in(c.bytes);
        TKvXInstall back;
        EXPECT_FALSE(back.LoadFromStream(in, true)) << c.name;
        EXPECT_EQ(back.Objects.Count(), c.objectsKept) << c.name;
        // Count and Position are reset even when the load fails.
        EXPECT_EQ(back.Count, 0) << c.name;
        EXPECT_EQ(back.Position, 0) << c.name;
    }
    TKvXInstall missing;
    EXPECT_FALSE(missing.LoadFromFile(root.Path() + "nothing.dat", true));
}

TEST_F(SetupDataTest, RecordsInflateWithinTheBound)
{
    // A text object whose record inflates past 64 MiB is refused, not read.
    TKvXInstTextObject big;
    // The value is 16 bytes over 64 MiB, so the inflated record exceeds the bound.
    big.Value.assign((size_t{64} << 20) + 16, 'x');
    TKvXInstall s;
    TMemoryStream in(Container({{-900, HeaderOf(s)}, {-1001, Record(big, 3002)}}));
    // Clears the value once the container has been built, which frees the large string before
    // loading.
    big.Value.clear();
    TKvXInstall back;
    EXPECT_FALSE(back.LoadFromStream(in, true));
    EXPECT_EQ(back.Objects.Count(), 0);
}

TEST_F(SetupDataTest, SaveToFileReplacesOnlyWhenWhole)
{
    const std::string file = root.Path() + "log.ui3";
    TKvXUndo u;
    FillLog(u);
    u.Objects.Add(Text("a", "1").release());
    ASSERT_TRUE(u.SaveToFile(file));
    const std::string first = ReadFile(file);

    // A save that fails leaves the old file as it was and no temporary file beside it.
    struct Refusing : TKvXUndo {
        // BeforeSave returning false makes SaveToFile fail before the file is replaced.
        bool BeforeSave() override { return false; }
    } refusing;
    EXPECT_FALSE(refusing.SaveToFile(file));
    EXPECT_EQ(ReadFile(file), first);
    int files = 0;
    for (const auto& e : fs::directory_iterator(root.Path())) files += e.is_regular_file() ? 1 : 0;
    // Exactly one regular file remains, the first log, which shows that no temporary file was left
    // behind.
    EXPECT_EQ(files, 1);
    // A save into a folder that does not exist fails.
    EXPECT_FALSE(u.SaveToFile(root.Path() + "missing/log.ui3"));

    TKvXUndo back;
    ASSERT_TRUE(back.LoadFromFile(file, true));
    EXPECT_EQ(back.Version, 3000);
    EXPECT_EQ(back.LogName, "/pf/kvui/Quellbox.ui3");
    ASSERT_EQ(back.Objects.Count(), 1);
    EXPECT_TRUE(back.Objects.Items(0)->IsEqual(u.Objects.Items(0)));
}

TEST_F(SetupDataTest, LogRecordsHaveNoLogIndexByte)
{
    TKvXUndo u;
    auto t = Text("k", "v");
    t->LogIndex = 4;
    u.Objects.Add(t.release());
    TMemoryStream bytes;
    ASSERT_TRUE(u.SaveToStream(bytes));
    TKvXResStream c;
    ASSERT_TRUE(c.OpenStream(kvrRead, 0, &bytes));
    // Entry 1 is the first record, after the header. A log writes it in the 3000 layout, which
    // carries no LogIndex byte, so the 4 set above is not saved.
    EXPECT_EQ(kvfxtest::Extract(c, 1), Record(*u.Objects.Items(0), 3000));
}
