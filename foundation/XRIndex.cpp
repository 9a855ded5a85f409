/*
 * Writes and reads the index's record and group chunks, and keeps the group list's lookups. A
 * record's entry bytes follow its head and descriptor table, so entry offsets are sums starting at
 * DataOffset. A group chunk's packed data follows its fixed-size head. TXRGroupList keeps byId_
 * and highestId_ next to its owned list, so groups must enter through AddGroup and leave through
 * ClearGroups. NewGroup and NewRecord build objects from the class infos that can be set, and
 * reject classes of the wrong kind.
 */
#include "foundation/XRIndex.h"

#include <limits>

#include "foundation/XBlocks.h"
#include "foundation/XCrc.h"
#include "foundation/XErrors.h"

QB_IMPLEMENT_CLASS(TXRObject, TObject)
QB_IMPLEMENT_CLASS(TXRHeaderObject, TXRObject)
QB_IMPLEMENT_CLASS(TXQHeaderObject, TXRHeaderObject)
QB_IMPLEMENT_CLASS(TXRHeaderList, TObjectList)
QB_IMPLEMENT_CLASS(TXRGroupObject, TXRObject)
QB_IMPLEMENT_CLASS(TXQGroupObject, TXRGroupObject)
QB_IMPLEMENT_CLASS(TXRGroupList, TObjectList)

// ---- records ----

uint64_t TXRHeaderObject::EntryOffset(size_t index) const
{
    uint64_t offset = DataOffset();
    // Adds the sizes of the entries before index; the loop also stops at Entries.size(), so any
    // larger index gives the end of the last entry. Example: DataOffset 200 and sizes 10 and 20
    // give 200, 210 and 230 for indexes 0, 1 and 2.
    for (size_t i = 0; i < index && i < Entries.size(); ++i) offset += Entries[i].Size;
    return offset;
}

// Measured from the chunk's tag: the end of the last entry minus Position.
uint64_t TXRHeaderObject::ChunkSize() const { return EntryOffset(Entries.size()) - Position; }

void TXQHeaderObject::WriteTable(TStream& stream, int64_t start, uint32_t tagHQ)
{
    // The table is encoded first because its CRC and the entry count must be in Body before the
    // head is encoded.
    const std::string table = XREncodeTable(Entries);
    Body.Count = Count();
    Body.TableCrc = Crc32Of(table.data(), static_cast<int64_t>(table.size()));
    const std::string head = XRChunkHead(tagHQ, XREncodeRecordBody(Body));
    // Position counts from the container's start, so start is added to get the stream offset.
    stream.SetPosition(start + static_cast<int64_t>(Position));
    stream.WriteString(head);
    stream.WriteString(table);
}

// ---- groups ----

// Group data: Body.DataSize stored bytes (one zlib stream) at offset 93 of the group chunk.
void TXQGroupObject::ReadData(TStream& stream, int64_t start, int64_t limit)
{
    // The stored data begins right after the fixed group head.
    const int64_t at = start + static_cast<int64_t>(Position) + kXRGroupHeadSize;
    // A false result has already recorded its error, which RaiseError then raises.
    if (!ReadBlockStreamCheck(stream, Data, true, InnerRaise, nullptr, static_cast<int64_t>(Body.DataSize), at,
                              Body.DataCrc, limit))
        XError.RaiseError();
    // Rewound so that readers of Data start at its first byte.
    Data.SetPosition(0);
}

void TXQGroupObject::WriteChunk(TStream& stream, uint32_t tagGQ, int64_t start)
{
    TMemoryStream packed;
    int64_t stored = 0;
    uint32_t crc = 0;
    // Packs all of Data into packed first, because the stored size and CRC must be in the body
    // before the head can be encoded.
    CopyBlockCRCAll(packed, stored, crc, InnerRaise, nullptr, 2, Data);
    Body.DataCrc = crc;
    Body.DataSize = static_cast<uint64_t>(stored);
    stream.SetPosition(start + static_cast<int64_t>(Position));
    stream.WriteString(XRChunkHead(tagGQ, XREncodeGroupBody(Body)));
    // The head goes before the packed bytes, the order ReadData expects when it starts reading
    // after the head.
    stream.WriteString(packed.DataString());
}

// ---- group list ----

void TXRGroupList::AddGroup(TXRGroupObject* group)
{
    Add(group);
    // emplace keeps an existing entry, so with duplicate ids FindById returns the group added
    // first.
    byId_.emplace(group->Id(), group);
    if (group->Id() > highestId_) highestId_ = group->Id();
}

void TXRGroupList::ClearGroups()
{
    // Selected points at a list member, so it is cleared before Clear deletes the owned groups.
    Selected = nullptr;
    byId_.clear();
    highestId_ = 0;
    Clear();
}

TXRGroupObject* TXRGroupList::FindByName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i) {
        TXRGroupObject* g = Group(i);
        // A scan in list order; a group with Position 0 (made for an early record, chunk not yet
        // seen) is skipped.
        if (g->HasChunk() && g->Name() == name) return g;
    }
    return nullptr;
}

TXRGroupObject* TXRGroupList::FindById(uint32_t id) const
{
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

TXRGroupObject* TXRGroupList::NewGroup() const
{
    TObject* o = GroupClass->Create();
    // An object of the wrong class is deleted before the throw, so it does not leak.
    if (auto* g = dynamic_cast<TXRGroupObject*>(o)) return g;
    delete o;
    throw EClassNotFound(GroupClass->Name() + " is not a container group class");
}

bool TXRHeaderList::AnyReleased() const
{
    // Release leaves a nullptr in the record's slot, and that is what this looks for.
    for (int i = 0; i < Count(); ++i)
        if (!Items(i)) return true;
    return false;
}

TXRHeaderObject* TXRGroupList::NewRecord() const
{
    TObject* o = RecordClass->Create();
    if (auto* r = dynamic_cast<TXRHeaderObject*>(o)) return r;
    delete o;
    throw EClassNotFound(RecordClass->Name() + " is not a container record class");
}
