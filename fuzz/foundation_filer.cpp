// Fuzz target: a container filer with a header object and a collection, a component list
// and an object list bound, in replace mode and with a text filter, reads
//   - the input as container bytes ("XX" and "Kv" containers), and
//   - a valid container whose entries are the input's pieces (split at NUL bytes), so the
//     entry texts get past the container's CRCs into the object text readers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/XQStream.h"
#include "foundation/XRStreamFiler.h"

namespace {

class TFzHeader : public TPersistent {
    QB_DECLARE_CLASS(TFzHeader)
public:
    std::string Title;
    int32_t Count = 0;
    static void Publish(TPublisher<TFzHeader>& p)
    {
        p.String("Title", &TFzHeader::Title);
        p.Integer("Count", &TFzHeader::Count);
    }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TFzHeader, TPersistent)

class TFzItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TFzItem)
public:
    double Date = 0;
    static void Publish(TPublisher<TFzItem>& p) { p.Float("Date", &TFzItem::Date); }
};
QB_IMPLEMENT_CLASS_PUBLISHED(TFzItem, TXCollectionItem)

struct TFzData : public TObject {
    TFzHeader Header;
    TXCollection Items{nullptr, TFzItem::StaticClass()};
    TXComponentList Comps{true};
    TXObjectList Objs{true};
};

class TFzFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TFzFiler)
public:
    void Attach(TObject* data) override
    {
        TXRStreamFiler::Attach(data);
        auto* d = static_cast<TFzData*>(data);
        Groups.AddGroup<TXRStreamFilerGroup>(this, "Items", &d->Header, &d->Items);
        Groups.AddGroup<TXRStreamFilerGroup>(this, "Comps", nullptr, &d->Comps);
        TXFilerGroup* objs = Groups.AddGroup<TXRStreamFilerGroup>(this, "Objs", nullptr, &d->Objs);
        objs->ReadParts = 0;
        objs->TextFilter.Add("keep");
    }
};
QB_IMPLEMENT_CLASS(TFzFiler, TXRStreamFiler)

}  // namespace

namespace {

void load(const std::string& bytes, const TClassInfo& container)
{
    TFzData d;
    d.Items.Add();
    TFzFiler filer;
    filer.ContainerClass = &container;
    filer.Attach(&d);
    (void)filer.LoadFromString(bytes, nullptr, false);
}

// A container with the groups of TFzFiler whose records take their entries from the pieces.
std::string containerOf(const std::string& input)
{
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos <= input.size() && pieces.size() < 64) {
        size_t end = input.find('\0', pos);
        if (end == std::string::npos) end = input.size();
        pieces.push_back(input.substr(pos, end - pos));
        pos = end + 1;
    }
    TMemoryStream out;
    TXQStream c;
    c.OpenStream(xrmCreate | xrmWrite, &out, 0, nullptr, false);
    size_t next = 0;
    auto piece = [&] { return pieces[next++ % pieces.size()]; };
    for (const char* group : {"Items", "Comps", "Objs"}) {
        c.AddGroup(group, "", nullptr, false);
        for (int r = 0; r < 3; ++r) {
            c.AddRecord(group, 4, 2, nullptr, false);
            c.WriteEntryString(etText, r == 0 ? "keep" : piece(), nullptr, false);
            c.WriteEntryString(etObject, piece(), nullptr, false);
            c.EndRecord(nullptr, false);
        }
    }
    c.Close();
    return out.DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    load(bytes, TXQStream::StaticClass());
    load(bytes, TKvQStream::StaticClass());
    load(containerOf(bytes), TXQStream::StaticClass());
    return 0;
}
