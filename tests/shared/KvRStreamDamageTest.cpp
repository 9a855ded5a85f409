// The KvFX archive against damaged and crafted containers: what fails, which code it leaves,
// that nothing loops or allocates what a file claims, and that a failed extraction costs
// the user no file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "KvFXTestUtil.h"
#include "foundation/XStreams.h"
#include "shared/KvMessages.h"
#include "shared/KvRStream.h"
#include "support/TempRoot.h"

namespace {

using namespace kvfxtest;

// Sentinel that Open writes into ErrorObject.Code before each read. A result still equal to 777
// shows that the reader failed without setting an error code.
constexpr int32_t kUntouched = 777;

// A small container: a raw and a compressed entry in one nameless table.
const std::vector<Source> kSmall = {{2, "raw entry"}, {-25, "compressed entry compressed entry"}};

// Entry data starts right after the 156-byte header. The raw entry's 9 bytes therefore occupy
// offsets 156 to 164, which puts byte 160 below inside its data.
std::string Small() { return Write(kSmall); }

// The offset of the first table of a container at base 0.
size_t TableAt(const std::string& b) { return static_cast<size_t>(GetLE(b, 148, 8)); }

// Outcome of one Open call: whether OpenStream succeeded, and the code it left in ErrorObject.
struct OpenResult {
    bool ok;
    int32_t code;
};

// The same reader and memory stream can be reused across calls. s.Clear() drops the previous bytes
// before the new ones are written. OpenStream then reads them at base 0.
OpenResult Open(const std::string& bytes, TKvXResStream& c, TMemoryStream& s)
{
    ErrorObject.SetError(kUntouched, 0, std::string(), false);
    s.Clear();
    s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    const bool ok = c.OpenStream(kvrRead, 0, &s);
    return {ok, ErrorObject.Code};
}

// Damages one field at a time and records whether the container still opens and which code the
// failure leaves.
TEST(KvRStreamDamageTest, OneFlippedBytePerFieldClass)
{
    const std::string good = Small();
    ASSERT_FALSE(good.empty());
    const size_t t = TableAt(good);
    // One damaged field: where its byte lies, whether the container should still open, and the
    // expected error code.
    struct Case {
        const char* field;
        size_t at;
        bool opens;
        int32_t code;
    };
    // Header damage fails with the sentinel untouched, so no code is set. Damage inside a table
    // fails with code 3. Damaged entry data still opens, because contents are only checked on
    // extraction. The table descriptor is 128 bytes and each entry record 24, so t + 128 + 24 + 16
    // is the second entry's StoredSize. NextTableOffset starts at t + 120, and the flip hits its
    // second byte.
    const std::vector<Case> cases = {
        {"header magic", 1, false, kUntouched},
        {"HeaderCrc", 5, false, kUntouched},
        {"header Type", 8, false, kUntouched},
        {"header Name", 20, false, kUntouched},
        {"header EntryCount", 132, false, kUntouched},
        {"header FirstTableOffset", 148, false, kUntouched},
        {"table magic", t + 2, false, kUntouched},
        {"DescriptorCrc", t + 4, false, 3},
        {"table Name", t + 8, false, 3},
        {"table Count", t + 108, false, 3},
        {"table Capacity", t + 112, false, 3},
        {"EntriesCrc", t + 116, false, 3},
        {"NextTableOffset", t + 121, false, 3},
        {"entry Kind", t + 128, false, 3},
        {"entry StoredSize", t + 128 + 24 + 16, false, 3},
        {"entry data", 160, true, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string bad = good;
        // Flipping bit 0x10 changes a single byte, so exactly one field and the checksum covering
        // it disagree.
        bad.at(c.at) = static_cast<char>(bad.at(c.at) ^ 0x10);
        TKvXResStream r;
        TMemoryStream s;
        const OpenResult res = Open(bad, r, s);
        EXPECT_EQ(res.ok, c.opens);
        EXPECT_EQ(res.code, c.code);
        // Checked for every case, including those that open, so a half-read container is never
        // reported as open.
        EXPECT_EQ(r.IsOpen(), c.opens) << "a failed read leaves the object closed";
        if (c.opens) {
            // Byte 160 lies in the raw entry, so only entry 0 fails its check. Entry 1 still
            // extracts in full.
            EXPECT_EQ(Extract(r, 0), "<failed>") << "the damaged entry";
            EXPECT_EQ(Extract(r, 1), kSmall[1].Bytes) << "the other one";
        }
    }
    // A sound header of another version.
    std::string v2 = good;
    // Writes version 2 into the 4-byte field at offset 12 and recomputes the header CRC. The
    // unknown version is then the only fault left.
    SetLE(v2, 12, 2, 4);
    FixHeaderCrc(v2);
    TKvXResStream r;
    TMemoryStream s;
    const OpenResult res = Open(v2, r, s);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.code, kUntouched);
}

// Each case rewrites an offset or count and then recomputes the checksums, so CRC checks pass. The
// reader's range and size checks must reject the value instead, with code 4 and a message.
TEST(KvRStreamDamageTest, CraftedTablesWithSoundChecksums)
{
    const std::string good = Small();
    const size_t t = TableAt(good);
    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"next offset at its own table",
         [&](std::string& b) {
             // A table whose next pointer names itself would be read again and again if the chain
             // were not checked.
             SetLE(b, t + 120, t, 8);
             FixTableCrcs(b, t, 2);
         },
         4},
        {"next offset back into the entry data",
         [&](std::string& b) {
             // Offset 156 is the first byte of entry data, which lies before the table. Following
             // it would walk backwards into content.
             SetLE(b, t + 120, 156, 8);
             FixTableCrcs(b, t, 2);
         },
         4},
        {"next offset negative",
         [&](std::string& b) {
             // -200 stored as an unsigned 64-bit value; the reader has to treat it as a negative
             // offset.
             SetLE(b, t + 120, static_cast<uint64_t>(-200), 8);
             FixTableCrcs(b, t, 2);
         },
         4},
        {"first table inside the header",
         [&](std::string& b) {
             // Offset 8 falls inside the 156-byte header, so a table read there would overlap
             // header fields.
             SetLE(b, 148, 8, 8);
             FixHeaderCrc(b);
         },
         4},
        {"first table beyond the stream",
         [&](std::string& b) {
             // 2^62 is far past the end of the small stream.
             SetLE(b, 148, uint64_t{1} << 62, 8);
             FixHeaderCrc(b);
         },
         4},
        {"huge Capacity",
         [&](std::string& b) {
             // Only the descriptor CRC over bytes t + 8 to t + 127 is recomputed. The expected
             // code 4, not 3, means the capacity is refused before the entries' CRC matters, so
             // nothing sized by the claimed Capacity is allocated.
             SetLE(b, t + 112, 0xFFFFFFF0u, 4);
             SetLE(b, t + 4, Crc(std::string_view(b).substr(t + 8, 120)), 4);
         },
         4},
        {"Count above Capacity",
         [&](std::string& b) {
             // Count 3 against Capacity 2 claims more entries than the table has room for.
             SetLE(b, t + 108, 3, 4);
             FixTableCrcs(b, t, 2);
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        c.patch(bad);
        TKvXResStream r;
        TMemoryStream s;
        const OpenResult res = Open(bad, r, s);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.code, c.code);
        // Every refusal above also fills ErrorObject.Message, not just the code.
        EXPECT_FALSE(ErrorObject.Message.empty()) << "the message says where";
    }

