// The chunked container against damage: single-byte corruption per field, truncation at every
// offset, crafted offsets and sizes, and appending after every kind of tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "ContainerTestUtil.h"
#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "foundation/XStreams.h"

using namespace ctest;

namespace {

// Fixture that writes a three-record container into memory before each test and records the byte
// offsets that the damage cases aim at.
class ContainerDamageTest : public ::testing::Test {
protected:
    // Writes the container through one stream and snapshots its bytes. It then reopens the
    // container for reading, so the group and record positions come from the parsed chain rather
    // than from fixed numbers. Every test edits a copy of bytes_ at offsets derived from these
    // positions.
    void SetUp() override
    {
        // Clears the global error so that a code left by an earlier test cannot satisfy an
        // expectation here.
        XError.Clear();
        TKvQStream c;
        WriteContainer(c, file_, records_);
        bytes_ = file_.DataString();
        TKvQStream r;
        r.OpenStream(xrmRead, &file_, 0, nullptr, DefaultRaise);
        const TXRGroupObject* g = r.Groups().FindByName("G");
        group_ = g->Position;
        // recordPos_[i] is where record i starts, in the same order as records_, so index 0..2
        // matches the source records.
        for (int i = 0; i < g->Records.Count(); ++i) recordPos_.push_back(g->Records.Record(i)->Position);
    }
    void TearDown() override { XError.Clear(); }

    // Reads every entry of every record; false at the first that fails.
    static int ReadableRecords(TXRStream& r, std::vector<std::vector<std::string>>* out = nullptr)
    {
        const TXRGroupObject* g = r.Groups().FindByName("G");
        if (!g) return 0;
        int n = 0;
        for (int i = 0; i < g->Records.Count(); ++i) {
            std::vector<std::string> rec;
            // Count() on a record is its number of entries, so every entry of every record is
            // tried.
            for (int e = 0; e < g->Records.Record(i)->Count(); ++e) {
                std::string t;
                // Returning here leaves out without the partial record, so out and the result
                // always agree in length.
                if (!r.ReadEntryString("G", i, e, t, nullptr, DefaultRaise)) return n;
                rec.push_back(t);
            }
            if (out) out->push_back(rec);
            ++n;
        }
        return n;
    }

    // Three records of two entries each. The first entries, including the empty one, are what the
    // append tests compare. The second entries are compared after truncation. The single-byte
    // cases treat record 3's second entry (id 5) as raw and record 1's second entry (id -4) as
    // compressed.
    const std::vector<std::vector<Entry>> records_ = {
        {{-1, "account one"}, {-4, Text(300, 1)}},
        {{-1, ""}, {-4, Text(200, 2)}},
        {{-1, "account three"}, {5, "raw bytes of the third"}},
    };
    // file_ stays the stream that was written; bytes_ is the snapshot that every case copies
    // before damaging it.
    TMemoryStream file_;
    std::string bytes_;
    // Offset of the group chunk, taken from the parsed group's Position.
    uint64_t group_ = 0;
    std::vector<uint64_t> recordPos_;
};

TEST_F(ContainerDamageTest, SingleByteCorruptionPerField)
{
    // The offsets below assume a 36-byte record body followed by a 32-byte entry table whose first
    // entry's size sits 8 bytes in.
    const size_t r0 = static_cast<size_t>(recordPos_[0]);
    const size_t r2 = static_cast<size_t>(recordPos_[2]);
    // Skips the body, the table and the first entry's stored size to land on the second entry. If
    // that size reads 20, entry2 is r2 + 88.
    const size_t entry2 = r2 + 36 + 32 + U64At(bytes_, r2 + 36 + 8);  // raw entry of record 3
    // Same walk for record 1, then 5 bytes into its second entry, the compressed one.
    const size_t compressed = r0 + 36 + 32 + U64At(bytes_, r0 + 36 + 8) + 5;
    enum Outcome { Fails11, OpensAll, OpensAllWithoutEnd, GroupSkipped, RecordSkipped, OneEntryFails };
    struct Case {
        const char* field;
        size_t at;
        Outcome outcome;
    };
    // Offsets below 107 lie in the file header; 107 is where the first next pointer starts. Every
    // other offset is relative to a position found in SetUp.
    const Case cases[] = {
        {"file header tag", 1, Fails11},
        {"file header CRC", 5, Fails11},
        {"file header body: kind", 12, Fails11},
        {"file header body: name", 40, Fails11},
        {"file header reserved", 90, OpensAll},
        {"next pointer tag", 107 + 2, Fails11},
        {"next pointer CRC", 107 + 4, Fails11},
        {"next pointer offset", 107 + 8, Fails11},
        {"group tag", static_cast<size_t>(group_) + 2, GroupSkipped},
        {"group body CRC", static_cast<size_t>(group_) + 4, Fails11},
        {"group body: name", static_cast<size_t>(group_) + 17, Fails11},
        {"group body: reserved", static_cast<size_t>(group_) + 70, Fails11},
        {"record tag", r0 + 3, RecordSkipped},
        {"record body CRC", r0 + 6, Fails11},
        {"record body: group id", r0 + 12, Fails11},
        {"record body: count", r0 + 26, Fails11},
        {"entry table: CRC", r0 + 36, Fails11},
        {"entry table: size", r0 + 36 + 8, Fails11},
        {"raw entry byte", entry2 + 3, OneEntryFails},
        {"compressed entry byte", compressed, OneEntryFails},
        // Nothing follows it: a torn last write, read as a container without an end marker.
        {"end marker tag", bytes_.size() - 14, OpensAllWithoutEnd},
        {"end marker padding", bytes_.size() - 1, OpensAll},
    };
    // Each case damages a fresh copy of bytes_, so no case sees another's damage.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string b = bytes_;
        // XOR with 0x10 always changes the byte, so every case is a real one-bit change.
        b[c.at] = static_cast<char>(b[c.at] ^ 0x10);
        TMemoryStream s(b);
        TKvQStream r;
        // Cleared per case so that the code checked comes from this open alone.
        XError.Clear();
        const bool opened = r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise);
        switch (c.outcome) {
        case Fails11:
            EXPECT_FALSE(opened);
            EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
            break;
        case OpensAll:
            ASSERT_TRUE(opened);
            EXPECT_EQ(ReadableRecords(r), 3);
            break;
        case OpensAllWithoutEnd:
            ASSERT_TRUE(opened);
            EXPECT_EQ(XError.GetCode(), xeNoEndMarker);
            EXPECT_EQ(ReadableRecords(r), 3);
            break;
        // A damaged group tag hides the name, but its three records are still kept under the one
        // remaining group.
        case GroupSkipped:
            ASSERT_TRUE(opened);
            EXPECT_EQ(r.Groups().FindByName("G"), nullptr);
            ASSERT_EQ(r.Groups().Count(), 1) << "its records are held in a group without a chunk";
            EXPECT_EQ(r.Groups().Group(0)->Records.Count(), 3);
            break;
        case RecordSkipped:
            ASSERT_TRUE(opened);
            // A damaged record tag costs only that record; the other two stay reachable by name.
            EXPECT_EQ(r.Groups().FindByName("G")->Records.Count(), 2);
            break;
        case OneEntryFails: {
            ASSERT_TRUE(opened);
            // The damaged byte's record follows from its offset: entry2 lies past r2, so record 2;
            // the compressed byte lies in record 0.
            const int bad = c.at > r2 ? 2 : 0;
            std::string t;
            XError.Clear();
            EXPECT_FALSE(r.ReadEntryString("G", bad, 1, t, nullptr, DefaultRaise));
            // Either code is accepted, as the two damaged entries may fail at different stages.
            EXPECT_TRUE(XError.GetCode() == xeCrcMismatch || XError.GetCode() == xeRead) << XError.GetCode();
            // The same record's other entry and another record's entry still read, and the
            // latter's text is unchanged.
            EXPECT_TRUE(r.ReadEntryString("G", bad, 0, t, nullptr, DefaultRaise));
            EXPECT_TRUE(r.ReadEntryString("G", 1, 1, t, nullptr, DefaultRaise));
            EXPECT_EQ(t, records_[1][1].bytes);
            break;
        }
        }
    }
}

