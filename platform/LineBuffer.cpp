#include "platform/LineBuffer.h"

namespace platform {

void TLineBuffer::Append(std::string_view bytes)
{
    // Drop the taken bytes before growing, so the buffer never keeps more than one pending
    // line and the new piece.
    if (start_ > 0 && (start_ >= data_.size() / 2 || data_.size() + bytes.size() > data_.capacity())) {
        data_.erase(0, start_);
        start_ = 0;
    }
    data_.append(bytes);
}

TLineBuffer::TTake TLineBuffer::Take(std::string& line, size_t maxLength)
{
    const size_t pending = data_.size() - start_;
    const size_t from = start_ + scan_;
    const size_t lf = data_.find('\n', from);
    if (lf == std::string::npos) {
        scan_ = pending;
        // A line end may still follow a CR at the very end, so allow one byte more there.
        const size_t content = (pending > 0 && data_.back() == '\r') ? pending - 1 : pending;
        return content > maxLength ? TTake::TooLong : TTake::NeedMore;
    }
    size_t end = lf;
    if (end > start_ && data_[end - 1] == '\r') --end;
    if (end - start_ > maxLength) return TTake::TooLong;
    line.assign(data_, start_, end - start_);
    start_ = lf + 1;
    scan_ = 0;
    if (start_ == data_.size()) {
        data_.clear();
        start_ = 0;
    }
    return TTake::Line;
}

void TLineBuffer::Clear()
{
    data_.clear();
    start_ = 0;
    scan_ = 0;
}

}  // namespace platform
