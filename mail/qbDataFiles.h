// The container header shared by the engine's four data files ("Filters.ini", "Filters.log",
// "Accounts.ini", "quellbox.log"): chunked containers with the tag base "Kv", kind 8000,
// application 2000, version 500, flags 0, told apart by the container name. A file whose
// header does not match what its reader expects is refused with code 12. A data file that
// could not be read whole is copied aside (KeepDamagedFileAside) before anything is written
// over it.
// The values are plain; KeepDamagedFileAside reports through XError (GUI thread).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XRFormat.h"

inline constexpr uint32_t qbDataFileKind = 8000;
inline constexpr uint32_t qbDataFileAppID = 2000;
inline constexpr uint32_t qbDataFileAppVersion = 500;

// Container names.
inline constexpr const char* qbFilterContainerName = "Filter";
inline constexpr const char* qbFilterLogContainerName = "Filter Log";
inline constexpr const char* qbAccountContainerName = "Account";
inline constexpr const char* qbMailLogContainerName = "Message Log";

// Record kinds of the groups.
inline constexpr uint32_t qbFilterRecordKind = 2000;
inline constexpr uint32_t qbFilterLogRecordKind = 2001;
inline constexpr uint32_t qbMailLogRecordKind = 2002;
inline constexpr uint32_t qbAccountRecordKind = 2005;

// The header of a data file with that container name.
inline TXRFileHeader DataFileHeader(const std::string& name)
{
    TXRFileHeader h;
    h.FormatVersion = 1;
    h.Kind = qbDataFileKind;
    h.AppID = qbDataFileAppID;
    h.AppVersion = qbDataFileAppVersion;
    h.Flags = 0;
    h.Name = name;
    return h;
}

// The message that a file could not be saved, naming it (Windows-1252, from the language
// table): the general advice that the disk may be full or write protected and, when XError
// holds the system's reason (XErrorReason), a line with it ("No space left on device").
std::string SaveFailureText(const std::string& fileName);

// Copies a data file that could not be read whole to "<name>.damaged<ext>" beside it
// ("Filters.ini" gives "Filters.damaged.ini", made unique by UniqueFileName), keeping its
// permission bits narrowed by modeMask. False when that fails: code 3 (errno as parameter) as
// the first error.
bool KeepDamagedFileAside(const std::string& fileName, std::string& aside, unsigned modeMask = 07777);

// Keeps a data file that could not be read whole from being written over before a copy of
// it is kept aside: a failed load copies it aside at once, and when that copy fails, a save
// to that file tries the copy again first and refuses to write until it succeeds.
class TDamagedFileGuard {
public:
    // Narrows the permission bits of the copies (0600 for files that hold passwords).
    unsigned CopyModeMask = 07777;
    void Reset();
    void AfterLoad(bool ok, const std::string& fileName);
    // False (with XError) while the file still cannot be copied aside.
    bool BeforeSave(const std::string& fileName);
    // The copy made of the last damaged file; empty when none was made.
    const std::string& KeptAside() const { return keptAside_; }
    // The file that could not be read nor copied aside (a folder of that name, say), which no
    // save writes over; empty when none.
    const std::string& NotKeptAside() const { return pending_; }

private:
    bool keepAside(const std::string& fileName);
    std::string keptAside_;
    std::string pending_;  // the file not yet copied aside
};
