#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/XBlocks.h"
#include "foundation/XCrc.h"
#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XStreams.h"
#include "foundation/XZStreams.h"

namespace {

// Bytes that compress but not to nothing: text with some variation.
std::string SampleBytes(size_t n)
{
    std::string s;
    s.reserve(n);
    uint32_t x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += "Subject: offer " + std::to_string((x >> 16) % 1000) + "\n";
    }
    s.resize(n);
    return s;
}

std::string ZlibCompress(const std::string& plain)
{
    uLongf len = compressBound(static_cast<uLong>(plain.size()));
    std::string out(len, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(plain.data()),
                       static_cast<uLong>(plain.size())),
              Z_OK);
    out.resize(len);
    return out;
}

class CrcBlocksTest : public ::testing::Test {
protected:
    void SetUp() override { XError.Clear(); }
    void TearDown() override { XError.Clear(); }
};

TEST_F(CrcBlocksTest, Crc32CheckValuesAndRanges)
{
    uint32_t crc = 1;
    ASSERT_TRUE(CalcCRC32("123456789", 9, crc, DefaultRaise));
    EXPECT_EQ(crc, 0xCBF43926u);
    ASSERT_TRUE(CalcCRC32(nullptr, 0, crc, DefaultRaise));
    EXPECT_EQ(crc, 0u);

    // A range that ends before the end of the stream covers exactly that range; one that runs
    // past the end stops there.
    TMemoryStream s("xx123456789yy");
    ASSERT_TRUE(StreamCRC32(s, crc, DefaultRaise, 2, 9));
    EXPECT_EQ(crc, 0xCBF43926u);
    ASSERT_TRUE(StreamCRC32(s, crc, DefaultRaise, 11, 100));
    EXPECT_EQ(crc, Crc32Of("yy", 2));
    ASSERT_TRUE(StreamCRC32All(s, crc, DefaultRaise));
    EXPECT_EQ(crc, Crc32Of("xx123456789yy", 13));

    // Larger than one read block of 8192 bytes.
    const std::string big = SampleBytes(30000);
    TMemoryStream b(big);
    ASSERT_TRUE(StreamCRC32All(b, crc, DefaultRaise));
    EXPECT_EQ(crc, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(big.data()), 30000)));
}

// The CRC is computed by libdeflate: it must give zlib's value for every length and alignment,
// or files written earlier would read as damaged.
TEST_F(CrcBlocksTest, CrcGivesZlibsValue)
{
    std::string bytes = SampleBytes((1u << 20) + 64);
    for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 131u);  // all byte values
    const auto zlibCrc = [](const char* p, size_t n) {
        return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(p), n));
    };
    const size_t lengths[] = {0, 1, 2, 3, 7, 8, 15, 16, 31, 33, 63, 64, 65, 127, 255, 257, 1023, 4097, 65537, 1u << 20};
    for (const size_t length : lengths) {
        for (const size_t start : {0, 1, 3, 8, 13}) {
            const char* p = bytes.data() + start;
            EXPECT_EQ(Crc32Of(p, static_cast<int64_t>(length)), zlibCrc(p, length))
                << "length " << length << " from " << start;
        }
    }
    EXPECT_EQ(Crc32Of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Of(nullptr, 0), 0u);
    EXPECT_EQ(Crc32Of(bytes.data(), -1), 0u);
}

