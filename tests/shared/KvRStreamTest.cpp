// The KvFX archive: byte layout against containers built by hand from the format's tables,
// the round trip of the writer, and the addressing rules.
#include "shared/KvRStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "KvFXTestUtil.h"
#include "foundation/XStreams.h"
#include "shared/KvMessages.h"
#include "support/TempRoot.h"

namespace {

using namespace kvfxtest;

// Reads the whole file as bytes. A path that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The golden containers (also the fuzz seeds in tests/data/fuzz/shared_kvfx/).
std::string GoldenEmpty()
{
    // A container with no tables is only its 156-byte header, so TotalSize equals 156.
    return Header({.Type = 101, .Name = "Empty", .Id2 = 7, .Id3 = 3, .TotalSize = 156});
}

// One nameless table of two raw entries: kind 2 "hello, world" and kind 1 (a bitmap).
const std::string kRaw2 = "hello, world";
// Content for the kind 1 entry.
const std::string kBitmap = "BM\x36\0\0\0bitmap bytes";

std::string GoldenRawTable()
{
    // a = 156, the first byte after the header. b = 168, the first byte after the 12 bytes of
    // kRaw2. t, the table offset, follows the bitmap. TotalSize adds the 128-byte descriptor and
    // two 24-byte entry records.
    const int64_t a = 156, b = a + kRaw2.size(), t = b + kBitmap.size();
    return Header({.Type = 101, .Name = "Raw", .Id2 = 5, .Id3 = 2, .EntryCount = 2, .TotalSize = t + 128 + 48,
                   .FirstTableOffset = t}) +
           kRaw2 + kBitmap +
           Table("", 2, 0,
                 {{2, Crc(kRaw2), a, static_cast<int64_t>(kRaw2.size())},
                  {1, Crc(kBitmap), b, static_cast<int64_t>(kBitmap.size())}});
}

// Two tables "files" (two entries) and "texts" (one entry), chained.
std::string GoldenChain()
{
    // The entries are 10, 11 and 6 bytes long.
    const std::string e0 = "first file", e1 = "second file", e2 = "a text";
    // o0 = 156, o1 = 166, o2 = 177 and t1 = 183. The first table starts right after the last
    // entry's data.
    const int64_t o0 = 156, o1 = o0 + e0.size(), o2 = o1 + e1.size(), t1 = o2 + e2.size();
    // t2 = 183 + 128 + 48 = 359, since the "files" table holds two entries. TotalSize is then 359
    // + 128 + 24 = 511.
    const int64_t t2 = t1 + 128 + 2 * 24;
    return Header({.Type = 101, .Name = "Chain", .Id2 = 5, .Id3 = 2, .EntryCount = 3, .TotalSize = t2 + 128 + 24,
                   .FirstTableOffset = t1}) +
           e0 + e1 + e2 +
           Table("files", 2, t2,
                 {{4, Crc(e0), o0, static_cast<int64_t>(e0.size())}, {4, Crc(e1), o1, static_cast<int64_t>(e1.size())}}) +
           Table("texts", 1, 0, {{25, Crc(e2), o2, static_cast<int64_t>(e2.size())}});
}

class KvRStreamTest : public ::testing::Test {
protected:
    // ErrorObject is global, so each test starts from code 0. Tests that check for no error depend
    // on this.
    void SetUp() override { ErrorObject.ClearError(); }
};

TEST_F(KvRStreamTest, EmptyContainerIsItsHeader)
{
    const std::string golden = GoldenEmpty();
    // The header is 156 bytes, its CRC sits at offset 4, and it covers bytes 8 to 155.
    ASSERT_EQ(golden.size(), 156u);
    EXPECT_EQ(GetLE(golden, 4, 4), Crc(golden.substr(8, 148)));

    TMemoryStream s;
    TKvXResStream w;
    ASSERT_TRUE(w.OpenStream(kvrCreate | kvrWrite, 0, &s));
    // BeginWrite works before SetHeader, and the header fields are filled in when EndWrite writes
    // the header.
    ASSERT_TRUE(w.BeginWrite()) << "before SetHeader: only reserves the header";
    w.SetHeader(101, 7, 3, 0, 0, "Empty");
    ASSERT_TRUE(w.EndWrite());
    w.Close();
    EXPECT_EQ(s.DataString(), golden);

    TKvXResStream r;
    TMemoryStream in(golden);
    ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
    EXPECT_TRUE(r.CheckHeader(101, 7, 3));
    EXPECT_FALSE(r.CheckHeader(101, 7, 4));
    EXPECT_EQ(r.Header().Name, "Empty");
    EXPECT_EQ(r.Header().Version, 1u);
    EXPECT_EQ(r.GetTotalSize(), 156);
    EXPECT_EQ(r.Header().FirstTableOffset, 0);
    EXPECT_EQ(r.Tables().Count(), 0);
    // With no tables, any index reads as kind 0.
    EXPECT_EQ(r.GetEntryKind(0), 0);
    r.Close();
    // Closing resets the total size and makes CheckHeader fail, even for the values that passed
    // before.
    EXPECT_EQ(r.GetTotalSize(), 0) << "closed";
    EXPECT_FALSE(r.CheckHeader(101, 7, 3));
    // None of these calls, including the failed CheckHeader, set an error code.
    EXPECT_EQ(ErrorObject.Code, 0);
}

TEST_F(KvRStreamTest, RawEntriesInOneNamelessTable)
{
    const std::string golden = GoldenRawTable();
    // Every field of the table where the layout puts it.
    const size_t t = 156 + kRaw2.size() + kBitmap.size();
    EXPECT_EQ(golden.substr(t, 4), "KvDX");
    EXPECT_EQ(GetLE(golden, t + 4, 4), Crc(golden.substr(t + 8, 120)));
    EXPECT_EQ(GetLE(golden, t + 8, 1), 0u) << "nameless";
    EXPECT_EQ(GetLE(golden, t + 108, 4), 2u) << "Count";
    EXPECT_EQ(GetLE(golden, t + 112, 4), 2u) << "Capacity";
    EXPECT_EQ(GetLE(golden, t + 116, 4), Crc(golden.substr(t + 128, 48))) << "EntriesCrc";
    EXPECT_EQ(GetLE(golden, t + 120, 8), 0u) << "NextTableOffset";
    EXPECT_EQ(GetLE(golden, t + 128, 4), 2u) << "Kind";
    EXPECT_EQ(GetLE(golden, t + 132, 4), Crc(kRaw2)) << "Crc";
    EXPECT_EQ(GetLE(golden, t + 136, 8), 156u) << "Offset";
    EXPECT_EQ(GetLE(golden, t + 144, 8), kRaw2.size()) << "StoredSize";
    // The second entry's record starts at t + 152 (t + 128 + 24): its Kind here, and its
    // StoredSize 16 bytes further at t + 168.
    EXPECT_EQ(GetLE(golden, t + 152, 4), 1u);
    EXPECT_EQ(GetLE(golden, t + 168, 8), kBitmap.size());

    TMemoryStream s;
    TKvXResStream w;
    ASSERT_TRUE(w.OpenStream(kvrCreate | kvrWrite, 0, &s));
    w.SetHeader(101, 5, 2, 0, 0, "Raw");
    ASSERT_TRUE(w.BeginWrite());
    TMemoryStream a(kRaw2), b(kBitmap);
    ASSERT_TRUE(w.AddStreamEntry(2, a));
    ASSERT_TRUE(w.AddStreamEntry(1, b));
    ASSERT_TRUE(w.EndWrite());
    // The writer reproduces the hand-built bytes exactly, with data first and the table after it.
    EXPECT_EQ(s.DataString(), golden);

    TKvXResStream r;
    TMemoryStream in(golden);
    ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
    EXPECT_EQ(r.GetEntryKind(0), 2);
    EXPECT_EQ(r.GetEntryKind(1), 1);
    EXPECT_EQ(Extract(r, 0), kRaw2);
    EXPECT_EQ(Extract(r, 1), kBitmap);
    // One 128-byte descriptor plus two 24-byte entry records.
    EXPECT_EQ(r.Tables().Items(0).RecordSize(), 128 + 48);
}

TEST_F(KvRStreamTest, TwoTablesChainedInOrder)
{
    const std::string golden = GoldenChain();
    TMemoryStream s;
    TKvXResStream w;
    ASSERT_TRUE(w.OpenStream(kvrCreate | kvrWrite, 0, &s));
    w.SetHeader(101, 5, 2, 0, 0, "Chain");
    ASSERT_TRUE(w.BeginWrite());
    ASSERT_TRUE(w.AddTable("files"));
    ASSERT_TRUE(w.AddTable("texts"));
    // Adding a table that already exists succeeds without creating a second one, as the two-table
    // golden shows.
    ASSERT_TRUE(w.AddTable("files")) << "an existing table";
    TMemoryStream e0("first file"), e1("second file"), e2("a text");
    ASSERT_TRUE(w.AddTableStreamEntry("files", 4, e0));
    ASSERT_TRUE(w.AddTableStreamEntry("files", 4, e1));
    // AddStreamEntry without a table name goes into the most recently added table, "texts".
    ASSERT_TRUE(w.AddStreamEntry(25, e2)) << "into the last table";
    EXPECT_FALSE(w.AddTableStreamEntry("other", 4, e2)) << "no such table";
    ASSERT_TRUE(w.EndWrite());
    EXPECT_EQ(s.DataString(), golden);

    TKvXResStream r;
    TMemoryStream in(golden);
    ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
    ASSERT_EQ(r.Tables().Count(), 2);
    // The first table links to the second through NextTableOffset, which matches t2 = 359 in
    // GoldenChain.
    EXPECT_EQ(r.Tables().Items(0).NextTableOffset, r.Tables().Items(1).Offset);
    EXPECT_EQ(Extract(r, 0), "first file");
    // Global index 2 passes the two entries of "files" and lands on entry 0 of "texts".
    EXPECT_EQ(Extract(r, 2), "a text") << "global index runs on into the second table";

    qbtest::TempRoot root;
    const std::string out = root.Path() + "text";
    ASSERT_TRUE(r.ExtractFromTable("texts", 0, out));
    EXPECT_EQ(ReadFile(out), "a text");
    // Kind -4 matches the stored kind 4 by absolute value. Index 1 picks the second entry of
    // "files".
    ASSERT_TRUE(r.ExtractFromTableKind("files", -4, 1, out));
    EXPECT_EQ(ReadFile(out), "second file");
    EXPECT_FALSE(r.ExtractFromTable("Texts", 0, out)) << "names are case-sensitive";
}

TEST_F(KvRStreamTest, GoldenFilesAreTheFuzzSeeds)
{
    // QB_TEST_DATA_DIR is a macro supplied by the build; the golden bytes must equal the
    // checked-in seed files.
    const std::string dir = std::string(QB_TEST_DATA_DIR) + "/fuzz/shared_kvfx/";
    EXPECT_EQ(ReadFile(dir + "empty.kvfx"), GoldenEmpty());
    EXPECT_EQ(ReadFile(dir + "raw.kvfx"), GoldenRawTable());
    EXPECT_EQ(ReadFile(dir + "chain.kvfx"), GoldenChain());
    // Written by this container at level 3 (zlib's bytes may differ from what it writes now).
    TKvXResStream r;
    TMemoryStream in(ReadFile(dir + "compressed.kvfx"));
    ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
    EXPECT_TRUE(r.CheckHeader(101, 5, 2));
    // The third argument is the expected kind; each entry of the seed has its own kind.
    EXPECT_EQ(Extract(r, 0, 24), "[Header]\r\nLangID=1033\r\n");
    EXPECT_EQ(Extract(r, 1, 25), "CapOK=OK\r\nCapCancel=Cancel\r\n");
    EXPECT_EQ(Extract(r, 2, 26), "item");
}

TEST_F(KvRStreamTest, CompressedEntriesKeepTheWritersLayout)
{
    std::string words;
    for (int i = 0; i < 400; ++i) words += "word" + std::to_string(i) + "=text of the word\r\n";
    // Negative kinds ask for compression.
    const std::vector<Source> src = {{-24, "[Header]\r\nLangID=1033\r\n"}, {-25, words}, {-26, std::string(5000, 'q')}};
    // Even at kvcNone, a negative kind is stored as a zlib stream, and the uncompress call below
    // must accept it.
    for (uint8_t level : {kvcNone, kvcFastest, kvcDefault, kvcMax}) {
        SCOPED_TRACE(int(level));
        const std::string bytes = Write(src, level, "", "English");
        ASSERT_FALSE(bytes.empty());
        TKvXResStream r;
        TMemoryStream in(bytes);
        ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
        const TKvXResCustomRDObject& t = r.Tables().Items(0);
        ASSERT_EQ(t.Count, 3u);
        EXPECT_EQ(t.Capacity, 3u);
        int64_t next = 156;
        for (uint32_t i = 0; i < 3; ++i) {
            TKvXResEntry e;
            t.GetEntry(i, e);
            EXPECT_EQ(e.Kind, src[i].Kind);
            EXPECT_EQ(e.Offset, next) << "entries follow one another from 156";
            // The stored CRC covers the uncompressed content, not the zlib bytes.
            EXPECT_EQ(e.Crc, Crc(src[i].Bytes));
            // The stored bytes are one zlib stream of the content.
            std::string plain(src[i].Bytes.size(), '\0');
            // The output buffer is exactly the content size, so inflating to any other length
            // fails the Z_OK check.
            uLongf n = plain.size();
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &n,
                                 reinterpret_cast<const Bytef*>(bytes.data() + e.Offset), e.StoredSize),
                      Z_OK);
            EXPECT_EQ(plain, src[i].Bytes);
            EXPECT_EQ(Extract(r, i), src[i].Bytes);
            next = e.Offset + e.StoredSize;
        }
        EXPECT_EQ(r.Header().FirstTableOffset, next) << "the table follows the data";
        // TotalSize is the data, then one 128-byte descriptor, then three 24-byte records, with
        // nothing after them.
        EXPECT_EQ(r.GetTotalSize(), next + 128 + 3 * 24);
        EXPECT_EQ(r.GetTotalSize(), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(r.Header().EntryCount, 3);
    }
}

