// Reads arbitrary bytes as each of the engine's data files: the filter base (with its
// settings, complex filters and word lists), the filter log and the message log. Nothing may
// crash; a filter base that reads whole must save and read back with the same filters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XErrors.h"
#include "foundation/XStreams.h"
#include "mail/qbFilterFiler.h"
#include "mail/qbFilterLog.h"
#include "mail/qbFilterLogFiler.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

void FilterBase(const std::string& bytes)
{
    TqbFilters filters;
    TqbFilterFiler filer;
    filer.Attach(&filters);
    TMemoryStream in(bytes);
    if (!filer.LoadFromStream(in, nullptr, DefaultRaise)) return;
    TMemoryStream out;
    Check(filer.SaveToStream(out, nullptr, DefaultRaise));
    TqbFilters again;
    TqbFilterFiler reader;
    reader.Attach(&again);
    Check(reader.LoadFromStream(out, nullptr, DefaultRaise));
    Check(again.CustomFilters()->Count() == filters.CustomFilters()->Count());
    Check(reader.Texts().Count() == filer.Texts().Count());
}

template <class Filer, class Collection>
void Log(const std::string& bytes)
{
    Collection log;
    Filer filer;
    filer.Attach(&log);
    TMemoryStream in(bytes);
    (void)filer.LoadFromStream(in, nullptr, DefaultRaise);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FilterBase(bytes);
    Log<TqbFilterLogFiler, TqbFilterLogCollection>(bytes);
    Log<TqbMailLogFiler, TqbMailLogCollection>(bytes);
    XError.Clear();
    return 0;
}
