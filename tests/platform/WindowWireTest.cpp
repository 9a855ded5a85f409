/*
 * Checks the wire record codec: WriteWireRecord turns a TWireRecord into bytes, and ReadWireRecord
 * parses one record from the front of a buffer. ReadWireRecord reports wrRecord, wrIncomplete or
 * wrMalformed, along with how many bytes it consumed and an error text. The tests cover round
 * trips, input that arrives a byte at a time, headers that must be refused, data of exactly the
 * size bound, and the fuzz seed files, each of which must parse as one whole record.
 */
#include "platform/WindowWire.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using platform::ReadWireRecord;
using platform::TWireKind;
using platform::TWireRecord;
using platform::TWireResult;
using platform::WriteWireRecord;

// WParam uses all 64 bits and LParam is negative, so a round trip also checks that neither is cut
// to a narrower width or loses its sign.
TWireRecord Sample(bool withData, std::string data = "abc")
{
    TWireRecord r;
    r.Kind = TWireKind::wkSend;
    r.Msg = 0xC001;
    r.WParam = 0x1122334455667788ull;
    r.LParam = -515;
    r.HasData = withData;
    r.DataTag = 7;
    if (withData) r.Data = std::move(data);
    return r;
}

TEST(WindowWireTest, RecordsRoundTrip)
{
    // Four records: no data, data, HasData with an empty string, and data with an embedded NUL,
    // which only comes back whole if a length rather than a terminator bounds the data.
    for (const TWireRecord& in : {Sample(false), Sample(true), Sample(true, ""), Sample(true, std::string("a\0b", 3))}) {
        // The eight bytes of "trailing" after the record must not be consumed, so used has to
        // equal the record's own length.
        const std::string bytes = WriteWireRecord(in) + "trailing";
        TWireRecord out;
        size_t used = 0;
        std::string error;
        ASSERT_EQ(ReadWireRecord(bytes, out, used, error), TWireResult::wrRecord) << error;
        EXPECT_EQ(used, bytes.size() - 8);
        EXPECT_EQ(out.Kind, in.Kind);
        EXPECT_EQ(out.Msg, in.Msg);
        EXPECT_EQ(out.WParam, in.WParam);
        EXPECT_EQ(out.LParam, in.LParam);
        EXPECT_EQ(out.HasData, in.HasData);
        EXPECT_EQ(out.DataTag, in.DataTag);
        EXPECT_EQ(out.Data, in.Data);
    }
}

TEST(WindowWireTest, TrickledBytesGiveTheRecordOnlyWhenComplete)
{
    const std::string bytes = WriteWireRecord(Sample(true, "hello"));
    // Every proper prefix, from zero bytes up to one short of the whole, must report wrIncomplete
    // and leave used at 0, so a caller can keep buffering and try again.
    for (size_t n = 0; n < bytes.size(); ++n) {
        TWireRecord out;
        size_t used = 0;
        std::string error;
        EXPECT_EQ(ReadWireRecord(bytes.substr(0, n), out, used, error), TWireResult::wrIncomplete) << n;
        EXPECT_EQ(used, 0u);
    }
}

TEST(WindowWireTest, MalformedRecordsAreRefused)
{
    const std::string good = WriteWireRecord(Sample(true));
    // Copies the good record and overwrites bytes at the given offset; the cases below use 0 for
    // the magic, 4 for the kind, 5 for the flags, 6 for reserved bytes and 36 for the data length.
    auto patched = [&](size_t at, std::string bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    struct Case {
        const char* Name;
        std::string Bytes;
        uint32_t Limit;
    };
    // "over the reader's limit" passes a limit of 2 against the three bytes of "abc", so the fifth
    // argument caps the data below MaxWireData.
    const Case cases[] = {
        {"other magic", patched(0, "QBWX"), platform::MaxWireData},
        {"garbage at once", "GET / HTTP/1.0", platform::MaxWireData},
        {"kind 0", patched(4, std::string(1, '\0')), platform::MaxWireData},
        {"kind 4", patched(4, "\x04"), platform::MaxWireData},
        {"unknown flag", patched(5, "\x03"), platform::MaxWireData},
        {"reserved bytes", patched(6, "\x01"), platform::MaxWireData},
        {"length without data flag", patched(5, std::string(1, '\0')), platform::MaxWireData},
        {"over the reader's limit", good, 2},
        // A length far beyond the bound is refused from the header alone, before any data.
        {"claims 4 GiB", patched(36, "\xff\xff\xff\xff").substr(0, platform::WireHeaderSize), platform::MaxWireData},
        {"claims 1 MiB + 1", patched(36, std::string("\x01\x00\x10\x00", 4)).substr(0, 40), platform::MaxWireData},
    };
    // Each case must give wrMalformed with an error text; for the truncated length cases this
    // means wrMalformed takes precedence over wrIncomplete.
    for (const Case& c : cases) {
        TWireRecord out;
        size_t used = 0;
        std::string error;
        EXPECT_EQ(ReadWireRecord(c.Bytes, out, used, error, c.Limit), TWireResult::wrMalformed) << c.Name;
        EXPECT_FALSE(error.empty()) << c.Name;
    }
}

TEST(WindowWireTest, DataOfExactlyTheBoundIsAccepted)
{
    // Data of exactly MaxWireData bytes must pass, so the bound is inclusive and only longer
    // lengths are refused.
    const std::string bytes = WriteWireRecord(Sample(true, std::string(platform::MaxWireData, 'x')));
    TWireRecord out;
    size_t used = 0;
    std::string error;
    ASSERT_EQ(ReadWireRecord(bytes, out, used, error), TWireResult::wrRecord);
    EXPECT_EQ(out.Data.size(), platform::MaxWireData);
}

TEST(WindowWireTest, TheFuzzSeedsAreRecords)
{
    // Each file in the seed folder must be exactly one complete record with nothing left over, and
    // the folder must hold at least four.
    const std::filesystem::path dir = std::filesystem::path(QB_TEST_DATA_DIR) / "fuzz" / "platform_windowwire";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TWireRecord out;
        size_t used = 0;
        std::string error;
        EXPECT_EQ(ReadWireRecord(bytes, out, used, error), TWireResult::wrRecord) << entry.path();
        EXPECT_EQ(used, bytes.size());
        ++seeds;
    }
    EXPECT_GE(seeds, 4);
}

}  // namespace