TEST_F(KvRStreamTest, AddressingCases)
{
    qbtest::TempRoot root;
    const std::string out = root.Path() + "out";
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"a name of 120 characters is kept as its first 99",
         [&] {
             const std::string longName(120, 'n');
             // Writes a header name of 120 characters. The header's length byte at offset 16 must
             // read 99.
             const std::string bytes = Write({{3, "x"}}, kvcDefault, "", longName);
             TKvXResStream r;
             TMemoryStream in(bytes);
             ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
             EXPECT_EQ(r.Header().Name, longName.substr(0, 99));
             EXPECT_EQ(bytes[16], 99);
             TMemoryStream s;
             TKvXResStream w;
             ASSERT_TRUE(w.OpenStream(kvrCreate | kvrWrite, 0, &s));
             ASSERT_TRUE(w.BeginWrite());
             // Table names are cut to 99 characters too. A name and its 99-character prefix
             // address the same table.
             ASSERT_TRUE(w.AddTable(longName));
             ASSERT_TRUE(w.AddTable(longName.substr(0, 99))) << "the same table";
             EXPECT_EQ(w.Tables().Count(), 1);
             EXPECT_EQ(w.Tables().Items(0).Name.size(), 99u);
             TMemoryStream src("y");
             // Lookup by the full 120-character name finds the truncated table.
             ASSERT_TRUE(w.AddTableStreamEntry(longName, 3, src));
             ASSERT_TRUE(w.EndWrite());
             TKvXResStream again;
             ASSERT_TRUE(again.OpenStream(kvrRead, 0, &s));
             ASSERT_TRUE(again.ExtractFromTable(longName, 0, out));
             EXPECT_EQ(ReadFile(out), "y");
         }},
        {"\"Files\" beside \"files\" is a second table",
         [&] {
             TMemoryStream s;
             TKvXResStream w;
             ASSERT_TRUE(w.OpenStream(kvrCreate | kvrWrite, 0, &s));
             ASSERT_TRUE(w.BeginWrite());
             ASSERT_TRUE(w.AddTable("files"));
             // Table names are compared case-sensitively, so "Files" becomes a separate table.
             ASSERT_TRUE(w.AddTable("Files"));
             TMemoryStream a("lower"), b("upper");
             ASSERT_TRUE(w.AddTableStreamEntry("files", 4, a));
             ASSERT_TRUE(w.AddTableStreamEntry("Files", 4, b));
             ASSERT_TRUE(w.EndWrite());
             TKvXResStream r;
             ASSERT_TRUE(r.OpenStream(kvrRead, 0, &s));
             EXPECT_EQ(r.Tables().Count(), 2);
             ASSERT_TRUE(r.ExtractFromTable("Files", 0, out));
             EXPECT_EQ(ReadFile(out), "upper");
             ASSERT_TRUE(r.ExtractFromTable("files", 0, out));
             EXPECT_EQ(ReadFile(out), "lower");
         }},
        {"an index beyond all tables or EntryCount gives kind 0 and no extraction",
         [&] {
             const std::string bytes = GoldenChain();
             TKvXResStream r;
             TMemoryStream in(bytes);
             ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
             // Index 3 equals EntryCount. Index -1 and 2^40 lie outside any table too.
             for (int64_t i : {int64_t{3}, int64_t{-1}, int64_t{1} << 40}) {
                 EXPECT_EQ(r.GetEntryKind(i), 0) << i;
                 EXPECT_EQ(Extract(r, i), "<failed>") << i;
             }
             const std::string none = root.Path() + "none";
             EXPECT_FALSE(r.ExtractFromTable("texts", 1, none));
             EXPECT_FALSE(r.ExtractFromTable("none", 0, none));
             // A failed extraction by table name creates no output file.
             EXPECT_FALSE(std::filesystem::exists(none)) << "nothing created";
             // EntryCount claims fewer entries than the tables hold.
             std::string fewer = bytes;
             // EntryCount 2 caps global indexes even though the tables hold three entries.
             SetLE(fewer, 132, 2, 8);
             FixHeaderCrc(fewer);
             TMemoryStream f(fewer);
             // Reopening on another stream replaces what r read before.
             ASSERT_TRUE(r.OpenStream(kvrRead, 0, &f));
             EXPECT_EQ(r.GetEntryKind(1), 4);
             EXPECT_EQ(r.GetEntryKind(2), 0);
         }},
        {"kind 1 gets \"BM\" back and its CRC covers it",
         [&] {
             const std::string content = "BM rest of the bitmap";
             // The stored bytes carry 'X' and a NUL where the content has "BM". Extraction of kind
             // 1 must put "BM" back.
             std::string stored = content;
             stored[0] = 'X';
             stored[1] = '\0';
             const int64_t t = 156 + stored.size();
             const std::string bytes =
                 Header({.Type = 1, .Name = "", .EntryCount = 1, .TotalSize = t + 128 + 24, .FirstTableOffset = t}) + stored +
                 Table("", 1, 0, {{1, Crc(content), 156, static_cast<int64_t>(stored.size())}});
             TKvXResStream r;
             TMemoryStream in(bytes);
             ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
             EXPECT_EQ(Extract(r, 0), content);
         }},
        {"an empty source with a negative kind is stored as nothing and extracts empty",
         [&] {
             // Empty sources stored between other entries. The third entry checks that the empty
             // ones took no space.
             const std::string bytes = Write({{-4, ""}, {4, ""}, {-4, "after"}});
             TKvXResStream r;
             TMemoryStream in(bytes);
             ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
             TKvXResEntry e;
             r.Tables().GetEntryByIndex(0, e);
             EXPECT_EQ(e.StoredSize, 0);
             EXPECT_EQ(e.Crc, 0u);
             // An empty compressed entry has zero stored bytes and CRC 0, and it sits where the
             // next data would start.
             EXPECT_EQ(e.Offset, 156);
             EXPECT_EQ(Extract(r, 0), "");
             EXPECT_EQ(Extract(r, 1), "");
             EXPECT_EQ(Extract(r, 2), "after");
         }},
        {"ExpectedKind compares absolute values",
         [&] {
             const std::string bytes = Write({{-24, "header"}});
             TKvXResStream r;
             TMemoryStream in(bytes);
             ASSERT_TRUE(r.OpenStream(kvrRead, 0, &in));
             EXPECT_EQ(Extract(r, 0, 24), "header");
             EXPECT_EQ(Extract(r, 0, -24), "header");
             // Expected kind 0 accepts any entry.
             EXPECT_EQ(Extract(r, 0, 0), "header");
             // A different absolute value fails, whatever the sign.
             EXPECT_EQ(Extract(r, 0, 25), "<failed>");
             EXPECT_EQ(Extract(r, 0, -23), "<failed>");
         }},
        {"a second container at Base = TotalSize of the first opens there",
         [&] {
             const std::string first = Write({{-4, "one"}}, kvcMax, "", "First");
             // The second container is written behind the bytes of the first, which stay
             // unchanged.
             const std::string both = Write({{-4, "two"}}, kvcMax, first, "Second");
             ASSERT_EQ(both.substr(0, first.size()), first);
             TMemoryStream in(both);
             TKvXResStream a, b;
             ASSERT_TRUE(a.OpenStream(kvrRead, 0, &in));
             // GetTotalSize of the first container is where the second one starts.
             ASSERT_TRUE(b.OpenStream(kvrRead, a.GetTotalSize(), &in));
             EXPECT_EQ(b.Header().Name, "Second");
             EXPECT_EQ(b.Base(), static_cast<int64_t>(first.size()));
             EXPECT_EQ(a.GetTotalSize() + b.GetTotalSize(), static_cast<int64_t>(both.size()));
             EXPECT_EQ(Extract(a, 0), "one");
             EXPECT_EQ(Extract(b, 0), "two");
             TKvXResEntry e;
             b.Tables().GetEntryByIndex(0, e);
             // Entry offsets are relative to the container's base, not to the start of the stream.
             EXPECT_EQ(e.Offset, 156) << "offsets count from the base";
             // The same through files: a container written behind one already in the file.
             const std::string file = root.Path() + "setup.pkg";
             std::ofstream(file, std::ios::binary) << first;
             TKvXResStream w;
             // Opening the file with a base of first.size() writes the new container behind the
             // existing bytes.
             ASSERT_TRUE(w.OpenFile(kvrCreate | kvrWrite, static_cast<int64_t>(first.size()), file));
             w.SetHeader(101, 5, 2, 0, 0, "Second");
             TMemoryStream two("two");
             ASSERT_TRUE(w.BeginWrite());
             ASSERT_TRUE(w.AddStreamEntry(-4, two));
             ASSERT_TRUE(w.EndWrite());
             w.Close();
             TKvXResStream fa, fb;
             ASSERT_TRUE(fa.OpenFile(kvrRead, 0, file));
             // Both containers in the file open, and each extracts its own entry.
             ASSERT_TRUE(fb.OpenFile(kvrRead, fa.GetTotalSize(), file));
             EXPECT_EQ(Extract(fa, 0), "one");
             EXPECT_EQ(Extract(fb, 0), "two");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST_F(KvRStreamTest, WriterRefusesWhatItCannotStore)
{
    TMemoryStream s;
    TKvXResStream w;
    TMemoryStream src("data");
    EXPECT_FALSE(w.AddStreamEntry(4, src)) << "not open";
    EXPECT_FALSE(w.OpenStream(kvrCreate | kvrWrite, 0, nullptr));
    // A mode of 0 is refused; some mode bit is needed.
    EXPECT_FALSE(w.OpenStream(0, 0, &s)) << "a mode needs a bit";
    // A negative base is refused.
    EXPECT_FALSE(w.OpenStream(kvrCreate | kvrWrite, -1, &s));

    // kvrCreate alone lets BeginWrite succeed, but entries need kvrWrite.
    ASSERT_TRUE(w.OpenStream(kvrCreate, 0, &s));
    ASSERT_TRUE(w.BeginWrite());
    EXPECT_FALSE(w.AddStreamEntry(4, src)) << "no write bit";

    // Empties the stream, and the writer is reopened on it.
    s.Clear();
    ASSERT_TRUE(w.OpenStream(kvrCreate | kvrWrite, 0, &s));
    EXPECT_FALSE(w.AddStreamEntry(4, src)) << "before BeginWrite the header's bytes would be overwritten";
    EXPECT_EQ(w.Tables().Count(), 0) << "a refused entry makes no table";
    ASSERT_TRUE(w.AddTable("t"));
    EXPECT_FALSE(w.EndWrite()) << "so would the tables";
    // The refused EndWrite wrote nothing, so the stream is still empty.
    EXPECT_EQ(s.Size(), 0);
    ASSERT_TRUE(w.BeginWrite());
    EXPECT_FALSE(w.AddStreamEntry(0, src)) << "kind 0";
    w.CompressionLevel = 4;
    EXPECT_FALSE(w.AddStreamEntry(-4, src)) << "no such level";
    w.CompressionLevel = kvcDefault;
    ASSERT_TRUE(w.AddStreamEntry(-4, src));
    EXPECT_FALSE(w.AddTableFileEntry("", 4, "/nonexistent/file"));
    // Table "t" was added before BeginWrite and still receives the entries that follow.
    ASSERT_TRUE(w.EndWrite());
    EXPECT_FALSE(w.EndWrite()) << "once";

    TKvXResStream r;
    ASSERT_TRUE(r.OpenStream(kvrRead, 0, &s));
    // Only the one entry whose write succeeded is counted in EntryCount.
    EXPECT_EQ(r.Header().EntryCount, 1) << "only the stored entry counts";
    ASSERT_EQ(r.Tables().Count(), 1);
    EXPECT_EQ(r.Tables().Items(0).Name, "t");
    // Of the refused calls after BeginWrite, exactly one left a slot, at index 0 before the stored
    // entry. That slot reads as kind 0 and cannot be extracted.
    ASSERT_EQ(r.Tables().Items(0).Count, 2u) << "a failed write keeps its reserved slot";
    EXPECT_EQ(r.GetEntryKind(0), 0);
    EXPECT_EQ(Extract(r, 0), "<failed>");
    EXPECT_EQ(Extract(r, 1), "data");
    // A container opened only with kvrRead refuses to start writing.
    EXPECT_FALSE(r.BeginWrite()) << "read-only";

    EXPECT_FALSE(r.OpenFile(kvrRead, 0, "/nonexistent/file.ui3"));
    EXPECT_FALSE(r.IsOpen());
}

TEST_F(KvRStreamTest, FileEntriesAndAppendingToAContainer)
{
    qbtest::TempRoot root;
    const std::string payload = root.Path() + "payload.bin";
    std::string big;
    // 50000 bytes of a repeating pattern, written to disk as the source of a file entry.
    for (int i = 0; i < 50000; ++i) big += static_cast<char>((i * 7919) % 251);
    std::ofstream(payload, std::ios::binary) << big;

    const std::string log = root.Path() + "uninstall.ui3";
    {
        TKvXResStream w;
        w.CompressionLevel = kvcMax;
        ASSERT_TRUE(w.OpenFile(kvrCreate | kvrWrite, 0, log));
        w.SetHeader(101, 5, 2, 0, 0, "Log");
        ASSERT_TRUE(w.BeginWrite());
        ASSERT_TRUE(w.AddTable("files"));
        // Kind -4 compresses the file's bytes, here at kvcMax.
        ASSERT_TRUE(w.AddTableFileEntry("files", -4, payload));
        // A file entry for an unknown table is refused.
        EXPECT_FALSE(w.AddTableFileEntry("nope", -4, payload));
        ASSERT_TRUE(w.EndWrite());
    }
    // Read and write: new entries go behind the existing data, the tables behind them.
    {
        TKvXResStream a;
        // Opened for reading and writing, the existing container keeps its data, and BeginWrite
        // continues behind it.
        ASSERT_TRUE(a.OpenFile(kvrRead | kvrWrite, 0, log));
        ASSERT_TRUE(a.BeginWrite());
        TMemoryStream more("appended");
        // Goes into "files", the last table read from the file.
        ASSERT_TRUE(a.AddStreamEntry(-900, more));
        ASSERT_TRUE(a.AddTable("later"));
        ASSERT_TRUE(a.AddTableStreamEntry("later", 23, more));
        ASSERT_TRUE(a.EndWrite());
    }
    TKvXResStream r;
    ASSERT_TRUE(r.OpenFile(kvrRead, 0, log));
    // The appended container counts the old entry plus two new ones across the old and the new
    // table.
    EXPECT_EQ(r.Header().EntryCount, 3);
    EXPECT_EQ(r.Tables().Count(), 2);
    EXPECT_EQ(Extract(r, 0, 4), big);
    // Extracting entry 1 asks for kind 900; the entry was added with kind -900.
    EXPECT_EQ(Extract(r, 1, 900), "appended");
    EXPECT_EQ(Extract(r, 2, 23), "appended");
    // The file holds the appended container and nothing else, so its size equals TotalSize.
    EXPECT_EQ(r.GetTotalSize(), static_cast<int64_t>(std::filesystem::file_size(log)));
    const std::string out = root.Path() + "copy.bin";
    ASSERT_TRUE(r.ExtractFromTableKind("files", 4, 0, out));
    EXPECT_EQ(ReadFile(out), big);
}

}  // namespace
