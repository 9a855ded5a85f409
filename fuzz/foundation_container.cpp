// Opens arbitrary bytes as a chunked container (both tag bases), reads every entry of every
// record, then appends a record and checks that the result opens again with that record when
// the bytes opened as they were.
// Seed inputs (containers of both tag bases, with groups, records and group data):
// tests/data/fuzz/foundation_container/.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "foundation/XStreams.h"

namespace {

void ReadAll(TXQStream& c)
{
    for (int g = 0; g < c.Groups().Count(); ++g) {
        const TXRGroupObject& group = *c.Groups().Group(g);
        for (int r = 0; r < group.Records.Count(); ++r) {
            const TXRHeaderObject& rec = *group.Records.Record(r);
            for (int e = 0; e < rec.Count(); ++e) {
                TMemoryStream out;
                try {
                    c.GetEntryStream(rec, e, out, nullptr);
                } catch (const std::exception&) {
                    // A damaged entry fails alone.
                }
            }
        }
    }
}

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

void Run(TXQStream& c, const std::string& bytes)
{
    c.MaxInflatedSize = 1 << 20;
    TMemoryStream s(bytes);
    // A damaged record fails a reader's open but not an append, which never reads records:
    // only a container that opened before must open with the appended record.
    const bool readable = c.OpenStream(xrmRead, &s, 0, nullptr, DefaultRaise);
    if (readable) ReadAll(c);
    c.Close();

    TMemoryStream a(bytes);
    if (!c.OpenStreamAppend(xrmOpenOrCreate | xrmRead | xrmWrite, &a, 0, nullptr, DefaultRaise)) return;
    if (!c.AddGroup("Fuzz", "", nullptr, DefaultRaise)) return;  // e.g. no group id left
    Check(c.AddRecord("Fuzz", 4, 1, nullptr, DefaultRaise));
    Check(c.WriteEntryString(-1, "appended", nullptr, DefaultRaise));
    Check(c.EndRecord(nullptr, DefaultRaise));
    c.Close();
    if (!readable) return;
    Check(c.OpenStream(xrmRead, &a, 0, nullptr, DefaultRaise));
    const TXRGroupObject* g = c.Groups().FindByName("Fuzz");
    Check(g != nullptr && g->Records.Count() > 0);
    std::string text;
    Check(c.ReadEntryString("Fuzz", g->Records.Count() - 1, 0, text, nullptr, DefaultRaise));
    Check(text == "appended");
    c.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TXQStream xx;
    Run(xx, bytes);
    TKvQStream kv;
    Run(kv, bytes);
    XError.Clear();
    return 0;
}
