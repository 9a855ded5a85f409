// The install-script objects that put the program into the shell and its settings files:
// program group folders and shell links below a special folder (start menu, desktop), and
// single properties of the program's own object-text settings files.
//
// Record layouts after the common part (KvXInstObject.h); strings length-prefixed, numbers
// little-endian:
//   group, delete group        SpecialFolder (4), GroupName
//   icon                       SpecialFolder (4), IconIndex (4), DesktopShortcut (1), LinkName,
//                              Description, Target, Arguments, WorkDir
//   delete icon                SpecialFolder (4), LinkName
//   settings file (and delete) FileName, ObjectName, ClassName, PropertyName
//                              (the setting object adds Value, Mode (1))
//
// A shell link is a desktop entry: a link name ending in ".lnk" is kept as ".desktop"
// (platform::ShellLinkFileName), and undo records name that file.
// Failures: false; code 9 with the folder when a group folder cannot be made, code 10 with
// the link file when a link cannot be written; the settings-file objects record no code.
// GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstObject.h"

// True when a program group name typed or chosen on the setup's icons page names a folder
// inside the start menu: one or more plain names ("\" read as "/"), none of them "." or "..",
// and neither a leading "/" nor a drive ("C:").
bool IsUsableGroupName(const std::string& name);

// How the group name (its bytes as they go to disk, "\" read as "/") fits the file system below
// folder (the start menu's programs folder), with room for a link's name in it
// (kvinst::FolderPathFit).
kvinst::TKvPathFit GroupPathFit(const std::string& name, const std::string& folder);

// The base of the objects acting below a shell special folder.
class TKvXInstCustomGroupObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstCustomGroupObject)
public:
    int32_t SpecialFolder = 2;  // a special-folder id (platform/SpecialFolders.h); 2 the start menu's programs

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;

protected:
    TKvXInstCustomGroupObject() = default;
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
    // The special folder's path joined with a name below it ("\" read as "/", leading
    // separators dropped); empty when the system has no such folder or the name is not one
    // or more plain names ("." or ".." among them, or nothing at all), so that nothing lands
    // beside or above the special folder.
    std::string PathBelow(const std::string& name) const;
};

class TKvXInstGroupObject : public TKvXInstCustomGroupObject {
    QB_DECLARE_CLASS(TKvXInstGroupObject)
public:
    TKvXInstGroupObject();

    std::string GroupName;  // folder path below the special folder

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Creates the folder with its parents; undo: a delete-folder record for the full path.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
    std::string GetDisplayText() const override { return GroupName; }

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstDelGroupObject : public TKvXInstGroupObject {
    QB_DECLARE_CLASS(TKvXInstDelGroupObject)
public:
    TKvXInstDelGroupObject();
    // Removes the folder when it exists and is empty; true when it does not exist.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
};

class TKvXInstIconObject : public TKvXInstCustomGroupObject {
    QB_DECLARE_CLASS(TKvXInstIconObject)
public:
    TKvXInstIconObject();

    int32_t IconIndex = 0;
    bool DesktopShortcut = false;  // made only when the user ticked the desktop-shortcut box
    std::string LinkName;          // path of the link below the special folder, with its extension
    std::string Description;
    std::string Target;
    std::string Arguments;
    std::string WorkDir;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Writes the link; undo: a delete-file record for the link file.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
    std::string GetDisplayText() const override { return LinkName; }

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstDelIconObject : public TKvXInstCustomGroupObject {
    QB_DECLARE_CLASS(TKvXInstDelIconObject)
public:
    TKvXInstDelIconObject();

    std::string LinkName;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Deletes the link file when it exists; true when it is absent.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
    std::string GetDisplayText() const override { return LinkName; }

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

// The base of the objects editing one property of an object-text settings file.
class TKvXInstCustomXIniObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstCustomXIniObject)
public:
    std::string FileName;
    std::string ObjectName;
    std::string ClassName;
    std::string PropertyName;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    std::string GetDisplayText() const override { return FileName; }

protected:
    TKvXInstCustomXIniObject() = default;
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstXIniObject : public TKvXInstCustomXIniObject {
    QB_DECLARE_CLASS(TKvXInstXIniObject)
public:
    TKvXInstXIniObject();

    std::string Value;
    uint8_t Mode = 0;  // 1 keeps a value that is already there

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Sets the property (a missing file gets a new object text when both names are given; a
    // file whose header line names another object is left alone and the result is false);
    // the file is written compressed. Undo: a delete-settings-file record.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstDelXIniObject : public TKvXInstCustomXIniObject {
    QB_DECLARE_CLASS(TKvXInstDelXIniObject)
public:
    TKvXInstDelXIniObject();
    // Removes the first line of the property; true when there was nothing to do.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
};
