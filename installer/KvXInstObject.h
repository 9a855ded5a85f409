// The install-script object model: every step of an install script, every undo record of an
// uninstall log and every entry of the runs' work lists is a TKvXInstCustomObject of some
// class. The base holds the fields common to all (type code, log, error mode, stage,
// language, component, flags, conditions, text) and reads and writes their record; each class
// adds its fields, its action (Execute) and its undo record. KvXInstTypes.h ties the type
// codes to the classes.
//
// Object record, little-endian, the data of one container entry whose kind is TypeCode:
//   LogIndex       1 byte, only when the format version is above 3000 (else read as 0)
//   ErrorMode      1 byte
//   Stage          1 byte
//   Language       4 bytes, signed
//   Component      1 byte
//   UninstallOnly  1 byte, 0 or 1
//   CreateUndo     1 byte, 0 or 1
//   Conditions     32 bytes, a set of 0..255: bit n is bit (n mod 8) of byte (n div 8);
//                  written: the elements 0 to 8 present; read: bits 0 to 15 kept
//   Text           length-prefixed string (64-bit length, KvClasses.h)
//   class fields   as each class lists them
//
// Ownership: Clone and the factory hand out objects the caller owns; an undo record returned
// by Execute belongs to the caller. Failures: LoadFromStream and SaveToStream answer false
// (also for a string that runs past the end); Execute answers false and leaves a code and a
// parameter in ErrorObject (KvMessages.h). GUI thread; nothing opens a window.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/XClasses.h"
#include "foundation/XPersistent.h"
#include "foundation/XStreams.h"
#include "shared/KvString.h"

// When the install run executes an object (tested against the run's state in pairs).
enum TKvXInstCondition : uint8_t {
    icAlways = 0,
    icFolderHasVersion = 1,
    icFolderHasNoVersion = 2,
    icPreviousVersion = 3,
    icNoPreviousVersion = 4,
    icSkipUninstallEntry = 5,
    icNoSkipUninstallEntry = 6,
    icLocalMachine = 7,
    icNotLocalMachine = 8,
};
inline constexpr int kInstConditionCount = 9;

// A set of conditions held in 16 bits: positions 0 to 8 are the elements, 9 to 15 have no
// element but are kept as read (copied and compared, never written again).
class TKvXInstConditions {
public:
    constexpr TKvXInstConditions() = default;
    constexpr TKvXInstConditions(std::initializer_list<TKvXInstCondition> elements)
    {
        for (TKvXInstCondition c : elements) Include(c);
    }
    static constexpr TKvXInstConditions FromBits(uint16_t bits)
    {
        TKvXInstConditions s;
        s.bits_ = bits;
        return s;
    }

    constexpr bool Contains(TKvXInstCondition c) const { return (bits_ >> c) & 1u; }
    constexpr void Include(TKvXInstCondition c) { bits_ = static_cast<uint16_t>(bits_ | (1u << c)); }
    constexpr void Exclude(TKvXInstCondition c) { bits_ = static_cast<uint16_t>(bits_ & ~(1u << c)); }
    constexpr uint16_t Bits() const { return bits_; }
    // The bits of the nine elements only (what a record stores).
    constexpr uint16_t ElementBits() const { return static_cast<uint16_t>(bits_ & ((1u << kInstConditionCount) - 1)); }
    constexpr bool Empty() const { return bits_ == 0; }
    friend constexpr bool operator==(TKvXInstConditions a, TKvXInstConditions b) { return a.bits_ == b.bits_; }

private:
    uint16_t bits_ = 0;
};

class TKvXInstCustomObject;
void InitUndoRecord(TKvXInstCustomObject& undo, const TKvXInstCustomObject& maker);

class TKvXInstCustomObject : public TPersistent {
    QB_DECLARE_CLASS(TKvXInstCustomObject)
public:
    // The defaults of every object; each class's constructor then sets its own TypeCode and
    // presets its fields.
    TKvXInstCustomObject() = default;

    int32_t TypeCode = -1000;  // class code, also the kind of the object's container entry
    uint8_t LogIndex = 0;      // index of the uninstall log that receives the undo record
    uint8_t ErrorMode = 0;     // on failure: 0 nothing, 1 show and continue, 2 show and abort
    uint8_t Stage = 0;         // 1 text, 2 component, 3 version search, 4 import, 0 and 5-13 run
    int32_t Language = 0;      // language id the object is meant for; 0 every language
    uint8_t Component = 0;     // component number the object belongs to
    bool UninstallOnly = false;  // not executed; a copy goes into the uninstall log
    bool CreateUndo = false;     // Execute returns an undo record
    TKvXInstConditions Conditions{icAlways};
    std::string Text;
    // Run time only, never stored: the version range of an import object.
    TKvVersion VersionFrom;
    TKvVersion VersionTo;
    // Run time only, never stored, copied or compared: the last Execute answered false on
    // purpose (the overwrite decision kept a file, the user said No or Cancel, a value was
    // kept). Such a false is no failure the install run reports.
    bool Skipped = false;

