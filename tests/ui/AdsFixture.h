// Shared pieces of the ads tests: pictures encoded by the test, an ad manager with a
// collection "ads", and reading files back.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "ui/XAdItem.h"
#include "ui/XJpegEncode.h"

namespace adstest {

// A JPEG of width x height in one colour (0xRRGGBB).
inline std::string Jpeg(uint32_t width, uint32_t height, uint32_t rgb)
{
    TJpegPixels p;
    p.Width = width;
    p.Height = height;
    p.Bgra.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < p.Bgra.size(); i += 4) {
        p.Bgra[i] = rgb & 0xFF;
        p.Bgra[i + 1] = (rgb >> 8) & 0xFF;
        p.Bgra[i + 2] = (rgb >> 16) & 0xFF;
        p.Bgra[i + 3] = 255;
    }
    std::string bytes;
    if (!EncodeJpeg(p, 90, bytes)) bytes.clear();
    return bytes;
}

inline std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

inline TXAdItem* AddAd(TXAdCollection& c, const std::string& name, uint32_t type, const std::string& jpeg)
{
    auto* ad = static_cast<TXAdItem*>(c.Add());
    ad->Name = name;
    ad->AdType = type;
    ad->AdFormat = afImage;
    ad->JpegData.WriteString(jpeg);
    return ad;
}

}  // namespace adstest
