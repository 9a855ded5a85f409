// Writing JPEG files on libjpeg: the built-in ads picture and the pictures tests serve. The
// counterpart of the decoder (XJpegDecode.h), with its own error manager, so a failure gives
// false and never ends the process. Any thread; no Qt.
#pragma once

#include <string>

#include "ui/XJpegDecode.h"

// The JPEG file of pixels (in the decoder's layout) at quality 1-100; false (bytes empty)
// for no pixels or a buffer of the wrong size.
[[nodiscard]] bool EncodeJpeg(const TJpegPixels& pixels, int quality, std::string& bytes);
