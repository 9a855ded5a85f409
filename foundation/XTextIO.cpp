/*
 * Text helpers: raw bytes into and out of streams, and whole files saved atomically or loaded with
 * a size cap.
 */
#include "foundation/XTextIO.h"

#include <algorithm>

#include "foundation/XStreams.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFiles.h"

void WriteText(TStream& stream, std::string_view s)
{
    stream.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void ReadText(TStream& stream, int64_t count, std::string& s)
{
    s.clear();
    try {
        const int64_t pos = stream.Position();
        // Left is clamped at 0 when the position is past the end. With a size of 10 at position 4,
        // count -1 or count 20 both read 6.
        const int64_t left = std::max<int64_t>(0, stream.Size() - pos);
        const int64_t n = (count < 0 || count > left) ? left : count;
        s.resize(static_cast<size_t>(n));
        // A short read shrinks the string to the bytes received.
        s.resize(static_cast<size_t>(std::max<int64_t>(0, stream.Read(s.data(), n))));
    } catch (...) {  // any failure of the stream, not only the standard exceptions
        s.clear();
    }
}

void SaveTextToFile(const std::string& fileName, std::string_view s)
{
    platform::TFileStatus st;
    // A new file gets mode 0644; an existing one keeps its own bits.
    const unsigned mode = platform::FileStatus(fileName, st) ? st.Mode : 0644;  // private stays private
    std::string error;
    if (!platform::WriteFileAtomic(fileName, std::string(s), mode, error))
        throw EFCreateError("Cannot create file \"" + fileName + "\": " + error);
}

void LoadTextFromFile(const std::string& fileName, std::string& s, int64_t maxSize)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = f.Size();
    // The size is checked before the buffer is allocated, so an oversized file is refused without
    // allocating.
    if (size > maxSize)
        throw EReadError("File \"" + fileName + "\" holds " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(maxSize) + " allowed");
    std::string data(static_cast<size_t>(size), '\0');
    f.ReadBuffer(data.data(), size);
    s = std::move(data);
}
