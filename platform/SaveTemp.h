// The temporary file of a save: the new content of a file is written into a temporary file
// beside it, which is then renamed over it in one step. The temporary is created exclusively
// (never through a link, never over a file that exists) under a name of this program's own
// pattern, ".<target name>.~save-<12 random characters>.tmp", which a user's file does not
// have by chance; a clash takes another random name. A target name too long for that (more
// than 231 bytes) is cut to its first 214 bytes followed by "~" and 16 hexadecimal digits of
// a hash of the whole name. While it lives it is locked, so that the
// clean-up of another save of the same target (in this or another process) leaves it alone.
//
// A committed save replaces whatever the target name held: a link there is replaced by the
// new file, and the file it pointed to keeps its old bytes. After a successful rename the
// leftovers of saves of the same target that a crash interrupted are removed: only regular,
// unlocked files of the pattern for that target name; nothing else in the folder is touched.
//
// One object per save, one thread. Failures: false with errno set; nothing throws.
#pragma once

#include <string>

namespace platform {

class TSaveTemp {
public:
    explicit TSaveTemp(const std::string& target);
    // The same for the file name in the folder open by its handle (a copy of the handle is
    // kept), so the save lands in that folder whatever its path leads to meanwhile.
    TSaveTemp(int folder, const std::string& name);
    // Removes the temporary file unless it was committed (and only while its name still
    // holds the file this object created).
    ~TSaveTemp();
    TSaveTemp(const TSaveTemp&) = delete;
    TSaveTemp& operator=(const TSaveTemp&) = delete;

    // Creates the temporary file beside the target, open for reading and writing, with the
    // permission bits given (before the umask). False (errno set) when the folder cannot be
    // opened or the file cannot be created.
    [[nodiscard]] bool Create(unsigned mode);
    // The temporary file's descriptor (owned by this object) and path ("" before Create).
    int Handle() const { return fd_; }
    const std::string& Path() const { return path_; }
    // A second descriptor of the temporary file, for a stream that closes it (-1 and errno).
    [[nodiscard]] int DupHandle() const;
    // Renames the temporary file over the target, flushes the folder and removes the
    // leftovers of interrupted saves of the target. The caller has flushed the content.
    // False (errno set) when the rename fails or the temporary name no longer holds the file
    // created; the target is untouched then.
    [[nodiscard]] bool Commit();

private:
    std::string folder_;  // the target's folder as given, with its slash ("" for none)
    std::string base_;    // the target's file name
    std::string name_;    // the temporary's file name
    std::string path_;
    int dir_ = -1;
    int given_ = -1;  // the folder's handle given, not owned
    int fd_ = -1;
    bool committed_ = false;
};

// A fresh path of the temporary pattern for target (not created).
std::string SaveTempName(const std::string& target);

// 12 random characters of 0-9 and a-z, for names of this program's own patterns.
std::string RandomNamePart();

// True when name (a file name without folder) has the temporary pattern of a save of the file
// named targetName (without folder).
bool IsSaveTempOf(const std::string& name, const std::string& targetName);

}  // namespace platform