TEST_F(CrcBlocksTest, Crc32FailuresAndClearing)
{
    uint32_t crc = 0;
    XError.SetError(xeWrite, 0, "", false);
    EXPECT_TRUE(CalcCRC32("a", 1, crc, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeSuccess) << "success clears XError";

    EXPECT_FALSE(CalcCRC32(nullptr, 5, crc, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeCrcRead);
    TMemoryStream s("abc");
    EXPECT_FALSE(StreamCRC32(s, crc, DefaultRaise, -1, 2));
    EXPECT_EQ(XError.GetCode(), xeCrcRead);

    EXPECT_FALSE(CheckCRC32("123456789", 9, 0xCBF43927u, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
    EXPECT_TRUE(CheckStreamCRC32(s, Crc32Of("abc", 3), DefaultRaise));
    EXPECT_FALSE(CheckStreamCRC32(s, 0, DefaultRaise));
    EXPECT_EQ(XError.GetCode(), xeCrcMismatch);
    EXPECT_THROW(CheckCRC32("x", 1, 0, InnerRaise), EXError);
}

TEST_F(CrcBlocksTest, CompressionStreamsRoundTripAtEveryLevel)
{
    const std::string plain = SampleBytes(100000);
    for (uint8_t level = 0; level <= 3; ++level) {
        TMemoryStream packed;
        {
            TXCompressionStream z(level, packed);
            z.Write(plain.data(), 60000, nullptr);
            TMemoryStream rest(plain.substr(60000));
            EXPECT_EQ(z.CopyFrom(rest, nullptr, 0), 40000);
            z.Finish();
        }
        // What zlib itself makes of it.
        std::string back(plain.size(), '\0');
        uLongf len = static_cast<uLongf>(back.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &len,
                             reinterpret_cast<const Bytef*>(packed.Memory()), static_cast<uLong>(packed.Size())),
                  Z_OK)
            << "level " << int(level);
        EXPECT_EQ(back, plain);

        packed.SetPosition(0);
        TXDecompressionStream d(packed);
        TMemoryStream out;
        EXPECT_EQ(d.ReadToStream(out, nullptr, 0), 100000);
        EXPECT_TRUE(d.AtEnd());
        EXPECT_EQ(out.DataString(), plain);
    }
    TMemoryStream sink;
    EXPECT_THROW(TXCompressionStream(4, sink), ECompressionError);
}

// A thread hands its deflate states from one stream to the next: whatever came before (a
// stream of another size, one left unfinished, two open at once), every stream's bytes are
// exactly those of the first stream of a new thread, whose state is new.
TEST_F(CrcBlocksTest, EveryCompressionStreamDeflatesAsANewOne)
{
    const auto packed = [](uint8_t level, const std::string& plain) {
        TMemoryStream out;
        TXCompressionStream z(level, out);
        z.Write(plain.data(), static_cast<int64_t>(plain.size()), nullptr);
        z.Finish();
        return out.DataString();
    };
    const auto fresh = [&](uint8_t level, const std::string& plain) {
        std::string out;
        std::thread([&] { out = packed(level, plain); }).join();
        return out;
    };
    const std::vector<std::string> texts = {SampleBytes(200000), SampleBytes(300), std::string(), SampleBytes(70000),
                                            SampleBytes(1)};
    for (uint8_t level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        if (level > 0) {
            // What zlib itself makes of it in one call.
            uLongf len = compressBound(static_cast<uLong>(texts[3].size()));
            std::string z(len, '\0');
            ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(texts[3].data()),
                                static_cast<uLong>(texts[3].size()), ZlibLevelOf(level)),
                      Z_OK);
            z.resize(len);
            EXPECT_EQ(fresh(level, texts[3]), z);
        }
        for (const std::string& t : texts) EXPECT_EQ(packed(level, t), fresh(level, t));
        {
            // Left unfinished by a failing write; destroyed without a Finish of the caller.
            TMemoryStream out;
            TXCompressionStream z(level, out);
            z.Write(texts[0].data(), 100000, nullptr);
            EXPECT_THROW(z.Write(nullptr, 5, nullptr), ECompressionError);
        }
        EXPECT_EQ(packed(level, texts[1]), fresh(level, texts[1]));
        {
            TMemoryStream out1, out2;
            TXCompressionStream a(level, out1);
            TXCompressionStream b(level, out2);
            a.Write(texts[3].data(), static_cast<int64_t>(texts[3].size()), nullptr);
            b.Write(texts[1].data(), static_cast<int64_t>(texts[1].size()), nullptr);
            b.Finish();
            a.Finish();
            EXPECT_EQ(out1.DataString(), fresh(level, texts[3]));
            EXPECT_EQ(out2.DataString(), fresh(level, texts[1]));
        }
        EXPECT_EQ(packed(level, texts[3]), fresh(level, texts[3]));
    }
}

// A stream that is not a memory stream to the inflater: it gets the data block by block.
class PlainStream : public TStream {
public:
    explicit PlainStream(std::string bytes) : inner_(std::move(bytes)) {}
    int64_t Read(void* buffer, int64_t count) override { return inner_.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return inner_.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return inner_.Seek(offset, origin); }
    void SetSize(int64_t size) override { inner_.SetSize(size); }
    int64_t Size() override { return inner_.Size(); }
    const std::string& Data() const { return inner_.DataString(); }

private:
    TMemoryStream inner_;
};

// A memory stream is inflated into straight, in slices: it must end up exactly as a stream
// written block by block, around the slice sizes, at a position inside old content, with and
// without a progress item, with the expected total right, short, too large (room for it is
// made at once) or unknown (room guessed from the compressed size, then doubled; a run of
// one byte inflates far beyond the guess), and when the stream breaks off or goes over its
// limit.
TEST_F(CrcBlocksTest, InflatingIntoMemoryMatchesBlockWrites)
{
    const size_t sizes[] = {0, 1, 16384, 65535, 65536, 65537, size_t{1} << 20, (size_t{1} << 20) + 1, 2500000};
    const std::string old = "OLD CONTENT THAT STAYS BEYOND THE NEW BYTES";
    std::vector<std::string> plains;
    for (size_t n : sizes) plains.push_back(SampleBytes(n));
    plains.push_back(std::string(3000000, 'x'));
    for (const std::string& plain : plains) {
        const size_t n = plain.size();
        const std::string packed = ZlibCompress(plain);
        const int64_t exact = static_cast<int64_t>(n);
        for (const auto& [at, withProgress, expected] :
             {std::tuple{int64_t{0}, false, exact}, std::tuple{int64_t{4}, false, exact},
              std::tuple{int64_t{0}, true, exact}, std::tuple{int64_t{4}, true, exact},
              std::tuple{int64_t{0}, false, exact / 2}, std::tuple{int64_t{4}, true, exact * 2 + 5},
              std::tuple{int64_t{0}, false, int64_t{0}}, std::tuple{int64_t{4}, false, int64_t{0}},
              std::tuple{int64_t{4}, true, int64_t{0}}}) {
            SCOPED_TRACE("size " + std::to_string(n) + " at " + std::to_string(at) +
                         (withProgress ? " with progress" : "") + " expecting " + std::to_string(expected));
            const std::string start = at > 0 ? old : std::string();
            TXProgress progress;
            TXProgressItem* root = withProgress ? progress.Start("work") : nullptr;

            TMemoryStream src1(packed);
            TXDecompressionStream d1(src1);
            PlainStream blocks(start);
            blocks.SetPosition(at);
            const int64_t r1 = d1.ReadToStream(blocks, root, expected);

            TMemoryStream src2(packed);
            TXDecompressionStream d2(src2);
            TMemoryStream memory(start);
            memory.SetPosition(at);
            const int64_t r2 = d2.ReadToStream(memory, root, expected);

            EXPECT_EQ(r1, static_cast<int64_t>(n));
            EXPECT_EQ(r2, r1);
            EXPECT_TRUE(d2.AtEnd());
            EXPECT_EQ(memory.DataString(), blocks.Data());
            EXPECT_EQ(memory.Position(), blocks.Position());
            EXPECT_EQ(memory.DataString().substr(static_cast<size_t>(at), n), plain);
        }
    }
    // Broken off: an error, and no room beyond what came out is left in the stream.
    const std::string plain = SampleBytes(3000000);
    const std::string packed = ZlibCompress(plain);
    for (const int64_t expected : {int64_t{0}, int64_t{3000000}}) {
        TMemoryStream src(packed.substr(0, packed.size() / 2));
        TXDecompressionStream d(src);
        TMemoryStream out;
        EXPECT_THROW(d.ReadToStream(out, nullptr, expected), EDecompressionError);
        EXPECT_EQ(out.Size(), d.TotalOut());
        EXPECT_EQ(out.Position(), d.TotalOut());
        EXPECT_EQ(out.DataString(), plain.substr(0, static_cast<size_t>(out.Size())));
    }
    // Over the limit with a larger total announced or none: only what came out stays.
    for (const int64_t expected : {int64_t{0}, int64_t{3000000}}) {
        TMemoryStream src(packed);
        TXDecompressionStream d(src);
        d.SetOutputLimit(100000);
        TMemoryStream out;
        EXPECT_THROW(d.ReadToStream(out, nullptr, expected), EInflateLimitError);
        EXPECT_EQ(out.Size(), d.TotalOut());
        EXPECT_LE(out.Size(), 100001);
        EXPECT_EQ(out.DataString(), plain.substr(0, static_cast<size_t>(out.Size())));
    }
}

// Inflating into a memory stream does not clear the room first. Whatever way the stream
// fails, into a stream whose buffer still holds bytes of an earlier, larger content, only the
// bytes that came out show (after older content the output did not reach), and the room
// beyond them reads as zeros when the stream is grown.
TEST_F(CrcBlocksTest, FailedInflateIntoMemoryShowsOnlyWhatCameOut)
{
    const std::string plain = SampleBytes(3000000);
    const std::string packed = ZlibCompress(plain);
    std::string damaged = packed;
    damaged[packed.size() * 3 / 4] ^= 0x55;
    struct Case {
        const char* what;
        std::string source;
        int64_t limit;
        bool prefix;  // what came out is the beginning of plain (damaged data may not be)
    };
    const std::vector<Case> cases = {
        {"cut short", packed.substr(0, packed.size() / 2), -1, true},
        {"damaged", damaged, -1, false},
        {"over the limit", packed, 1000000, true},
    };
    const std::string old = "OLD CONTENT";
    for (const Case& c : cases) {
        for (const int64_t expected : {int64_t{0}, int64_t{3000000}}) {
            for (const int64_t at : {int64_t{0}, int64_t{4}}) {
                SCOPED_TRACE(std::string(c.what) + " expecting " + std::to_string(expected) + " at " + std::to_string(at));
                TMemoryStream out(std::string(4000000, 'Q'));
                out.Clear();
                out.WriteString(old);
                out.SetPosition(at);
                TMemoryStream src(c.source);
                TXDecompressionStream d(src);
                d.SetOutputLimit(c.limit);
                EXPECT_THROW(d.ReadToStream(out, nullptr, expected), EDecompressionError);
                const int64_t n = d.TotalOut();
                ASSERT_GT(n, static_cast<int64_t>(old.size()));
                EXPECT_EQ(out.Size(), at + n);
                EXPECT_EQ(out.Position(), at + n);
                const std::string& got = out.DataString();
                EXPECT_EQ(got.substr(0, static_cast<size_t>(at)), old.substr(0, static_cast<size_t>(at)));
                EXPECT_EQ(got.find('Q'), std::string::npos);
                if (c.prefix) {
                    EXPECT_TRUE(got.compare(static_cast<size_t>(at), std::string::npos, plain, 0, static_cast<size_t>(n)) == 0);
                }
                out.SetSize(4000000);
                EXPECT_EQ(out.DataString().find_first_not_of('\0', static_cast<size_t>(at + n)), std::string::npos);
            }
        }
    }
}

// A memory source is read where it lies: growing the source between two reads (its buffer
// moves; the position is put back) does not disturb the inflating, and the source ends up
// right behind the zlib stream, so what follows it is there to read.
TEST_F(CrcBlocksTest, MemorySourceIsReadUpToTheStreamsEnd)
{
    const std::string plain = SampleBytes(300000);
    const std::string packed = ZlibCompress(plain);
    const std::string after = "what follows the stream";
    TMemoryStream src(packed + after);
    TXDecompressionStream d(src);
    std::string back(plain.size(), '\0');
    ASSERT_EQ(d.Read(back.data(), 1000, nullptr), 1000);
    const int64_t at = src.Position();
    EXPECT_LT(at, static_cast<int64_t>(packed.size()));
    src.SetPosition(src.Size());
    src.WriteString(std::string(size_t{1} << 22, '-'));
    src.SetPosition(at);
    EXPECT_EQ(d.Read(back.data() + 1000, static_cast<int64_t>(plain.size()), nullptr),
              static_cast<int64_t>(plain.size()) - 1000);
    EXPECT_TRUE(d.AtEnd());
    EXPECT_EQ(back, plain);
    EXPECT_EQ(src.Position(), static_cast<int64_t>(packed.size()));
    std::string rest(after.size(), '\0');
    src.ReadBuffer(rest.data(), static_cast<int64_t>(rest.size()));
    EXPECT_EQ(rest, after);
}

TEST_F(CrcBlocksTest, DecompressionRejectsTruncatedAndDamagedStreams)
{
    const std::string plain = SampleBytes(20000);
    const std::string packed = ZlibCompress(plain);
    // Cut anywhere, even just before the final checksum byte: not a complete stream.
    for (size_t cut : {size_t{0}, size_t{2}, packed.size() / 2, packed.size() - 4, packed.size() - 1}) {
        TMemoryStream src(packed.substr(0, cut));
        TXDecompressionStream d(src);
        TMemoryStream out;
        EXPECT_THROW(d.ReadToStream(out, nullptr, 0), EDecompressionError) << "cut at " << cut;
    }
    std::string damaged = packed;
    damaged[packed.size() / 2] ^= 0x55;
    TMemoryStream src(damaged);
    TXDecompressionStream d(src);
    TMemoryStream out;
    EXPECT_THROW(d.ReadToStream(out, nullptr, 0), EDecompressionError);
}

// The whole-block inflater of container entries: every size class (the first guess of room,
// several doublings, a block that fills the guess exactly), the limit at, below and far
// below the size, and every way a block can be broken.
TEST_F(CrcBlocksTest, WholeBlockInflaterRoundTripsAndKeepsItsLimit)
{
    TXInflater inflater;
    std::string out = "left from before";
    struct Case {
        std::string plain;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"", "nothing"},
        {"x", "one byte"},
        {SampleBytes(1000), "text"},
        {std::string(300000, 'a'), "many doublings"},
        {SampleBytes(1 << 20), "large text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string packed = ZlibCompress(c.plain);
        inflater.InflateAll(packed, out, -1);
        EXPECT_EQ(out, c.plain);
        inflater.InflateAll(packed, out, static_cast<int64_t>(c.plain.size()));
        EXPECT_EQ(out, c.plain) << "exactly at the limit";
        inflater.InflateAll(packed + "trailing", out, -1);
        EXPECT_EQ(out, c.plain) << "bytes after the stream's end are ignored";
        if (c.plain.empty()) continue;
        for (const int64_t limit : {static_cast<int64_t>(c.plain.size()) - 1, int64_t{0}, int64_t{100}}) {
            if (limit >= static_cast<int64_t>(c.plain.size())) continue;
            out = "x";
            EXPECT_THROW(inflater.InflateAll(packed, out, limit), EInflateLimitError) << limit;
            EXPECT_TRUE(out.empty());
        }
        // Cut anywhere, even inside the final checksum: not a complete block.
        for (const size_t cut : {size_t{0}, size_t{2}, packed.size() / 2, packed.size() - 4, packed.size() - 1}) {
            out = "x";
            EXPECT_THROW(inflater.InflateAll(packed.substr(0, cut), out, -1), EDecompressionError) << cut;
            EXPECT_TRUE(out.empty());
        }
        std::string wrongSum = packed;
        wrongSum.back() ^= 0x01;
        EXPECT_THROW(inflater.InflateAll(wrongSum, out, -1), EDecompressionError);
        // The decompressor is still good after failures.
        inflater.InflateAll(packed, out, -1);
        EXPECT_EQ(out, c.plain);
    }
    const std::string text = SampleBytes(20000);
    std::string damaged = ZlibCompress(text);
    damaged[damaged.size() / 2] ^= 0x55;
    EXPECT_THROW(inflater.InflateAll(damaged, out, -1), EDecompressionError);
    EXPECT_THROW(inflater.InflateAll("not a zlib stream at all", out, -1), EDecompressionError);
    // Room is made only up to one byte past the limit: a block that would inflate to a
    // gigabyte fails long before that.
    const std::string bomb = ZlibCompress(std::string(64 << 20, '\0'));
    EXPECT_THROW(inflater.InflateAll(bomb, out, 1 << 20), EInflateLimitError);
    EXPECT_LE(out.capacity(), size_t{4} << 20);
}

TEST_F(CrcBlocksTest, BlocksRoundTripAtEveryLevel)
{
    const std::string plain = SampleBytes(50000);
    for (uint8_t level = 0; level <= 3; ++level) {
        SCOPED_TRACE(int(level));
        TMemoryStream s("HEAD");
        s.Seek(0, TSeekOrigin::soEnd);
        int64_t start = -1, stored = -1;
        uint32_t crc = 0;
        ASSERT_TRUE(WriteBlockCRC(s, start, stored, crc, DefaultRaise, nullptr, level, 50000, plain.data()));
        EXPECT_EQ(start, 4);
        EXPECT_EQ(stored, s.Size() - 4);
        EXPECT_EQ(crc, Crc32Of(plain.data(), 50000));
        if (level == 0) {
            EXPECT_EQ(stored, 50000);
        } else {
            EXPECT_LT(stored, 50000);
        }
        const bool compressed = level > 0;

        std::string buf(50000, '\0');
        EXPECT_TRUE(ReadBlockCheck(s, buf.data(), compressed, DefaultRaise, nullptr, 50000, start, crc));
        EXPECT_EQ(buf, plain);
        std::string text;
        EXPECT_TRUE(ReadBlockText(s, text, compressed, DefaultRaise, nullptr, stored, start));
        EXPECT_EQ(text, plain);
        TMemoryStream dest;
        EXPECT_TRUE(ReadBlockStreamCheck(s, dest, compressed, DefaultRaise, nullptr, stored, start, crc));
        EXPECT_EQ(dest.DataString(), plain);
        // The CRC taken on the way (while inflating) is the CRC of the bytes read.
        uint32_t taken = 0;
        EXPECT_TRUE(ReadBlockStreamCrc(s, dest, compressed, DefaultRaise, nullptr, stored, start, -1, taken));
        EXPECT_EQ(taken, crc);
        EXPECT_EQ(dest.DataString(), plain);

        // The same bytes copied from a stream range give the same CRC and content.
        TMemoryStream src("..." + plain + "...");
        TMemoryStream s2;
        ASSERT_TRUE(CopyBlockCRC(s2, start, stored, crc, DefaultRaise, nullptr, level, 50000, 3, src));
        EXPECT_EQ(crc, Crc32Of(plain.data(), 50000));
        EXPECT_TRUE(ReadBlockStreamCheck(s2, dest, compressed, DefaultRaise, nullptr, stored, start, crc));
        EXPECT_EQ(dest.DataString(), plain);
    }
}

TEST_F(CrcBlocksTest, CompressedBlockIsAZlibStream)
{
    const std::string plain = SampleBytes(5000);
    TMemoryStream s;
    int64_t start = 0, stored = 0;
    ASSERT_TRUE(WriteBlock(s, start, stored, DefaultRaise, nullptr, 2, 5000, plain.data()));
    std::string back(5000, '\0');
    uLongf len = 5000;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &len, reinterpret_cast<const Bytef*>(s.Memory()),
                         static_cast<uLong>(stored)),
              Z_OK);
    EXPECT_EQ(back, plain);
}