TEST_F(ContainerDamageTest, TruncationAtEveryOffset)
{
    // Ends of the units in file order. The first two are the header end at 107 and the start of
    // the pointer before record 0. They bound non-record units and are not counted as records
    // below.
    std::vector<size_t> unitEnds = {107, static_cast<size_t>(recordPos_[0]) - 16};
    for (size_t i = 0; i < recordPos_.size(); ++i)
        unitEnds.push_back(static_cast<size_t>(U64At(bytes_, static_cast<size_t>(recordPos_[i]) - 16 + 8)));
    // Every prefix length from 0 up to one byte short of the whole file.
    for (size_t cut = 0; cut < bytes_.size(); ++cut) {
        SCOPED_TRACE(cut);
        TMemoryStream s(bytes_.substr(0, cut));
        TKvQStream r;
        XError.Clear();
        const bool opened = r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise);
        // Prefixes under 83 bytes are refused as the wrong kind; every longer prefix must open.
        if (cut < 83) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(XError.GetCode(), xeWrongKind);
            continue;
        }
        ASSERT_TRUE(opened) << XError.GetCode();
        // Every cut removes at least the last byte, so every prefix that opens reports a missing
        // end marker.
        EXPECT_EQ(XError.GetCode(), xeNoEndMarker);
        // Exactly the units that end at or before the cut are there, and read back whole.
        int complete = 0;
        // A record counts only when its unit ends at or before the cut. A cut exactly at the end
        // of the second record's unit gives 2.
        for (size_t i = 2; i < unitEnds.size(); ++i) complete += unitEnds[i] <= cut ? 1 : 0;
        std::vector<std::vector<std::string>> got;
        EXPECT_EQ(ReadableRecords(r, &got), complete);
        // The records that read back come in order and match their sources, checked on the second
        // entry.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i][1], records_[i][1].bytes);
        // At a unit boundary, the append position is the cut itself, so an append continues there
        // without dropping a whole unit.
        if (std::find(unitEnds.begin(), unitEnds.end(), cut) != unitEnds.end()) {
            EXPECT_EQ(r.AppendPos(), static_cast<int64_t>(cut)) << "at a unit boundary";
        }
    }
}

