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
