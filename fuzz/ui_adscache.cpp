// Loads arbitrary bytes as the ads cache, for showing and whole: a damaged container must
// give false (or what it could read) without crashing, and the loads stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XStreams.h"
#include "ui/XAdvFeed.h"
#include "ui/XAdvFiler.h"
#include "ui/XAdvIni.h"
#include "ui/XAdvLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SetAdsBuiltinOption(false);
    {
        TMemoryStream stream(bytes);
        TXAdv adv;
        TXAdvIni state;
        (void)LoadActiveAdsFromStream(stream, adv, &state, nullptr);
        if (adv.Collections().Count() > AdvMaxCollections + 1) __builtin_trap();
    }
    {
        TMemoryStream stream(bytes);
        TXAdv adv;
        (void)LoadAllAdsFromStream(stream, adv, nullptr);
        for (int i = 0; i < adv.Collections().Count(); ++i) {
            TXAdCollection* c = adv.Collections().GetItem(i);
            if (c->Count() > AdvMaxAdsPerCollection) __builtin_trap();
            if (TXAdItem* ad = SelectNextAd(*c)) (void)HasMedia(*ad);
        }
    }
    return 0;
}
