// Append side of TXQStream: the end of the chain that an append open found or left behind,
// kept so that the next append open of the same, unchanged file need not walk the whole
// chain again.
//
// Within a process a file counts as unchanged when nothing has written, truncated, moved or
// deleted it since it was last closed after an append open (the system's file change
// notices, inotify, which see writes of this and every other process), its device, inode,
// size and times are those seen then, and the 16 bytes at the kept end are still its end
// marker. Where notices cannot be had, or were lost, or anything differs, the chain is
// walked as before: a chain damaged since is never written past.
//
// For the first append of a later process the same end is also stored with the file itself,
// in an extended attribute, when the append left the file ending in its end marker. It is
// taken only when the file is the one it was stored for (inode), its size and modification
// time (to the nanosecond; a file system that keeps whole seconds only is always walked) are
// those seen at the close, the end marker is still last and the next pointer before it still
// leads to it. Every write of the file moves its modification time, so what was changed
// since is walked. A reader that finds the chain broken drops the stored end. File systems
// without extended attributes just walk.
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "foundation/XCrc.h"
#include "foundation/XLECursor.h"
#include "foundation/XQStream.h"
#include "platform/FileChangeWatch.h"
#include "platform/FileSystem.h"

namespace {

struct TChainKey {
    uint64_t Dev = 0;
    uint64_t Ino = 0;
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
    platform::TFileTime Modified;
    platform::TFileTime Changed;
    std::string TagBase;
    int64_t Start = 0;
    uint64_t Inode = 0;
    int64_t AppendPos = 0;
    int64_t LastUnit = 0;
    bool EndMarked = false;
    std::vector<TKeptGroup> Groups;
    int Watch = -1;
    uint64_t Generation = 0;
};

// ---- the end stored with the file ----

constexpr const char* kStoredEndName = "user.quellbox.chain-end";
constexpr uint32_t kStoredEndMagic = 0x31454351;  // "QCE1"
// More than any log's groups need; a larger end is not stored (the next process walks).
constexpr size_t kMaxStoredEnd = 2048;

std::string EncodeStoredEnd(const TChainEnd& e)
{
    TLEWriter w;
    w.U8(static_cast<uint8_t>(e.TagBase.size()));
    w.Bytes(e.TagBase);
    w.U64(static_cast<uint64_t>(e.Start));
    w.U64(e.Inode);
    w.U64(static_cast<uint64_t>(e.Size));
    w.U64(static_cast<uint64_t>(e.Modified.Seconds));
    w.U64(static_cast<uint64_t>(e.Modified.Nanoseconds));
    w.U64(static_cast<uint64_t>(e.AppendPos));
    w.U64(static_cast<uint64_t>(e.LastUnit));
    w.U32(static_cast<uint32_t>(e.Groups.size()));
    for (const TKeptGroup& g : e.Groups) {
        w.U64(g.Position);
        w.U8(g.Loaded ? 1 : 0);
        w.U32(g.Body.DataCrc);
        w.U32(g.Body.Id);
        w.U32(static_cast<uint32_t>(g.Body.Name.size()));
        w.Bytes(g.Body.Name);
        w.U8(g.Body.Deleted);
        w.U64(g.Body.DataSize);
        w.U32(static_cast<uint32_t>(g.Data.size()));
        w.Bytes(g.Data);
    }
    TLEWriter out;
    out.U32(kStoredEndMagic);
    out.U32(Crc32Of(w.Data().data(), static_cast<int64_t>(w.Size())));
    out.Bytes(w.Data());
    return out.Data();
}

// False for anything but a whole, intact value of this layout.
bool DecodeStoredEnd(std::string_view bytes, TChainEnd& e)
{
    TLEReader head(bytes);
    if (head.U32() != kStoredEndMagic) return false;
    const uint32_t crc = head.U32();
    if (!head.Ok() || Crc32Of(bytes.data() + 8, static_cast<int64_t>(bytes.size() - 8)) != crc) return false;
    TLEReader r(bytes.substr(8));
    e.TagBase = std::string(r.Bytes(r.U8()));
    e.Start = static_cast<int64_t>(r.U64());
    e.Inode = r.U64();
    e.Size = static_cast<int64_t>(r.U64());
    e.Modified.Seconds = static_cast<int64_t>(r.U64());
    e.Modified.Nanoseconds = static_cast<int64_t>(r.U64());
    e.AppendPos = static_cast<int64_t>(r.U64());
    e.LastUnit = static_cast<int64_t>(r.U64());
    const uint32_t count = r.U32();
    if (!r.Ok() || count > r.Left()) return false;
    e.Groups.resize(count);
    for (TKeptGroup& g : e.Groups) {
        g.Position = r.U64();
        g.Loaded = r.U8() != 0;
        g.Body.DataCrc = r.U32();
        g.Body.Id = r.U32();
        g.Body.Name = std::string(r.Bytes(r.U32()));
        g.Body.Deleted = r.U8();
        g.Body.DataSize = r.U64();
        g.Data = std::string(r.Bytes(r.U32()));
    }
    e.EndMarked = true;
    return r.Ok() && r.Left() == 0;
}

// The end stored with the open file fd, when there is one of this layout.
bool LoadStoredEnd(int fd, TChainEnd& e)
{
    std::string value;
    return platform::ReadHandleAttribute(fd, kStoredEndName, kMaxStoredEnd, value) && DecodeStoredEnd(value, e);
}

// Stores the end with the file when a later process may take it; else drops what an earlier
// close stored. Failures leave the next process to walk.
void StoreEnd(int fd, const TChainEnd& e)
{
    if (e.EndMarked && e.Start + e.AppendPos + kXRMarkerSize == e.Size && e.Modified.Nanoseconds != 0) {
        const std::string value = EncodeStoredEnd(e);
        if (value.size() <= kMaxStoredEnd && platform::WriteHandleAttribute(fd, kStoredEndName, value)) return;
    }
    (void)platform::RemoveHandleAttribute(fd, kStoredEndName);
}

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

// True when the file open as fd holds exactly these bytes at pos.
bool BytesAt(int fd, int64_t pos, const std::string& expected)
{
    std::string bytes(expected.size(), '\0');
    return platform::ReadHandleAt(fd, bytes.data(), static_cast<int64_t>(bytes.size()), pos) ==
               static_cast<int64_t>(bytes.size()) &&
           bytes == expected;
}

// The change notices of the files whose chain ends are kept. Callers hold keptMutex().
platform::TFileChangeWatch& changeWatch()
{
    static platform::TFileChangeWatch watch;
    return watch;
}

}  // namespace