TEST_F(CrcBlocksTest, StoredSizeIsWhatWasWrittenNotTheGrowth)
{
    // Writing over bytes already in the stream (as the container does over its end marker):
    // the stream does not grow, but the block is still its bytes.
    const std::string plain = SampleBytes(3000);
    for (uint8_t level : {uint8_t{0}, uint8_t{2}}) {
        TMemoryStream s(std::string(10000, 'z'));
        s.SetPosition(100);
        int64_t start = 0, stored = 0;
        ASSERT_TRUE(WriteBlock(s, start, stored, DefaultRaise, nullptr, level, 3000, plain.data()));
        EXPECT_EQ(start, 100);
        EXPECT_EQ(stored, s.Position() - 100);
        EXPECT_GT(stored, 0);
        std::string text;
        EXPECT_TRUE(ReadBlockText(s, text, level > 0, DefaultRaise, nullptr, stored, start));
        EXPECT_EQ(text, plain);
    }
}

TEST_F(CrcBlocksTest, EmptyBlocksTakeNoBytes)
{
    TMemoryStream s("abc");
    s.SetPosition(3);
    int64_t start = 0, stored = -1;
    uint32_t crc = 1;
    for (uint8_t level = 0; level <= 3; ++level) {
        ASSERT_TRUE(WriteBlockCRC(s, start, stored, crc, DefaultRaise, nullptr, level, 0, nullptr));
        EXPECT_EQ(stored, 0);
        EXPECT_EQ(crc, 0u);
    }
    // CopyBlock with count 0 writes nothing (it does not copy the whole source).
    ASSERT_TRUE(CopyBlockCRC(s, start, stored, crc, DefaultRaise, nullptr, 2, 0, 0, s));
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(s.Size(), 3);
    std::string text = "old";
    EXPECT_TRUE(ReadBlockText(s, text, true, DefaultRaise, nullptr, 0, 3));
    EXPECT_EQ(text, "");
    TMemoryStream empty;
    ASSERT_TRUE(CopyBlockCRCAll(s, stored, crc, DefaultRaise, nullptr, 2, empty));
    EXPECT_EQ(stored, 0);
}

