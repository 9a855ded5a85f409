/*
 * Tests how installer language files are saved and loaded. It covers the byte layout of the header
 * record and the container that holds the header, the word table and each binary item as entries
 * -24, -25 and -26. It also covers the kind/version check, the error codes for refused containers,
 * and loading and saving files on disk, where a failed save keeps the old file. Helpers build a
 * small English language, save it to memory and read it back. The fixture counts language updates
 * through registered listeners and resets CurrentLanguage and ErrorObject after each test, so no
 * state carries over between tests.
 */
#include "installer/KvlgStream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/XErrors.h"
#include "foundation/XStreams.h"
#include "installer/KvXMacros.h"
#include "shared/KvMessages.h"
#include "shared/KvRStream.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXLang.h"
#include "support/TempRoot.h"
#include "shared/KvFXTestUtil.h"

namespace fs = std::filesystem;
using namespace kvinst;

namespace {

// Lines end in CRLF, and LangID=$0009 matches the Header.LangID of 9 that MakeLanguage sets. The
// "#13#10" pairs in TxtSetupWelcome come back as CRLF after a load, as the round-trip test checks.
const std::string kWords =
    "LangID=$0009\r\nLangName=English\r\nCapOK=OK\r\nCapCancel=Cancel\r\n"
    "TxtSetupWelcome=This will install %s on your computer.#13#10#13#10Click Next.\r\n";

// A small English language: header as the built-in one, a few words and one help item.
void MakeLanguage(TKvXLanguage& l, int32_t kind = 1, int32_t version = 3, const std::string& words = kWords)
{
    l.Header.LangID = 9;
    l.Header.Kind = kind;
    l.Header.Version = version;
    l.Header.Strings = {"English", "", "Korvane Marketing & Publishing", "", "", ""};
    TMemoryStream w(words);
    l.ClearAndLoadWords(w, true);
    // The item is handed to l.Bins, and no test frees it separately.
    auto* help = new TKvXBinItem();
    help->Name = "help";
    help->ItemType = "rtf";
    help->ItemFlag = 2;
    help->Data.WriteString("{\\rtf1\\ansi Setup help.\\par}");
    l.Bins.Add(help);
}

// The save result is an EXPECT rather than an ASSERT, so the caller still gets whatever bytes were
// written.
std::string Saved(const TKvXLanguage& l)
{
    TMemoryStream out;
    EXPECT_TRUE(SaveLanguage(l, out));
    return out.DataString();
}

// Gives only the word table's bytes, which the tests compare with container entry 1 and across a
// round trip.
std::string SavedWords(const TKvXLanguage& l)
{
    TMemoryStream out;
    l.SaveWords(out);
    return out.DataString();
}

// LoadLanguage takes headerOnly before version, while this wrapper puts version before headerOnly,
// so tests can leave headerOnly out.
bool Load(TKvXLanguage& l, const std::string& bytes, int32_t kind, int32_t version, bool headerOnly = false)
{
    TMemoryStream s(bytes);
    return LoadLanguage(l, s, kind, headerOnly, version);
}

class KvlgStreamTest : public testing::Test {
protected:
    void SetUp() override { ErrorObject.ClearError(); }
    // Listeners are unregistered before the counters they point to are destroyed with the fixture.
    // Clear is followed by assigning a default header, so the next test also starts with an empty
    // header.
    void TearDown() override
    {
        for (TLanguageInitObject* l : listeners) UnregisterLanguageObject(l);
        CurrentLanguage.Clear();
        const TKvXLanguageHeader empty;
        CurrentLanguage.Header.Assign(&empty);
        ErrorObject.ClearError();
    }
    // The counter lives in counters until the fixture is destroyed, so the listener's pointer
    // stays valid until TearDown unregisters it.
    int* CountUpdates()
    {
        auto* n = new int(0);
        counters.emplace_back(n);
        listeners.push_back(RegisterLanguageProc([n] { ++*n; }));
        *n = 0;  // registering calls it once
        return n;
    }
    std::vector<TLanguageInitObject*> listeners;
    std::vector<std::unique_ptr<int>> counters;
};

}  // namespace

