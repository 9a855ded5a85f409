// Basic value types shared by every layer: fixed-width integers under the names the data
// classes use, the day-count date type and the notify event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TObject;

// Days since 1899-12-30, local time; the fraction is the time of day.
using TDateTime = double;

// An event handler that receives the object that fired it.
using TNotifyEvent = std::function<void(TObject* sender)>;
// An event handler that receives the sender and a text.
using TXStringEvent = std::function<void(TObject* sender, const std::string& text)>;

// A rectangle by its edges (right and bottom exclusive, as the screen's).
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};
