// TRegistry: the registry of the system, a file-backed store shared by every process of
// the user (Quellbox and KVUINST3). One object is a cursor: a root, and an open key below it.
//
// Store: one text file (see RegistryTree.h) in RegistryFolder(), mode 0600, in a folder of
// mode 0700. Every operation takes a lock across processes (flock on "registry.lock": shared
// for reading, exclusive for changing), reads the file, and a change writes a new file that
// is renamed over the old one, so readers never see half a file and concurrent writers never
// lose each other's values. A file that cannot be read as a registry makes reads fail; the
// first change after that moves it aside as "registry.bad" and starts a new store.
//
// Key paths use "\" between names. A path that begins with "\" is taken from the root;
// other paths are relative to the open key (from the root when none is open). Names compare
// ignoring ASCII case. Every operation answers false on failure and leaves a text in
// LastError(); nothing throws. An object belongs to one thread; separate objects may be used
// on separate threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/RegistryTree.h"

namespace platform {

class TRegistry {
public:
    explicit TRegistry(HKEY root = HKEY_CURRENT_USER);

    HKEY RootKey() const { return root_; }
    // Closes the open key and selects another root; false for a handle that is no root.
    bool SetRootKey(HKEY root);

    // Opens the key; with canCreate the key and its missing parents are created.
    bool OpenKey(const std::string& key, bool canCreate);
    // Opens an existing key for reading only; every change through it fails.
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    // The open key's path below the root (empty when none is open).
    const std::string& CurrentPath() const { return currentPath_; }

    bool KeyExists(const std::string& key);
    bool CreateKey(const std::string& key);
    // Deletes the key with all its sub-keys and values. False when it does not exist.
    bool DeleteKey(const std::string& key);
    bool HasSubKeys();
    bool GetKeyNames(std::vector<std::string>& names);
    bool GetValueNames(std::vector<std::string>& names);

    // Values of the open key. The name "" is the key's default value.
    bool ValueExists(const std::string& name);
    TRegDataType GetDataType(const std::string& name);
    // Reads a string or expandable string value (not expanded).
    bool ReadString(const std::string& name, std::string& value);
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteExpandString(const std::string& name, const std::string& value);
    bool ReadInteger(const std::string& name, int32_t& value);
    bool WriteInteger(const std::string& name, int32_t value);
    bool ReadBinaryData(const std::string& name, std::string& bytes);
    bool WriteBinaryData(const std::string& name, const std::string& bytes);
    bool DeleteValue(const std::string& name);

    const std::string& LastError() const { return lastError_; }

    // The store's file, and a note of the last time a damaged file was moved aside (empty
    // when that never happened in this process), for the program to tell the user.
    static std::string StoreFileName();
    static std::string StoreWarning();

private:
    bool Resolve(const std::string& key, std::vector<std::string>& path);
    bool ReadValue(const std::string& name, TRegValue& value);
    // Reads a value that must be of that kind (a string kind accepts both string kinds).
    bool ReadKind(const std::string& name, TRegDataType kind, TRegValue& value);
    bool WriteValue(TRegValue value);

    HKEY root_;
    bool open_ = false;
    bool readOnly_ = false;
    std::vector<std::string> current_;
    std::string currentPath_;
    std::string lastError_;
};

}  // namespace platform