// The record is LangID, Kind and Version as 4-byte little-endian values, then each of the six
// strings as an 8-byte length followed by its bytes. FileName and Reserved are neither written nor
// overwritten on reading.
TEST_F(KvlgStreamTest, HeaderRecordFieldByField)
{
    TKvXLanguage l;
    MakeLanguage(l);
    l.Header.LangID = 0x0409;
    l.Header.Strings[1] = "b";
    l.Header.Strings[5] = "last";
    l.Header.FileName = "not stored";
    l.Header.Reserved = 77;
    TMemoryStream out;
    ASSERT_TRUE(WriteLanguageHeader(l.Header, out));

    std::string expected;
    kvfxtest::PutLE(expected, 0x0409, 4);
    kvfxtest::PutLE(expected, 1, 4);
    kvfxtest::PutLE(expected, 3, 4);
    for (const char* s : {"English", "b", "Korvane Marketing & Publishing", "", "", "last"}) {
        kvfxtest::PutLE(expected, std::string(s).size(), 8);
        expected += s;
    }
    EXPECT_EQ(out.DataString(), expected);

    TKvXLanguageHeader back;
    back.FileName = "kept";
    back.Reserved = 5;
    out.SetPosition(0);
    ASSERT_TRUE(ReadLanguageHeader(back, out));
    EXPECT_EQ(back.LangID, 0x0409);
    EXPECT_EQ(back.Kind, 1);
    EXPECT_EQ(back.Version, 3);
    EXPECT_EQ(back.Strings, l.Header.Strings);
    EXPECT_EQ(back.FileName, "kept");  // not part of the record
    EXPECT_EQ(back.Reserved, 5);
    // Reading consumes exactly one record and leaves the stream at its end.
    EXPECT_EQ(out.Position(), out.Size());
}

TEST_F(KvlgStreamTest, TheBuiltInHeaderRecordIs97Bytes)
{
    // 3 x 4 bytes, six 8-byte lengths, "English" (7) and the author (30).
    TKvXLanguage l;
    MakeLanguage(l);
    TMemoryStream out;
    ASSERT_TRUE(WriteLanguageHeader(l.Header, out));
    EXPECT_EQ(out.Size(), 97);
}

// Every strict prefix of the record must fail without touching the target header, so the reader
// only fills the header once the whole record has been read.
TEST_F(KvlgStreamTest, AHeaderRecordCutShortLeavesTheHeaderAlone)
{
    TKvXLanguage l;
    MakeLanguage(l);
    TMemoryStream out;
    ASSERT_TRUE(WriteLanguageHeader(l.Header, out));
    const std::string whole = out.DataString();
    // n runs from 0 to size - 1, so the cut falls inside every field and at every field boundary.
    for (size_t n = 0; n < whole.size(); ++n) {
        TMemoryStream cut(whole.substr(0, n));
        TKvXLanguageHeader h;
        h.LangID = 42;
        h.Strings[0] = "before";
        EXPECT_FALSE(ReadLanguageHeader(h, cut)) << n;
        EXPECT_EQ(h.LangID, 42) << n;
        EXPECT_EQ(h.Strings[0], "before") << n;
    }
    // A length that claims more than the record holds.
    std::string huge = whole.substr(0, 12);
    // After the 12 fixed bytes, the first string claims 2^40 bytes, far more than the 20-byte
    // stream holds, and the read must fail.
    kvfxtest::PutLE(huge, uint64_t{1} << 40, 8);
    TMemoryStream s(huge);
    TKvXLanguageHeader h;
    EXPECT_FALSE(ReadLanguageHeader(h, s));
}

