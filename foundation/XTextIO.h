// Text in streams and files: characters written and read without length or terminator, and
// whole files saved and loaded as one string of bytes.
// SaveTextToFile writes a temporary file beside the target, flushes it to the disk and renames
// it over the file (platform::WriteFileAtomic), so a failed save never leaves a half-written
// file; an existing file keeps its permission bits.
// Failure: the file functions raise the stream errors of XStreams.h (EFCreateError,
// EFOpenError, EReadError, EWriteError); ReadText swallows them. Thread: any.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TStream;

// Files larger than this are refused by LoadTextFromFile (and the string lists' loaders).
inline constexpr int64_t MaxTextFileSize = int64_t(256) << 20;

void WriteText(TStream& stream, std::string_view s);
// count characters from the stream's position (-1: up to the end). A stream holding fewer
// gives what it holds; any exception leaves s empty.
void ReadText(TStream& stream, int64_t count, std::string& s);
void SaveTextToFile(const std::string& fileName, std::string_view s);
// The whole file (opened with writing denied to others). Raises EReadError when it is larger
// than maxSize.
void LoadTextFromFile(const std::string& fileName, std::string& s, int64_t maxSize = MaxTextFileSize);
