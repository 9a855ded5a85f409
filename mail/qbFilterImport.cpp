// Taking over filters: a complex filter file of the program's version 4 ("*.cfl", object text
// of a TKvXSkinTCustomFilterBase) and the filter base file of another copy ("Filters.ini").
// Both merge into this filter base; a name clash is settled by the user (AskImportClash) and
// a file that cannot be read is reported (ShowImportFailure). Neither saves.
#include <exception>
#include <memory>

#include "foundation/XComponent.h"
#include "foundation/XSysUtils.h"
#include "mail/qbFilters.h"
#include "mail/qbImportQuestions.h"

namespace {

// The terms of a filter's node 0 as text; empty without nodes.
std::string termsText(const TKvXSkinTFilterBase& filter)
{
    if (filter.Data()->Count() == 0) return std::string();
    return filter.Data()->GetItem(0)->TextList()->Text();
}

bool hasSiblings(const TKvXSkinTFilterBase& filter) { return filter.SiblingFilters[0] || filter.SiblingFilters[1]; }

}  // namespace

void TqbFilters::ImportCustomFilter(const std::string& fileName)
{
    try {
        auto filter = std::make_unique<TKvXSkinTCustomFilterBase>();
        std::string name;
        if (UniqueComponentName(filter.get(), "CustomFilterBase", name)) filter->SetName(name);
        if (!filter->LoadFromFile(fileName)) {
            ShowImportFailure(qbkey::FilterImportFailed, fileName);
            return;
        }
        if (filter->Data()->Count() == 0) return;
        const int index = IndexOfCustomFilter(filter->FilterName);
        if (index >= 0) {
            switch (AskImportClash(qbkey::FilterClash, filter->FilterName)) {
            case TqbClashAnswer::caReplace:
                custom_->GetItem(index)->Assign(filter.get());
                return;
            case TqbClashAnswer::caAdd:
                break;
            case TqbClashAnswer::caSkip:
                return;
            }
        }
        custom_->Add(filter.release());
    } catch (const std::exception&) {
        ShowImportFailure(qbkey::FilterImportFailed, fileName);
    }
}

void TqbFilters::ImportFilterBase(const std::string& fileName, TXProgressItem* progress)
{
    std::unique_ptr<TqbFilters> source;
    try {
        source = std::make_unique<TqbFilters>(nullptr);
        // A missing file would load as an empty filter base; it is a file that cannot be read.
        if (!FileOrDirExists(fileName) || !source->LoadFilterBase(fileName, progress)) {
            ShowImportFailure(qbkey::FilterImportFailed, fileName);
            return;
        }
    } catch (const std::exception&) {
        ShowImportFailure(qbkey::FilterImportFailed, fileName);
        return;
    }

    for (int i = 0; i < source->CustomFilters()->Count(); ++i) {
        TKvXSkinTFilterBase* imported = source->CustomFilters()->GetItem(i);
        TKvXSkinTFilterBase* target = nullptr;
        const int index = IndexOfCustomFilter(imported->FilterName);
        if (index >= 0) {
            const TqbClashAnswer answer = AskImportClash(qbkey::FilterClash, imported->FilterName);
            if (answer == TqbClashAnswer::caSkip) continue;
            if (answer == TqbClashAnswer::caReplace) target = custom_->GetItem(index);
        }
        if (!target) {
            target = new TKvXSkinTCustomFilterBase();
            custom_->Add(target);
        }
        target->Assign(imported);
    }

    // Spam lists first, then friend lists: a term in both ends in the friend list.
    for (int i = 0; i < qbBuiltinSpamCount; ++i)
        if (hasSiblings(*spam_[i])) spam_[i]->AddWords(termsText(*source->BuiltinSpamFilters(i)));
    for (int i = 0; i < qbBuiltinFriendCount; ++i)
        if (hasSiblings(*friends_[i])) friends_[i]->AddWords(termsText(*source->BuiltinFriendFilters(i)));

    ini_->FrPassword()->AddStrings(*source->FilterIni()->FrPassword());
    ini_->IgnoredWords()->AddStrings(*source->FilterIni()->IgnoredWords());
}
