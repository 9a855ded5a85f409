// Reads arbitrary bytes as the record of every install-script class of the type-code table,
// in both format versions (3000 for logs, 3002 for setup data). A record that loads is saved
// and loaded again: the copy equals the object (but for the condition bits 9 to 15, which are
// not written again), and saving the copy gives the same bytes (a saved record is a fixed
// point).
// Seed inputs (records of the tests): tests/data/fuzz/installer_records/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XStreams.h"
#include "installer/KvXInstObject.h"
#include "installer/KvXInstTypes.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

std::string Save(const TKvXInstCustomObject& o, int32_t version)
{
    TMemoryStream s;
    Check(o.SaveToStream(version, s));
    return s.DataString();
}

void RoundTrip(const TKvXInstType& type, int32_t version, const std::string& bytes)
{
    std::unique_ptr<TKvXInstCustomObject> first = CreateInstObject(type.TypeCode);
    Check(first != nullptr && first->TypeCode == type.TypeCode);
    TMemoryStream in(bytes);
    if (!first->LoadFromStream(version, in)) return;

    const std::string saved = Save(*first, version);
    std::unique_ptr<TKvXInstCustomObject> second = CreateInstObject(type.TypeCode);
    TMemoryStream again(saved);
    Check(second->LoadFromStream(version, again));
    Check(again.Position() == again.Size());

    std::unique_ptr<TKvXInstCustomObject> expected = first->Clone();
    Check(expected->IsEqual(first.get()));
    expected->Conditions = TKvXInstConditions::FromBits(first->Conditions.ElementBits());
    Check(second->IsEqual(expected.get()));
    Check(Save(*second, version) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const TKvXInstType& type : InstTypes()) {
        for (int32_t version : {3000, 3002}) RoundTrip(type, version, bytes);
    }
    return 0;
}
