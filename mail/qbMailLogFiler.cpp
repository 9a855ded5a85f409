#include "mail/qbMailLogFiler.h"

#include <algorithm>

#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "mail/qbMailLog.h"

QB_IMPLEMENT_CLASS(TqbMailLogFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TqbMailLogFiler, TXRStreamFiler)

namespace {
constexpr uint16_t kHeaderLinesEntry = 2;
// What one load may inflate: a floor above the largest record a run can write (an object
// text and header lines of a message at the reader's bounds), plus a share per stored byte
// far above what text compresses to.
constexpr int64_t kInflateFloor = int64_t{384} << 20;
constexpr int64_t kInflatePerStoredByte = 16;
}

TqbMailLogFilerGroup::TqbMailLogFilerGroup()
{
    RecordKind = qbMailLogRecordKind;
    ItemEntries = 3;
    ReleaseRecordsRead = true;
    // No header record, so the file can be appended to; items are written with Flag false.
    const TXFilerParts noHeader = ~(FilerPart(fpHeader) | FilerPart(fpHeaderData));
    ReadParts &= noHeader;
    WriteParts &= noHeader;
}

bool TqbMailLogFilerGroup::ReadItemData(TObject* item, TXRStream& container, int recordIndex,
                                        const TXEntrySelection& selection, TXProgressItem* progress)
{
    auto* message = dynamic_cast<TqbMailLogItem*>(item);
    if (message) message->FinishLoad();
    if (message && IsEntrySelected(kHeaderLinesEntry, selection)) {
        // Header lines that cannot be read leave the message in the list without them.
        if (container.ReadEntryString(Name, recordIndex, kHeaderLinesEntry, lines_, nullptr, DefaultRaise))
            message->SetStoredHeaderLines(lines_);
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

bool TqbMailLogFiler::ReadGroups(TXRStream& container, TXProgressItem* progress)
{
    const TqbMailLogItem::TLoadScope loading;
    return TXRStreamFiler::ReadGroups(container, progress);
}

int64_t TqbMailLogFiler::InflateBudget(int64_t storedSize) const
{
    return kInflateFloor + kInflatePerStoredByte * std::max<int64_t>(storedSize, 0);
}

bool TqbMailLogFiler::AppendToFile(const std::string& fileName, TXProgressItem* progress, bool raise)
{
    keptAside_.clear();
    if (TXRStreamFiler::AppendToFile(fileName, progress, DefaultRaise)) return true;
    const int32_t code = XError.GetCode();
    const int32_t param = XError.GetParam();
    const std::string message = XError.GetMessage();
    if (code != xeCrcMismatch && code != xeChain) {
        XError.SetError(code, param, message, raise);
        return false;
    }
    // The chain cannot be followed: no append can reach its end. Keep the file as it is and
    // go on in a new one.
    std::string aside;
    if (!KeepDamagedFileAside(fileName, aside) || !SaveToFile(fileName, progress, DefaultRaise)) {
        XError.SetResultFirst(false, xeWrite, 0, fileName, raise);
        return false;
    }
    keptAside_ = aside;
    XError.SetError(code, param,
                    fileName + ": the log could not be appended to (" + message + "); it was kept as " + aside +
                        " and a new log was started",
                    false);
    return true;
}
