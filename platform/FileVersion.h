// Version numbers of files. ELF files carry no version resource; a file's version is its
// first SCCS "what" string: "@(#)" followed by a program name, blanks, and a version of four
// dot-separated numbers (each 0..65535), e.g. "@(#)quellbox 5.0.0.358". Our programs embed
// theirs with QB_WHAT_VERSION. Windows program files (older data the user takes over) carry
// a version resource, read by ReadPeVersion. Also the version export of a loadable library.
// Stateless; callable from any thread; failures answer false.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct TFileVersion {
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Release = 0;
    uint16_t Build = 0;
};

// The first well-formed what-string in the bytes. False when there is none.
bool ParseWhatVersion(std::string_view bytes, TFileVersion& version, std::string* program = nullptr);

// The first well-formed what-string of the file, read in blocks (at most the first 1 GiB
// of the file is searched). False when the file cannot be read or holds none.
bool ReadWhatVersion(const std::string& fileName, TFileVersion& version, std::string* program = nullptr);

// The file version of a Windows program file (PE): the fixed record of its version resource.
// The file must begin with "MZ" and name a "PE\0\0" signature at the offset its 32-bit field
// at 0x3C gives. The record is found by its key, "VS_VERSION_INFO" in UTF-16LE with its
// terminating zero, that stands 6 bytes into the resource's block; the fixed record starts 40
// bytes after the block's start:
//   +0  uint32 signature 0xFEEF04BD
//   +4  uint32 record version
//   +8  uint32 file version, major << 16 | minor
//   +12 uint32 file version, release << 16 | build
// A key whose record does not carry the signature is passed over. At most the first 64 MiB
// of a file are searched. False when the bytes are no PE file or hold no such record.
bool ParsePeVersion(std::string_view bytes, TFileVersion& version);
bool ReadPeVersion(const std::string& fileName, TFileVersion& version);

// The version a loadable library reports through its exported "DllGetVersion" (which fills
// a record of five 32-bit fields: size 20, major, minor, build, platform). False when the
// library cannot be loaded or has no such export.
bool LibraryVersion(const std::string& libraryName, uint32_t& major, uint32_t& minor);

}  // namespace platform

// Embeds the what-string of a program into its file. Use once, in the program's main file:
//   QB_WHAT_VERSION("quellbox", "5.0.0.0")
#define QB_WHAT_VERSION(program, version) \
    [[gnu::used]] static const char qbWhatVersionString[] = "@(#)" program " " version;
