// Opens arbitrary bytes as a KvFX container at base 0 and extracts every entry of every table
// under a small size limit; then appends an entry to a container that opened and checks that
// the result opens again with the old and the new entry.
// Seed inputs (the golden containers of the tests): tests/data/fuzz/shared_kvfx/.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XErrors.h"
#include "foundation/XStreams.h"
#include "shared/KvMessages.h"
#include "shared/KvRStream.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

void ExtractAll(TKvXResStream& c)
{
    for (int i = 0; i < c.Tables().Count(); ++i) {
        const TKvXResCustomRDObject& t = c.Tables().Items(i);
        for (uint32_t j = 0; j < t.Capacity && j < 1000; ++j) {
            TKvXResEntry e;
            t.GetEntry(j, e);
            TMemoryStream out;
            if (c.ExtractEntry(0, e, out)) Check(out.Size() <= c.EntrySizeLimit);
        }
    }
    for (int64_t i = 0; i < c.Header().EntryCount && i < 1000; ++i) {
        TMemoryStream out;
        (void)c.ExtractByIndex(i, out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TKvXResStream c;
    c.EntrySizeLimit = 1 << 20;
    TMemoryStream s(bytes);
    if (c.OpenStream(kvrRead, 0, &s)) {
        ExtractAll(c);
        c.Close();

        TMemoryStream a(bytes);
        Check(c.OpenStream(kvrRead | kvrWrite, 0, &a));
        const int64_t before = c.Header().EntryCount;
        TMemoryStream more("appended");
        Check(c.BeginWrite());
        Check(c.AddStreamEntry(-4, more));
        Check(c.EndWrite());
        const int64_t index = [&] {
            int64_t n = 0;
            for (int i = 0; i < c.Tables().Count(); ++i) n += c.Tables().Items(i).Count;
            return n - 1;
        }();
        c.Close();
        Check(c.OpenStream(kvrRead, 0, &a));
        Check(c.Header().EntryCount == before + 1);
        TMemoryStream out;
        Check(c.ExtractByIndex(index, out) && out.DataString() == "appended");
        c.Close();
    }
    ErrorObject.ClearError();
    XError.Clear();
    return 0;
}
