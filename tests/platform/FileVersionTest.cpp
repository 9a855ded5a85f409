/*
 * Tests reading version numbers from program files in two forms. The first is a what-string: a
 * marker, a program name, a blank or tab and four dotted numbers, found either in bytes in memory
 * or in a file read in 1 MiB blocks. The second is the fixed version record of a PE file.
 * ParseWhatVersion and ParsePeVersion work on bytes, ReadWhatVersion and ReadPeVersion work on
 * files, and LibraryVersion works on a shared library by name.
 */
#include "platform/FileVersion.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/ProcessInfo.h"
#include "support/PeFile.h"
#include "support/TempRoot.h"

namespace {

using namespace platform;

// The test texts spell the marker "@[#)" so that this program's file holds no what-string
// but its own (the literals would otherwise be found in it).
std::string W(std::string s)
{
    // The search restarts at p without looping, since the rewritten text no longer matches there.
    // For example, "@[#)x @[#)y" becomes "@(#)x @(#)y".
    for (size_t p = 0; (p = s.find("@[#)", p)) != std::string::npos;) s[p + 1] = '(';
    return s;
}

// Joins the four fields with dots so that a whole version compares as one string.
std::string Str(const TFileVersion& v)
{
    return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release) + "." +
           std::to_string(v.Build);
}

TEST(FileVersion, WhatStrings)
{
    // A candidate is refused if a field is above 65535 or has six digits, if there are three or
    // five fields, or if a field is empty or ends in a trailing dot. It is also refused if the
    // name or the blank is missing, or if the name is 65 characters long. After a refusal, the
    // next marker is tried. A NUL, a blank, a newline or the end of the bytes ends the version. A
    // partial marker just before a real one does not hide it.
    const struct {
        std::string bytes;
        const char* version;  // nullptr: none found
        const char* program;
    } cases[] = {
        {std::string("\0\0@[#)quellbox 5.0.0.358\0rest", 29), "5.0.0.358", "quellbox"},
        {"@[#)kvuinst3\t3.1.0.12\n", "3.1.0.12", "kvuinst3"},
        {"@[#)quellbox 5.0.0.358", "5.0.0.358", "quellbox"},  // the end of the bytes ends it
        {"@[#)x 65535.0.0.65535 ", "65535.0.0.65535", "x"},
        {"@[#)x 65536.0.0.1 @[#)y 1.2.3.4 ", "1.2.3.4", "y"},  // out of range: the next one counts
        {"@[#)x 1.2.3 @[#)y 1.2.3.4.5 @[#)z 9.8.7.6 ", "9.8.7.6", "z"},
        {"@[#)x1.2.3.4 ", nullptr, nullptr},  // no blank between name and version
        {"@[#) 1.2.3.4 ", nullptr, nullptr},  // no name
        {"@[#)x 1..3.4 ", nullptr, nullptr},
        {"@[#)x 000001.2.3.4 ", nullptr, nullptr},
        {"@[#)" + std::string(65, 'n') + " 1.2.3.4 ", nullptr, nullptr},
        {"@[#)x 1.2.3.", nullptr, nullptr},
        {"@[#@[#)x 1.2.3.4\n", "1.2.3.4", "x"},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        TFileVersion v;
        std::string program;
        // W rewrites the marker here, so the test's own source never holds the real marker.
        const bool found = ParseWhatVersion(W(c.bytes), v, &program);
        EXPECT_EQ(found, c.version != nullptr) << c.bytes;
        if (found && c.version) {
            EXPECT_EQ(Str(v), c.version);
            EXPECT_EQ(program, c.program);
        }
    }
}

TEST(FileVersion, OwnProgramCarriesItsVersion)
{
    TFileVersion v;
    std::string program;
    // Reads the running test program's own file, which must carry the what-string of test_platform
    // 1.2.3.4.
    ASSERT_TRUE(ReadWhatVersion(ProgramPath(), v, &program));
    EXPECT_EQ(program, "test_platform");
    EXPECT_EQ(Str(v), "1.2.3.4");
}

