// Append side of TXQStream: the end of the chain that an append open found or left behind,
// kept per file so that the next append open of the same, unchanged file need not walk the
// whole chain again.
//
// A file counts as unchanged when nothing has written, truncated, moved or deleted it since
// it was last closed after an append open (the system's file change notices, inotify, which
// see writes of this and every other process), its device, inode, size and times are those
// seen then, and the 16 bytes at the kept end are still its end marker. Where notices cannot
// be had, or were lost, or anything differs, the chain is walked as before: a chain damaged
// since is never written past.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "foundation/XQStream.h"

namespace {

struct TChainKey {
    dev_t Dev = 0;
    ino_t Ino = 0;
    int64_t Start = 0;
    bool operator<(const TChainKey& o) const { return std::tie(Dev, Ino, Start) < std::tie(o.Dev, o.Ino, o.Start); }
};

struct TKeptGroup {
    uint64_t Position = 0;
    bool Loaded = false;
    TXRGroupBody Body;
    std::string Data;
};

struct TChainEnd {
    int64_t Size = 0;
    timespec Modified{};
    timespec Changed{};
    std::string TagBase;
    int64_t AppendPos = 0;
    bool EndMarked = false;
    std::vector<TKeptGroup> Groups;
    int Watch = -1;
    uint64_t Generation = 0;
};

// A handful of files are appended to (the message log, the filter log); more are dropped.
constexpr size_t kMaxKeptEnds = 16;

std::mutex& keptMutex()
{
    static std::mutex m;
    return m;
}

std::map<TChainKey, TChainEnd>& keptEnds()
{
    static std::map<TChainKey, TChainEnd> ends;
    return ends;
}

TXQStream::TChainEndCounts& keptTaken()
{
    static TXQStream::TChainEndCounts counts;
    return counts;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The change notices of the files whose chain ends are kept. Callers hold keptMutex().
class TChangeWatch {
public:
    TChangeWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~TChangeWatch()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    TChangeWatch(const TChangeWatch&) = delete;
    TChangeWatch& operator=(const TChangeWatch&) = delete;

    // Watches the file open as fileFd from now on (what it noticed before is this process's
    // own doing); -1 when the file cannot be watched.
    int Mark(int fileFd)
    {
        if (fd_ < 0) return -1;
        const std::string path = "/proc/self/fd/" + std::to_string(fileFd);
        const int wd = ::inotify_add_watch(fd_, path.c_str(), IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF);
        if (wd < 0) return -1;
        drain();
        changed_.erase(wd);
        return wd;
    }
    // The generation of Mark: notices lost since make every watch count as changed.
    uint64_t Generation() const { return lost_; }
    bool ChangedSince(int wd, uint64_t generation)
    {
        drain();
        return wd < 0 || generation != lost_ || changed_.count(wd) > 0;
    }

private:
    void drain()
    {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & IN_Q_OVERFLOW) ++lost_;
                else changed_.insert(e->wd);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

    int fd_ = -1;
    uint64_t lost_ = 0;
    std::set<int> changed_;
};

TChangeWatch& changeWatch()
{
    static TChangeWatch watch;
    return watch;
}

}  // namespace

bool TXQStream::RestoreChainEnd()
{
    if (!file_ || stream_ != file_.get()) return false;
    struct stat st {};
    if (::fstat(file_->Handle(), &st) != 0) return false;
    TChainEnd end;
    {
        std::lock_guard<std::mutex> lock(keptMutex());
        const auto it = keptEnds().find(TChainKey{st.st_dev, st.st_ino, start_});
        if (it == keptEnds().end()) return false;
        if (changeWatch().ChangedSince(it->second.Watch, it->second.Generation)) {
            keptEnds().erase(it);
            return false;
        }
        end = it->second;
    }
    if (end.TagBase != tagBase_ || end.Size != static_cast<int64_t>(st.st_size) ||
        !sameTime(end.Modified, st.st_mtim) || !sameTime(end.Changed, st.st_ctim))
        return false;
    if (end.EndMarked) {
        const std::string marker = XREncodeEnd(tags_.EQ);
        std::string unit(marker.size(), '\0');
        if (::pread(file_->Handle(), unit.data(), unit.size(), start_ + end.AppendPos) !=
                static_cast<ssize_t>(unit.size()) ||
            unit != marker)
            return false;
    }
    for (const TKeptGroup& kept : end.Groups) {
        std::unique_ptr<TXRGroupObject> g(groups_.NewGroup());
        g->Position = kept.Position;
        g->Loaded = kept.Loaded;
        g->Body = kept.Body;
        g->Data.WriteString(kept.Data);
        g->Data.SetPosition(0);
        groups_.AddGroup(g.release());
    }
    appendPos_ = end.AppendPos;
    endSeen_ = end.EndMarked;
    chainWhole_ = true;
    std::lock_guard<std::mutex> lock(keptMutex());
    ++keptTaken().Taken;
    return true;
}

void TXQStream::Clear()
{
    chainWhole_ = false;
    unitWritten_ = false;
    TXRStream::Clear();
}

void TXQStream::Closing()
{
    if (!appendMode_ || !chainWhole_ || !file_ || stream_ != file_.get()) return;
    try {
        keepChainEnd();
    } catch (const std::exception&) {
        // Nothing kept: the next append open walks the chain.
    }
}

void TXQStream::keepChainEnd()
{
    struct stat st {};
    if (::fstat(file_->Handle(), &st) != 0) return;
    TChainEnd end;
    end.Size = static_cast<int64_t>(st.st_size);
    end.Modified = st.st_mtim;
    end.Changed = st.st_ctim;
    end.TagBase = tagBase_;
    end.AppendPos = appendPos_;
    end.EndMarked = endSeen_ || unitWritten_;
    for (int i = 0; i < groups_.Count(); ++i) {
        const TXRGroupObject* g = groups_.Group(i);
        end.Groups.push_back(TKeptGroup{g->Position, g->Loaded, g->Body, g->Data.DataString()});
    }
    const TChainKey key{st.st_dev, st.st_ino, start_};
    std::lock_guard<std::mutex> lock(keptMutex());
    end.Watch = changeWatch().Mark(file_->Handle());
    end.Generation = changeWatch().Generation();
    if (end.Watch < 0) return;
    auto& ends = keptEnds();
    // What this append wrote may lie inside another container of the same file.
    for (auto it = ends.begin(); it != ends.end();) {
        if (it->first.Dev == key.Dev && it->first.Ino == key.Ino && it->first.Start != key.Start) it = ends.erase(it);
        else ++it;
    }
    if (ends.size() >= kMaxKeptEnds && ends.find(key) == ends.end()) ends.erase(ends.begin());
    ends[key] = std::move(end);
    ++keptTaken().Kept;
}

TXQStream::TChainEndCounts TXQStream::ChainEndCounts()
{
    std::lock_guard<std::mutex> lock(keptMutex());
    return keptTaken();
}
