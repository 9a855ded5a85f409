// The container filer: stores the groups of a filer in a chunked container (XRStream.h), one
// container group per filer group. Layout of one filer group (FilerGroupRecords):
//
//   group chunk named Name
//   [header record, when the part sets hold fpHeader] kind RecordKind, HeaderEntries entries:
//       0  type -3  wrapped object text of HeaderObject (no bytes without one)
//       1+          header data of descendants (WriteHeaderData / ReadHeaderData)
//   one item record per item of the bound list, kind RecordKind, ItemEntries entries:
//       0  type -1  the item's Text (TXCollectionItem, TXObject; else empty)
//       1  type -4  wrapped object text of a collection item,
//          type -3  wrapped object text of another persistent object,
//          type -5  plain object text of a component
//       2+          item data of descendants (WriteItemData / ReadItemData)
//
// A reader takes record 0 as the header whenever its ReadParts hold fpHeader; groups that
// are appended to are declared without a header.
// Reading skips records it cannot read (and items left out by TextFilter), reads the rest
// and reports the skipped ones as a failure (see XFiler.h). A file whose container header
// does not match FileHeader is refused with code 12 -- also before merging or appending.
// A container lives only inside one operation. GUI thread (XError).
#pragma once

#include <memory>

#include "foundation/XFiler.h"
#include "foundation/XRStream.h"

// Entry types of filer records (negative types are stored compressed).
enum : int32_t {
    etText = -1,
    etData = -2,
    etObject = -3,
    etCollectionItem = -4,
    etComponent = -5,
    etImage = -1003,
};

class TXRStreamFilerGroup : public TXFilerGroup {
    QB_DECLARE_CLASS(TXRStreamFilerGroup)
public:
    uint32_t RecordKind = 4;
    uint16_t HeaderEntries = 1;
    uint16_t ItemEntries = 2;
    // ReadGroup lets go of each item record of the container's index once it has read it
    // (TXRHeaderList::Release): for a group that nothing else reads from the same container,
    // so that a load of many records does not hold their index to its end.
    bool ReleaseRecordsRead = false;

    // Data entries of descendants; each is done with its progress item and returns true
    // here. Descendants read data entry i only when IsEntrySelected(i, selection).
    virtual bool ReadHeaderData(TXRStream& container, TXProgressItem* progress);
    virtual bool WriteHeaderData(TXRStream& container, TXProgressItem* progress);
    virtual bool ReadItemData(TObject* item, TXRStream& container, int recordIndex, const TXEntrySelection& selection,
                              TXProgressItem* progress);
    virtual bool WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress);

    // Reads the container group named Name into the header object and the bound list.
    // False when the group is missing (nothing read, no error) or when a record had to be
    // left out (each one is reported to the filer).
    bool ReadGroup(TXRStream& container, TXProgressItem* progress);
    // Appends the group (its chunk when missing), its header record and one record per item.
    // Stops at the first failure: false with code 14.
    bool WriteGroup(TXRStream& container, TXProgressItem* progress);

    enum class TItemRead { Read, Filtered, Failed };
    // Record 0 into HeaderObject (and header data). Raises on failure (code 13).
    void ReadHeader(TXRStream& container, TXProgressItem* progress);
    // Record r into a new item of the bound list; a failed item is taken out again.
    TItemRead ReadItem(TXRStream& container, int recordIndex, TObject*& item);
    // Raise on failure (code 14).
    void WriteHeader(TXRStream& container, TXProgressItem* progress);
    void WriteItem(TXRStream& container, TObject* item, TXProgressItem* progress);

private:
    TObject* loadItem(const std::string& text, TStream& stream, int recordIndex);

    std::string itemText_;  // the last item's object text as read (its room serves the next)
};

class TXRStreamFiler : public TXFiler {
    QB_DECLARE_CLASS(TXRStreamFiler)
public:
    TXRStreamFiler() = default;

    // The container class made for each operation: TXQStream or TKvQStream.
    const TClassInfo* ContainerClass = nullptr;  // nullptr: TXQStream
    // The header that written files carry and read files must match; an empty header (kind,
    // application id and version, flags 0, no name) accepts any file.
    TXRFileHeader FileHeader;
    // The most bytes one entry or a group's data may inflate to in the containers this filer
    // makes; 0 keeps the container's own bound.
    int64_t MaxInflatedSize = 0;
    // The most bytes one load may inflate in all from a container of storedSize bytes
    // (negative: no bound). Past it the load stops with code 13, keeping what it read.
    virtual int64_t InflateBudget(int64_t storedSize) const;

    // True for an empty FileHeader; else MatchHeader (no name) or CheckHeader; code 12.
    virtual bool CheckFileHeader(TXRStream& container);
    // With a FileHeader that is not empty: sets it and writes the container's file header.
    virtual bool WriteFileHeader(TXRStream& container);
    // ReadGroup of every container filer group, in order. False when any record was left out.
    virtual bool ReadGroups(TXRStream& container, TXProgressItem* progress);
    // WriteGroup of every container filer group, in order; false at the first that fails.
    virtual bool WriteGroups(TXRStream& container, TXProgressItem* progress);

    bool MergeFromStream(TStream& stream, TXProgressItem* progress, bool raise) override;
    // Not supported by this format: false with code 13.
    bool UpdateFromStream(TStream& stream, TXProgressItem* progress, bool raise) override;
    bool SaveToStream(TStream& stream, TXProgressItem* progress, bool raise) override;
    // Adds the groups' records to an existing container file (reading its index); a missing
    // file is written new (a folder of that name counts as missing, and is not replaced).
    bool MergeIntoFile(const std::string& fileName, TXProgressItem* progress, bool raise) override;
    // Appends the groups' records after the last complete unit without reading the index; a
    // missing file is written new.
    bool AppendToFile(const std::string& fileName, TXProgressItem* progress, bool raise) override;

    bool FileHeaderEmpty() const;
    // A new, closed container of ContainerClass.
    std::unique_ptr<TXRStream> NewContainer() const;

private:
    // A new container whose OnCheckHeader accepts only files that pass CheckFileHeader.
    std::unique_ptr<TXRStream> newCheckedContainer();
    // Opens fileName for merging or appending with the header check, then WriteGroups.
    bool writeIntoFile(const std::string& fileName, bool append, TXProgressItem* progress, bool raise);
};
