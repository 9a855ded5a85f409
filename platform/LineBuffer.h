// A bounded line splitter for text protocols: bytes go in as they arrive (in any pieces),
// complete lines come out without their line end. A line ends at LF; a CR right before the
// LF is removed with it (a CR anywhere else is kept). A line longer than the limit the caller
// gives is an error, never a larger allocation: the buffer holds at most the limit plus the
// last piece appended. Pure: no I/O; owned by one reader; single thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class TLineBuffer {
public:
    enum class TTake { Line, NeedMore, TooLong };

    // Adds bytes received from the peer.
    void Append(std::string_view bytes);
    // Takes the next complete line into line. NeedMore: no complete line yet. TooLong: the
    // pending line already holds more than maxLength bytes (not counting its line end); the
    // buffer is left as it is (the stream is out of step: the caller gives up on it).
    TTake Take(std::string& line, size_t maxLength);
    // Bytes received but not yet taken.
    size_t Pending() const { return data_.size() - start_; }
    void Clear();

private:
    std::string data_;
    size_t start_ = 0;  // first byte not yet taken
    size_t scan_ = 0;   // bytes from start_ known to hold no LF
};

}  // namespace platform
