// The tables of the KvFX archive: one KvDX table in memory and the chain of them.
#include <exception>
#include <utility>

#include "foundation/XBounds.h"
#include "foundation/XCrc.h"
#include "foundation/XLECursor.h"
#include "foundation/XStreams.h"
#include "shared/KvMessages.h"
#include "shared/KvRStream.h"

QB_IMPLEMENT_CLASS(TKvXResCustomRDObject, TPersistent)
QB_IMPLEMENT_CLASS(TKvXResRDObject, TKvXResCustomRDObject)

namespace {

// Records the error with the table's offset in its text and returns false, so each check in Read
// can end with a single return.
bool Fail(int32_t code, int64_t offset, const std::string& what)
{
    ErrorObject.SetError(code, 0, "KvDX table at " + std::to_string(offset) + ": " + what, false);
    return false;
}

}  // namespace

// ---- TKvXResCustomRDObject ----

int64_t TKvXResCustomRDObject::RecordSize() const
{
    // Capacity is widened before the product, so it cannot overflow 32 bits; with Capacity 10 and
    // ElementSize 24 this gives 128 + 240 = 368 bytes.
    return kKvDXHeadSize + static_cast<int64_t>(Capacity) * ElementSize;
}

TKvDXDescriptor TKvXResCustomRDObject::Descriptor() const
{
    TKvDXDescriptor d;
    d.Name = Name;
    d.Count = Count;
    d.Capacity = Capacity;
    d.EntriesCrc = EntriesCrc;
    d.NextTableOffset = NextTableOffset;
    return d;
}

// The layout is given above KvDXDecodeDescriptor. Checks, in this order: the head lies inside
// the stream (4), the magic (no code), the descriptor's CRC (3), Count <= Capacity and the
// records fit in what follows the head (4), the records' CRC (3). Nothing is allocated
// before the size it needs is known to lie inside the stream.
bool TKvXResCustomRDObject::Read(TStream& stream, int64_t base, int64_t offset)
{
    // Set before any check, so a failed read still leaves the offset it tried.
    Offset = offset;
    try {
        const int64_t room = stream.Size() - base;
        // Only the magic and DescriptorCrc are needed at first; the rest of the head is checked
        // separately below.
        if (!RangeFits(offset, int64_t{8}, room)) return Fail(keEntryNotRead, offset, "lies outside the stream");
        std::string head(static_cast<size_t>(kKvDXHeadSize), '\0');
        stream.SetPosition(base + offset);
        stream.ReadBuffer(head.data(), 8);
        TLEReader r(head, static_cast<uint64_t>(offset));
        // A wrong magic returns false without recording an error.
        if (r.Bytes(4) != kKvDXMagic) return false;
        const uint32_t descriptorCrc = r.U32();
        if (!RangeFits(offset, kKvDXHeadSize, room)) return Fail(keEntryNotRead, offset, "cut short in its descriptor");
        stream.ReadBuffer(head.data() + 8, kKvDXDescriptorSize);
        // The CRC is checked before the descriptor is decoded, so no field of a damaged descriptor
        // is ever used.
        if (Crc32Of(head.data() + 8, kKvDXDescriptorSize) != descriptorCrc)
            return Fail(keDamagedContainer, offset, "descriptor checksum does not match");
        TKvDXDescriptor d;
        KvDXDecodeDescriptor(r, d);
        if (d.Count > d.Capacity)
            return Fail(keEntryNotRead, offset,
                        std::to_string(d.Count) + " entries in use, " + std::to_string(d.Capacity) + " stored");
        // Capacity may be up to 2^32 - 1, and times 24 that still fits in int64; the buffer is
        // only allocated after this size is checked against the bytes left.
        const int64_t bytes = static_cast<int64_t>(d.Capacity) * ElementSize;
        const int64_t left = room - offset - kKvDXHeadSize;
        if (bytes > left)
            return Fail(keEntryNotRead, offset,
                        std::to_string(d.Capacity) + " entry records exceed the " +
                            std::to_string(left) + " bytes left");
        std::string records(static_cast<size_t>(bytes), '\0');
        stream.ReadBuffer(records.data(), bytes);
        if (Crc32Of(records.data(), bytes) != d.EntriesCrc)
            return Fail(keDamagedContainer, offset, "entry checksum does not match");
        // The fields are assigned only after every check passes, so a failed read leaves the
        // earlier values in place, apart from Offset.
        Name = d.Name;
        Count = d.Count;
        Capacity = d.Capacity;
        EntriesCrc = d.EntriesCrc;
        NextTableOffset = d.NextTableOffset;
        // Storage must be sized to Capacity before ReadEntries, which fills one record per slot.
        SetCapacity(Capacity);
        TLEReader er(records, static_cast<uint64_t>(offset + kKvDXHeadSize));
        ReadEntries(er);
        if (!er.Ok()) return Fail(keEntryNotRead, offset, er.Error());
        // A table just read matches the stream.
        Modified = false;
        return true;
    } catch (const std::exception& e) {
        // Exceptions from the stream, such as a short read, become an entry error carrying the
        // exception's message.
        return Fail(keEntryNotRead, offset, e.what());
    }
}