    // From another install-script object (of this class or a descendant): every field it has
    // in common with this one. Any other source is ignored.
    void Assign(const TPersistent* source) override;
    // True when other is of exactly this class and every field is equal.
    virtual bool IsEqual(const TKvXInstCustomObject* other) const;
    // Replaces Text by its expansion (KvXMacros.h); classes expand their path, name and value
    // fields too. Called right before Execute.
    virtual void ExpandMacros();
    // The record at the stream's position, in the given format version.
    [[nodiscard]] virtual bool LoadFromStream(int32_t version, TStream& stream);
    [[nodiscard]] virtual bool SaveToStream(int32_t version, TStream& stream) const;
    // Performs the action. The base clears ErrorObject and succeeds. With CreateUndo set and
    // success, a class sets undoRecord to a new undo record; otherwise it is left untouched.
    virtual bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord);
    // The text of progress and error messages: the main path or name; empty in the base.
    virtual std::string GetDisplayText() const;

    // A new object of the same class assigned from this one.
    std::unique_ptr<TKvXInstCustomObject> Clone() const;

protected:
    // What every Execute does first: clears ErrorObject and Skipped.
    void BeginExecute();
    // True when each path is a place of its own: not empty and absolute (a relative path
    // would be taken in whatever folder the program runs in). Otherwise records the code
    // (keFolderNotCreated for folders, keFileNotCreated for files) with the first refused
    // path in ErrorObject and answers false; the object then does nothing.
    bool PathsUsable(int32_t code, std::initializer_list<const std::string*> paths) const;
    // A new undo record of class T made by this object: ErrorMode 0, UninstallOnly true,
    // Conditions [icAlways], empty Text, and this object's Stage, Language and Component.
    template <class T>
    std::unique_ptr<T> NewUndoRecord() const
    {
        auto undo = std::make_unique<T>();
        InitUndoRecord(*undo, *this);
        return undo;
    }

    // Class fields: the readers and writers of a record's parts. The readers raise EReadError
    // when the stream ends early; LoadFromStream and SaveToStream turn that into false.
    virtual void ReadFields(int32_t version, TStream& stream);
    virtual void WriteFields(int32_t version, TStream& stream) const;

    static uint8_t ReadU8(TStream& stream);
    static bool ReadBool(TStream& stream);
    static int32_t ReadI32(TStream& stream);
    static std::string ReadStr(TStream& stream);
    static double ReadDouble(TStream& stream);  // 8 bytes, IEEE little-endian
    static void WriteU8(TStream& stream, uint8_t v);
    static void WriteBool(TStream& stream, bool v);
    static void WriteI32(TStream& stream, int32_t v);
    static void WriteStr(TStream& stream, const std::string& s);
    static void WriteDouble(TStream& stream, double v);
    // Doubles compared as numbers (a NaN read from a record equals a NaN).
    static bool SameDouble(double a, double b);

    // A path field: expanded, then mapped from the Windows form (ExpandMacroPath).
    static void ExpandPath(std::string& field);
    // A text field: expanded only.
    static void ExpandText(std::string& field);
};

// The Text of a delete-folder or delete-key record for a folder or key the install made on
// the way to its own (others may use it too): it goes only when empty; one that holds
// something stays, and the record counts as done.
inline constexpr const char* kInstKeepFilledTag = "<keep filled>1</keep filled>";

// Sets the common fields of an undo record made by maker: ErrorMode 0, UninstallOnly true,
// Conditions [icAlways], empty Text, and maker's Stage, Language and Component.
void InitUndoRecord(TKvXInstCustomObject& undo, const TKvXInstCustomObject& maker);

// A new object of the class (an install-script class that can be created) with its
// defaults; nullptr for any other class.
std::unique_ptr<TKvXInstCustomObject> NewInstObject(const TClassInfo& cls);

// A list of install-script objects; whether it owns them is chosen when it is created (the
// object list of a setup data or log owns its members, a section list only refers to them).
class TKvXInstObjectList : public TObjectList {
    QB_DECLARE_CLASS(TKvXInstObjectList)
public:
    explicit TKvXInstObjectList(bool ownsObjects) : TObjectList(ownsObjects) {}
    TKvXInstCustomObject* Items(int index) const;
    // Appends the object (taken over when the list owns its members).
    int Add(TKvXInstCustomObject* object) { return TObjectList::Add(object); }
};