TEST(FileVersion, WhatStringAcrossBlockBoundaries)
{
    qbtest::TempRoot root;
    const std::string what = W("@[#)prog 7.6.5.4");
    // Start the string at every offset around the 1 MiB block boundary of the reader.
    for (size_t cut = 0; cut <= what.size() + 1; ++cut) {
        const std::string file = root.Path() + "f" + std::to_string(cut);
        // The filler is the marker's first character, so a run of "@" just before the marker must
        // not throw the match off.
        std::string bytes((1 << 20) - cut, '@');
        bytes += what;
        bytes += '\0';
        bytes += std::string(100, 'x');
        std::ofstream(file, std::ios::binary) << bytes;
        TFileVersion v;
        ASSERT_TRUE(ReadWhatVersion(file, v)) << cut;
        EXPECT_EQ(Str(v), "7.6.5.4") << cut;
    }
    TFileVersion v;
    // A missing file and a file without a marker both give false.
    EXPECT_FALSE(ReadWhatVersion(root.Path() + "missing", v));
    std::ofstream(root.Path() + "none") << "no version here";
    EXPECT_FALSE(ReadWhatVersion(root.Path() + "none", v));
}

TEST(FileVersion, LibraryVersionNeedsTheLibraryAndItsExport)
{
    uint32_t major = 1, minor = 1;
    EXPECT_FALSE(LibraryVersion("libdoesnotexist-qb.so", major, minor));
    // A failed lookup resets major to 0, as its starting value of 1 shows.
    EXPECT_EQ(major, 0u);
    // libz.so.1 fails as well, whether it loads or not, because the library alone is not enough
    // without its export.
    EXPECT_FALSE(LibraryVersion("libz.so.1", major, minor));
    // An empty library name is refused.
    EXPECT_FALSE(LibraryVersion("", major, minor));
}

}  // namespace

namespace {

TEST(FileVersion, PeVersionRecords)
{
    using qbtest::PeFileBytes;
    std::string noPeSignature = PeFileBytes(4, 1, 0, 7);
    // Overwrites one byte of the PE signature.
    noPeSignature[0x81] = 'X';
    std::string farPeOffset = PeFileBytes(4, 1, 0, 7);
    // In an MZ file, 0x3C holds the little-endian offset of the PE header; this offset points far
    // beyond the bytes.
    qbtest::PutLe32(farPeOffset, 0x3C, 0xFFFFFFF0);
    std::string cutRecord = PeFileBytes(4, 1, 0, 7);
    // Cuts the bytes 50 past 0x120, inside the version record.
    cutRecord.resize(0x120 + 50);
    // A key without the signature is passed over; a later one counts.
    std::string twoKeys = PeFileBytes(1, 2, 3, 4, true, 0x12345678) + PeFileBytes(4, 9, 9, 9999).substr(0x100);
    const struct {
        const char* name;
        std::string bytes;
        const char* version;  // nullptr: none
    } cases[] = {
        {"4.x", PeFileBytes(4, 1, 0, 7), "4.1.0.7"},
        {"highest", PeFileBytes(65535, 65535, 65535, 65535), "65535.65535.65535.65535"},
        {"no resource", PeFileBytes(4, 1, 0, 7, false), nullptr},
        {"wrong signature", PeFileBytes(4, 1, 0, 7, true, 0xFEEF04BC), nullptr},
        {"no PE signature", noPeSignature, nullptr},
        {"PE offset beyond the end", farPeOffset, nullptr},
        {"record cut off", cutRecord, nullptr},
        {"second key", twoKeys, "4.9.9.9999"},
        {"not MZ", "ELF" + PeFileBytes(4, 1, 0, 7).substr(3), nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& c : cases) {
        TFileVersion v;
        const bool found = ParsePeVersion(c.bytes, v);
        EXPECT_EQ(found, c.version != nullptr) << c.name;
        if (found && c.version) {
            EXPECT_EQ(Str(v), c.version) << c.name;
        }
    }
}

TEST(FileVersion, PeVersionOfFiles)
{
    qbtest::TempRoot root;
    const std::string exe = root.Path() + "QUELLBOX.EXE";
    // Writes a PE file whose record holds 4.9.9.9999 and reads it back through the file path.
    ASSERT_TRUE(qbtest::WriteBytes(exe, qbtest::PeFileBytes(4, 9, 9, 9999)));
    TFileVersion v;
    ASSERT_TRUE(ReadPeVersion(exe, v));
    EXPECT_EQ(Str(v), "4.9.9.9999");
    // A file that is no program file, and no file at all.
    const std::string text = root.Path() + "readme.txt";
    // A file that holds the resource key's text but has no MZ header is refused.
    ASSERT_TRUE(qbtest::WriteBytes(text, "VS_VERSION_INFO"));
    EXPECT_FALSE(ReadPeVersion(text, v));
    EXPECT_FALSE(ReadPeVersion(root.Path() + "missing.exe", v));
    // A folder gives false, just as a missing file does.
    EXPECT_FALSE(ReadPeVersion(root.Path(), v));
}

}  // namespace
