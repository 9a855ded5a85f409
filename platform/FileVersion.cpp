#include "platform/FileVersion.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kWhat = "@(#)";
constexpr size_t kMaxProgramName = 64;
// The longest what-string this reader accepts: marker, name, blanks, four numbers.
constexpr size_t kMaxWhatLength = 4 + kMaxProgramName + 16 + 4 * 5 + 3 + 1;
constexpr int64_t kMaxScan = int64_t(1) << 30;

bool NameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '+';
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Reads the what-string that starts at s[0] (just after the marker). needMore is set when
// the bytes end before the string could be judged; with final, the end of the bytes may end
// the last number.
bool ParseAt(std::string_view s, bool final, TFileVersion& version, std::string* program, bool& needMore)
{
    needMore = false;
    const size_t n = s.size();
    auto more = [&] {
        needMore = true;
        return false;
    };
    size_t i = 0;
    while (i < n && NameChar(s[i])) {
        if (++i > kMaxProgramName) return false;
    }
    if (i == n) return more();
    if (i == 0) return false;
    const size_t nameEnd = i;
    size_t blanks = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) {
        if (++blanks > 16) return false;
        ++i;
    }
    if (i == n) return more();
    if (blanks == 0) return false;
    uint16_t parts[4] = {};
    for (int p = 0; p < 4; ++p) {
        if (p > 0) {
            if (i == n) return more();
            if (s[i] != '.') return false;
            ++i;
        }
        uint32_t value = 0;
        size_t digits = 0;
        while (i < n && Digit(s[i])) {
            if (++digits > 5) return false;
            value = value * 10 + static_cast<uint32_t>(s[i++] - '0');
        }
        if (digits == 0 && i < n) return false;
        if (value > 65535) return false;
        parts[p] = static_cast<uint16_t>(value);
        if (i == n && !(final && p == 3 && digits > 0)) return more();
    }
    if (i < n && s[i] == '.') return false;  // a fifth number
    version = TFileVersion{parts[0], parts[1], parts[2], parts[3]};
    if (program) program->assign(s.substr(0, nameEnd));
    return true;
}

// Searches bytes; the search may stop early at a what-string cut off by the end of the
// block: keep is then the offset from which the next block must be prepended.
bool Scan(std::string_view bytes, bool final, TFileVersion& version, std::string* program, size_t& keep)
{
    keep = bytes.size();
    size_t pos = 0;
    while ((pos = bytes.find(kWhat, pos)) != std::string_view::npos) {
        bool needMore = false;
        if (ParseAt(bytes.substr(pos + kWhat.size()), final, version, program, needMore)) return true;
        if (needMore && !final) {
            keep = pos;
            return false;
        }
        pos += 1;
    }
    // A marker may be cut at the end of the block.
    if (!final) keep = bytes.size() >= kWhat.size() ? bytes.size() - (kWhat.size() - 1) : 0;
    return false;
}

}  // namespace

bool ParseWhatVersion(std::string_view bytes, TFileVersion& version, std::string* program)
{
    size_t keep = 0;
    return Scan(bytes, true, version, program, keep);
}

bool ReadWhatVersion(const std::string& fileName, TFileVersion& version, std::string* program)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    constexpr size_t kBlock = 1 << 20;
    std::string buf;
    std::vector<char> block(kBlock);
    int64_t total = 0;
    bool found = false;
    while (!found && total < kMaxScan) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            size_t keep = 0;
            found = Scan(buf, true, version, program, keep);
            break;
        }
        total += n;
        buf.append(block.data(), static_cast<size_t>(n));
        size_t keep = 0;
        found = Scan(buf, false, version, program, keep);
        // What remains to look at again: a cut-off marker or what-string, never more.
        if (buf.size() - keep > kMaxWhatLength) keep = buf.size() - kMaxWhatLength;
        buf.erase(0, keep);
    }
    ::close(fd);
    return found;
}

namespace {

constexpr size_t kMaxPeScan = size_t(64) << 20;
// "VS_VERSION_INFO" in UTF-16LE with its terminating zero.
constexpr char kVersionKeyBytes[] = "V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0\0";
constexpr std::string_view kVersionKey(kVersionKeyBytes, sizeof(kVersionKeyBytes));  // 32 bytes
constexpr size_t kKeyOffset = 6;      // key within the block: after length, value length, type
constexpr size_t kRecordOffset = 40;  // the fixed record within the block (key padded to 4)
constexpr size_t kRecordSize = 16;    // the four fields read
constexpr uint32_t kFixedSignature = 0xFEEF04BD;

uint32_t Le32(std::string_view b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// True when at + size lies within the bytes.
bool Fits(std::string_view b, size_t at, size_t size) { return at <= b.size() && size <= b.size() - at; }

bool IsPeImage(std::string_view b)
{
    if (!Fits(b, 0, 0x40) || b[0] != 'M' || b[1] != 'Z') return false;
    const size_t pe = Le32(b, 0x3C);
    return Fits(b, pe, 4) && b.substr(pe, 4) == std::string_view("PE\0\0", 4);
}

}  // namespace

bool ParsePeVersion(std::string_view bytes, TFileVersion& version)
{
    if (bytes.size() > kMaxPeScan) bytes = bytes.substr(0, kMaxPeScan);
    if (!IsPeImage(bytes)) return false;
    size_t pos = kKeyOffset;
    while ((pos = bytes.find(kVersionKey, pos)) != std::string_view::npos) {
        const size_t record = pos - kKeyOffset + kRecordOffset;
        if (pos >= kKeyOffset && Fits(bytes, record, kRecordSize) && Le32(bytes, record) == kFixedSignature) {
            const uint32_t ms = Le32(bytes, record + 8);
            const uint32_t ls = Le32(bytes, record + 12);
            version = TFileVersion{uint16_t(ms >> 16), uint16_t(ms), uint16_t(ls >> 16), uint16_t(ls)};
            return true;
        }
        pos += 2;
    }
    return false;
}

bool ReadPeVersion(const std::string& fileName, TFileVersion& version)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string bytes;
    std::vector<char> block(1 << 20);
    bool ok = true;
    while (bytes.size() < kMaxPeScan) {
        const ssize_t n = ::read(fd, block.data(), std::min(block.size(), kMaxPeScan - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(block.data(), static_cast<size_t>(n));
        // Anything else than a program file is known by its first bytes.
        if (bytes.size() >= 2 && (bytes[0] != 'M' || bytes[1] != 'Z')) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok && ParsePeVersion(bytes, version);
}

bool LibraryVersion(const std::string& libraryName, uint32_t& major, uint32_t& minor)
{
    major = 0;
    minor = 0;
    if (libraryName.empty()) return false;
    void* lib = ::dlopen(libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    struct VersionInfo {
        uint32_t Size, Major, Minor, Build, Platform;
    };
    using GetVersionFn = int32_t (*)(VersionInfo*);
    auto fn = reinterpret_cast<GetVersionFn>(::dlsym(lib, "DllGetVersion"));
    bool ok = false;
    if (fn) {
        VersionInfo info{20, 0, 0, 0, 0};
        if (fn(&info) == 0) {
            major = info.Major;
            minor = info.Minor;
            ok = true;
        }
    }
    ::dlclose(lib);
    return ok;
}

}  // namespace platform