TEST_F(ContainerDamageTest, CraftedOffsetsAndSizesAreBounded)
{
    // Start of the 16-byte next pointer before record 0: a 4-byte tag, a 4-byte CRC and an 8-byte
    // offset.
    const size_t n0 = static_cast<size_t>(recordPos_[0]) - 16;
    const size_t r0 = static_cast<size_t>(recordPos_[0]);
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
        int32_t code;
    };
    const Case cases[] = {
        {"next offset pointing back",
         [&](std::string& b) {
             // Points the chain back to the header pointer. The CRC at +4 is recomputed over the
             // 8-byte offset, so only the chain check can refuse it.
             PutU64(b, n0 + 8, 107);
             FixCrc(b, n0 + 4, n0 + 8, 8);
         },
         xeChain},
        {"next offset inside its own pointer",
         [&](std::string& b) {
             // The offset n0 + 20 gets a valid CRC; the reader must still refuse it with xeChain.
             PutU64(b, n0 + 8, n0 + 20);
             FixCrc(b, n0 + 4, n0 + 8, 8);
         },
         xeChain},
        {"entry count beyond the unit",
         [&](std::string& b) {
             // Sets both bytes of the entry count to 0xFF, then recomputes the body CRC over the
             // 28 bytes from r0 + 8.
             b[r0 + 26] = static_cast<char>(0xFF);
             b[r0 + 27] = static_cast<char>(0xFF);
             FixCrc(b, r0 + 4, r0 + 8, 28);
         },
         xeChain},
        {"entry size beyond the unit",
         [&](std::string& b) {
             // UINT64_MAX - 3 overflows any offset it is added to; the case expects a refusal, not
             // a read.
             PutU64(b, r0 + 36 + 8, UINT64_MAX - 3);
             // The table CRC lives at r0 + 8, inside the bytes the body CRC covers, so it must be
             // fixed first. In the other order, the body CRC would be stale.
             FixCrc(b, r0 + 8, r0 + 36, 32);
             FixCrc(b, r0 + 4, r0 + 8, 28);
         },
         xeChain},
        {"group data size beyond the unit",
         [&](std::string& b) {
             // The group CRC covers 85 bytes from +8, which include the size field at +85, so it
             // is recomputed after the edit.
             PutU64(b, static_cast<size_t>(group_) + 85, 1u << 30);
             FixCrc(b, static_cast<size_t>(group_) + 4, static_cast<size_t>(group_) + 8, 85);
         },
         xeChain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = bytes_;
        c.edit(b);
        TMemoryStream s(b);
        TKvQStream r;
        // Each crafted value is refused at open, with the case's code.
        EXPECT_FALSE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
        EXPECT_EQ(XError.GetCode(), c.code);
    }

    // A next offset beyond the end of the file: the unit was cut short; the chain ends there.
    std::string b = bytes_;
    const size_t n2 = static_cast<size_t>(recordPos_[2]) - 16;
    // An offset of 2^40 lies past the end of the file. It reads as a unit cut short, so the chain
    // ends before record 2, leaving two records.
    PutU64(b, n2 + 8, uint64_t{1} << 40);
    FixCrc(b, n2 + 4, n2 + 8, 8);
    TMemoryStream s(b);
    TKvQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeNoEndMarker);
    EXPECT_EQ(ReadableRecords(r), 2);

    // An entry that inflates beyond the limit fails alone.
    TMemoryStream big;
    TKvQStream w;
    // One record: a 1 MiB entry of 'a' under -2, then a short entry.
    WriteContainer(w, big, {{{-2, std::string(1 << 20, 'a')}, {-1, "small"}}});
    TKvQStream lim;
    // Set before the open. Only the large entry inflates beyond 1000 bytes, so only its read
    // fails, with xeRead.
    lim.MaxInflatedSize = 1000;
    ASSERT_TRUE(lim.OpenStream(xrmRead, &big, 0, nullptr, DefaultRaise));
    std::string t;
    EXPECT_FALSE(lim.ReadEntryString("G", 0, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeRead);
    // The small entry of the same record still reads, so the limit fails one entry and not the
    // record.
    EXPECT_TRUE(lim.ReadEntryString("G", 0, 1, t, nullptr, DefaultRaise));
}

// Appends one record "new" to the container in s and reads every record back.
std::vector<std::string> AppendAndReadFirstEntries(TMemoryStream& s, const char* group = "G")
{
    // Opens for append with open-or-create, so the helper also works on a stream that is not yet a
    // container.
    TKvQStream a;
    EXPECT_TRUE(a.OpenStreamAppend(xrmOpenOrCreate | xrmRead | xrmWrite, &s, 0, nullptr, DefaultRaise))
        << XError.GetCode();
    // AddGroup on a name already present writes no new chunk (see
    // AppendReusesTheIdOfAnExistingGroup), so the helper works whether or not the tail still holds
    // the group.
    EXPECT_TRUE(a.AddGroup(group, "", nullptr, DefaultRaise));
    // Declares one entry; the single write below plus EndRecord completes the record.
    EXPECT_TRUE(a.AddRecord(group, 4, 1, nullptr, DefaultRaise));
    EXPECT_TRUE(a.WriteEntryString(-1, "new", nullptr, DefaultRaise));
    EXPECT_TRUE(a.EndRecord(nullptr, DefaultRaise));
    a.Close();
    TKvQStream r;
    std::vector<std::string> firsts;
    EXPECT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    // xeSuccess after the open shows the file ends in an end marker again, whatever tail it had
    // before.
    EXPECT_EQ(XError.GetCode(), xeSuccess) << "ends with an end marker again";
    const TXRGroupObject* g = r.Groups().FindByName(group);
    // Returns an empty list when the group is missing, so the caller's comparison fails and shows
    // the difference.
    if (!g) return firsts;
    for (int i = 0; i < g->Records.Count(); ++i) {
        std::string t;
        EXPECT_TRUE(r.ReadEntryString(group, i, 0, t, nullptr, DefaultRaise));
        firsts.push_back(t);
    }
    return firsts;
}

