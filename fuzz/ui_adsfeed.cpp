// Reads arbitrary bytes as an ads feed in update mode into an ad manager that already holds
// ads, then collects the files the marked ads ask for, writes the feed back and applies
// downloads of made-up bytes: nothing may crash, and every collection stays bounded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/XDownloadFiles.h"
#include "foundation/XErrors.h"
#include "ui/XAdvFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TXAdv adv;
    TXAdCollection* c = AddCollection(adv, "ads", false);
    for (const char* name : {"old", "spring"}) {
        auto* ad = static_cast<TXAdItem*>(c->Add());
        ad->Name = name;
        ad->Update = 1;
    }
    AddCollection(adv, "more", false);
    TXAdvTagFiler filer;
    filer.Mode = flmUpdate;
    filer.BaseURL = "http://www.example.test";
    filer.Attach(&adv);
    (void)filer.LoadFromString(text, nullptr, DefaultRaise);
    TXDownloadFiles files;
    (void)filer.CollectUpdateFiles(files, DefaultRaise);
    for (int i = 0; i < files.Count(); ++i) {
        TXDownloadFile* f = files.GetItem(i);
        f->Data.WriteString("bytes of " + f->URL);
        f->Done = (i % 3) != 2;
    }
    (void)filer.ApplyUpdateFiles(files, DefaultRaise);
    std::string written;
    (void)filer.SaveToString(written, nullptr, DefaultRaise);
    for (int i = 0; i < adv.Collections().Count(); ++i) {
        if (adv.Collections().GetItem(i)->Count() > AdvMaxAdsPerCollection + 1) __builtin_trap();
    }
    return 0;
}
