/*
 * Implements the filer test classes and two helpers that work on raw container bytes. TFtFiler
 * registers one "Log" group that carries the header object and the messages; its TFtGroup refuses
 * to write the message whose index equals the log's FailWriteAt and, at that moment, lists the
 * probe folder. TFtLogFiler writes into a TKvQStream container with fixed file-header fields
 * through TFtLogGroup, which writes each message's MHeader as a text entry and reads entry 2 back
 * only when it is selected. ChunkTags and JoinContainers both start after the 107-byte file header
 * and follow the 16-byte "NQ" units by their next offsets.
 */
#include "FilerTestClasses.h"

#include <filesystem>

#include "foundation/XQStream.h"

namespace filertest {

QB_IMPLEMENT_CLASS(TFtGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TFtFiler, TXRStreamFiler)
QB_IMPLEMENT_CLASS(TFtLogGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TFtLogFiler, TXRStreamFiler)
QB_IMPLEMENT_CLASS_PUBLISHED(TFtComp, TXComponent)
QB_IMPLEMENT_CLASS_PUBLISHED(TFtObj, TXObject)
QB_IMPLEMENT_CLASS(TFtMixFiler, TXRStreamFiler)

bool TFtGroup::BeforeWriteItem(TObject* item, bool)
{
    // Both casts assume the filer's data is a TFtLog and its items are TFtMsg, which is what
    // TFtFiler::Attach registers.
    auto* log = static_cast<TFtLog*>(Filer->Data);
    auto* msg = static_cast<TFtMsg*>(item);
    if (msg->Index() != log->FailWriteAt) return true;
    // The listing is taken before false is returned, so the test sees which files exist while the
    // save is still under way.
    if (!log->probe.empty())
        for (const auto& e : std::filesystem::directory_iterator(log->probe)) log->seenFiles.push_back(e.path().filename());
    return false;
}

void TFtFiler::Attach(TObject* data)
{
    TXRStreamFiler::Attach(data);
    auto* log = static_cast<TFtLog*>(data);
    Groups.AddGroup<TFtGroup>(this, "Log", &log->Header, &log->Msgs);
}

TFtLogGroup::TFtLogGroup()
{
    // Fixed values taken over by the group; the read and write part counts are set to zero.
    RecordKind = 2002;
    ItemEntries = 3;
    ReadParts = 0;
    WriteParts = 0;
}

bool TFtLogGroup::WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress)
{
    // Progress is marked done before the entry is written or read.
    ProgressDone(progress);
    return container.WriteEntryString(etText, static_cast<TFtMsg*>(item)->MHeader, nullptr, DefaultRaise);
}

bool TFtLogGroup::ReadItemData(TObject* item, TXRStream& container, int recordIndex,
                               const TXEntrySelection& selection, TXProgressItem* progress)
{
    ProgressDone(progress);
    // Only entry 2 is read, and only when the selection includes it; the method returns true
    // either way.
    if (IsEntrySelected(2, selection))
        container.ReadEntryString(Name, recordIndex, 2, static_cast<TFtMsg*>(item)->MHeader, nullptr, DefaultRaise);
    return true;
}

TFtLogFiler::TFtLogFiler()
{
    // Set in the constructor, so the container class and the header fields are in place before
    // Attach or any save.
    ContainerClass = &TKvQStream::StaticClass();
    FileHeader.Kind = 8000;
    FileHeader.AppID = 2000;
    FileHeader.AppVersion = 500;
    FileHeader.Name = "Message Log";
}

void TFtLogFiler::Attach(TObject* data)
{
    TXRStreamFiler::Attach(data);
    // No header object is passed, so this group writes only the messages.
    Groups.AddGroup<TFtLogGroup>(this, "Message Log", nullptr, &static_cast<TFtLog*>(data)->Msgs);
}

void TFtComp::Publish(TPublisher<TFtComp>& p) { p.Integer("Weight", &TFtComp::Weight); }
void TFtObj::Publish(TPublisher<TFtObj>& p) { p.String("Label", &TFtObj::Label); }

void TFtMixFiler::Attach(TObject* data)
{
    TXRStreamFiler::Attach(data);
    auto* mix = static_cast<TFtMix*>(data);
    Groups.AddGroup<TXRStreamFilerGroup>(this, "Comps", nullptr, &mix->Comps);
    Groups.AddGroup<TXRStreamFilerGroup>(this, "Objs", nullptr, &mix->Objs);
}

namespace {
uint64_t u64At(const std::string& b, size_t pos)
{
    uint64_t v = 0;
    // Reads eight little-endian bytes, highest first, so each shift moves the earlier bytes up.
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[pos + static_cast<size_t>(i)]);
    return v;
}
}  // namespace

std::vector<std::string> ChunkTags(const std::string& bytes)
{
    std::vector<std::string> tags;
    // Each "NQ" unit is 16 bytes: two base bytes, "NQ", a CRC and an 8-byte next offset. The tag
    // of the chunk after it sits at pos + 16. The walk stops at the first unit that is not "NQ",
    // or when next does not move forward, so a bad offset cannot loop.
    size_t pos = 107;
    while (pos + 16 <= bytes.size() && bytes.compare(pos + 2, 2, "NQ") == 0) {
        const uint64_t next = u64At(bytes, pos + 8);
        if (pos + 20 <= bytes.size()) tags.push_back(bytes.substr(pos + 16, 4));
        if (next <= pos) break;
        pos = static_cast<size_t>(next);
    }
    return tags;
}

std::string JoinContainers(const std::vector<std::string>& containers, const std::string& tagBase)
{
    const TXRTags tags = TXRTags::Make(tagBase);
    // The header of the first container is kept; the vector must not be empty.
    std::string out = containers.front().substr(0, 107);
    for (const std::string& c : containers) {
        size_t pos = 107;
        while (pos + 16 <= c.size() && c.compare(pos + 2, 2, "NQ") == 0) {
            const size_t next = static_cast<size_t>(u64At(c, pos + 8));
            // The chunk is everything between the end of this unit and the next unit, so next must
            // lie beyond pos + 16.
            const std::string chunk = c.substr(pos + 16, next - pos - 16);
            // The new offset points just past this unit and its chunk in out. With out at 107
            // bytes and an 85-byte chunk, it is 107 + 16 + 85 = 208.
            out += XREncodeNext(tags.NQ, out.size() + 16 + chunk.size());
            out += chunk;
            pos = next;
        }
    }
    // A single end unit closes the joined chain.
    out += XREncodeEnd(tags.EQ);
    return out;
}

}  // namespace filertest
