// The files of a download: TXDownloadFile (an address, a target file or memory, the bytes,
// the size once known, whether it is done) and the list TXDownloadFiles with its current
// index. Update items keep the files their pending update needs; the HTTP downloads fill
// them. The list owns its files; a file owns its bytes. GUI thread; nothing here fails.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XClasses.h"
#include "foundation/XStreams.h"

class TXDownloadFile : public TXObject {
    QB_DECLARE_CLASS(TXDownloadFile)
public:
    std::string URL;
    std::string FileName;  // empty: the data stays in memory
    TMemoryStream Data;
    int64_t Size = -1;  // -1 until the size is known
    bool Done = false;

    // Copies URL, FileName, Size, Done and the bytes of Data, then the inherited fields.
    void Assign(const TPersistent* source) override;
};

class TXDownloadFiles : public TXObjectList {
    QB_DECLARE_CLASS(TXDownloadFiles)
public:
    TXDownloadFiles() : TXObjectList(true) {}
    int32_t Current = 0;

    TXDownloadFile* GetItem(int index) const { return static_cast<TXDownloadFile*>(Items(index)); }
    // The size of the file at Current; 0 when Current lies outside the list.
    int64_t GetCurrentSize() const;
    // The first file whose URL equals url exactly (case counts); nil when none.
    TXDownloadFile* FindByURL(const std::string& url) const;
    using TXObjectList::Add;
    // Appends a new file (size unknown, not done) and returns it.
    TXDownloadFile* Add(const std::string& url, const std::string& fileName);
    // True when every file with a URL has a known size.
    bool AllSizesKnown() const;
    // True when every file is done (also for an empty list).
    bool AllDone() const;
};
