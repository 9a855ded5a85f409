/*
 * Tests platform::TLineBuffer, which gathers bytes appended in arbitrary pieces and hands back
 * complete lines through Take. Split feeds an input in fixed-size pieces and drains every complete
 * line after each append. It stops at the first TooLong and reports the lines, whether the limit
 * was hit, and how many bytes were left pending. The table runs with pieces of 1, 2 and 3 bytes
 * and with the whole input at once, so results must not depend on where pieces break. A second
 * test checks that the pending bytes stay bounded over thousands of lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/LineBuffer.h"

namespace {

struct TResult {
    std::vector<std::string> Lines;
    bool TooLong = false;
    size_t Pending = 0;
};

// Feeds input in pieces of the given size and takes every line as it becomes complete.
TResult Split(const std::string& input, size_t piece, size_t maxLength)
{
    platform::TLineBuffer buffer;
    TResult r;
    std::string line;
    // Appending stops once TooLong is seen, so with small pieces part of the input may never be
    // appended.
    for (size_t pos = 0; pos < input.size() && !r.TooLong; pos += piece) {
        buffer.Append(std::string_view(input).substr(pos, piece));
        // Drains every complete line now held before the next piece arrives, as a caller reading a
        // stream would.
        for (;;) {
            const platform::TLineBuffer::TTake take = buffer.Take(line, maxLength);
            if (take == platform::TLineBuffer::TTake::Line) {
                r.Lines.push_back(line);
                continue;
            }
            // Any result other than Line ends the drain; only TooLong is recorded, and a partial
            // line simply waits for more input.
            r.TooLong = take == platform::TLineBuffer::TTake::TooLong;
            break;
        }
    }
    r.Pending = buffer.Pending();
    return r;
}

TEST(LineBuffer, SplitsLinesAlikeWhateverThePieces)
{
    struct Case {
        const char* Name;
        std::string Input;
        size_t Max;
        std::vector<std::string> Lines;
        bool TooLong;
        size_t Pending;
    };
    // Per the table, a line ends at LF, and a CR just before it is dropped. The limit counts the
    // line without its ending, so "12345" passes a limit of 5, and a lone trailing CR is not yet
    // counted against it. On TooLong all held bytes stay pending: 8 for "123456\r\n".
    const Case cases[] = {
        {"crlf", "a\r\nbb\r\n", 10, {"a", "bb"}, false, 0},
        {"bare lf", "a\nb\n", 10, {"a", "b"}, false, 0},
        {"empty lines", "\r\n\n", 10, {"", ""}, false, 0},
        {"inner cr kept", "a\rb\r\n", 10, {"a\rb"}, false, 0},
        {"partial last line pending", "a\r\nbc", 10, {"a"}, false, 2},
        {"exactly the limit", "12345\r\n", 5, {"12345"}, false, 0},
        {"one over the limit", "123456\r\n", 5, {}, true, 8},
        {"too long without line end", "1234567", 5, {}, true, 7},
        {"limit counts no cr before lf", "12345\r", 5, {}, false, 6},
        {"nul bytes pass", std::string("a\0b\n", 4), 10, {std::string("a\0b", 3)}, false, 0},
    };
    for (const Case& c : cases) {
        // The last size is one more than the input, so the whole input arrives in a single piece.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, c.Input.size() + 1}) {
            const TResult r = Split(c.Input, piece, c.Max);
            EXPECT_EQ(r.Lines, c.Lines) << c.Name << " piece " << piece;
            EXPECT_EQ(r.TooLong, c.TooLong) << c.Name << " piece " << piece;
            // Pending is left unchecked on TooLong because small pieces stop the feeding early and
            // leave fewer bytes held.
            if (!c.TooLong) {
                EXPECT_EQ(r.Pending, c.Pending) << c.Name << " piece " << piece;
            }
        }
    }
}

TEST(LineBuffer, HoldsNoMoreThanOneLineAndThePiece)
{
    // Many lines through a small window: the pending bytes never exceed one line and the
    // last piece, so a long conversation does not grow the buffer.
    platform::TLineBuffer buffer;
    std::string line;
    size_t taken = 0;
    for (int i = 0; i < 10000; ++i) {
        buffer.Append("line of text\r\n");
        while (buffer.Take(line, 100) == platform::TLineBuffer::TTake::Line) ++taken;
        // 14 is the length of one "line of text\r\n" (12 letters plus CR LF), so at most one
        // unread line may remain after each drain.
        ASSERT_LE(buffer.Pending(), 14u);
    }
    EXPECT_EQ(taken, 10000u);
}

}  // namespace