    // A name length byte above 99 reads as 99.
    std::string named = good;
    // The table name's length byte claims 200 characters, followed by 99 'x' bytes. The reader
    // must cap the length at 99.
    named[t + 8] = static_cast<char>(200);
    for (int i = 0; i < 99; ++i) named[t + 9 + i] = 'x';
    FixTableCrcs(named, t, 2);
    // Offset 16 holds the header name's length byte. At 255 it is capped too, after the header CRC
    // is recomputed.
    named[16] = static_cast<char>(255);
    FixHeaderCrc(named);
    TKvXResStream r;
    TMemoryStream s;
    ASSERT_TRUE(Open(named, r, s).ok);
    EXPECT_EQ(r.Tables().Items(0).Name, std::string(99, 'x'));
    EXPECT_EQ(r.Header().Name.size(), 99u);

    // A chain longer than the limit.
    r.TableLimit = 1;
    std::string two;
    {
        TMemoryStream w;
        TKvXResStream c;
        ASSERT_TRUE(c.OpenStream(kvrCreate | kvrWrite, 0, &w));
        ASSERT_TRUE(c.BeginWrite());
        ASSERT_TRUE(c.AddTable("a"));
        ASSERT_TRUE(c.AddTable("b"));
        ASSERT_TRUE(c.EndWrite());
        two = w.DataString();
    }
    // The container written above chains two tables ("a" and "b"), one more than the limit of 1.
    const OpenResult limited = Open(two, r, s);
    EXPECT_FALSE(limited.ok);
    EXPECT_EQ(limited.code, 4);
    // With the default limit restored, the same bytes open again, so the refusal came only from
    // the limit.
    r.TableLimit = TKvXResStream::kDefaultTableLimit;
    EXPECT_TRUE(Open(two, r, s).ok);
}

