// Fuzz target: the input as a server's answer and as tag text:
//   - TXTagCgi.Parse, and LoadCgiAnswer into a server-list filer in the mode the first byte
//     names;
//   - merge and update loads of a filer holding a ping, an update group and a server list.
// Nothing may crash, leak or hang; the loads may fail.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XPing.h"
#include "foundation/XServerList.h"
#include "foundation/XTagCgi.h"
#include "foundation/XTagUpdate.h"

namespace {

struct TFzTagData : public TObject {
    TXPing Ping;
    TXCollection Updates{nullptr, TXUpdateItem::StaticClass()};
    TXServerCollection Servers;
};

class TFzTagFiler : public TXTagFiler {
    QB_DECLARE_CLASS(TFzTagFiler)
public:
    void Attach(TObject* data) override
    {
        TXTagFiler::Attach(data);
        auto* d = static_cast<TFzTagData*>(data);
        Groups.AddGroup<TXPingTagFilerGroup>(this, "", &d->Ping, nullptr);
        Groups.AddGroup<TXUpdateTagFilerGroup>(this, "ads", nullptr, &d->Updates)->ItemTag = "ad";
        Groups.AddGroup<TXServerTagFilerGroup>(this, "servers", nullptr, &d->Servers);
    }
};
QB_IMPLEMENT_CLASS(TFzTagFiler, TXTagFiler)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    TXTagCgi cgi;
    cgi.Parse(text);
    TXServerCollection servers;
    servers.Add()->Domain = "kept.example";
    TXServerTagFiler serverFiler;
    serverFiler.Attach(&servers);
    (void)LoadCgiAnswer(serverFiler, text, size > 0 ? static_cast<uint8_t>(data[0] % 4) : 0);

    TFzTagData tagData;
    tagData.Updates.Add()->SetDisplayName("a");
    TFzTagFiler filer;
    filer.Attach(&tagData);
    (void)filer.MergeFromString(text, nullptr, false);
    (void)filer.UpdateFromString(text, nullptr, false);
    TXDownloadFiles wanted;
    (void)filer.CollectUpdateFiles(wanted, false);
    (void)filer.ApplyUpdateFiles(wanted, false);
    std::string saved;
    (void)filer.SaveToString(saved, nullptr, false);
    return 0;
}