TEST_F(CrcBlocksTest, ReadBlockStreamEmptiesTheDestination)
{
    TMemoryStream s("payload");
    TMemoryStream dest(std::string(100, '#'));
    dest.SetPosition(50);
    EXPECT_TRUE(ReadBlockStreamCheck(s, dest, false, DefaultRaise, nullptr, 7, 0, Crc32Of("payload", 7)));
    EXPECT_EQ(dest.DataString(), "payload");
    EXPECT_TRUE(ReadBlockStream(s, dest, false, DefaultRaise, nullptr, 0, 0));
    EXPECT_EQ(dest.Size(), 0);
}

TEST_F(CrcBlocksTest, DamagedBlocksFailWithTheirCode)
{
    const std::string plain = SampleBytes(4000);
    const std::string packed = ZlibCompress(plain);
    const uint32_t crc = Crc32Of(plain.data(), 4000);
    TMemoryStream dest;
    std::string text;

    struct Case {
        const char* what;
        std::string stored;
        bool compressed;
        int32_t code;
    };
    std::string flippedRaw = plain;
    flippedRaw[1234] ^= 1;
    std::string damaged = packed;
    damaged[packed.size() / 3] ^= 0x40;
    const Case cases[] = {
        {"raw byte flipped", flippedRaw, false, xeCrcMismatch},
        {"compressed byte flipped", damaged, true, xeRead},
        {"zlib stream cut before its end", packed.substr(0, packed.size() - 6), true, xeRead},
        {"zlib stream without its checksum", packed.substr(0, packed.size() - 4), true, xeRead},
        {"not zlib at all", plain, true, xeRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s(c.stored);
        const int64_t n = static_cast<int64_t>(c.stored.size());
        XError.Clear();
        EXPECT_FALSE(ReadBlockStreamCheck(s, dest, c.compressed, DefaultRaise, nullptr, n, 0, crc));
        EXPECT_EQ(XError.GetCode(), c.code);
        if (c.code == xeRead) {
            EXPECT_FALSE(ReadBlockText(s, text, c.compressed, DefaultRaise, nullptr, n, 0));
            EXPECT_EQ(XError.GetCode(), xeRead);
            EXPECT_EQ(text, "");
            EXPECT_FALSE(ReadStreamText(s, text, c.compressed, DefaultRaise));
            EXPECT_EQ(XError.GetCode(), xeRead);
            std::string buf(4000, '\0');
            EXPECT_FALSE(ReadBlock(s, buf.data(), c.compressed, DefaultRaise, nullptr, 4000, 0));
            EXPECT_EQ(XError.GetCode(), xeRead);
        }
    }
    TMemoryStream s(damaged);
    try {
        ReadBlockText(s, text, true, InnerRaise, nullptr, s.Size(), 0);
        FAIL() << "raise true must raise";
    } catch (const EXError& e) {
        EXPECT_EQ(e.Code(), xeRead);
    }
}

TEST_F(CrcBlocksTest, SizesOutsideTheStreamFailBeforeAllocating)
{
    TMemoryStream s("short");
    std::string text;
    const int64_t huge = std::numeric_limits<int64_t>::max();
    EXPECT_FALSE(ReadBlockText(s, text, false, DefaultRaise, nullptr, huge, 1));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_FALSE(ReadBlockText(s, text, true, DefaultRaise, nullptr, 10, 0));
    EXPECT_EQ(XError.GetCode(), xeRead);
    TMemoryStream dest;
    EXPECT_FALSE(ReadBlockStream(s, dest, false, DefaultRaise, nullptr, 6, 0));
    EXPECT_EQ(XError.GetCode(), xeRead);
    EXPECT_FALSE(ReadBlockStream(s, dest, false, DefaultRaise, nullptr, 2, -1));
    char buf[8];
    EXPECT_FALSE(ReadBlock(s, buf, false, DefaultRaise, nullptr, 6, 0));
    EXPECT_EQ(XError.GetCode(), xeRead);
    // A compressed block that holds more than the size asked for is not that block.
    const std::string packed = ZlibCompress("0123456789");
    TMemoryStream p(packed);
    EXPECT_FALSE(ReadBlock(p, buf, true, DefaultRaise, nullptr, 8, 0));
    EXPECT_EQ(XError.GetCode(), xeRead);

    int64_t start = 0, stored = 0;
    TMemoryStream out;
    EXPECT_FALSE(CopyBlock(out, start, stored, DefaultRaise, nullptr, 0, 10, 0, s));
    EXPECT_EQ(XError.GetCode(), xeWrite);
    EXPECT_EQ(out.Size(), 0) << "nothing written for a source range that is not there";
    EXPECT_FALSE(WriteBlock(out, start, stored, DefaultRaise, nullptr, 4, 5, "bytes"));
    EXPECT_EQ(XError.GetCode(), xeWrite);
}

TEST_F(CrcBlocksTest, ProgressPercentsRise)
{
    const std::string plain = SampleBytes(400000);
    TMemoryStream packed;
    int64_t start = 0, stored = 0;
    ASSERT_TRUE(WriteBlock(packed, start, stored, DefaultRaise, nullptr, 2, 400000, plain.data()));

    struct Run {
        const char* what;
        std::function<bool(TXProgressItem*)> op;
    };
    const Run runs[] = {
        {"WriteBlock",
         [&](TXProgressItem* p) {
             TMemoryStream out;
             return WriteBlock(out, start, stored, DefaultRaise, p, 1, 400000, plain.data());
         }},
        {"ReadBlockStream",
         [&](TXProgressItem* p) {
             TMemoryStream out;
             return ReadBlockStream(packed, out, true, DefaultRaise, p, packed.Size(), 0);
         }},
        {"ReadBlock",
         [&](TXProgressItem* p) {
             std::string buf(400000, '\0');
             return ReadBlock(packed, buf.data(), true, DefaultRaise, p, 400000, 0);
         }},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        TXProgress progress;
        std::vector<int32_t> seen;
        progress.OnPositionChanged = [&](TObject*, int32_t pos) { seen.push_back(pos); };
        TXProgressItem* root = progress.Start("work");
        TXProgressItem* child = ProgressBeginRange(root, 50);
        seen.clear();
        ASSERT_TRUE(r.op(child));
        ASSERT_GE(seen.size(), 3u) << "several steps between 0 and the end";
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GT(seen.front(), 0);
        EXPECT_EQ(seen.back(), 500) << "the item is done: the root stands at the end of its range";
    }
}

}  // namespace
