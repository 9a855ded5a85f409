// The install-script objects that create and remove folders and put files in place: folders,
// payloads of the setup package, language texts written to files, copies, deletions and
// renames of single files and of the files of a folder that match masks. Every object that
// writes a file first asks the overwrite decision (KvXInstOverwrite.h) by its OverwriteMode.
//
// Record layouts after the common part (KvXInstObject.h); strings length-prefixed, numbers
// little-endian:
//   folder, delete folder      Folder
//   file (payload)             FileName, FileVersion, PayloadIndex (4), Size (4), Date (8, a
//                              double: days since 1899-12-30 local time), OverwriteMode (1)
//   text file                  FileName, TextKey, OverwriteMode (1)
//   copy file, rename file     FileName, Source, OverwriteMode (1)
//   delete file                FileName
//   copy files                 Folder, Masks, SubFolders (1), SourceFolder, OverwriteMode (1)
//   delete files               Folder, Masks, SubFolders (1)
//   rename files               Folder, Masks, SubFolders (1), OldMasks, OverwriteMode (1)
//
// Files are written through a temporary file beside the target that is renamed over it, so a
// failed write keeps the old file. A payload starting with "\x7fELF" or "#!" is installed
// with mode 0755 (it is a program), any other with 0644.
// Execute answers false and leaves code 9 (folder) or 10 (file) with the path in ErrorObject
// where a folder or file could not be made; a skipped action (the decision said no) sets
// Skipped and no code. A rename by masks whose old mask has no partner records code 8 with
// the display text. GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XStreams.h"
#include "installer/KvXInstObject.h"

class TKvXResStream;

class TKvXInstFolderObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstFolderObject)
public:
    TKvXInstFolderObject();

    std::string Folder;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Creates Folder with its missing parents; undo: a delete-folder record.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
    std::string GetDisplayText() const override { return Folder; }

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstDelFolderObject : public TKvXInstFolderObject {
    QB_DECLARE_CLASS(TKvXInstDelFolderObject)
public:
    TKvXInstDelFolderObject();
    // Removes Folder when it is empty; the removal's result. A record whose Text carries
    // kInstKeepFilledTag also succeeds when the folder holds something (it stays) or is gone.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
};

// The base of the objects acting on one file (and of the execute object).
class TKvXInstCustomFileObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstCustomFileObject)
public:
    std::string FileName;  // the file acted on

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    std::string GetDisplayText() const override { return FileName; }

protected:
    TKvXInstCustomFileObject() = default;
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
    // The undo record of a file written here: a delete-file record for FileName.
    void MakeDeleteFileUndo(std::unique_ptr<TKvXInstCustomObject>& undoRecord) const;
};

class TKvXInstFileObject : public TKvXInstCustomFileObject {
    QB_DECLARE_CLASS(TKvXInstFileObject)
public:
    TKvXInstFileObject();

    std::string FileVersion;   // the payload's version, four dot-separated numbers
    int32_t PayloadIndex = 0;  // index of the payload in the table "files" of the setup data
    int32_t Size = 0;          // its size in bytes (stored, not used at install)
    double Date = 0;           // its file date, local time; 0 none
    uint8_t OverwriteMode = 0;
    // In memory only: the builder's source file and payload, and the open package container
    // the install extracts from (set by the install run, not owned).
    std::string SourceFile;
    TMemoryStream PayloadStream;
    TKvXResStream* Container = nullptr;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    // Overwrite decision, then the payload extracted (checksum-checked) into a temporary
    // file beside FileName, its mode and date set, and renamed over FileName.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstTextFileObject : public TKvXInstCustomFileObject {
    QB_DECLARE_CLASS(TKvXInstTextFileObject)
public:
    TKvXInstTextFileObject();

    std::string TextKey;  // the language text written
    uint8_t OverwriteMode = 0;
    std::string Content;  // in memory only: the text of TextKey in the object's language

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    // Overwrite decision (no version, no date), then Content written to FileName.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstCopyFileObject : public TKvXInstCustomFileObject {
    QB_DECLARE_CLASS(TKvXInstCopyFileObject)
public:
    TKvXInstCopyFileObject();

    std::string Source;
    uint8_t OverwriteMode = 0;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Overwrite decision with Source's version and date, then Source copied over FileName.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstDelFileObject : public TKvXInstCustomFileObject {
    QB_DECLARE_CLASS(TKvXInstDelFileObject)
public:
    TKvXInstDelFileObject();
    // Deletes FileName (with the companions of a help file); true also when it is missing.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
};

class TKvXInstRenameFileObject : public TKvXInstCustomFileObject {
    QB_DECLARE_CLASS(TKvXInstRenameFileObject)
public:
    TKvXInstRenameFileObject();

    std::string Source;  // the file to rename
    uint8_t OverwriteMode = 0;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Overwrite decision with Source's version and date, then Source renamed to FileName.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

// The base of the objects acting on the files of a folder that match masks.
class TKvXInstCustomFilesObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstCustomFilesObject)
public:
    bool SubFolders = false;  // the sub-folders too, at any depth
    std::string Folder;
    std::string Masks;  // masks separated by ";"

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    std::string GetDisplayText() const override { return Folder + Masks; }

protected:
    TKvXInstCustomFilesObject() = default;
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstCopyFilesObject : public TKvXInstCustomFilesObject {
    QB_DECLARE_CLASS(TKvXInstCopyFilesObject)
public:
    TKvXInstCopyFilesObject();

    std::string SourceFolder;
    uint8_t OverwriteMode = 0;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;
    // Copies the matching files of SourceFolder into Folder; undo: a delete-files record.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

class TKvXInstDelFilesObject : public TKvXInstCustomFilesObject {
    QB_DECLARE_CLASS(TKvXInstDelFilesObject)
public:
    TKvXInstDelFilesObject();
    // Deletes the matching files of Folder; folders stay.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;
};

class TKvXInstRenameFilesObject : public TKvXInstCustomFilesObject {
    QB_DECLARE_CLASS(TKvXInstRenameFilesObject)
public:
    TKvXInstRenameFilesObject();

    std::string OldMasks;  // ";"-separated; old mask i pairs with mask i of Masks
    uint8_t OverwriteMode = 0;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    // Gives every file matching old mask i the extension of mask i.
    bool Execute(std::unique_ptr<TKvXInstCustomObject>& undoRecord) override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};
