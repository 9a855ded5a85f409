// Test support: the bytes of a small Windows program file (PE) with a version resource, as
// older data brings it ("quellbox.exe" of a 4.x folder). Only what a version reader looks at
// is real: the "MZ" header naming the "PE" signature, and a version block (length, value
// length, type, the key "VS_VERSION_INFO", padding, the fixed record) somewhere after it.
#pragma once

#include <cstdint>
#include <string>

#include "support/FolderFiles.h"

namespace qbtest {

inline void PutLe32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// withVersion false: a PE file without a version resource. signature: the fixed record's.
inline std::string PeFileBytes(uint16_t major, uint16_t minor, uint16_t release, uint16_t build,
                               bool withVersion = true, uint32_t signature = 0xFEEF04BD)
{
    std::string b(0x200, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    PutLe32(b, 0x3C, 0x80);
    b.replace(0x80, 4, std::string("PE\0\0", 4));
    if (!withVersion) return b;
    const size_t block = 0x120;
    b[block] = char(0x5C);  // wLength (the block alone)
    b[block + 2] = char(52);  // wValueLength
    const char key[] = "VS_VERSION_INFO";
    for (size_t i = 0; i < sizeof(key); ++i) b[block + 6 + 2 * i] = key[i];
    PutLe32(b, block + 40, signature);
    PutLe32(b, block + 44, 0x00010000);
    PutLe32(b, block + 48, uint32_t(major) << 16 | minor);
    PutLe32(b, block + 52, uint32_t(release) << 16 | build);
    return b;
}

}  // namespace qbtest
