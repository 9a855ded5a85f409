// A container file larger than the slices a reader maps in at a time and than the buffer
// the append walk reads through: every record reads back whole, in file order and in any
// other, and an append that walks the chain finds its end and every group.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "foundation/XStreamView.h"
#include "foundation/XStreams.h"
#include "support/TempRoot.h"

namespace {

// Bytes that differ at every position of a record and from record to record.
std::string Pattern(int record, size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 2654435761u * static_cast<uint32_t>(record + 1);
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

class LargeContainerTest : public ::testing::Test {
protected:
    // Each test has a folder of its own: the tests of this file run side by side.
    void SetUp() override { name_ = root_.Path() + "large.dat"; }
    void TearDown() override { XError.Clear(); }

    // Size of record r's one raw entry: most a few kilobytes, one larger than a slice.
    static size_t SizeOf(int r) { return r == kBig ? static_cast<size_t>(TStreamView::kSlice) + 12345 : 1000 + r % 7 * 700; }
    static constexpr int kRecords = 4000;
    static constexpr int kBig = 1500;

    void Write() const
    {
        TKvQStream w;
        ASSERT_TRUE(w.OpenFile(xrmCreate | xrmWrite, name_, 0, nullptr, DefaultRaise));
        ASSERT_TRUE(w.AddGroup("G", "", nullptr, DefaultRaise));
        for (int r = 0; r < kRecords; ++r) {
            // A second group's chunk lies deep inside the file.
            if (r == 3000) { ASSERT_TRUE(w.AddGroup("H", "data of H", nullptr, DefaultRaise)); }
            ASSERT_TRUE(w.AddRecord("G", 7, 1, nullptr, DefaultRaise));
            ASSERT_TRUE(w.WriteEntryString(1, Pattern(r, SizeOf(r)), nullptr, DefaultRaise));
            ASSERT_TRUE(w.EndRecord(nullptr, DefaultRaise));
        }
        w.Close();
    }

    qbtest::TempRoot root_;
    std::string name_;
};

TEST_F(LargeContainerTest, RecordsReadBackInAnyOrder)
{
    Write();
    ASSERT_GT(std::filesystem::file_size(name_), 3u * static_cast<uintmax_t>(TStreamView::kSlice));
    TKvQStream r;
    ASSERT_TRUE(r.OpenFile(xrmRead, name_, 0, nullptr, DefaultRaise));
    ASSERT_EQ(r.Groups().Count(), 2);
    ASSERT_EQ(r.Groups().FindByName("G")->Records.Count(), kRecords);
    std::string t;
    // In file order, then backwards, then jumping between the ends: pages let go of come back.
    std::vector<int> order;
    for (int i = 0; i < kRecords; ++i) order.push_back(i);
    for (int i = kRecords - 1; i >= 0; i -= 37) order.push_back(i);
    for (int i = 0; i < 200; ++i) order.push_back(i % 2 ? i : kRecords - 1 - i);
    for (const int i : order) {
        ASSERT_TRUE(r.ReadEntryString("G", i, 0, t, nullptr, DefaultRaise)) << i;
        ASSERT_EQ(t, Pattern(i, SizeOf(i))) << i;
    }
    r.Close();
}

TEST_F(LargeContainerTest, AppendWalkFindsTheEndAndEveryGroup)
{
    Write();
    // Something else touched the file: no end kept or stored with it may be taken.
    TXQStream::ForgetKeptChainEnds();
    std::filesystem::last_write_time(name_, std::filesystem::last_write_time(name_) + std::chrono::hours(1));
    const TXQStream::TChainEndCounts before = TXQStream::ChainEndCounts();
    {
        TKvQStream a;
        ASSERT_TRUE(a.OpenFileAppend(xrmOpenOrCreate | xrmRead | xrmWrite, name_, 0, nullptr, DefaultRaise));
        EXPECT_EQ(a.Groups().Count(), 2);
        // The group that the walk found deep in the file takes the record; no third is made.
        ASSERT_TRUE(a.AddGroup("H", "", nullptr, DefaultRaise));
        ASSERT_TRUE(a.AddRecord("H", 7, 1, nullptr, DefaultRaise));
        ASSERT_TRUE(a.WriteEntryString(1, "appended", nullptr, DefaultRaise));
        ASSERT_TRUE(a.EndRecord(nullptr, DefaultRaise));
        a.Close();
    }
    const TXQStream::TChainEndCounts after = TXQStream::ChainEndCounts();
    EXPECT_EQ(after.Taken, before.Taken);    // the chain was walked,
    EXPECT_EQ(after.Stored, before.Stored);  // not taken from a kept or stored end
    TKvQStream r;
    ASSERT_TRUE(r.OpenFile(xrmRead, name_, 0, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeSuccess);
    ASSERT_EQ(r.Groups().Count(), 2);
    ASSERT_EQ(r.Groups().FindByName("G")->Records.Count(), kRecords);
    ASSERT_EQ(r.Groups().FindByName("H")->Records.Count(), 1);
    std::string t;
    ASSERT_TRUE(r.ReadEntryString("H", 0, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, "appended");
    ASSERT_TRUE(r.ReadEntryString("G", kRecords - 1, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, Pattern(kRecords - 1, SizeOf(kRecords - 1)));
    r.Close();
}

}  // namespace

// A reader that reads each record once lets go of it after reading (a load of many records):
// the rest still read whole across the slices, and a record let go of is refused clearly,
// by a read and by a packed copy, which would lose it.
TEST_F(LargeContainerTest, RecordsLetGoOfAfterReadingAreRefusedClearly)
{
    Write();
    TKvQStream r;
    ASSERT_TRUE(r.OpenFile(xrmRead, name_, 0, nullptr, DefaultRaise));
    TXRHeaderList& records = r.Groups().FindByName("G")->Records;
    std::string t;
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_TRUE(r.ReadEntryString("G", i, 0, t, nullptr, DefaultRaise)) << i;
        ASSERT_EQ(t, Pattern(i, SizeOf(i))) << i;
        if (i != kRecords - 1) records.Release(i);
    }
    EXPECT_EQ(records.Count(), kRecords);
    EXPECT_EQ(records.Record(kBig), nullptr);
    EXPECT_TRUE(records.AnyReleased());
    EXPECT_FALSE(r.ReadEntryString("G", kBig, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_NE(XError.GetMessage().find("record 1500 was let go"), std::string::npos) << XError.GetMessage();
    EXPECT_TRUE(t.empty());
    ASSERT_TRUE(r.ReadEntryString("G", kRecords - 1, 0, t, nullptr, DefaultRaise));
    EXPECT_EQ(t, Pattern(kRecords - 1, SizeOf(kRecords - 1)));

    TMemoryStream packed;
    EXPECT_FALSE(r.Pack(packed, nullptr, DefaultRaise));
    EXPECT_NE(XError.GetMessage().find("let go"), std::string::npos) << XError.GetMessage();
    EXPECT_EQ(packed.Size(), 0);
    r.Close();
}