// The container's Name is the language name, Id2 and Id3 carry the kind (1) and version (3), and
// there is one table with an empty name. The entries are -24 for the header, -25 for the words and
// -26 for each binary item.
TEST_F(KvlgStreamTest, ContainerLayout)
{
    TKvXLanguage l;
    MakeLanguage(l);
    const std::string bytes = Saved(l);
    TMemoryStream s(bytes);
    TKvXResStream c;
    ASSERT_TRUE(c.OpenStream(kvrRead, 0, &s));
    EXPECT_EQ(c.Header().Type, 1u);
    EXPECT_EQ(c.Header().Version, 1u);
    EXPECT_EQ(c.Header().Name, "English");
    EXPECT_EQ(c.Header().Id2, 1u);
    EXPECT_EQ(c.Header().Id3, 3u);
    EXPECT_EQ(c.Header().Id4, 0u);
    EXPECT_EQ(c.Header().Id5, 0u);
    ASSERT_EQ(c.Header().EntryCount, 3);
    ASSERT_EQ(c.Tables().Count(), 1);
    EXPECT_EQ(c.Tables().Items(0).Name, "");
    EXPECT_EQ(c.GetEntryKind(0), -24);
    EXPECT_EQ(c.GetEntryKind(1), -25);
    EXPECT_EQ(c.GetEntryKind(2), -26);

    TMemoryStream header;
    ASSERT_TRUE(WriteLanguageHeader(l.Header, header));
    EXPECT_EQ(kvfxtest::Extract(c, 0), header.DataString());
    EXPECT_EQ(kvfxtest::Extract(c, 1), SavedWords(l));
    TMemoryStream item;
    l.Bins.GetItem(0)->WriteToStream(item);
    EXPECT_EQ(kvfxtest::Extract(c, 2), item.DataString());
}

// Only (0,0) and the exact (1,3) succeed. A 0 for just one of the two values does not match, so
// (0,3) and (1,0) fail. A mismatch is not an error: ErrorObject.Code stays 0.
TEST_F(KvlgStreamTest, KindAndVersionDecideTheResult)
{
    TKvXLanguage l;
    MakeLanguage(l);
    const std::string bytes = Saved(l);
    struct Case {
        int32_t kind, version;
        bool result;
    } cases[] = {{0, 0, true}, {1, 3, true}, {1, 4, false}, {2, 3, false}, {0, 3, false}, {1, 0, false}};
    for (const Case& c : cases) {
        TKvXLanguage back;
        EXPECT_EQ(Load(back, bytes, c.kind, c.version), c.result) << c.kind << "/" << c.version;
        // Words and items are read whatever the result says.
        EXPECT_EQ(back.GetLangID(), 9);
        EXPECT_EQ(back.Bins.Count(), 1);
        EXPECT_EQ(ErrorObject.Code, 0);
    }
}

// The comparison of SavedWords shows the word table survives a round trip byte for byte, even
// though GetWord returns the expanded CRLF text.
TEST_F(KvlgStreamTest, SavedAndLoadedBackKeepsEverything)
{
    TKvXLanguage l;
    MakeLanguage(l);
    TKvXLanguage back;
    ASSERT_TRUE(Load(back, Saved(l), 1, 3));
    EXPECT_EQ(back.GetLangID(), 9);
    EXPECT_EQ(back.GetLangName(), "English");
    EXPECT_EQ(back.GetWord("TxtSetupWelcome"), "This will install %s on your computer.\r\n\r\nClick Next.");
    EXPECT_EQ(SavedWords(back), SavedWords(l));
    EXPECT_EQ(back.Header.Strings, l.Header.Strings);
    EXPECT_EQ(back.Header.LangID, 9);
    ASSERT_EQ(back.Bins.Count(), 1);
    EXPECT_EQ(back.Bins.GetItem(0)->Name, "help");
    EXPECT_EQ(back.Bins.GetItem(0)->ItemType, "rtf");
    EXPECT_EQ(back.Bins.GetItem(0)->ItemFlag, 2);
    EXPECT_EQ(back.Bins.GetItem(0)->Data.DataString(), "{\\rtf1\\ansi Setup help.\\par}");
}

