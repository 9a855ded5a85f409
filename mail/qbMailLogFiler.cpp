#include "mail/qbMailLogFiler.h"

#include "foundation/XQStream.h"
#include "mail/qbMailLog.h"

QB_IMPLEMENT_CLASS(TqbMailLogFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TqbMailLogFiler, TXRStreamFiler)

namespace {
constexpr uint16_t kHeaderLinesEntry = 2;
}

TqbMailLogFilerGroup::TqbMailLogFilerGroup()
{
    RecordKind = qbMailLogRecordKind;
    ItemEntries = 3;
    // No header record, so the file can be appended to; items are written with Flag false.
    const TXFilerParts noHeader = ~(FilerPart(fpHeader) | FilerPart(fpHeaderData));
    ReadParts &= noHeader;
    WriteParts &= noHeader;
}

bool TqbMailLogFilerGroup::ReadItemData(TObject* item, TXRStream& container, int recordIndex,
                                        const TXEntrySelection& selection, TXProgressItem* progress)
{
    auto* message = dynamic_cast<TqbMailLogItem*>(item);
    if (message && IsEntrySelected(kHeaderLinesEntry, selection)) {
        // Header lines that cannot be read leave the message in the list without them.
        std::string lines;
        if (container.ReadEntryString(Name, recordIndex, kHeaderLinesEntry, lines, nullptr, DefaultRaise))
            message->MHeader()->SetText(lines);
        else
            XError.Clear();
    }
    ProgressDone(progress);
    return true;
}

bool TqbMailLogFilerGroup::WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress)
{
    bool ok = true;
    if (container.CanWrite()) {
        auto* message = dynamic_cast<TqbMailLogItem*>(item);
        const std::string lines = message ? message->MHeader()->Text() : std::string();
        ok = container.WriteEntryString(etText, lines, nullptr, DefaultRaise);
    }
    ProgressDone(progress);
    return ok;
}

TqbMailLogFiler::TqbMailLogFiler()
{
    ContainerClass = &TKvQStream::StaticClass();
    FileHeader = DataFileHeader(qbMailLogContainerName);
}

void TqbMailLogFiler::Attach(TObject* data)
{
    TXRStreamFiler::Attach(data);
    if (auto* log = dynamic_cast<TqbMailLogCollection*>(data))
        Groups.AddGroup<TqbMailLogFilerGroup>(this, qbMailLogGroup, nullptr, log);
}

TqbMailLogFilerGroup* TqbMailLogFiler::Group() const
{
    return Groups.Count() > 0 ? dynamic_cast<TqbMailLogFilerGroup*>(Groups.Group(0)) : nullptr;
}