TEST(KvRStreamDamageTest, EntriesOutsideTheStreamOrBeyondTheLimit)
{
    const std::string good = Small();
    const size_t t = TableAt(good);
    // First entry record, 128 bytes after the table start. Its Offset is at e0 + 8 and its
    // StoredSize at e0 + 16.
    const size_t e0 = t + 128;
    struct Case {
        const char* what;
        size_t field;
        uint64_t value;
    };
    // Each case writes an impossible offset or size into entry 0 and recomputes the table's CRCs.
    const std::vector<Case> cases = {
        {"huge StoredSize", e0 + 16, uint64_t{1} << 50},
        {"StoredSize past the end", e0 + 16, good.size()},
        {"negative StoredSize", e0 + 16, static_cast<uint64_t>(-5)},
        {"negative Offset", e0 + 8, static_cast<uint64_t>(-100)},
        {"Offset past the end", e0 + 8, good.size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        SetLE(bad, c.field, c.value, 8);
        FixTableCrcs(bad, t, 2);
        TKvXResStream r;
        TMemoryStream s;
        // Open succeeds although entry 0's range is impossible; only its extraction fails, and
        // entry 1 is unaffected.
        ASSERT_TRUE(Open(bad, r, s).ok) << "entry ranges are checked when extracting";
        EXPECT_EQ(Extract(r, 0), "<failed>");
        EXPECT_EQ(Extract(r, 1), kSmall[1].Bytes);
    }

    // A small entry that inflates beyond the limit stops there.
    const std::string zeros(4 << 20, '\0');
    // 4 MiB of zeros compresses to under 10000 stored bytes. The 3 MiB raw entry beside it checks
    // that the limit also applies without decompression.
    const std::string bomb = Write({{-4, zeros}, {4, std::string(3 << 20, 'r')}});
    TKvXResStream r;
    TMemoryStream s;
    ASSERT_TRUE(Open(bomb, r, s).ok);
    TKvXResEntry e;
    r.Tables().GetEntryByIndex(0, e);
    EXPECT_LT(e.StoredSize, 10000);
    // 1 << 20 is 1,048,576 bytes, below both the 4,194,304 inflated bytes and the 3,145,728 raw
    // bytes, so both extractions stop.
    r.EntrySizeLimit = 1 << 20;
    EXPECT_EQ(Extract(r, 0), "<failed>");
    EXPECT_EQ(Extract(r, 1), "<failed>") << "raw entries too";
    // 4 << 20 equals the size of zeros, so an entry exactly at the limit is still accepted.
    r.EntrySizeLimit = 4 << 20;
    EXPECT_EQ(Extract(r, 0), zeros) << "exactly at the limit";
    EXPECT_EQ(Extract(r, 1).size(), size_t{3} << 20);
}

TEST(KvRStreamDamageTest, TruncationAtEveryOffsetNeverCrashes)
{
    const std::string good = Small();
    // Every strict prefix of the container, from zero bytes up to one byte short, must fail
    // cleanly.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        TKvXResStream r;
        TMemoryStream s;
        const OpenResult res = Open(good.substr(0, cut), r, s);
        EXPECT_FALSE(res.ok);
        // Once the cut is at least 8 bytes into the table, the table's own checks report code 4.
        if (cut >= TableAt(good) + 8) {
            EXPECT_EQ(res.code, 4) << "a cut inside the table";
        }
        // Any cut shorter than the 156-byte header fails without touching the error code.
        if (cut < 156) {
            EXPECT_EQ(res.code, kUntouched) << "a cut inside the header";
        }
    }
    TKvXResStream r;
    TMemoryStream s;
    // The uncut bytes open, which shows the failures came from the cuts alone.
    EXPECT_TRUE(Open(good, r, s).ok);
}