// A header-only load still clears the words already present ("CapOld") and reads no binary items.
TEST_F(KvlgStreamTest, HeaderOnlyReadsNoWords)
{
    TKvXLanguage l;
    MakeLanguage(l);
    TKvXLanguage back;
    TMemoryStream old("CapOld=old\r\n");
    back.LoadWords(old, true);
    ASSERT_TRUE(Load(back, Saved(l), 1, 3, true));
    EXPECT_EQ(back.Header.LangID, 9);
    EXPECT_EQ(back.Header.LanguageName(), "English");
    EXPECT_EQ(back.Words.Count(), 0);  // cleared first
    EXPECT_EQ(back.Bins.Count(), 0);
}

TEST_F(KvlgStreamTest, RefusedContainers)
{
    TKvXLanguage l;
    MakeLanguage(l);
    TMemoryStream header;
    ASSERT_TRUE(WriteLanguageHeader(l.Header, header));

    struct Case {
        const char* name;
        std::string bytes;
        int32_t code;
    };
    // kvfxtest::Write makes a container of another type. Setting the 4-byte field at offset 8 to 1
    // marks it as a language container, and the header CRC is recomputed so only the entries are
    // unusual.
    auto languageFile = [](const std::vector<kvfxtest::Source>& entries) {
        std::string b = kvfxtest::Write(entries);
        kvfxtest::SetLE(b, 8, 1, 4);  // Type 1
        kvfxtest::FixHeaderCrc(b);
        return b;
    };
    const std::string full = Saved(l);
    std::string damaged = full;
    // Flip a byte inside the stored word table (entry 1): its CRC no longer matches.
    {
        TMemoryStream s(full);
        TKvXResStream c;
        ASSERT_TRUE(c.OpenStream(kvrRead, 0, &s));
        TKvXResEntry e;
        c.Tables().GetEntryByIndex(1, e);
        // Offset + StoredSize / 2 lands in the middle of the stored word table, so the header
        // stays valid and only that entry's check fails.
        damaged[static_cast<size_t>(e.Offset + e.StoredSize / 2)] ^= 0x55;
    }
    const std::vector<Case> cases = {
        {"not a container", "no container at all", 0},
        {"empty", "", 0},
        {"header entry only", languageFile({{-24, header.DataString()}}), 0},
        {"setup data (type 101)", kvfxtest::Write({{-24, header.DataString()}, {-25, "CapOK=OK\r\n"}}), keDamagedContainer},
        {"damaged word table", damaged, keEntryNotRead},
        {"header record cut short", languageFile({{-24, header.DataString().substr(0, 20)}, {-25, "a=b\r\n"}}), keEntryNotRead},
        {"binary item shorter than its fixed part", languageFile({{-24, header.DataString()}, {-25, "a=b\r\n"}, {-26, "short"}}),
         keEntryNotRead},
    };
    // Non-containers, empty input and a container without a word entry fail with code 0. A
    // container of the wrong type gives keDamagedContainer, and bad entries give keEntryNotRead.
    for (const Case& c : cases) {
        ErrorObject.ClearError();
        TKvXLanguage back;
        EXPECT_FALSE(Load(back, c.bytes, 0, 0)) << c.name;
        EXPECT_EQ(ErrorObject.Code, c.code) << c.name << ": " << ErrorObject.Message;
    }
}

// MakeLanguage already adds one item, so the loop leaves LanguageItemLimit + 1 items, which is
// refused. Deleting one leaves exactly the limit, which loads.
TEST_F(KvlgStreamTest, TooManyItemsAreRefused)
{
    TKvXLanguage l;
    MakeLanguage(l);
    for (int i = 0; i < LanguageItemLimit; ++i) {
        auto* item = new TKvXBinItem();
        item->Name = "i" + std::to_string(i);
        l.Bins.Add(item);
    }
    TKvXLanguage back;
    EXPECT_FALSE(Load(back, Saved(l), 0, 0));
    EXPECT_EQ(ErrorObject.Code, keEntryNotRead);
    l.Bins.Delete(l.Bins.Count() - 1);
    EXPECT_TRUE(Load(back, Saved(l), 0, 0));
    EXPECT_EQ(back.Bins.Count(), LanguageItemLimit);
}

