/*
 * Gives each message name one number shared by all processes of the user. A per-process cache
 * keyed by runtime folder and case-folded name answers repeat calls. A miss goes to the shared
 * table file, which is opened, locked with flock and read whole. The name is then looked up, and
 * when it is absent one line with the next free number is appended. Folding changes only ASCII
 * letters, so names that differ in other bytes stay distinct.
 */
#include "platform/WindowMessages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/SpecialFolders.h"

namespace platform {

namespace {

// The shared file: one line per name, "<number> <name>\n", in the order registered.
constexpr off_t MaxTableBytes = 1024 * 1024;

std::string Folded(const std::string& name)
{
    std::string f = name;
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

// Reads from offset 0 with pread and refuses a file over MaxTableBytes. A read of 0 bytes before
// the stated size counts as failure, so a file shrunk in the meantime gives false.
bool ReadAll(int fd, std::string& text)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > MaxTableBytes) return false;
    text.assign(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Looks the folded name up in the table text; also reports the highest number in it.
uint32_t FindInTable(const std::string& text, const std::string& folded, uint32_t& highest)
{
    highest = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) break;  // a line cut short (a writer that died) is ignored
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t blank = line.find(' ');
        // The number field must hold one to five characters, enough for 65535, the last registered
        // number.
        if (blank == std::string::npos || blank == 0 || blank > 5) continue;
        uint32_t number = 0;
        bool digits = true;
        for (size_t i = 0; i < blank; ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            number = number * 10 + static_cast<uint32_t>(line[i] - '0');
        }
        // A line whose number lies outside the registered range is skipped and does not raise
        // highest, so it cannot push the next number past the range.
        if (!digits || number < FirstRegisteredMessage || number > LastRegisteredMessage) continue;
        highest = std::max(highest, number);
        if (Folded(line.substr(blank + 1)) == folded) return number;
    }
    return 0;
}

uint32_t RegisterInFile(const std::string& name, const std::string& folded)
{
    std::string error;
    if (!EnsureRuntimeFolder(error)) return 0;
    const std::string path = RuntimeFolder() + "window-messages";
    // O_NOFOLLOW refuses a symbolic link at the table's path; mode 0600 applies only when the file
    // is created.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    uint32_t number = 0;
    std::string text;
    if (rc == 0 && ReadAll(fd, text)) {
        uint32_t highest = 0;
        number = FindInTable(text, folded, highest);
        if (number == 0) {
            const uint32_t next = highest == 0 ? FirstRegisteredMessage : highest + 1;
            const std::string line = std::to_string(next) + " " + name + "\n";
            if (next <= LastRegisteredMessage &&
                ::pwrite(fd, line.data(), line.size(), static_cast<off_t>(text.size())) ==
                    static_cast<ssize_t>(line.size()))
                number = next;
        }
    }
    ::close(fd);  // also releases the lock
    return number;
}

}  // namespace

uint32_t RegisterWindowMessage(const std::string& name)
{
    // The name is written into one line of the table, so a line break would split the record and
    // be read back as a different line.
    if (name.empty() || name.size() > 255 || name.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return 0;
    // Cached per process and per runtime folder (tests move QUELLBOX_ROOT between cases).
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, uint32_t> cache;
    const std::string folded = Folded(name);
    const auto key = std::make_pair(RuntimeFolder(), folded);
    std::lock_guard<std::mutex> guard(lock);
    const auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const uint32_t number = RegisterInFile(name, folded);
    // Only successes are cached, so a failed call tries the file again next time.
    if (number != 0) cache[key] = number;
    return number;
}

}  // namespace platform