// A failed extraction into memory leaves what came out before the failure and nothing more:
// no byte of what the stream held before (its buffer still holds a larger content), and
// zeros beyond when the stream is grown.
TEST(KvRStreamDamageTest, FailedExtractionIntoMemoryShowsOnlyWhatCameOut)
{
    std::string payload;
    uint32_t x = 7;
    // A fixed linear congruential sequence yields letters that compress poorly, so the compressed
    // data stays long enough for damage in its middle.
    while (payload.size() < 1000000) {
        x = x * 1664525u + 1013904223u;
        payload += static_cast<char>('a' + (x >> 24) % 26);
    }
    const std::string good = Write({{-4, payload}});
    const size_t t = TableAt(good);
    // StoredSize of the single entry: the length of its compressed data starting at offset 156.
    const size_t stored = static_cast<size_t>(GetLE(good, t + 128 + 16, 8));
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        bool prefix;  // what came out is the payload's beginning
    };
    const std::vector<Case> cases = {
        {"damaged zlib data", [&](std::string& b) { b[156 + stored * 3 / 4] ^= 0x55; }, false},
        {"compressed data cut short",
         [&](std::string& b) {
             // Halving StoredSize ends the zlib stream early. Everything inflated before the end
             // is genuine payload, hence a prefix.
             SetLE(b, t + 128 + 16, stored / 2, 8);
             FixTableCrcs(b, t, 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        c.damage(bad);
        TKvXResStream r;
        TMemoryStream s(bad);
        ASSERT_TRUE(r.OpenStream(kvrRead, 0, &s));
        // Pre-filled with 2,000,000 'Q' bytes, so any stale byte that leaks into the result is
        // visible.
        TMemoryStream out(std::string(2 * payload.size(), 'Q'));
        EXPECT_FALSE(r.ExtractByIndex(0, out));
        const std::string& got = out.DataString();
        EXPECT_GT(got.size(), size_t{0});
        // At least one byte came out, and never more than the payload holds.
        EXPECT_LT(got.size(), payload.size() + 1);
        EXPECT_EQ(got.find('Q'), std::string::npos);
        if (c.prefix) { EXPECT_EQ(got, payload.substr(0, got.size())); }
        const size_t size = got.size();
        // Growing the stream to 2,000,000 bytes must expose zeros after what came out, not the old
        // 'Q' content.
        out.SetSize(static_cast<int64_t>(2 * payload.size()));
        EXPECT_EQ(out.DataString().find_first_not_of('\0', size), std::string::npos);
    }
}

TEST(KvRStreamDamageTest, FailedExtractionKeepsTheTargetFile)
{
    qbtest::TempRoot root;
    const std::string dir = root.Path() + "app/";
    std::filesystem::create_directories(dir);
    const std::string target = dir + "program.bin";
    const std::string old = "the installed file, byte for byte\n";
    // Restores the target's original content and mode 0755 before each case, so every case starts
    // from the same installed file.
    auto writeOld = [&] {
        std::ofstream(target, std::ios::binary | std::ios::trunc) << old;
        ::chmod(target.c_str(), 0755);
    };
    auto readTarget = [&] {
        std::ifstream in(target, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // True only when the folder holds nothing but program.bin, which would not be the case if a
    // temporary file were left behind.
    auto onlyTarget = [&] {
        std::vector<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator(dir)) names.push_back(f.path().filename().string());
        return names == std::vector<std::string>{"program.bin"};
    };

    std::string payload;
    for (int i = 0; i < 100000; ++i) payload += static_cast<char>('a' + i % 26);
    const std::string good = Write({{-4, payload}, {4, "raw payload"}});
    const size_t t = TableAt(good);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int64_t index;
    };
    const std::vector<Case> cases = {
        {"damaged zlib data", [](std::string& b) { b[156 + 40] ^= 0x55; }, 0},
        {"compressed data cut short",
         [&](std::string& b) {
             // Halves entry 0's StoredSize, so the zlib stream ends before it is complete.
             SetLE(b, t + 128 + 16, GetLE(b, t + 128 + 16, 8) / 2, 8);
             FixTableCrcs(b, t, 2);
         },
         0},
        {"wrong CRC",
         [&](std::string& b) {
             // Overwrites the Crc field of entry 1, the raw one, at t + 128 + 24 + 4.
             SetLE(b, t + 128 + 24 + 4, 12345, 4);
             FixTableCrcs(b, t, 2);
         },
         1},
        {"wrong CRC of a compressed entry",
         [&](std::string& b) {
             // Flips the lowest bit of entry 0's stored CRC. The data inflates fine, but the
             // checksum of the result no longer matches.
             SetLE(b, t + 128 + 4, GetLE(b, t + 128 + 4, 4) ^ 1, 4);
             FixTableCrcs(b, t, 2);
         },
         0},
        {"range outside the stream",
         [&](std::string& b) {
             // Sets entry 1's Offset to the stream size, so its range starts at the end of the
             // stream.
             SetLE(b, t + 128 + 24 + 8, b.size(), 8);
             FixTableCrcs(b, t, 2);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        c.damage(bad);
        writeOld();
        TKvXResStream r;
        TMemoryStream s(bad);
        ASSERT_TRUE(r.OpenStream(kvrRead, 0, &s));
        TKvXResEntry e;
        r.Tables().GetEntryByIndex(c.index, e);
        // Both extraction paths are tried. Each must fail while leaving the installed file byte
        // for byte as it was.
        EXPECT_FALSE(r.ExtractEntryToFile(0, e, target));
        EXPECT_EQ(readTarget(), old);
        EXPECT_TRUE(onlyTarget()) << "no temporary file left";
        EXPECT_FALSE(r.ExtractFromTable("", c.index, target));
        EXPECT_EQ(readTarget(), old);
    }

    // A wrong kind does not touch the file; a sound entry replaces it with its own bytes and
    // keeps the permissions of the file it replaces.
    writeOld();
    TKvXResStream r;
    TMemoryStream s(good);
    ASSERT_TRUE(r.OpenStream(kvrRead, 0, &s));
    // No entry of kind 23 exists, so the call fails before the target is opened.
    EXPECT_FALSE(r.ExtractFromTableKind("", 23, 0, target));
    EXPECT_EQ(readTarget(), old);
    // Entry 0 is stored with kind -4. It matches the requested kind 4, and its decompressed bytes
    // replace the old file.
    ASSERT_TRUE(r.ExtractFromTableKind("", 4, 0, target));
    EXPECT_EQ(readTarget(), payload);
    EXPECT_TRUE(onlyTarget());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The replaced file keeps the 0755 mode set by writeOld.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // A target that is a folder stays a folder.
    const std::string folder = dir + "sub";
    std::filesystem::create_directories(folder);
    // Entry 1 is sound, but the target is a directory, so extraction fails and the directory is
    // left in place.
    EXPECT_FALSE(r.ExtractFromTable("", 1, folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
