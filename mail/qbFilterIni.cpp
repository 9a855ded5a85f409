/*
 * Registers the filter settings and each prebuilt filter's switches with the publisher for
 * storage, copies them between instances, and converts the active-ids text to and from a list of
 * ids. Assign copies plain fields directly and assigns the owned collection and string lists in
 * place, so the pointers their getters return stay valid.
 */
#include "mail/qbFilterIni.h"

#include "foundation/XStrUtils.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TqbFilterIniItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TqbFilterIniCollection, TXCollection)
QB_IMPLEMENT_CLASS_PUBLISHED(TqbFilterIni, TPersistent)

// ---- TqbFilterIniItem ----

void TqbFilterIniItem::Publish(TPublisher<TqbFilterIniItem>& p)
{
    p.Integer("FilterID", &TqbFilterIniItem::FilterID);
    p.Boolean("DoubleCheckFriends", &TqbFilterIniItem::DoubleCheckFriends);
    p.Boolean("AlwaysDelete", &TqbFilterIniItem::AlwaysDelete);
}

void TqbFilterIniItem::Assign(const TPersistent* source)
{
    // Any other source, null included, falls through to the base Assign.
    auto* src = dynamic_cast<const TqbFilterIniItem*>(source);
    if (!src) {
        TXCollectionItem::Assign(source);
        return;
    }
    FilterID = src->FilterID;
    DoubleCheckFriends = src->DoubleCheckFriends;
    AlwaysDelete = src->AlwaysDelete;
}

// ---- TqbFilterIni ----

TqbFilterIni::TqbFilterIni()
    : prebuilt_(std::make_unique<TqbFilterIniCollection>(this)),
      frPassword_(std::make_unique<TStringList>(true, TDuplicates::dupIgnore)),
      ignoredWords_(std::make_unique<TStringList>(true, TDuplicates::dupIgnore))
{
}

TqbFilterIni::~TqbFilterIni() = default;

void TqbFilterIni::Publish(TPublisher<TqbFilterIni>& p)
{
    // These calls run in stored order, so adding or moving one changes where every later property
    // sits in the stored object.
    p.Object("PrebuiltFiltersIni", [](const TqbFilterIni& o) -> TPersistent* { return o.PrebuiltFiltersIni(); });
    p.String("SpFilters", &TqbFilterIni::SpFilters);
    p.String("FrFilters", &TqbFilterIni::FrFilters);
    p.Boolean("DeleteSize50", &TqbFilterIni::DeleteSize50);
    p.Integer("DeleteSizeKB", &TqbFilterIni::DeleteSizeKB);
    p.Object("FrPassword", [](const TqbFilterIni& o) -> TPersistent* { return o.FrPassword(); });
    p.Object("IgnoredWords", [](const TqbFilterIni& o) -> TPersistent* { return o.IgnoredWords(); });
}

void TqbFilterIni::Assign(const TPersistent* source)
{
    auto* src = dynamic_cast<const TqbFilterIni*>(source);
    if (!src) {
        TPersistent::Assign(source);
        return;
    }
    if (src == this) return;
    prebuilt_->Assign(src->prebuilt_.get());
    SpFilters = src->SpFilters;
    FrFilters = src->FrFilters;
    DeleteSize50 = src->DeleteSize50;
    DeleteSizeKB = src->DeleteSizeKB;
    frPassword_->Assign(src->frPassword_.get());
    ignoredWords_->Assign(src->ignoredWords_.get());
}

// ---- Active-ids text ----

std::vector<int32_t> ActiveFilterIds(std::string_view text)
{
    std::vector<int32_t> ids;
    size_t start = 0;
    // Only fields that a comma ends are read. For "-101,-102," the loop yields -101 and -102, for
    // "5,7" only 5, and an empty text gives no ids.
    for (size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', start)) {
        ids.push_back(StrToIntDef(text.substr(start, comma - start), 0));
        start = comma + 1;
    }
    return ids;
}

std::string ActiveFilterIdsText(const std::vector<int32_t>& ids)
{
    // Every id, the last one included, gets a trailing comma, which lets ActiveFilterIds read the
    // last one back; no ids give an empty text.
    std::string text;
    for (int32_t id : ids) {
        text += std::to_string(id);
        text += ',';
    }
    return text;
}
