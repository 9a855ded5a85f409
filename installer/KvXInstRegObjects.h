// The install-script objects that write the registry: keys and values, and their deleting
// counterparts (the undo records of an install and the uninstall entry's objects).
//
// Record layouts after the common part (KvXInstObject.h); strings length-prefixed, numbers
// little-endian:
//   registry key (and delete)     Root (4), Mode (1), Key
//   delete registry value         Root (4), Mode (1), Key, ValueName
//   registry value                Root (4), Mode (1), Key, ValueName, Data, Kind (1)
//
// Root is a predefined key handle (platform/RegistryTree.h). Without administrator rights at
// start (kvinst::IsAdministratorAtStart) HKEY_LOCAL_MACHINE means HKEY_CURRENT_USER: the
// creating objects store the root they used, so their undo records work there too.
// Value kinds: 0 a DWORD 1 or 0 (StrToBool), 1 a string, 2 and 6 a double of "major.minor"
// (major + IntToFraction(minor); no "." gives 0), 3 a DWORD of the decimal number, 4 a double
// of the number, 5 a double of IntToFraction(number); doubles are 8 little-endian bytes in a
// binary value. Kinds 7 and above write nothing and succeed.
// Failures: false without a code, except a value the store refuses to write: code 8 with the
// display text. A value kept by Mode 1 sets Skipped. GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installer/KvXInstObject.h"
#include "platform/RegistryTree.h"

class TKvXInstCustomRegObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstCustomRegObject)
public:
    uint32_t Root = platform::HKEY_CURRENT_USER;
    uint8_t Mode = 0;  // values: 1 keeps an existing value
    std::string Key;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    std::string GetDisplayText() const override { return Key; }

    // The root a registry object works on: HKEY_CURRENT_USER in place of HKEY_LOCAL_MACHINE
    // without administrator rights at start.
    static uint32_t EffectiveRoot(uint32_t root);

protected:
    TKvXInstCustomRegObject() = default;
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
    // Key is empty or blank.
    bool KeyIsBlank() const;
};

class TKvXInstRegKeyObject : public TKvXInstCustomRegObject {
    QB_DECLARE_CLASS(TKvXInstRegKeyObject)
public:
    TKvXInstRegKeyObject();
    // Creates Key. Undo: a delete-key record, only for a key that did not exist before (an
    // existing key, with what others keep below it, is never removed by the uninstall); the
    // keys above it that it made are noted in MadeKeys.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
};

class TKvXInstDelRegKeyObject : public TKvXInstCustomRegObject {
    QB_DECLARE_CLASS(TKvXInstDelRegKeyObject)
public:
    TKvXInstDelRegKeyObject();
    // Deletes Key with all its sub-keys; false when it does not exist. A record whose Text
    // carries kInstKeepFilledTag deletes Key only when it holds no value and no sub-key, and
    // succeeds also when it holds something (it stays) or is gone.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
};

class TKvXInstCustomRegValObject : public TKvXInstCustomRegObject {
    QB_DECLARE_CLASS(TKvXInstCustomRegValObject)
public:
    std::string ValueName;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;

protected:
    TKvXInstCustomRegValObject() = default;
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstRegValObject : public TKvXInstCustomRegValObject {
    QB_DECLARE_CLASS(TKvXInstRegValObject)
public:
    TKvXInstRegValObject();

    std::string Data;
    uint8_t Kind = 0;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Opens Key (created when missing) and writes the value by Kind. Undo: a delete-value
    // record (Mode 0).
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstDelRegValObject : public TKvXInstCustomRegValObject {
    QB_DECLARE_CLASS(TKvXInstDelRegValObject)
public:
    TKvXInstDelRegValObject();
    // Deletes the value; true when Key does not exist.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
};

// The bytes of the 8-byte binary value of a double (IEEE, little-endian).
std::string DoubleValueBytes(double v);
// The number a value kind stores for a data text (kinds 2 to 6), as described above.
double RegValueDouble(uint8_t kind, const std::string& data);

namespace kvinst {

// A registry key that the key and value objects made on the way to their own (with
// CreateUndo): its root (as used) and path below the root.
struct TKvMadeKey {
    uint32_t Root = 0;
    std::string Key;
};
// The keys made and noted since the list was last cleared, outermost first; the install run
// takes them as undo records of the step.
std::vector<TKvMadeKey>& MadeKeys();

}  // namespace kvinst
