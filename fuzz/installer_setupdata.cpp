// Loads arbitrary bytes as setup data and as an uninstall log, with and without their
// objects. A document that loads is saved and loaded again: the copy holds equal objects.
// Seed inputs: tests/data/fuzz/installer_setupdata/.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XStreams.h"
#include "installer/KvXInstall.h"
#include "installer/KvXUndo.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

template <class T>
void Load(const std::string& bytes)
{
    for (bool withObjects : {false, true}) {
        TMemoryStream in(bytes);
        T doc;
        const bool loaded = doc.LoadFromStream(in, withObjects);
        Check(doc.Count == 0 && doc.Position == 0);
        if (!loaded) continue;
        TMemoryStream saved;
        Check(doc.SaveToStream(saved));
        T again;
        Check(again.LoadFromStream(saved, withObjects));
        Check(again.Objects.Count() == doc.Objects.Count());
        for (int i = 0; i < doc.Objects.Count(); ++i) {
            TKvXInstCustomObject* a = again.Objects.Items(i);
            TKvXInstCustomObject* b = doc.Objects.Items(i);
            // Bits 9 to 15 of the conditions are not written again.
            b->Conditions = TKvXInstConditions::FromBits(b->Conditions.ElementBits());
            // Records are written in the version the saved header names: a setup header read
            // as 3000 is written as 3002 (the records gain a LogIndex byte, which was 0), a
            // log is always written as 3000 (the records lose theirs).
            if (doc.Version <= 3000) b->LogIndex = 0;
            Check(a->IsEqual(b));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Load<TKvXInstall>(bytes);
    Load<TKvXUndo>(bytes);
    return 0;
}
