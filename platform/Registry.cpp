/*
 * Implements TRegistry on top of one text file holding a serialized TRegistryTree. Each operation
 * resolves its key path against the cursor (root_ and current_), then runs a lambda through
 * WithStore. WithStore holds the process mutex, takes a shared or exclusive flock on the lock
 * file, brings the cached tree up to date with the file, runs the lambda and, for a changing call
 * that really changed the tree, serializes it and writes the file through WriteFileAtomic. gCache
 * lets repeated calls skip reparsing while the file's identity and timestamp match. Error texts
 * end up in lastError_.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <mutex>

#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"

namespace platform {

namespace {

const char* const kStoreName = "registry";
const char* const kLockName = "registry.lock";

// The parsed store of this process, reused while the file has not changed (same path, inode,
// size and modification time). Guarded by gStoreMutex, which is held for a whole operation.
struct Cache {
    // False whenever the tree may not match the file; SameStat then fails and Load reparses.
    bool valid = false;
    std::string file;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    TRegistryTree tree;
};

std::mutex gStoreMutex;
Cache gCache;
// Set when a damaged store is moved aside; written inside WithStore and read by StoreWarning, both
// under gStoreMutex.
std::string gWarning;

// The lock across processes: flock on the lock file, released when the object ends.
class StoreLock {
public:
    bool Take(const std::string& folder, bool exclusive, std::string& error)
    {
        const std::string name = folder + kLockName;
        // O_NOFOLLOW makes the open fail when the lock path is a symbolic link; O_CREAT creates
        // the lock file with mode 0600 on first use.
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            error = SystemErrorText(name, errno);
            return false;
        }
        // A signal interrupting the wait causes a retry; any other error returns with the
        // descriptor still open, which the destructor closes.
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                error = SystemErrorText(name, errno);
                return false;
            }
        }
        return true;
    }
    ~StoreLock()
    {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }

private:
    int fd_ = -1;
};

// Path, device, inode, size and the modification time down to nanoseconds must all equal the
// remembered ones for the cached tree to be reused.
bool SameStat(const std::string& file, const struct stat& st)
{
    return gCache.valid && gCache.file == file && gCache.dev == st.st_dev && gCache.ino == st.st_ino && gCache.size == st.st_size &&
           gCache.mtime.tv_sec == st.st_mtim.tv_sec && gCache.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(const std::string& file, const struct stat& st)
{
    gCache.valid = true;
    gCache.file = file;
    gCache.dev = st.st_dev;
    gCache.ino = st.st_ino;
    gCache.size = st.st_size;
    gCache.mtime = st.st_mtim;
}

// Brings gCache.tree up to the file. damaged is set when the file exists but is no registry.
bool Load(const std::string& file, bool& damaged, std::string& error)
{
    damaged = false;
    struct stat st {};
    // A missing store file is no error: the cache becomes an empty tree, and valid is cleared so a
    // file that appears later gets parsed.
    if (::stat(file.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = SystemErrorText(file, errno);
            return false;
        }
        gCache.tree = TRegistryTree();
        gCache.valid = false;
        return true;
    }
    // An unchanged file reuses the cached tree without reading it.
    if (SameStat(file, st)) return true;
    // Cleared before reading, so a failed read or parse never leaves a tree marked as matching the
    // file; Parse itself resets the tree to empty roots on failure.
    gCache.valid = false;
    std::string text;
    // A read failure is treated as damage as well, so the next changing call moves the file aside.
    if (!ReadFileBounded(file, kRegMaxFileSize, text, error)) {
        damaged = true;
        return false;
    }
    if (!gCache.tree.Parse(text, error)) {
        error = file + ": " + error;
        damaged = true;
        return false;
    }
    Remember(file, st);
    return true;
}

// One operation on the store. body gets the tree and sets changed when it modified it; a
// change is written back (with change true only). Returns body's result.
bool WithStore(bool change, const std::function<bool(TRegistryTree&, bool& changed, std::string&)>& body,
               std::string& error)
{
    // The mutex guards gCache and gWarning for the threads of this process and is held across the
    // flock wait and the whole operation.
    std::lock_guard<std::mutex> guard(gStoreMutex);
    const std::string folder = RegistryFolder();
    const std::string file = folder + kStoreName;
    StoreLock lock;
    if (change) {
        // The last character of RegistryFolder(), the separator that folder + kStoreName relies
        // on, is cut off before the folders are created with mode 0700.
        if (!MakeFolders(folder.substr(0, folder.size() - 1), 0700, error)) return false;
        if (!lock.Take(folder, true, error)) return false;
    } else {
        struct stat st {};
        // A read with no folder takes no lock and creates nothing.
        if (::stat(folder.c_str(), &st) != 0) {  // no store yet: everything is empty
            gCache.tree = TRegistryTree();
            gCache.valid = false;
            bool changed = false;
            return body(gCache.tree, changed, error);
        }
        if (!lock.Take(folder, false, error)) return false;
    }
    bool damaged = false;
    if (!Load(file, damaged, error)) {
        if (!change || !damaged) return false;
        const std::string aside = file + ".bad-" + std::to_string(static_cast<long long>(std::time(nullptr)));
        if (::rename(file.c_str(), aside.c_str()) != 0) {
            error = SystemErrorText(file, errno);
            return false;
        }
        // The warning quotes the text Load left in error.
        gWarning = "The registry file could not be read (" + error + "); it was kept as " + aside +
                   " and a new one was started.";
        gCache.tree = TRegistryTree();
        gCache.valid = false;
    }
    bool changed = false;
    const bool ok = body(gCache.tree, changed, error);
    if (!change || !changed) return ok;
    // The cache stays invalid until the written file is stat'ed, so when the size check or the
    // write fails, the next call reparses the file on disk and the unwritten change is gone.
    gCache.valid = false;
    const std::string text = gCache.tree.Serialize();
    if (static_cast<int64_t>(text.size()) > kRegMaxFileSize) {
        error = "the registry would grow beyond " + std::to_string(kRegMaxFileSize) + " bytes";
        return false;
    }
    if (!WriteFileAtomic(file, text, 0600, error)) return false;
    struct stat st {};
    // Remembering the new file lets the next call reuse the tree just written; if stat fails, the
    // next call just reparses.
    if (::stat(file.c_str(), &st) == 0) Remember(file, st);
    return ok;
}

// Joins with backslashes for messages and CurrentPath(), so {"Software","App"} gives
// "Software\App".
std::string JoinPath(const std::vector<std::string>& path)
{
    std::string s;
    for (const std::string& p : path) {
        if (!s.empty()) s += '\\';
        s += p;
    }
    return s;
}

}  // namespace

TRegistry::TRegistry(HKEY root) : root_(root) {}

bool TRegistry::SetRootKey(HKEY root)
{
    // The open key is closed first, so even a rejected root leaves no key open.
    CloseKey();
    if (RegistryRootName(root)[0] == '\0') {
        lastError_ = "unknown registry root " + std::to_string(root);
        return false;
    }
    root_ = root;
    return true;
}

bool TRegistry::Resolve(const std::string& key, std::vector<std::string>& path)
{
    lastError_.clear();
    if (RegistryRootName(root_)[0] == '\0') {
        lastError_ = "unknown registry root " + std::to_string(root_);
        return false;
    }
    std::vector<std::string> parts;
    if (!SplitRegistryPath(key, parts, lastError_)) return false;
    path.clear();
    // A leading backslash, or no open key, starts at the root; otherwise the parts extend the open
    // key. With "Software\App" open, "Sub" gives three names and "\Sub" gives one.
    if (open_ && (key.empty() || key[0] != '\\')) path = current_;
    path.insert(path.end(), parts.begin(), parts.end());
    // Checked again because the open key's path plus a valid relative path can together go past
    // the depth limit.
    if (path.size() > kRegMaxDepth) {
        lastError_ = "registry key path too deep";
        return false;
    }
    return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    std::vector<std::string> path;
    if (!Resolve(key, path)) return false;
    const bool ok = WithStore(
        canCreate,
        [&](TRegistryTree& tree, bool& changed, std::string& err) {
            // canCreate also picks the exclusive lock and creates the store folder, even when the
            // key already exists and nothing is written.
            if (tree.Find(root_, path)) return true;
            if (!canCreate) {
                err = "registry key " + JoinPath(path) + " does not exist";
                return false;
            }
            // changed is true only when Create returned a node, so a failed creation reports
            // failure and writes nothing.
            changed = tree.Create(root_, path) != nullptr;
            return changed;
        },
        lastError_);
    if (!ok) return false;
    // The cursor moves only after success, so a failed open keeps the previous key. readOnly_ is
    // cleared here and set again by OpenKeyReadOnly.
    open_ = true;
    readOnly_ = false;
    current_ = std::move(path);
    currentPath_ = JoinPath(current_);
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    if (!OpenKey(key, false)) return false;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    open_ = false;
    readOnly_ = false;
    current_.clear();
    currentPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key)
{
    std::vector<std::string> path;
    if (!Resolve(key, path)) return false;
    return WithStore(
        false, [&](TRegistryTree& tree, bool&, std::string&) { return tree.Find(root_, path) != nullptr; },
        lastError_);
}

bool TRegistry::CreateKey(const std::string& key)
{
    std::vector<std::string> path;
    if (!Resolve(key, path)) return false;
    // Resolve runs first, so path errors win over the read-only error; creating a key does not
    // move the cursor.
    if (readOnly_) {
        lastError_ = "the registry key is open for reading only";
        return false;
    }
    return WithStore(
        true,
        [&](TRegistryTree& tree, bool& changed, std::string&) {
            if (tree.Find(root_, path)) return true;
            changed = true;
            return tree.Create(root_, path) != nullptr;
        },
        lastError_);
}

bool TRegistry::DeleteKey(const std::string& key)
{
    std::vector<std::string> path;
    if (!Resolve(key, path)) return false;
    if (readOnly_ || path.empty()) {
        lastError_ = path.empty() ? "a registry root cannot be deleted" : "the registry key is open for reading only";
        return false;
    }
    // The last name is removed from its parent, and RemoveKey drops its whole subtree. A missing
    // parent and a missing key both report the last name as missing.
    const std::string last = path.back();
    path.pop_back();
    return WithStore(
        true,
        [&](TRegistryTree& tree, bool& changed, std::string& err) {
            TRegistryNode* parent = tree.Find(root_, path);
            changed = parent && parent->RemoveKey(last);
            if (!changed) err = "registry key " + last + " does not exist";
            return changed;
        },
        lastError_);
}

namespace {
// Runs a reading body on the open key (the root when none is open).
bool WithKey(HKEY root, const std::vector<std::string>& current, std::string& error,
             const std::function<bool(const TRegistryNode&)>& body)
{
    return WithStore(
        false,
        [&](TRegistryTree& tree, bool&, std::string& err) {
            // With no key open current is empty and Find returns the root; once the open key is
            // gone, every read through it fails.
            const TRegistryNode* node = tree.Find(root, current);
            if (!node) {
                err = "the open registry key no longer exists";
                return false;
            }
            return body(*node);
        },
        error);
}
}  // namespace

bool TRegistry::HasSubKeys()
{
    lastError_.clear();
    return WithKey(root_, current_, lastError_, [](const TRegistryNode& n) { return n.HasKeys(); });
}

bool TRegistry::GetKeyNames(std::vector<std::string>& names)
{
    lastError_.clear();
    names.clear();
    return WithKey(root_, current_, lastError_, [&](const TRegistryNode& n) {
        for (const TRegistryNode* k : n.Keys()) names.push_back(k->Name());
        return true;
    });
}

bool TRegistry::GetValueNames(std::vector<std::string>& names)
{
    lastError_.clear();
    names.clear();
    return WithKey(root_, current_, lastError_, [&](const TRegistryNode& n) {
        for (const TRegValue& v : n.Values()) names.push_back(v.Name);
        return true;
    });
}

bool TRegistry::ReadValue(const std::string& name, TRegValue& value)
{
    lastError_.clear();
    return WithKey(root_, current_, lastError_, [&](const TRegistryNode& n) {
        const TRegValue* v = n.FindValue(name);
        if (!v) {
            // The lambda sets lastError_ directly, the same string WithStore receives as error.
            lastError_ = "registry value \"" + name + "\" does not exist";
            return false;
        }
        value = *v;
        return true;
    });
}

bool TRegistry::WriteValue(TRegValue value)
{
    lastError_.clear();
    if (readOnly_) {
        lastError_ = "the registry key is open for reading only";
        return false;
    }
    // Size limits are checked before any lock is taken; the message quotes at most 64 characters
    // of the name.
    if (value.Name.size() > kRegMaxValueName || value.Data.size() > kRegMaxValueData) {
        lastError_ = "registry value \"" + value.Name.substr(0, 64) + "\" is too large";
        return false;
    }
    return WithStore(
        true,
        [&](TRegistryTree& tree, bool& changed, std::string& err) {
            TRegistryNode* node = tree.Find(root_, current_);
            if (!node) {
                err = "the open registry key no longer exists";
                return false;
            }
            const TRegValue* old = node->FindValue(value.Name);
            // An identical type, data and number counts as success with no write. Since names
            // compare ignoring case, both this path and SetValue keep the stored spelling of the
            // name.
            if (old && old->Type == value.Type && old->Data == value.Data && old->Number == value.Number) return true;
            node->SetValue(std::move(value));
            changed = true;
            return true;
        },
        lastError_);
}

bool TRegistry::ValueExists(const std::string& name)
{
    TRegValue v;
    return ReadValue(name, v);
}

TRegDataType TRegistry::GetDataType(const std::string& name)
{
    TRegValue v;
    return ReadValue(name, v) ? v.Type : TRegDataType::rdUnknown;
}

bool TRegistry::ReadKind(const std::string& name, TRegDataType kind, TRegValue& value)
{
    if (!ReadValue(name, value)) return false;
    const bool stringKind = kind == TRegDataType::rdString;
    // A string read also accepts an expandable string and returns its text unexpanded.
    if (value.Type == kind || (stringKind && value.Type == TRegDataType::rdExpandString)) return true;
    const char* what = stringKind ? "a string" : kind == TRegDataType::rdInteger ? "a number" : "binary data";
    lastError_ = "registry value \"" + name + "\" is not " + what;
    return false;
}

bool TRegistry::ReadString(const std::string& name, std::string& value)
{
    TRegValue v;
    if (!ReadKind(name, TRegDataType::rdString, v)) return false;
    value = std::move(v.Data);
    return true;
}

bool TRegistry::WriteString(const std::string& name, const std::string& value)
{
    return WriteValue(TRegValue{name, TRegDataType::rdString, value, 0});
}

bool TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    return WriteValue(TRegValue{name, TRegDataType::rdExpandString, value, 0});
}

bool TRegistry::ReadInteger(const std::string& name, int32_t& value)
{
    TRegValue v;
    if (!ReadKind(name, TRegDataType::rdInteger, v)) return false;
    // The number is stored as 32-bit unsigned and converted back here, so the 4294967295 written
    // for -1 reads as -1 under two's-complement conversion.
    value = static_cast<int32_t>(v.Number);
    return true;
}

bool TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    return WriteValue(TRegValue{name, TRegDataType::rdInteger, std::string(), static_cast<uint32_t>(value)});
}

bool TRegistry::ReadBinaryData(const std::string& name, std::string& bytes)
{
    TRegValue v;
    if (!ReadKind(name, TRegDataType::rdBinary, v)) return false;
    bytes = std::move(v.Data);
    return true;
}

bool TRegistry::WriteBinaryData(const std::string& name, const std::string& bytes)
{
    return WriteValue(TRegValue{name, TRegDataType::rdBinary, bytes, 0});
}

bool TRegistry::DeleteValue(const std::string& name)
{
    lastError_.clear();
    if (readOnly_) {
        lastError_ = "the registry key is open for reading only";
        return false;
    }
    return WithStore(
        true,
        [&](TRegistryTree& tree, bool& changed, std::string& err) {
            TRegistryNode* node = tree.Find(root_, current_);
            // A vanished open key and a missing value both report the value as missing.
            changed = node && node->RemoveValue(name);
            if (!changed) err = "registry value \"" + name + "\" does not exist";
            return changed;
        },
        lastError_);
}

std::string TRegistry::StoreFileName() { return RegistryFolder() + kStoreName; }

std::string TRegistry::StoreWarning()
{
    // Locked because another thread may be setting gWarning inside WithStore.
    std::lock_guard<std::mutex> guard(gStoreMutex);
    return gWarning;
}

}  // namespace platform
