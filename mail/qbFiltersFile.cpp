// Loading and saving of the filter base (TqbFilters): "Filters.ini" through TqbFilterFiler,
// the prebuilt "*.flt" filters, and the filter log "Filters.log".
#include "mail/qbFilters.h"

#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XSysUtils.h"
#include "mail/qbDataFiles.h"
#include "mail/qbFilterFiler.h"
#include "mail/qbFilterLogFiler.h"

namespace {

TStringList* firstTerms(TKvXSkinTFilterBase* filter)
{
    return filter->Data()->Count() > 0 ? filter->Data()->GetItem(0)->TextList() : nullptr;
}

}  // namespace

bool TqbFilters::LoadFilterBase(const std::string& fileName, TXProgressItem* progress)
{
    XError.Clear();
    activeSpam_->Clear();
    activeFriend_->Clear();
    custom_->Clear();
    prebuilt_->Clear();
    for (TKvXSkinTFilterBase* f : friends_) {
        if (TStringList* terms = firstTerms(f)) terms->Clear();
    }
    for (TKvXSkinTFilterBase* f : spam_) {
        if (TStringList* terms = firstTerms(f)) terms->Clear();
    }
    damaged_.Reset();

    TXErrorObject first;  // the filter base's own failure
    bool result = true;
    if (FileOrDirExists(fileName)) {
        result = readFilterBase(fileName, ProgressBeginRange(progress, 80));
        first.Assign(&XError.ErrorObject());
        damaged_.AfterLoad(result, fileName);
    }
    // A damaged "*.flt" file is skipped without failing the load, and what its reading
    // recorded does not hide the filter base's own failure; a folder that cannot be listed
    // fails the load (with its own code when the filter base itself was read).
    if (!loadPrebuiltFilters(ProgressBeginRange(progress, 100))) {
        if (result) first.Assign(&XError.ErrorObject());
        result = false;
    }
    if (result)
        XError.Clear();
    else
        XError.SetError(first.Code, first.Param, first.Message, DefaultRaise);
    ProgressDone(progress);
    return result;
}

bool TqbFilters::readFilterBase(const std::string& fileName, TXProgressItem* progress)
{
    TqbFilterFiler filer;
    filer.Attach(this);
    const bool ok = filer.LoadFromFile(fileName, progress, DefaultRaise);
    // Every word list that was read whole is kept, even when other records of the file
    // could not be read: the user's terms are worth more than an all-or-nothing load.
    auto assign = [&filer](TKvXSkinTFilterBase* filter, const char* listName) {
        TStringList* terms = firstTerms(filter);
        if (!listName || !terms) return;
        const int i = filer.Texts().IndexOfName(listName);
        if (i < 0) return;
        terms->SetText(filer.Texts().Items(i)->s);
        const int empty = terms->IndexOf("");
        if (empty >= 0) terms->Delete(empty);
    };
    for (int i = 0; i < qbBuiltinFriendCount; ++i) assign(friends_[i], BuiltinFriendTable[i].WordListName);
    for (int i = 0; i < qbBuiltinSpamCount; ++i) assign(spam_[i], BuiltinSpamTable[i].WordListName);
    return ok;
}

bool TqbFilters::loadPrebuiltFilters(TXProgressItem* progress)
{
    const std::string folder = PrebuiltFiltersFolder.empty() ? AppDir() : PrebuiltFiltersFolder;
    TStringList files;
    try {
        ListFiles(folder, "*.flt", files, false);
    } catch (const std::exception& e) {
        XError.SetError(xeRead, 0, folder + ": " + e.what(), DefaultRaise);
        ProgressDone(progress);
        return false;
    }
    ProgressSetTotal(progress, static_cast<uint32_t>(files.Count()));
    for (int i = 0; i < files.Count(); ++i) {
        auto filter = std::make_unique<TKvXSkinTFilterBase>(this);
        std::string name;
        bool ok = UniqueComponentName(filter.get(), "FilterBase" + std::to_string(i), name);
        try {
            if (ok) {
                filter->SetName(name);
                ok = filter->LoadFromFile(files[i]) && filter->Data()->Count() > 0;
            }
        } catch (const std::exception&) {
            ok = false;
        }
        // A damaged file, or one whose filter has no rules, is skipped.
        if (ok) prebuilt_->Add(filter.release());
        ProgressStepIt(progress);
    }
    ProgressDone(progress);
    return true;
}

bool TqbFilters::SaveFilterBase(const std::string& fileName, TXProgressItem* progress)
{
    XError.Clear();
    if (!damaged_.BeforeSave(fileName)) {
        ProgressDone(progress);
        return false;
    }
    bool ok = false;
    try {
        TqbFilterFiler filer;
        filer.Attach(this);
        filer.Texts().Clear();
        auto add = [&filer](TKvXSkinTFilterBase* filter, const char* listName) {
            if (TStringList* terms = firstTerms(filter); terms && listName) filer.Texts().Add(listName, terms->Text());
        };
        for (int i = 0; i < qbBuiltinFriendCount; ++i) add(friends_[i], BuiltinFriendTable[i].WordListName);
        for (int i = 0; i < qbBuiltinSpamCount; ++i) add(spam_[i], BuiltinSpamTable[i].WordListName);

        TqbFilterIniCollection* switches = ini_->PrebuiltFiltersIni();
        switches->Clear();
        for (int i = 0; i < prebuilt_->Count(); ++i) {
            const TKvXSkinTFilterBase* f = prebuilt_->GetItem(i);
            TqbFilterIniItem* item = switches->Add();
            item->FilterID = f->FilterID;
            item->DoubleCheckFriends = f->DoubleCheckFriends;
            item->AlwaysDelete = f->AlwaysDelete;
        }
        // The filer writes a temporary file of its own beside fileName, flushes it and renames
        // it over fileName; on failure the old file stays and the temporary file is removed.
        ok = filer.SaveToFile(fileName, progress, DefaultRaise);
    } catch (const std::exception&) {
        ok = false;
    }
    XError.SetResultFirst(ok, xeWrite, 0, fileName, DefaultRaise);
    ProgressDone(progress);
    return ok;
}

bool TqbFilters::LoadFilterLog(const std::string& fileName, TXProgressItem* progress)
{
    bool ok = true;
    if (FileOrDirExists(fileName)) {
        TqbFilterLogFiler filer;
        filer.Attach(log_.get());
        ok = filer.LoadFromFile(fileName, progress, DefaultRaise);
    }
    ProgressDone(progress);
    return ok;
}
