// The chunked container: exact bytes of the layouts, the worked layout's structure, reading
// and writing through the public operations, header checks and Pack.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ContainerTestUtil.h"
#include "foundation/XBounds.h"
#include "foundation/XCrc.h"
#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "foundation/XStreams.h"

using namespace ctest;

namespace {

// Clears the shared XError before and after each test, so every error-code check sees only codes
// set inside that test.
class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override { XError.Clear(); }
    void TearDown() override { XError.Clear(); }
};

TEST_F(ContainerTest, EmptyContainerIsTheHeaderOnly)
{
    // Runs the same checks for both tag bases, "XX" with TXQStream and "Kv" with TKvQStream.
    for (const char* base : {"XX", "Kv"}) {
        SCOPED_TRACE(base);
        TMemoryStream s;
        // Holding the TKvQStream through a TXQStream pointer only compiles because TKvQStream
        // derives from TXQStream.
        std::unique_ptr<TXQStream> c(std::string(base) == "Kv" ? new TKvQStream : new TXQStream);
        // The first header field is the format version, as HeaderChecks shows; the other fields
        // are carried through unchanged and compared after reading.
        c->SetHeader({1, 8000, 2000, 500, 0, "Message Log"});
        ASSERT_TRUE(c->OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
        c->Close();
        EXPECT_EQ(s.DataString(), FileHeader(base, 8000, 2000, 500, 0, "Message Log"));
        // Closing with no groups writes only the header. Its 107 bytes are the offset at which the
        // first next pointer sits in every other layout here.
        EXPECT_EQ(s.Size(), 107);

        // The same object reopens for reading on the stream it just wrote.
        ASSERT_TRUE(c->OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
        // The open still returns true. The missing end chunk is only reported through XError, with
        // xeNoEndMarker.
        EXPECT_EQ(XError.GetCode(), xeNoEndMarker);
        EXPECT_EQ(c->Groups().Count(), 0);
        EXPECT_EQ(c->Header(), (TXRFileHeader{1, 8000, 2000, 500, 0, "Message Log"}));
    }
}

// One empty group gives header 107 + next pointer 16 + group chunk 93 + end chunk 16 = 232 bytes.
TEST_F(ContainerTest, OneGroupWithoutRecords)
{
    TMemoryStream s;
    TXQStream c;
    c.SetHeader({1, 100, 0, 0, 0, "Language"});
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
    ASSERT_TRUE(c.AddGroup("Language", "", nullptr, DefaultRaise));
    c.Close();
    // The next pointer holds 216 = 107 + 16 + 93, the offset just past the group chunk, where the
    // end chunk starts.
    const std::string expected = FileHeader("XX", 100, 0, 0, 0, "Language") + Next("XX", 216) +
                                 GroupChunk("XX", 1, "Language") + End("XX");
    EXPECT_EQ(s.Size(), 232);
    EXPECT_EQ(s.DataString(), expected);
}

// Walks the bytes of two records in one group. The first has two entries and the second has three,
// one of them empty.
TEST_F(ContainerTest, RecordLayoutFollowsTheWorkedExample)
{
    // The texts differ only in length and seed. The long table text is large enough that its
    // compressed size can be checked against its raw length.
    const std::string header = Text(193, 1), table = Text(27690, 2);
    const std::string item = Text(101, 3), bytes = Text(82, 4);
    TMemoryStream s;
    TXQStream c;
    c.SetHeader({1, 100, 2000, 500, 0, "Language"});
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
    ASSERT_TRUE(c.AddGroup("Language", "", nullptr, DefaultRaise));
    // Kind 4 and a declared count of 2 entries, which the chunk stores at offsets 248 and 258.
    ASSERT_TRUE(c.AddRecord("Language", 4, 2, nullptr, DefaultRaise));
    ASSERT_TRUE(c.WriteEntryString(-3, header, nullptr, DefaultRaise));
    ASSERT_TRUE(c.WriteEntryString(-2, table, nullptr, DefaultRaise));
    ASSERT_TRUE(c.EndRecord(nullptr, DefaultRaise));
    ASSERT_TRUE(c.AddRecord("Language", 4, 3, nullptr, DefaultRaise));
    // An empty entry with type -1 gets a descriptor of CRC 0 and size 0, and it adds no data
    // bytes.
    ASSERT_TRUE(c.WriteEntryString(-1, "", nullptr, DefaultRaise));
    ASSERT_TRUE(c.WriteEntryString(-4, item, nullptr, DefaultRaise));
    ASSERT_TRUE(c.WriteEntryString(-2, bytes, nullptr, DefaultRaise));
    ASSERT_TRUE(c.EndRecord(nullptr, DefaultRaise));
    c.Close();
    const std::string b = s.DataString();

    EXPECT_EQ(b.substr(0, 107), FileHeader("XX", 100, 2000, 500, 0, "Language"));
    EXPECT_EQ(b.substr(107, 16), Next("XX", 216));
    EXPECT_EQ(b.substr(123, 93), GroupChunk("XX", 1, "Language"));

    // First record: next pointer at 216, chunk at 232, table at 268, data from 300.
    EXPECT_EQ(b.substr(216, 4), "XXNQ");
    // The pointer is 4 tag bytes, then a 4-byte CRC, then the 8-byte offset, so the offset sits at
    // 216 + 8 = 224.
    const uint64_t next1 = U64At(b, 224);
    EXPECT_EQ(b.substr(216, 16), Next("XX", next1));
    EXPECT_EQ(b.substr(232, 4), "XXHQ");
    // The body CRC at 236 covers the 28 bytes 240..267, which include the table CRC at 240. The
    // table CRC must therefore be final before the body CRC is computed.
    EXPECT_EQ(U32At(b, 236), Crc(b.substr(240, 28))) << "body CRC";
    EXPECT_EQ(U32At(b, 240), Crc(b.substr(268, 32))) << "table CRC";
    EXPECT_EQ(U32At(b, 244), 1u) << "group id";
    EXPECT_EQ(U32At(b, 248), 4u) << "record kind";
    EXPECT_EQ(b[252], 0);
    EXPECT_EQ(b[253], 0) << "deleted flag";
    EXPECT_EQ(U32At(b, 254), 0u);
    // The entry count is a little-endian 16-bit value at 258..259.
    EXPECT_EQ(static_cast<unsigned char>(b[258]) | static_cast<unsigned char>(b[259]) << 8, 2) << "entry count";
    EXPECT_EQ(U64At(b, 260), 0u);
    // Each 16-byte descriptor is a CRC, a signed 32-bit type and a 64-bit stored size. The CRC is
    // taken over the bytes as written, not over the compressed form.
    EXPECT_EQ(U32At(b, 268), Crc(header));
    EXPECT_EQ(static_cast<int32_t>(U32At(b, 272)), -3);
    const uint64_t size0 = U64At(b, 276);
    EXPECT_EQ(U32At(b, 284), Crc(table));
    EXPECT_EQ(static_cast<int32_t>(U32At(b, 288)), -2);
    const uint64_t size1 = U64At(b, 292);
    // The data starts at 300, just after the two-entry table (268 + 2*16). The pointer skips
    // exactly the stored sizes: 300 + size0 + size1.
    EXPECT_EQ(next1, 300 + size0 + size1) << "the next pointer leads just past the entries";
    // Type -2 data is stored compressed, so its stored size is smaller than the 27690 raw bytes.
    EXPECT_LT(size1, 27690u) << "compressed";

    // Second record: three entries, the empty text taking no bytes.
    const size_t n2 = static_cast<size_t>(next1);
    EXPECT_EQ(b.substr(n2 + 16, 4), "XXHQ");
    const size_t t2 = n2 + 16 + 36;
    EXPECT_EQ(U32At(b, t2), 0u);
    EXPECT_EQ(static_cast<int32_t>(U32At(b, t2 + 4)), -1);
    EXPECT_EQ(U64At(b, t2 + 8), 0u);
    EXPECT_EQ(U32At(b, t2 + 16), Crc(item));
    EXPECT_EQ(U32At(b, t2 + 32), Crc(bytes));
    const uint64_t next2 = U64At(b, n2 + 8);
    // The data starts after three descriptors (t2 + 48). Only the second and third entries add
    // bytes, because the empty first has size 0.
    EXPECT_EQ(next2, t2 + 48 + U64At(b, t2 + 24) + U64At(b, t2 + 40));
    // After the last record the pointer leads straight to the end chunk, and nothing follows it.
    EXPECT_EQ(b.substr(static_cast<size_t>(next2)), End("XX"));

    // And it reads back.
    TXQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    // With an end chunk present, a clean open leaves xeSuccess.
    EXPECT_EQ(XError.GetCode(), xeSuccess);
    EXPECT_TRUE(r.EndSeen());
    std::string text;
    // The arguments are group name, record index, then entry index. Entry 1 of record 0 is the
    // compressed table text, inflated back.
    ASSERT_TRUE(r.ReadEntryString("Language", 0, 1, text, nullptr, DefaultRaise));
    EXPECT_EQ(text, table);
    ASSERT_TRUE(r.ReadEntryString("Language", 1, 0, text, nullptr, DefaultRaise));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(r.ReadEntryString("Language", 1, 2, text, nullptr, DefaultRaise));
    EXPECT_EQ(text, bytes);
    // Record index 2 is past the two records and fails with xeRead. Entry 3 of a three-entry
    // record and an unknown group also fail.
    EXPECT_FALSE(r.ReadEntryString("Language", 2, 0, text, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_FALSE(r.ReadEntryString("Language", 1, 3, text, nullptr, DefaultRaise));
    EXPECT_FALSE(r.ReadEntryString("Other", 0, 0, text, nullptr, DefaultRaise));
}

// The same 5000 bytes are written as a type -2 entry and a type 2 entry. This shows that the CRC
// covers the uncompressed bytes and that only type -2 is compressed.
TEST_F(ContainerTest, RawAndCompressedEntriesShareTheirCrc)
{
    const std::string data = Text(5000, 9);
    TMemoryStream s;
    TKvQStream c;
    // WriteContainer puts the one record into the group that the read side finds as "G".
    WriteContainer(c, s, {{{-2, data}, {2, data}, {0, ""}}});
    TKvQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    const TXRHeaderObject& rec = *r.Groups().FindByName("G")->Records.Record(0);
    EXPECT_EQ(rec.Entries[0].Crc, rec.Entries[1].Crc);
    EXPECT_LT(rec.Entries[0].Size, 5000u);
    EXPECT_EQ(rec.Entries[1].Size, 5000u);
    // A type 0 entry with no data keeps an all-zero descriptor.
    EXPECT_EQ(rec.Entries[2], (TXREntry{0, 0, 0}));
    std::string a, b;
    // The target stream starts with unrelated bytes. Equality below shows that ReadEntry replaces
    // the stream's contents rather than appending to them.
    TMemoryStream into("stale bytes that must go");
    ASSERT_TRUE(r.ReadEntry("G", 0, 0, into, nullptr, DefaultRaise));
    EXPECT_EQ(into.DataString(), data);
    ASSERT_TRUE(r.ReadEntryString("G", 0, 1, b, nullptr, DefaultRaise));
    EXPECT_EQ(b, data);
    // The wrong tag base does not read it.
    TXQStream x;
    // A "Kv" file opened through the "XX" class fails with xeCrcMismatch and leaves the object
    // closed.
    EXPECT_FALSE(x.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
    EXPECT_FALSE(x.IsOpen());
}

// Covers name cutting, duplicate groups, entry-count limits and record nesting on write, and what
// a read-only container allows.
TEST_F(ContainerTest, WritingRules)
{
    TMemoryStream s;
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
    const std::string longName(60, 'n');
    ASSERT_TRUE(c.AddGroup(longName, "", nullptr, DefaultRaise));
    // Group names keep at most 50 characters; the extra 10 are dropped.
    EXPECT_EQ(c.Groups().Group(0)->Name(), longName.substr(0, 50)) << "stored cut to 50";
    ASSERT_TRUE(c.AddGroup("A", "", nullptr, DefaultRaise));
    ASSERT_TRUE(c.AddGroup("A", "", nullptr, DefaultRaise));
    EXPECT_EQ(c.Groups().Count(), 2) << "an existing name adds nothing";
    // Ids follow the order of adding: the long-named group got 1 and "A" got 2. The duplicate add
    // did not take an id.
    EXPECT_EQ(c.Groups().FindByName("A")->Id(), 2u);
    EXPECT_FALSE(c.AddRecord("missing", 4, 1, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeWrite);

    ASSERT_TRUE(c.AddRecord("A", 2001, 1, nullptr, DefaultRaise));
    ASSERT_TRUE(c.WriteEntryString(-1, "one", nullptr, DefaultRaise));
    // The record declared one entry, so a second write is refused with xeWrite while the record
    // stays open.
    EXPECT_FALSE(c.WriteEntryString(-1, "two", nullptr, DefaultRaise)) << "more entries than the count";
    EXPECT_EQ(XError.GetCode(), xeWrite);
    // InnerRaise turns the same refusal into an EXError throw, where DefaultRaise returns false.
    EXPECT_THROW(c.WriteEntryString(-1, "two", nullptr, InnerRaise), EXError);
    ASSERT_TRUE(c.EndRecord(nullptr, DefaultRaise));
    // EndRecord with no record open fails.
    EXPECT_FALSE(c.EndRecord(nullptr, DefaultRaise)) << "no record open";

    // Fewer entries than the count: the rest read as empty entries.
    ASSERT_TRUE(c.AddRecord("A", 2001, 3, nullptr, DefaultRaise));
    ASSERT_TRUE(c.WriteEntryString(-1, "x", nullptr, DefaultRaise));
    ASSERT_TRUE(c.EndRecord(nullptr, DefaultRaise));
    c.Close();

    TXQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    std::string t;
    // Entry 2 of the record declared with three entries but given one reads back empty instead of
    // failing.
    ASSERT_TRUE(r.ReadEntryString("A", 1, 2, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, "");
    EXPECT_EQ(r.Groups().FindByName("A")->Records.Record(0)->Body.Kind, 2001u);
    // A container opened only for reading refuses a new group. Asking for an existing one succeeds
    // and leaves xeSuccess.
    EXPECT_FALSE(r.AddGroup("B", "", nullptr, DefaultRaise)) << "not open for writing";
    EXPECT_TRUE(r.AddGroup("A", "", nullptr, DefaultRaise)) << "an existing group is there at once";
    EXPECT_EQ(XError.GetCode(), xeSuccess);
    // Lookup compares against the stored 50-character name, so the 60-character original finds
    // nothing.
    EXPECT_EQ(r.Groups().FindByName(longName), nullptr) << "a cut name is not found by its full name";
}

TEST_F(ContainerTest, ContainerInsideALargerStream)
{
    // The container is written after 1000 filler bytes that already fill the stream.
    TMemoryStream s(std::string(1000, '#'));
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 1000, nullptr, DefaultRaise));
    ASSERT_TRUE(c.AddGroup("G", "", nullptr, DefaultRaise));
    ASSERT_TRUE(c.AddRecord("G", 4, 1, nullptr, DefaultRaise));
    ASSERT_TRUE(c.WriteEntryString(-1, "inside", nullptr, DefaultRaise));
    ASSERT_TRUE(c.EndRecord(nullptr, DefaultRaise));
    c.Close();
    const std::string b = s.DataString();
    EXPECT_EQ(b.substr(0, 1000), std::string(1000, '#'));
    // The first next pointer at 1000 + 107 still holds 216, because offsets are relative to the
    // base passed to OpenStream.
    EXPECT_EQ(b.substr(1107, 16), Next("XX", 216)) << "offsets count from the container's start";

    TXQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 1000, nullptr, DefaultRaise));
    std::string t;
    ASSERT_TRUE(r.ReadEntryString("G", 0, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, "inside");
    // Opening at base 0 lands on the filler, not a header, so it fails.
    EXPECT_FALSE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
}

// The low-level calls write a record for group id 1 before any chunk for that group exists. The
// chunk appended later gives the group its name.
TEST_F(ContainerTest, RecordBeforeItsGroupChunkJoinsIt)
{
    // Group 1's chunk comes after a record of group 1.
    TMemoryStream s;
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
    c.BeginRecord(1, 4, 1, nullptr);
    c.PutEntryBuffer(-1, "early", 5, nullptr);
    c.CloseRecord(nullptr);
    // The record alone creates a group entry, and HasChunk stays false until AppendGroup writes
    // the chunk.
    ASSERT_EQ(c.Groups().Count(), 1);
    EXPECT_FALSE(c.Groups().Group(0)->HasChunk());
    c.AppendGroup(1, "Late", nullptr, nullptr);
    c.Close();

    TXQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    ASSERT_EQ(r.Groups().Count(), 1);
    // On reading, the record is joined to the group whose chunk came after it, so it is found
    // under "Late".
    const TXRGroupObject* g = r.Groups().FindByName("Late");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Records.Count(), 1);
    std::string t;
    ASSERT_TRUE(r.ReadEntryString("Late", 0, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, "early");
}

TEST_F(ContainerTest, GroupDataRoundTrip)
{
    // AddGroupData stores a stream's contents with a group chunk. Reading restores them into the
    // group's Data.
    const std::string data = Text(3000, 5);
    TMemoryStream s;
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
    TMemoryStream d(data);
    ASSERT_TRUE(c.AddGroupData("D", &d, nullptr, DefaultRaise));
    c.Close();
    TXQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    const TXRGroupObject* g = r.Groups().FindByName("D");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Data.DataString(), data);
    // DataCrc is the CRC of the original bytes. DataSize is only checked to be nonzero, because
    // the stored size need not equal the 3000 raw bytes.
    EXPECT_EQ(g->Body.DataCrc, Crc(data));
    EXPECT_GT(g->Body.DataSize, 0u);
}

TEST_F(ContainerTest, HeaderChecks)
{
    TMemoryStream s;
    TKvQStream c;
    // Version 7 is not kept; the stored format version is forced to 1.
    c.SetHeader({7, 8000, 2000, 500, 0, "Filter"});
    EXPECT_EQ(c.Header().FormatVersion, 1u);
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
    c.Close();

    TKvQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    EXPECT_TRUE(r.CheckHeader({1, 8000, 2000, 500, 0, "Filter"}, DefaultRaise));
    // CheckHeader compares the whole header, with the name compared case-sensitively. A mismatch
    // sets xeWrongKind.
    EXPECT_FALSE(r.CheckHeader({1, 8000, 2000, 500, 0, "filter"}, DefaultRaise)) << "name with case";
    EXPECT_EQ(XError.GetCode(), xeWrongKind);
    // MatchHeader compares the four numeric fields after the version. A match resets XError to
    // xeSuccess.
    EXPECT_TRUE(r.MatchHeader(8000, 2000, 500, 0, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeSuccess) << "a match clears";
    EXPECT_FALSE(r.MatchHeader(8000, 2000, 500, 2, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeWrongKind);
    // MatchKind compares only the first three of those fields. With InnerRaise, a mismatch throws
    // EXError.
    EXPECT_TRUE(r.MatchKind(8000, 2000, 500, DefaultRaise));
    EXPECT_THROW(r.MatchKind(100, 2000, 500, InnerRaise), EXError);
    r.Close();
    // A closed container matches nothing.
    EXPECT_FALSE(r.MatchKind(8000, 2000, 500, DefaultRaise)) << "closed";

    // OnCheckHeader may refuse a header that passed the container's own checks.
    r.OnCheckHeader = [](TObject* sender, bool& accept) {
        accept = static_cast<TXRStream*>(sender)->Header().Name == "Account";
    };
    EXPECT_FALSE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
    EXPECT_FALSE(r.IsOpen());
    // An exception thrown from the handler is caught inside OpenStream and gives the same failure
    // and code.
    r.OnCheckHeader = [](TObject*, bool&) { throw EConvertError("refused"); };
    EXPECT_FALSE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
}

TEST_F(ContainerTest, PackGathersRecordsAndLeavesOutDeletedOnes)
{
    TMemoryStream s;
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(xrmCreate | xrmWrite, &s, 0, nullptr, DefaultRaise));
    c.AddGroup("A", "", nullptr, DefaultRaise);
    c.AddGroup("B", "", nullptr, DefaultRaise);
    // The records alternate A, B, A, B. Each text ends with the stream size at write time, so
    // every record's text is distinct.
    for (const char* rec : {"A", "B", "A", "B"}) {
        c.AddRecord(rec, 4, 1, nullptr, DefaultRaise);
        c.WriteEntryString(-1, std::string(rec) + std::to_string(s.Size()), nullptr, DefaultRaise);
        c.EndRecord(nullptr, DefaultRaise);
    }
    c.Close();
    // Mark the second record of A (the third record chunk) deleted, with a fresh body CRC.
    TXQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    // Position is the record chunk's offset, not its next pointer's offset. The deleted flag
    // therefore sits at Position + 21, matching 253 - 232 in the worked layout.
    const uint64_t pos = r.Groups().FindByName("A")->Records.Record(1)->Position;
    std::string b = s.DataString();
    b[pos + 21] = 1;
    // The body CRC at Position + 4 is recomputed over the 28 bytes from Position + 8. Otherwise
    // the edited chunk would fail its CRC.
    FixCrc(b, pos + 4, pos + 8, 28);
    TMemoryStream edited(b);
    // Reopening on the edited copy replaces the state loaded from the original stream.
    ASSERT_TRUE(r.OpenStream(xrmRead, &edited, 0, nullptr, DefaultRaise));
    std::string a0, b0, b1;
    r.ReadEntryString("A", 0, 0, a0, nullptr, DefaultRaise);
    r.ReadEntryString("B", 0, 0, b0, nullptr, DefaultRaise);
    r.ReadEntryString("B", 1, 0, b1, nullptr, DefaultRaise);

    // The target starts with 100000 filler bytes. The end-chunk check below shows that Pack leaves
    // none of the filler after the packed data.
    TMemoryStream packed(std::string(100000, 'x'));
    ASSERT_TRUE(r.Pack(packed, nullptr, DefaultRaise));
    TXQStream p;
    ASSERT_TRUE(p.OpenStream(xrmRead, &packed, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeSuccess);
    ASSERT_EQ(p.Groups().Count(), 2);
    // The deleted record is left out, so A keeps one record and B keeps both.
    EXPECT_EQ(p.Groups().FindByName("A")->Records.Count(), 1);
    EXPECT_EQ(p.Groups().FindByName("B")->Records.Count(), 2);
    std::string t;
    ASSERT_TRUE(p.ReadEntryString("A", 0, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, a0);
    ASSERT_TRUE(p.ReadEntryString("B", 1, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, b1);
    // Records follow their group: A's group, A's record, B's group, B's two records.
    const TXRGroupObject* ga = p.Groups().FindByName("A");
    const TXRGroupObject* gb = p.Groups().FindByName("B");
    // Pack writes each group's chunk followed by its records, so A's only record comes before B's
    // group chunk.
    EXPECT_LT(ga->Records.Record(0)->Position, gb->Position);
    // The 107-byte file header is copied unchanged.
    EXPECT_EQ(packed.DataString().substr(0, 107), b.substr(0, 107));
    EXPECT_EQ(packed.DataString().substr(static_cast<size_t>(packed.Size() - 16)), End("XX"));

    TXQStream closed;
    // Packing a container that was never opened fails with xeRead.
    EXPECT_FALSE(closed.Pack(packed, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeRead);
}

// Records of any number of entries, those held in the record's list itself and those held
// on the heap, read back with their descriptors in order.
TEST_F(ContainerTest, RecordsOfEveryEntryCountReadBack)
{
    // The counts 0 and 1, the in-place capacity and one past it, and 70 move entry lists between
    // in-place and heap storage. The final 2 returns to a small list after the heap cases.
    const std::vector<size_t> counts = {0, 1, TXREntryList::kInPlace, TXREntryList::kInPlace + 1, 70, 2};
    std::vector<std::vector<Entry>> records;
    for (size_t n : counts) {
        std::vector<Entry> rec;
        // Even indices get type 2 (raw) and odd ones type -2 (compressed). Lengths of 10 + i and
        // per-record seeds keep every entry distinct.
        for (size_t i = 0; i < n; ++i) rec.push_back({i % 2 ? -2 : 2, Text(10 + i, static_cast<int>(n + i))});
        records.push_back(rec);
    }
    TMemoryStream s;
    TKvQStream c;
    WriteContainer(c, s, records);
    TKvQStream r;
    ASSERT_TRUE(r.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
    const TXRHeaderList& read = r.Groups().FindByName("G")->Records;
    ASSERT_EQ(read.Count(), static_cast<int>(counts.size()));
    for (size_t k = 0; k < counts.size(); ++k) {
        SCOPED_TRACE("record " + std::to_string(k) + " of " + std::to_string(counts[k]) + " entries");
        const TXRHeaderObject& rec = *read.Record(static_cast<int>(k));
        ASSERT_EQ(rec.Count(), counts[k]);
        size_t seen = 0;
        // Iterating Entries yields descriptors in write order. The parallel index seen checks each
        // against its source.
        for (const TXREntry& e : rec.Entries) {
            EXPECT_EQ(e.Type, records[k][seen].type);
            EXPECT_EQ(e.Crc, Crc32Of(records[k][seen].bytes.data(), static_cast<int64_t>(records[k][seen].bytes.size())));
            ++seen;
        }
        EXPECT_EQ(seen, counts[k]);
        for (size_t i = 0; i < counts[k]; ++i) {
            std::string bytes;
            ASSERT_TRUE(r.ReadEntryString("G", static_cast<int>(k), static_cast<int>(i), bytes, nullptr, DefaultRaise));
            EXPECT_EQ(bytes, records[k][i].bytes);
        }
    }
    // A list takes any count after any other: its descriptors are those it was given last.
    TXREntryList list;
    // The counts cross the in-place limit both ways. Each count gets a different value, so any
    // descriptor left over from an earlier assign would fail the comparison.
    for (size_t n : {size_t{5}, size_t{0}, size_t{2}, size_t{4}, size_t{3}, size_t{70}, size_t{1}}) {
        // The fields are CRC n, type -1 and size 3n.
        const TXREntry value{static_cast<uint32_t>(n), -1, n * 3};
        list.assign(n, value);
        ASSERT_EQ(list.size(), n);
        EXPECT_EQ(std::span<const TXREntry>(list).size(), n);
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(list[i], value) << n;
    }
}

TEST_F(ContainerTest, LittleEndianCursorAndBounds)
{
    // Bytes writes little-endian, giving 1 + 2 + 4 + 8 = 15 bytes.
    const std::string b = Bytes().u8(1).u16(0x0302).u32(0x07060504).u64(0x0F0E0D0C0B0A0908ull).s;
    // The second argument is a base offset added to positions in error reports.
    TLEReader r(b, 100);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U16(), 0x0302);
    EXPECT_EQ(r.U32(), 0x07060504u);
    EXPECT_TRUE(r.Ok());
    // After 7 bytes, this U32 takes the first four bytes of the u64 and leaves 4 bytes.
    EXPECT_EQ(r.U32(), 0x0B0A0908u);
    EXPECT_EQ(r.U64(), 0u) << "past the end";
    EXPECT_FALSE(r.Ok());
    // The failing U64 started at position 11, reported as 100 + 11 = 111.
    EXPECT_EQ(r.ErrorOffset(), 111u);
    // Once a read has failed, later reads return 0 and the first error's offset is kept.
    EXPECT_EQ(r.U8(), 0) << "the first error sticks";
    EXPECT_NE(r.Error().find("offset 111"), std::string::npos);

    // Seven bytes take exactly the u8, u16 and u32, so Left reaches 0 with no error.
    TLEReader exact(b.data(), 7);  // the last read ends at the last byte
    EXPECT_EQ(exact.U8(), 1);
    EXPECT_EQ(exact.U16(), 0x0302);
    EXPECT_EQ(exact.U32(), 0x07060504u);
    EXPECT_TRUE(exact.Ok());
    EXPECT_EQ(exact.Left(), 0u);

    // RangeFits(start, length, limit) accepts 10 + 5 ≤ 15 and rejects 10 + 6. A sum that would
    // wrap past UINT64_MAX, a negative start, or any overrun is rejected, while an empty range at
    // the limit fits.
    EXPECT_TRUE(RangeFits(uint64_t{10}, uint64_t{5}, uint64_t{15}));
    EXPECT_FALSE(RangeFits(uint64_t{10}, uint64_t{6}, uint64_t{15}));
    EXPECT_FALSE(RangeFits(UINT64_MAX - 1, uint64_t{4}, UINT64_MAX)) << "no wrap-around";
    EXPECT_FALSE(RangeFits(int64_t{-1}, int64_t{1}, int64_t{10}));
    EXPECT_TRUE(RangeFits(int64_t{10}, int64_t{0}, int64_t{10}));
}

TEST_F(ContainerTest, OffsetCrcIsZlibsCrcOfTheEightOffsetBytes)
{
    // The fixed cases cover zero, byte boundaries, the top bit, all ones and distinct bytes, plus
    // 107 and 216 from the layouts.
    std::vector<uint64_t> offsets = {0, 1, 107, 216, 0xFF, 0x100, 0x8000000000000000ull, UINT64_MAX,
                                     0x0102030405060708ull};
    // An xorshift generator from a fixed seed adds 2000 values. Even steps shift right by i % 64
    // so that small magnitudes are covered too.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        offsets.push_back(i % 2 ? x : x >> (i % 64));
    }
    for (const uint64_t offset : offsets) {
        const std::string bytes = Bytes().u64(offset).s;
        // XROffsetCrc must equal zlib's CRC-32 of the offset's eight little-endian bytes.
        ASSERT_EQ(XROffsetCrc(offset), Crc32Of(bytes.data(), 8)) << offset;
    }
    // XREncodeNext builds the 16-byte next pointer: the tag, the CRC of the offset bytes, then the
    // offset.
    EXPECT_EQ(XREncodeNext(0x514E764B, 216), Bytes().u32(0x514E764B).u32(Crc32Of(Bytes().u64(216).s.data(), 8)).u64(216).s);
}

TEST_F(ContainerTest, ReadsContainersOfAnotherWriter)
{
    // Files made by a separate script straight from the layout tables (also the fuzz seeds).
    const std::string dir = std::string(QB_TEST_DATA_DIR) + "/fuzz/foundation_container/";
    for (const char* base : {"XX", "Kv"}) {
        SCOPED_TRACE(base);
        TMemoryStream s;
        s.LoadFromFile(dir + "records_" + base);
        std::unique_ptr<TXQStream> c(std::string(base) == "Kv" ? new TKvQStream : new TXQStream);
        // Files from another writer must open cleanly and match the same numeric header fields
        // used above.
        ASSERT_TRUE(c->OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
        EXPECT_EQ(XError.GetCode(), xeSuccess);
        EXPECT_TRUE(c->MatchHeader(8000, 2000, 500, 0, DefaultRaise));
        std::string t;
        ASSERT_TRUE(c->ReadEntryString("G", 0, 0, t, nullptr, DefaultRaise));
        EXPECT_EQ(t, "acct");
        ASSERT_TRUE(c->ReadEntryString("G", 0, 1, t, nullptr, DefaultRaise));
        std::string object;
        for (int i = 0; i < 20; ++i) object += "object text ";
        EXPECT_EQ(t, object);
        ASSERT_TRUE(c->ReadEntryString("G", 1, 1, t, nullptr, DefaultRaise));
        EXPECT_EQ(t, "raw");
        ASSERT_TRUE(c->ReadEntryString("H", 0, 0, t, nullptr, DefaultRaise));
        EXPECT_EQ(t, std::string(300, 'x'));
        std::string data;
        for (int i = 0; i < 5; ++i) data += "groupdata";
        // Group "H" also carries group data, which reads back as "groupdata" repeated five times.
        EXPECT_EQ(c->Groups().FindByName("H")->Data.DataString(), data);

        // LoadFromFile replaces the stream's bytes, and OpenStream on the same object then reads
        // the new file.
        s.LoadFromFile(dir + "orphan_" + base);
        ASSERT_TRUE(c->OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise));
        // This file has no end chunk. It still opens, and its record written before the group
        // chunk is found under "Late".
        EXPECT_EQ(XError.GetCode(), xeNoEndMarker);
        ASSERT_TRUE(c->ReadEntryString("Late", 0, 0, t, nullptr, DefaultRaise));
        EXPECT_EQ(t, "a");
    }
}

}  // namespace
