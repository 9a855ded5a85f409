/*
 * Stores and queries the download list. Add creates and appends owned TXDownloadFile items. The
 * queries scan the list in order and dynamic_cast each entry, so entries of another class count as
 * having no size, no matching URL and not being done.
 */
#include "foundation/XDownloadFiles.h"

#include <memory>

QB_IMPLEMENT_CLASS(TXDownloadFile, TXObject)
QB_IMPLEMENT_CLASS(TXDownloadFiles, TXObjectList)

void TXDownloadFile::Assign(const TPersistent* source)
{
    // Only another TXDownloadFile's fields are copied, and copying onto itself is skipped. The
    // inherited Assign below runs for every source.
    if (auto* src = dynamic_cast<const TXDownloadFile*>(source)) {
        if (src != this) {
            URL = src->URL;
            FileName = src->FileName;
            Size = src->Size;
            Done = src->Done;
            Data.Clear();
            // The bytes are copied through a string, and the position is reset so that the copy is
            // read from its start.
            Data.WriteString(src->Data.DataString());
            Data.SetPosition(0);
        }
    }
    TXObject::Assign(source);
}

int64_t TXDownloadFiles::GetCurrentSize() const
{
    // An index outside the list, including a negative one, gives size 0 instead of raising.
    if (Current < 0 || Current >= Count()) return 0;
    auto* file = dynamic_cast<TXDownloadFile*>(Items(Current));
    return file ? file->Size : 0;
}

TXDownloadFile* TXDownloadFiles::FindByURL(const std::string& url) const
{
    for (int i = 0; i < Count(); ++i) {
        auto* file = dynamic_cast<TXDownloadFile*>(Items(i));
        if (file && file->URL == url) return file;
    }
    return nullptr;
}

TXDownloadFile* TXDownloadFiles::Add(const std::string& url, const std::string& fileName)
{
    // The unique_ptr frees the file if the list's Add throws; it is released only once the owning
    // list holds it.
    auto file = std::make_unique<TXDownloadFile>();
    file->URL = url;
    file->FileName = fileName;
    TObjectList::Add(file.get());
    return file.release();
}

bool TXDownloadFiles::AllSizesKnown() const
{
    for (int i = 0; i < Count(); ++i) {
        auto* file = dynamic_cast<TXDownloadFile*>(Items(i));
        // Files with an empty URL do not count, so a list of only such files returns true.
        if (file && !file->URL.empty() && file->Size == -1) return false;
    }
    return true;
}

bool TXDownloadFiles::AllDone() const
{
    for (int i = 0; i < Count(); ++i) {
        auto* file = dynamic_cast<TXDownloadFile*>(Items(i));
        // An entry that is not a TXDownloadFile counts as not done.
        if (!file || !file->Done) return false;
    }
    return true;
}