TEST_F(ContainerDamageTest, AppendAfterEveryKindOfTail)
{
    const std::vector<std::string> all = {"account one", "", "account three", "new"};
    // end is where the 16-byte end marker starts.
    const size_t end = bytes_.size() - 16;
    // Start of the next pointer before record 2, so cuts measured from it fall inside the last
    // unit.
    const size_t lastUnit = static_cast<size_t>(recordPos_[2]) - 16;
    struct Case {
        const char* tail;
        std::string bytes;
        std::vector<std::string> expected;
    };
    // The end marker is replaced by a next pointer whose offset is 0.
    std::string zeroNext = bytes_.substr(0, end) + Next("Kv", 0);
    // A whole file followed by a 4-byte tag and 40 bytes that cannot form a record.
    std::string tornRecord = bytes_ + "KvHQ" + std::string(40, '\x07');
    // Only the last case loses data: a cut 40 bytes into the last unit drops "account three", and
    // "new" follows the second record. Every other tail keeps all three records.
    const Case cases[] = {
        {"end marker", bytes_, all},
        {"next pointer with offset 0", zeroNext, all},
        {"no end marker", bytes_.substr(0, end), all},
        {"end marker cut short", bytes_.substr(0, end + 5), all},
        {"zero bytes the writes never filled", bytes_.substr(0, end) + std::string(700, '\0'), all},
        {"a record broken off after its place holder", tornRecord, all},
        {"the last unit cut short", bytes_.substr(0, lastUnit + 40), {"account one", "", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        TMemoryStream s(c.bytes);
        EXPECT_EQ(AppendAndReadFirstEntries(s), c.expected);
        // Nothing of the old tail is left behind the new end marker.
        EXPECT_EQ(s.DataString().substr(static_cast<size_t>(s.Size()) - 16), End("Kv"));
        TKvQStream again;
        ASSERT_TRUE(again.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
        // A fresh reader's append position is the start of the end marker, where the next append
        // writes.
        EXPECT_EQ(again.AppendPos(), s.Size() - 16);
    }
    // Appending twice keeps both.
    TMemoryStream s(bytes_);
    // A second append on the result of the first yields five first entries: the three old ones and
    // two "new".
    AppendAndReadFirstEntries(s);
    EXPECT_EQ(AppendAndReadFirstEntries(s).size(), 5u);
}

TEST_F(ContainerDamageTest, AppendReusesTheIdOfAnExistingGroup)
{
    TMemoryStream s;
    {
        // A container with groups A and B and no records, closed at the end of the inner scope
        // before the append opens it.
        TKvQStream c;
        ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
        c.AddGroup("A", "", nullptr, DefaultRaise);
        c.AddGroup("B", "", nullptr, DefaultRaise);
        c.Close();
    }
    const int64_t before = s.Size();
    TKvQStream a;
    ASSERT_TRUE(a.OpenStreamAppend(14, &s, 0, nullptr, DefaultRaise));
    // Re-adding B must not grow the file; the existing group is reused.
    ASSERT_TRUE(a.AddGroup("B", "", nullptr, DefaultRaise));
    EXPECT_EQ(s.Size(), before) << "no second chunk for an existing group";
    ASSERT_TRUE(a.AddRecord("B", 2002, 1, nullptr, DefaultRaise));
    ASSERT_TRUE(a.WriteEntryString(-1, "for B", nullptr, DefaultRaise));
    ASSERT_TRUE(a.EndRecord(nullptr, DefaultRaise));
    ASSERT_TRUE(a.AddGroup("C", "", nullptr, DefaultRaise));
    // C, a new name, gets id 3 after the two groups already in the file.
    EXPECT_EQ(a.Groups().FindByName("C")->Id(), 3u);
    a.Close();

    TKvQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    // A stays empty and B holds only the appended record, so the record went to the reused B.
    EXPECT_EQ(r.Groups().FindByName("A")->Records.Count(), 0);
    EXPECT_EQ(r.Groups().FindByName("B")->Records.Count(), 1);
    std::string t;
    ASSERT_TRUE(r.ReadEntryString("B", 0, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, "for B");
}

// A record whose body or entries fail their checks does not stop appending (readers skip
// that record); a broken chain does, and the file is left as it was.
TEST_F(ContainerDamageTest, AppendGoesOnOverADamagedRecordButNotOverABrokenChain)
{
    struct Case {
        const char* damage;
        size_t at;
        bool appends;
    };
    const size_t r1 = static_cast<size_t>(recordPos_[1]);
    // Three bytes past record 1's entry table, in its entry data. Offsets below this lie in the
    // record body or table.
    const size_t r1Entry = r1 + 36 + 32 + 3;
    const Case cases[] = {
        {"record body", r1 + 12, true},
        {"entry table", r1 + 36 + 2, true},
        {"entry bytes", r1Entry, true},
        {"next pointer of the middle unit", r1 - 16 + 9, false},
        {"group body", static_cast<size_t>(group_) + 17, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        std::string b = bytes_;
        // XOR with 1 always changes the byte.
        b[c.at] ^= 1;
        TMemoryStream s(b);
        TKvQStream a;
        XError.Clear();
        // Damage to the chain or the group refuses the append with a CRC mismatch and leaves every
        // byte of the stream as it was.
        if (!c.appends) {
            EXPECT_FALSE(a.OpenStreamAppend(14, &s, 0, nullptr, DefaultRaise));
            EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
            EXPECT_EQ(s.DataString(), b);
            continue;
        }
        ASSERT_TRUE(a.OpenStreamAppend(14, &s, 0, nullptr, DefaultRaise));
        ASSERT_TRUE(a.AddGroup("G", "", nullptr, DefaultRaise));
        ASSERT_TRUE(a.AddRecord("G", 4, 1, nullptr, DefaultRaise));
        ASSERT_TRUE(a.WriteEntryString(-1, "after the damage", nullptr, DefaultRaise));
        ASSERT_TRUE(a.EndRecord(nullptr, DefaultRaise));
        a.Close();
        // Everything before the old end marker survives byte for byte; the append writes only from
        // the marker on.
        EXPECT_EQ(s.DataString().substr(0, b.size() - 16), b.substr(0, b.size() - 16));
        TKvQStream r;
        XError.Clear();
        // Damage to a record body or table still makes a reader's open fail after the append. Only
        // damaged entry bytes let the file open.
        if (c.at < r1Entry) {  // a damaged record body or table refuses readers as before
            EXPECT_FALSE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
            EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
            continue;
        }
        ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise)) << XError.GetCode();
        const TXRGroupObject* g = r.Groups().FindByName("G");
        ASSERT_NE(g, nullptr);
        // Three old records plus the appended one; the damaged entry fails only its own read.
        ASSERT_EQ(g->Records.Count(), 4);
        std::string t;
        EXPECT_TRUE(r.ReadEntryString("G", 3, 0, t, nullptr, DefaultRaise));
        EXPECT_EQ(t, "after the damage");
    }
}

// The last next pointer written only in part (power lost while it was written): the units
// before it load with code 16, and an append cuts it off and goes on.
TEST_F(ContainerDamageTest, ATornLastNextPointerEndsTheChain)
{
    // Start of the next pointer before record 2, the last pointer in the chain.
    const size_t lastNext = static_cast<size_t>(recordPos_[2]) - 16;
    struct Case {
        const char* tear;
        std::string bytes;
    };
    std::string badTag = bytes_, badCrc = bytes_, halfOffset = bytes_;
    // Replaces the 4-byte tag.
    badTag.replace(lastNext, 4, "Kv\x07\x01");
    // Flips a bit in the pointer's CRC.
    badCrc[lastNext + 5] ^= 0x40;
    // Overwrites 4 of the 8 offset bytes.
    PutU32(halfOffset, lastNext + 12, 0x00FF00FF);
    // The garbled-tag file without its final 16-byte end marker.
    std::string noEnd = badTag.substr(0, badTag.size() - 16);
    // The file ends 9 bytes into the pointer.
    std::string cutInside = bytes_.substr(0, lastNext) + "KvNQ" + std::string(5, '\x11');
    // A full 16-byte garbage pointer with nothing after it.
    std::string garbageOnly = bytes_.substr(0, lastNext) + std::string("Kv\x01\x02") + std::string(12, '\x33');
    const Case cases[] = {
        {"tag garbled", badTag},
        {"CRC garbled", badCrc},
        {"offset half written", halfOffset},
        {"tag garbled, no end marker after the chunk", noEnd},
        {"file cut inside the pointer", cutInside},
        {"nothing after the garbled pointer", garbageOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tear);
        TMemoryStream s(c.bytes);
        TKvQStream r;
        XError.Clear();
        // Every tear ends the chain before record 2: the file opens, reports a missing end marker
        // and yields two records.
        ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise)) << XError.GetCode();
        EXPECT_EQ(XError.GetCode(), xeNoEndMarker);
        EXPECT_EQ(ReadableRecords(r), 2);
        r.Close();
        // The append cuts the file at the torn pointer, so "account three" is gone and "new"
        // follows the first two records.
        EXPECT_EQ(AppendAndReadFirstEntries(s), (std::vector<std::string>{"account one", "", "new"}));
        TKvQStream again;
        XError.Clear();
        ASSERT_TRUE(again.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
        // After the append, the file again ends in an end marker, so the open leaves xeSuccess.
        EXPECT_EQ(XError.GetCode(), xeSuccess);
        EXPECT_EQ(ReadableRecords(again), 3);
    }
}

TEST_F(ContainerDamageTest, AnAbandonedRecordIsCutOff)
{
    TMemoryStream s(bytes_);
    TKvQStream a;
    ASSERT_TRUE(a.OpenStreamAppend(14, &s, 0, nullptr, DefaultRaise));
    // Declares two entries but writes only one, so the record is never complete.
    ASSERT_TRUE(a.AddRecord("G", 4, 2, nullptr, DefaultRaise));
    ASSERT_TRUE(a.WriteEntryString(-1, Text(5000, 3), nullptr, DefaultRaise));
    // The entry bytes are already in the stream before the record ends.
    EXPECT_GT(s.Size(), static_cast<int64_t>(bytes_.size()));
    a.Close();
    // Closing with the record unfinished cuts it off and restores the file byte for byte.
    EXPECT_EQ(s.DataString(), bytes_);

    // Dropped also when the next unit begins.
    ASSERT_TRUE(a.OpenStreamAppend(14, &s, 0, nullptr, DefaultRaise));
    ASSERT_TRUE(a.AddRecord("G", 4, 2, nullptr, DefaultRaise));
    ASSERT_TRUE(a.WriteEntryString(-1, Text(5000, 3), nullptr, DefaultRaise));
    // Starting a new record while the previous one is unfinished drops the unfinished one; only
    // "kept" is written.
    ASSERT_TRUE(a.AddRecord("G", 4, 1, nullptr, DefaultRaise));
    ASSERT_TRUE(a.WriteEntryString(-1, "kept", nullptr, DefaultRaise));
    ASSERT_TRUE(a.EndRecord(nullptr, DefaultRaise));
    a.Close();
    TKvQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeSuccess);
    // Three original records plus "kept"; the abandoned one leaves no trace a reader counts.
    EXPECT_EQ(ReadableRecords(r), 4);
    // The append position is the start of the final end marker.
    EXPECT_EQ(r.AppendPos(), s.Size() - 16);
}

TEST_F(ContainerDamageTest, Files)
{
    // Uses its own temp directory, emptied first so that no leftover file decides the missing-file
    // check.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "qb_container_files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "Accounts.dat").string();

    TKvQStream r;
    // Reading a file that does not exist fails with xeRead and leaves the stream closed.
    EXPECT_FALSE(r.OpenFile(xrmRead, name, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_FALSE(r.IsOpen());

    TKvQStream w;
    // Set before the create; the stat below checks the permission bits under the 0777 mask.
    w.FilePermissions = 0600;
    ASSERT_TRUE(w.OpenFile(xrmCreate | xrmWrite, name, 0, nullptr, DefaultRaise));
    ASSERT_TRUE(w.AddGroup("G", "", nullptr, DefaultRaise));
    w.Close();
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Append through the file, twice (the log after every run).
    for (int run = 0; run < 2; ++run) {
        TKvQStream a;
        ASSERT_TRUE(a.OpenFileAppend(14, name, 0, nullptr, DefaultRaise));
        ASSERT_TRUE(a.AddGroup("G", "", nullptr, DefaultRaise));
        ASSERT_TRUE(a.AddRecord("G", 2002, 1, nullptr, DefaultRaise));
        ASSERT_TRUE(a.WriteEntryString(-4, "run " + std::to_string(run), nullptr, DefaultRaise));
        ASSERT_TRUE(a.EndRecord(nullptr, DefaultRaise));
        a.Close();
    }
    ASSERT_TRUE(r.OpenFile(xrmRead, name, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeSuccess);
    // The appends' AddGroup("G") created no second group.
    EXPECT_EQ(r.Groups().Count(), 1);
    std::string t;
    // Record index 1 is the second run's record.
    ASSERT_TRUE(r.ReadEntryString("G", 1, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, "run 1");
    r.Close();

    // Open-or-create makes a missing file.
    const std::string fresh = (dir / "new.dat").string();
    // Append with mode 14 creates the missing file. Closed with nothing added, it is 107 bytes,
    // the offset where the damage tests find the first next pointer.
    ASSERT_TRUE(w.OpenFileAppend(14, fresh, 0, nullptr, DefaultRaise));
    w.Close();
    EXPECT_EQ(std::filesystem::file_size(fresh), 107u);
    std::filesystem::remove_all(dir);
}

// Three appends to a log file ("a", "b", "c"), then a change, then a fourth ("d").
class ContainerChainEndTest : public ::testing::Test {
protected:
    // Each test gets a log file path in its own emptied temp directory; TearDown removes the
    // directory.
    void SetUp() override
    {
        dir_ = std::filesystem::path(::testing::TempDir()) / "qb_container_chain_end";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        name_ = (dir_ / "quellbox.log").string();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        XError.Clear();
    }

    // The && chain stops at the first failing step, yet Close always runs. The result is true only
    // when every step succeeded.
    bool Append(const std::string& text) const
    {
        TKvQStream a;
        const bool ok = a.OpenFileAppend(xrmOpenOrCreate | xrmRead | xrmWrite, name_, 0, nullptr, DefaultRaise) &&
                        a.AddGroup("G", "", nullptr, DefaultRaise) && a.AddRecord("G", 4, 1, nullptr, DefaultRaise) &&
                        a.WriteEntryString(-4, text, nullptr, DefaultRaise) && a.EndRecord(nullptr, DefaultRaise);
        a.Close();
        return ok;
    }
    // The texts a reader finds, and the code its open leaves.
    std::vector<std::string> Texts(int32_t& code) const
    {
        TKvQStream r;
        std::vector<std::string> out;
        XError.Clear();
        if (r.OpenFile(xrmRead, name_, 0, nullptr, DefaultRaise)) {
            const TXRGroupObject* g = r.Groups().FindByName("G");
            for (int i = 0; g && i < g->Records.Count(); ++i) {
                std::string t;
                if (r.ReadEntryString("G", i, 0, t, nullptr, DefaultRaise)) out.push_back(t);
            }
            EXPECT_EQ(r.Groups().Count(), 1);
        }
        code = XError.GetCode();
        return out;
    }
    void Overwrite(size_t at, const std::string& bytes) const
    {
        // Opens the existing file for read and write, so the bytes land at the given offset within
        // the file.
        TFileStream f(name_, fmOpenReadWrite);
        f.SetPosition(static_cast<int64_t>(at));
        f.WriteString(bytes);
    }
    std::string Bytes() const
    {
        TMemoryStream m;
        m.LoadFromFile(name_);
        return m.DataString();
    }
    // Writes "a", "b", "c" to a new log; where the end marker stood after the group chunk and
    // after each append.
    std::vector<int64_t> WriteThree() const
    {
        std::filesystem::remove(name_);
        std::vector<int64_t> ends;
        for (const char* t : {"a", "b", "c"}) {
            EXPECT_TRUE(Append(t)) << XError.GetMessage();
            ends.push_back(static_cast<int64_t>(std::filesystem::file_size(name_)) - 16);
        }
        // Puts in front the offset held by the pointer at 107, where the marker stood after the
        // group chunk. ends[1] is where "b"'s append turned "a"'s end marker into a next pointer,
        // so ends[1] + 10 falls in that pointer's offset field.
        ends.insert(ends.begin(), static_cast<int64_t>(U64At(Bytes(), 107 + 8)));
        return ends;
    }

    std::filesystem::path dir_;
    std::string name_;
};

using TextList = std::vector<std::string>;

// Name of the extended attribute holding the stored chain end; the cases read, copy and damage it
// directly.
constexpr const char* kStoredEnd = "user.quellbox.chain-end";

// Nanosecond modification time, compared and restored by the cases.
timespec ModifiedOf(const std::string& name)
{
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0);
    return st.st_mtim;
}

void SetModified(const std::string& name, timespec t)
{
    // UTIME_OMIT leaves the access time; only the modification time is set, to t exactly.
    const timespec times[2] = {{0, UTIME_OMIT}, t};
    EXPECT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

// An append open takes the end of the chain that the last append left instead of walking
// the chain, but only while nothing has touched the file since; every change sends it back
// to the walk, with the walk's outcome. In the same process the end kept in memory serves
// (the file's change notices see every change, also one that keeps the size and comes at
// once); in a later process the end stored with the file, while it is the same file, of the
// same size and modification time, and still ends in that end.
TEST_F(ContainerChainEndTest, AnAppendTakesTheKeptEndOnlyWhileTheFileIsUnchanged)
{
    {
        // Creates an empty file so that the attribute probe has a target on the same file system.
        TFileStream probe(name_, fmCreate);
    }
    // Probes whether user extended attributes work here; without them, the later-process pass
    // cannot run.
    const bool attributes = ::setxattr(name_.c_str(), "user.qb_probe", "1", 1, 0) == 0;

    struct Case {
        const char* what;
        std::function<void(const std::string& before, const std::vector<int64_t>& ends)> change;
        // In a later process: the change came a moment after the append, so the file's
        // modification time moved on (as it does for every write that does not come within
        // the same tick of the file system's clock).
        bool timeMoves;
        bool taken;        // the kept end serves the next append
        int32_t appended;  // the code the next append leaves (0: appended)
        TextList after;    // what a reader finds after it
        bool onStoredEnd = false;  // the change works on the stored end itself
    };
    // Reads the stored end into a 4096-byte buffer, expects more than 20 bytes, then trims the
    // value to the length returned.
    const auto attribute = [&](const std::string& file, std::string& value) {
        value.assign(4096, '\0');
        const ssize_t n = ::getxattr(file.c_str(), kStoredEnd, value.data(), value.size());
        ASSERT_GT(n, 20);
        value.resize(static_cast<size_t>(n));
    };
    // "nothing" is the only case where the kept end serves; every change makes the append walk the
    // chain, with the walk's outcome.
    const std::vector<Case> cases = {
        {"nothing", [](const std::string&, const std::vector<int64_t>&) {}, false, true, xeSuccess,
         {"a", "b", "c", "d"}},
        {"a flipped byte in a next pointer in the middle",
         [&](const std::string& before, const std::vector<int64_t>& ends) {
             // ends[1] + 10 lies in the next pointer between "a" and "b", so the flip breaks the
             // middle of the chain.
             const size_t at = static_cast<size_t>(ends[1]) + 10;
             Overwrite(at, std::string(1, static_cast<char>(before[at] ^ 1)));
         },
         true, false, xeCrcMismatch, {}},
        {"rewritten whole at once with one byte flipped",
         [&](const std::string& before, const std::vector<int64_t>& ends) {
             std::string damaged = before;
             damaged[static_cast<size_t>(ends[1]) + 10] ^= 1;
             // Rewrites the whole file at once with the damaged copy.
             TFileStream f(name_, fmCreate);
             f.WriteString(damaged);
         },
         true, false, xeCrcMismatch, {}},
        {"cut back to an earlier end with its end marker",
         [&](const std::string&, const std::vector<int64_t>& ends) {
             // Keeps the file up to "b" plus 16 bytes and writes an end marker there, so "c" is
             // gone and "d" follows "b".
             std::filesystem::resize_file(name_, static_cast<uintmax_t>(ends[2] + 16));
             Overwrite(static_cast<size_t>(ends[2]), std::string("KvEQ") + std::string(12, '\0'));
         },
         true, false, xeSuccess, {"a", "b", "d"}},
        {"the end marker torn",
         [&](const std::string&, const std::vector<int64_t>& ends) {
             // Tears the end marker after "c". The walk still finds all three records, and the
             // append goes on after them.
             Overwrite(static_cast<size_t>(ends[3]), std::string("Kv\x01\x02", 4));
         },
         true, false, xeSuccess, {"a", "b", "c", "d"}},
        {"replaced by a copy",
         [&](const std::string& before, const std::vector<int64_t>&) {
             const std::string copy = name_ + ".new";
             {
                 TFileStream f(copy, fmCreate);
                 f.WriteString(before);
             }
             // The rename puts a different file with the same content in place, so the kept end is
             // not taken, yet the outcome is the same.
             std::filesystem::rename(copy, name_);
         },
         true, false, xeSuccess, {"a", "b", "c", "d"}},
        {"replaced by a copy with its attributes and times",
         [&](const std::string& before, const std::vector<int64_t>&) {
             const std::string copy = name_ + ".new";
             {
                 TFileStream f(copy, fmCreate);
                 f.WriteString(before);
             }
             std::string value;
             // The copy gets the stored end and the modification time as well, so only the file's
             // identity differs; the end is still not taken.
             attribute(name_, value);
             ASSERT_EQ(::setxattr(copy.c_str(), kStoredEnd, value.data(), value.size(), 0), 0);
             SetModified(copy, ModifiedOf(name_));
             std::filesystem::rename(copy, name_);
         },
         false, false, xeSuccess, {"a", "b", "c", "d"}, true},
        {"the stored end damaged",
         [&](const std::string&, const std::vector<int64_t>&) {
             std::string value;
             attribute(name_, value);
             // Flips one bit near the end of the stored value; the append then walks the chain.
             value[value.size() - 3] ^= 0x40;
             ASSERT_EQ(::setxattr(name_.c_str(), kStoredEnd, value.data(), value.size(), 0), 0);
         },
         false, false, xeSuccess, {"a", "b", "c", "d"}, true},
        {"damaged within the same tick, then read",
         [&](const std::string& before, const std::vector<int64_t>& ends) {
             // Restores the old modification time after the damage, so size and time are
             // unchanged. The reader must still see the CRC mismatch, and the append must fail the
             // same way.
             const timespec t = ModifiedOf(name_);
             const size_t at = static_cast<size_t>(ends[1]) + 10;
             Overwrite(at, std::string(1, static_cast<char>(before[at] ^ 1)));
             SetModified(name_, t);
             int32_t code = -1;
             Texts(code);
             EXPECT_EQ(code, xeCrcMismatch);
         },
         false, false, xeCrcMismatch, {}},
    };
    // The same-process pass runs first. GTEST_SKIP in the second pass ends the test after that
    // pass has run.
    for (const bool laterProcess : {false, true}) {
        SCOPED_TRACE(laterProcess ? "in a later process" : "in the same process");
        if (laterProcess && !attributes)
            GTEST_SKIP() << "this file system keeps no extended attributes: a later process walks the chain";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Cases that work on the stored attribute need attributes.
            if (c.onStoredEnd && !attributes) continue;
            // Each case starts from a freshly written log of "a", "b" and "c".
            const std::vector<int64_t> ends = WriteThree();
            // Drops the ends kept in memory, so only the attribute can serve, as in a later
            // process.
            if (laterProcess) TXQStream::ForgetKeptChainEnds();
            const timespec appended = ModifiedOf(name_);
            c.change(Bytes(), ends);
            // Moves the modification time one second past the append, as a write after the next
            // clock tick would.
            if (laterProcess && c.timeMoves) SetModified(name_, {appended.tv_sec + 1, appended.tv_nsec});
            // Counter snapshot; the differences below count only this append.
            const TXQStream::TChainEndCounts before = TXQStream::ChainEndCounts();
            XError.Clear();
            const bool ok = Append("d");
            EXPECT_EQ(ok, c.appended == xeSuccess) << XError.GetMessage();
            if (!ok) {
                EXPECT_EQ(XError.GetCode(), c.appended);
            }
            const TXQStream::TChainEndCounts now = TXQStream::ChainEndCounts();
            // Taken rises by one exactly when the kept end served; Stored rises only when it came
            // from the attribute, that is, in the later process.
            EXPECT_EQ(now.Taken - before.Taken, c.taken ? 1u : 0u);
            EXPECT_EQ(now.Stored - before.Stored, c.taken && laterProcess ? 1u : 0u);
            if (ok) {
                int32_t code = -1;
                EXPECT_EQ(Texts(code), c.after);
                EXPECT_EQ(code, xeSuccess);
                // The end that append left serves the next process in turn.
                if (attributes) {
                    TXQStream::ForgetKeptChainEnds();
                    const uint64_t stored = TXQStream::ChainEndCounts().Stored;
                    ASSERT_TRUE(Append("e")) << XError.GetMessage();
                    EXPECT_EQ(TXQStream::ChainEndCounts().Stored - stored, 1u);
                    EXPECT_EQ(Texts(code).back(), "e");
                }
            }
        }
    }
}

}  // namespace