bool TXQStream::RestoreChainEnd()
{
    if (!file_ || stream_ != file_.get()) return false;
    const int fd = file_->Handle();
    platform::TFileStatus st;
    if (!platform::HandleStatus(fd, st)) return false;
    TChainEnd end;
    bool inMemory = false;
    {
        std::lock_guard<std::mutex> lock(keptMutex());
        const auto it = keptEnds().find(TChainKey{st.Device, st.Inode, start_});
        if (it != keptEnds().end()) {
            if (changeWatch().ChangedSince(it->second.Watch, it->second.Generation)) {
                keptEnds().erase(it);
                return false;
            }
            end = it->second;
            inMemory = true;
        }
    }
    if (!inMemory && !LoadStoredEnd(fd, end)) return false;
    if (end.TagBase != tagBase_ || end.Size != st.Size || end.Modified != st.Modified) return false;
    if (inMemory && end.Changed != st.Changed) return false;
    if (!inMemory && (end.Start != start_ || end.Inode != st.Inode || end.Modified.Nanoseconds == 0 ||
                      start_ + end.AppendPos + kXRMarkerSize != end.Size))
        return false;
    if (end.EndMarked && !BytesAt(fd, start_ + end.AppendPos, XREncodeEnd(tags_.EQ))) return false;
    if (!inMemory) {
        // Stored by another process: the next pointer before the end must still lead to it.
        const bool leads = end.LastUnit == 0
                               ? end.AppendPos == kXRFileHeaderSize
                               : end.LastUnit >= kXRFileHeaderSize && end.LastUnit < end.AppendPos &&
                                     BytesAt(fd, start_ + end.LastUnit,
                                             XREncodeNext(tags_.NQ, static_cast<uint64_t>(end.AppendPos)));
        if (!leads) return false;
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
    lastUnit_ = end.LastUnit;
    endSeen_ = end.EndMarked;
    chainWhole_ = true;
    std::lock_guard<std::mutex> lock(keptMutex());
    ++keptTaken().Taken;
    if (!inMemory) ++keptTaken().Stored;
    return true;
}

void TXQStream::Clear()
{
    chainWhole_ = false;
    unitWritten_ = false;
    lastUnit_ = 0;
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
    const int fd = file_->Handle();
    platform::TFileStatus st;
    if (!platform::HandleStatus(fd, st)) return;
    TChainEnd end;
    end.Size = st.Size;
    end.Modified = st.Modified;
    end.TagBase = tagBase_;
    end.Start = start_;
    end.Inode = st.Inode;
    end.AppendPos = appendPos_;
    end.LastUnit = lastUnit_;
    end.EndMarked = endSeen_ || unitWritten_;
    for (int i = 0; i < groups_.Count(); ++i) {
        const TXRGroupObject* g = groups_.Group(i);
        end.Groups.push_back(TKeptGroup{g->Position, g->Loaded, g->Body, g->Data.DataString()});
    }
    // Storing the end changes the file's times of change (not of modification): read them
    // after it, so the end kept in memory still matches.
    StoreEnd(fd, end);
    if (!platform::HandleStatus(fd, st)) return;
    end.Changed = st.Changed;
    const TChainKey key{st.Device, st.Inode, start_};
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

void TXQStream::ForgetStoredChainEnd()
{
    if (file_ && stream_ == file_.get()) (void)platform::RemoveHandleAttribute(file_->Handle(), kStoredEndName);
}

void TXQStream::ForgetKeptChainEnds()
{
    std::lock_guard<std::mutex> lock(keptMutex());
    keptEnds().clear();
}

TXQStream::TChainEndCounts TXQStream::ChainEndCounts()
{
    std::lock_guard<std::mutex> lock(keptMutex());
    return keptTaken();
}
