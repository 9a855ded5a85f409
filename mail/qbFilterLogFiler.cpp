/*
 * Sets up the hit log's stream filer: the group fixes its record kind and its entries per header
 * and item record. The filer sets the container class and file header, and Attach adds the group
 * only for a TqbFilterLogCollection.
 */
#include "mail/qbFilterLogFiler.h"

#include "foundation/XQStream.h"
#include "mail/qbFilterLog.h"

QB_IMPLEMENT_CLASS(TqbFilterLogFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TqbFilterLogFiler, TXRStreamFiler)

TqbFilterLogFilerGroup::TqbFilterLogFilerGroup()
{
    RecordKind = qbFilterLogRecordKind;
    HeaderEntries = 1;
    ItemEntries = 2;
}

TqbFilterLogFiler::TqbFilterLogFiler()
{
    ContainerClass = &TKvQStream::StaticClass();
    FileHeader = DataFileHeader(qbFilterLogContainerName);
}

void TqbFilterLogFiler::Attach(TObject* data)
{
    TXRStreamFiler::Attach(data);
    if (auto* log = dynamic_cast<TqbFilterLogCollection*>(data))
        Groups.AddGroup<TqbFilterLogFilerGroup>(this, qbFilterLogGroup, nullptr, log);
}