// A successful load into CurrentLanguage notifies listeners at least once. A load into another
// language, or a failed load into CurrentLanguage, leaves the count unchanged.
TEST_F(KvlgStreamTest, LoadingIntoTheCurrentLanguageReTextsOnlyOnSuccess)
{
    TKvXLanguage l;
    MakeLanguage(l);
    const std::string bytes = Saved(l);
    int* updates = CountUpdates();
    ASSERT_TRUE(Load(CurrentLanguage, bytes, 0, 0));
    EXPECT_EQ(CurrentLanguage.GetWord("CapCancel"), "Cancel");
    const int afterSuccess = *updates;
    EXPECT_GE(afterSuccess, 1);
    TKvXLanguage other;
    ASSERT_TRUE(Load(other, bytes, 1, 3));
    EXPECT_EQ(*updates, afterSuccess);  // not the current language
    TMemoryStream none("x");
    EXPECT_FALSE(LoadLanguage(CurrentLanguage, none, 0, false, 0));
    EXPECT_EQ(*updates, afterSuccess);  // nothing loaded, nothing re-texted
}

// The id is written as four uppercase hex digits and followed by "03st.lg": 0xABC gives
// "0ABC03st.lg" and 7 gives "000703st.lg". The <kvui> macro expands to the program files folder
// plus "Uninstall Information/Korvane/".
TEST_F(KvlgStreamTest, InstalledFileNames)
{
    qbtest::TempRoot root;
    InitKvSysUtils();
    struct Case {
        int32_t id;
        const char* name;
    } cases[] = {{7, "000703st.lg"}, {9, "000903st.lg"}, {0x0409, "040903st.lg"}, {0xABC, "0ABC03st.lg"}};
    for (const Case& c : cases) {
        EXPECT_EQ(InstalledLanguageFileName(c.id), std::string("<kvui>") + c.name);
        EXPECT_EQ(ExpandMacros(InstalledLanguageFileName(c.id)),
                  kv::ProgramFilesDir + "Uninstall Information/Korvane/" + c.name);
        EXPECT_EQ(LanguageFileNameIn("/opt/x/", c.id), std::string("/opt/x/") + c.name);
    }
    InitKvSysUtils();
}

// LoadLanguageFromFile takes kind, headerOnly and version in that order. LoadLanguageFile loads
// into CurrentLanguage only when the file exists and matches (1,3); otherwise the previous words
// stay and no update is sent.
TEST_F(KvlgStreamTest, FilesLoadIntoTheCurrentLanguageOnlyWhenTheyFit)
{
    qbtest::TempRoot root;
    const std::string good = root.Path() + "000903st.lg";
    const std::string wrongVersion = root.Path() + "000704st.lg";
    TKvXLanguage l;
    MakeLanguage(l);
    ASSERT_TRUE(SaveLanguageFile(l, good));
    TKvXLanguage v4;
    MakeLanguage(v4, 1, 4, "LangID=$0007\r\nLangName=Deutsch\r\nCapOK=OK\r\n");
    ASSERT_TRUE(SaveLanguageFile(v4, wrongVersion));

    TKvXLanguage fromFile;
    EXPECT_TRUE(LoadLanguageFromFile(fromFile, good, 1, false, 3));
    EXPECT_EQ(fromFile.Header.FileName, good);
    EXPECT_FALSE(LoadLanguageFromFile(fromFile, root.Path() + "missing.lg", 0, false, 0));

    TMemoryStream old("LangID=$0010\r\nLangName=Before\r\n");
    CurrentLanguage.LoadWords(old, true);
    int* updates = CountUpdates();
    EXPECT_FALSE(LoadLanguageFile(root.Path() + "missing.lg", 1, 3));
    EXPECT_FALSE(LoadLanguageFile(wrongVersion, 1, 3));
    EXPECT_EQ(CurrentLanguage.GetLangName(), "Before");
    EXPECT_EQ(*updates, 0);

    EXPECT_TRUE(LoadLanguageFile(good, 1, 3));
    EXPECT_EQ(CurrentLanguage.GetLangName(), "English");
    EXPECT_EQ(CurrentLanguage.Header.FileName, good);
    EXPECT_EQ(CurrentLanguage.Bins.Count(), 1);
    // Exactly one update follows the single successful load, and Header.FileName records the path
    // that was read.
    EXPECT_EQ(*updates, 1);
}

