// The memory stream's writes: bytes past the end are appended (not cleared and copied over),
// bytes made in place become content only when the producer says it wrote them, and room
// that was never written never shows, also after the stream is grown again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/XStreams.h"

namespace {

using namespace std::string_literals;

TEST(TMemoryStreamTest, WriteOverwritesAppendsAndFillsAGapWithZeros)
{
    struct Case {
        const char* what;
        std::string before;
        int64_t at;
        std::string bytes;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"into an empty stream", "", 0, "XY", "XY"},
        {"inside", "abcdef", 1, "XY", "aXYdef"},
        {"across the end", "abcdef", 4, "XYZ", "abcdXYZ"},
        {"at the end", "abc", 3, "XY", "abcXY"},
        {"past the end", "abc", 5, "XY", "abc\0\0XY"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s(c.before);
        s.SetPosition(c.at);
        EXPECT_EQ(s.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(s.DataString(), c.after);
        EXPECT_EQ(s.Position(), c.at + static_cast<int64_t>(c.bytes.size()));
    }
    // The stream's own bytes, written behind themselves: the buffer moves on the way.
    TMemoryStream s("0123456789"s);
    s.SetPosition(8);
    s.Write(s.Memory(), 10);
    EXPECT_EQ(s.DataString(), "012345670123456789");
}

// A producer that writes `made` bytes in place and says it wrote `told` of them (it may write
// more than it tells only past the old end).
TEST(TMemoryStreamTest, WriteInPlaceKeepsOnlyTheBytesTheProducerWrote)
{
    struct Case {
        const char* what;
        std::string before;
        int64_t at;
        int64_t count;
        int64_t made;
        int64_t told;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"all of the room", "abc", 3, 4, 4, 4, "abcZZZZ"},
        {"part of the room", "abc", 3, 100, 100, 2, "abcZZ"},
        {"nothing", "abc", 3, 100, 100, 0, "abc"},
        {"inside old content", "abcdef", 1, 10, 2, 2, "aZZdef"},
        {"room that ends inside old content", "abcdef", 1, 2, 2, 2, "aZZdef"},
        {"part of room that ends inside old content", "abcdefgh", 1, 3, 2, 2, "aZZdefgh"},
        {"over the end of old content", "abcdef", 4, 10, 10, 5, "abcdZZZZZ"},
        {"past the end", "ab", 4, 3, 3, 3, "ab\0\0ZZZ"s},
        {"nothing past the end", "ab", 4, 3, 3, 0, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s(c.before);
        s.SetPosition(c.at);
        int64_t offered = -1;
        const int64_t written = s.WriteInPlace(c.count, [&](char* bytes, int64_t n) {
            offered = n;
            std::memset(bytes, 'Z', static_cast<size_t>(c.made));
            return c.told;
        });
        EXPECT_EQ(offered, c.count);
        EXPECT_EQ(written, c.told);
        EXPECT_EQ(s.DataString(), c.after);
        EXPECT_EQ(s.Position(), c.at + c.told);
        // Grown again, the stream shows zeros where the producer wrote without telling.
        const int64_t size = s.Size();
        s.SetSize(c.at + c.count + 8);
        EXPECT_EQ(s.DataString().substr(static_cast<size_t>(size)), std::string(static_cast<size_t>(s.Size() - size), '\0'));
    }
    TMemoryStream s("ab"s);
    EXPECT_EQ(s.WriteInPlace(0, [](char*, int64_t) -> int64_t { ADD_FAILURE() << "called for no bytes"; return 0; }), 0);
    EXPECT_EQ(s.DataString(), "ab");
}

}  // namespace