void TKvXResCustomRDObject::Write(TStream& stream, int64_t base, int64_t offset)
{
    Offset = offset;
    TLEWriter records;
    WriteEntries(records);
    // EntriesCrc is computed before the descriptor is encoded, because the descriptor carries it
    // and DescriptorCrc covers it; reversing the order would write stale checksums.
    EntriesCrc = Crc32Of(records.Data().data(), static_cast<int64_t>(records.Size()));
    const std::string descriptor = KvDXEncodeDescriptor(Descriptor());
    TLEWriter w;
    w.Bytes(kKvDXMagic);
    w.U32(Crc32Of(descriptor.data(), static_cast<int64_t>(descriptor.size())));
    w.Bytes(descriptor);
    w.Bytes(records.Data());
    stream.SetPosition(base + offset);
    // The magic, CRC, descriptor and all Capacity records go out in one buffer, including the
    // records beyond Count.
    stream.WriteBuffer(w.Data().data(), static_cast<int64_t>(w.Size()));
}

// ---- TKvXResRDObject ----

TKvXResRDObject::TKvXResRDObject() { ElementSize = static_cast<int32_t>(kKvXResEntrySize); }

// The name is cut to 99 characters so it equals what is read back and what FindTable compares.
TKvXResRDObject::TKvXResRDObject(const std::string& name) : TKvXResRDObject() { Name = KvCutName(name); }

void TKvXResRDObject::SetCapacity(uint32_t capacity)
{
    // Existing entries are kept; new slots are default entries of Kind 0.
    entries_.resize(capacity);
    Capacity = capacity;
}

void TKvXResRDObject::SetEntry(uint32_t index, const TKvXResEntry& entry)
{
    // An index outside the storage is ignored, and Modified stays as it was.
    if (index >= entries_.size()) return;
    entries_[index] = entry;
    Modified = true;
}

void TKvXResRDObject::GetEntry(uint32_t index, TKvXResEntry& entry) const
{
    entry = index < entries_.size() ? entries_[index] : TKvXResEntry{};
}

bool TKvXResRDObject::AddEntry(uint32_t& index)
{
    // This guard stops Count + 1 from wrapping to zero.
    if (Count == UINT32_MAX) return false;
    // The table grows by one slot only when it is full: with Count 3 and Capacity 3, Capacity
    // becomes 4, index is 3 and Count becomes 4.
    if (Count >= Capacity) SetCapacity(Count + 1);
    index = Count++;
    Modified = true;
    return true;
}

void TKvXResRDObject::ReadEntries(TLEReader& r)
{
    for (TKvXResEntry& e : entries_) e = KvReadEntry(r);
}

void TKvXResRDObject::WriteEntries(TLEWriter& w) const
{
    for (const TKvXResEntry& e : entries_) KvWriteEntry(w, e);
}

// ---- TKvXResCustomRDList ----

TKvXResCustomRDObject& TKvXResCustomRDList::Add(std::unique_ptr<TKvXResCustomRDObject> table)
{
    tables_.push_back(std::move(table));
    return *tables_.back();
}

TKvXResCustomRDObject* TKvXResCustomRDList::FindTable(const std::string& name) const
{
    // Cut the same way as stored names, so a longer name still finds its table.
    const std::string cut = KvCutName(name);
    for (const auto& t : tables_)
        if (t->Name == cut) return t.get();
    return nullptr;
}

// Walks the tables in order, treating their entries as one sequence: with counts 5 and 3, index 6
// reaches the second table at index 1, and indexes past the total leave the entry empty.
void TKvXResCustomRDList::GetEntryByIndex(int64_t index, TKvXResEntry& entry) const
{
    entry = TKvXResEntry{};
    if (index < 0) return;
    for (const auto& t : tables_) {
        const int64_t count = t->GetCount();
        if (index < count) {
            t->GetEntry(static_cast<uint32_t>(index), entry);
            return;
        }
        index -= count;
    }
}