TEST_F(KvlgStreamTest, SavingReplacesAnExistingFile)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "000903st.lg";
    TKvXLanguage first;
    MakeLanguage(first, 1, 3, "LangID=$0009\r\nLangName=First\r\n");
    TKvXLanguage second;
    MakeLanguage(second, 1, 3, "LangID=$0009\r\nLangName=Second\r\n");
    ASSERT_TRUE(SaveLanguageFile(first, file));
    ASSERT_TRUE(SaveLanguageFile(second, file));
    TKvXLanguage back;
    ASSERT_TRUE(LoadLanguageFromFile(back, file, 1, false, 3));
    EXPECT_EQ(back.GetLangName(), "Second");
    // The folder holds only the saved file, so replacing it leaves nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()), 1);
}

TEST_F(KvlgStreamTest, AFailedSaveKeepsTheOldFileAndLeavesNoPartOne)
{
    qbtest::TempRoot root;
    const std::string file = root.Path() + "000903st.lg";
    TKvXLanguage old;
    MakeLanguage(old, 1, 3, "LangID=$0009\r\nLangName=Old\r\n");
    ASSERT_TRUE(SaveLanguageFile(old, file));
    const auto oldSize = fs::file_size(file);

    // A language far larger than the file-size limit the process gets: the write fails
    // half-way (also for root, unlike a read-only folder).
    TKvXLanguage big;
    MakeLanguage(big, 1, 3, "LangID=$0009\r\nLangName=Big\r\n");
    // The fixed seed makes the 256 KiB of noise the same on every run, and noise does not compress
    // below the 64 KiB limit, so the write is sure to hit the limit.
    std::mt19937 random(1);
    std::string noise(256 * 1024, '\0');
    for (char& ch : noise) ch = static_cast<char>(random());
    big.Bins.GetItem(0)->Data.WriteString(noise);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, the write past the limit fails with EFBIG ("File too large") instead
    // of ending the process.
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = SaveLanguageFile(big, file);
    // The limit and the handler are restored right after the save and before any assertion, so a
    // failing check cannot leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(XErrorReason(), "File too large");
    EXPECT_EQ(fs::file_size(file), oldSize);
    TKvXLanguage back;
    ASSERT_TRUE(LoadLanguageFromFile(back, file, 1, false, 3));
    EXPECT_EQ(back.GetLangName(), "Old");
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path()), fs::directory_iterator()), 1);
}

// The language file maker says why a file cannot be written, in the system's words.
TEST_F(KvlgStreamTest, TheMakerSaysWhyAFileCannotBeWritten)
{
    // The command merges stderr into stdout through "2>&1". /proc/nonexistent/ does not exist, so
    // the maker must report ENOENT's text and end with status 1.
    const std::string maker = std::string(QB_BUILD_DIR) + "/installer/kvlgmake";
    const std::string words = std::string(QB_SOURCE_DIR) + "/installer/lang/english.txt";
    const std::string command = maker + " --out /proc/nonexistent/x.lg --words " + words + " 2>&1";
    std::FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) said += buffer;
    const int status = ::pclose(out);
    EXPECT_EQ(said, "kvlgmake: /proc/nonexistent/x.lg cannot be written: No such file or directory\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}
