/*
 * Builds and holds the program's filter base. Two tables describe the 6 friend and 16 spam
 * built-in word-list filters, and makeBuiltin turns each row into a one-rule filter owned by the
 * TqbFilters component. The constructor creates the built-ins, links each word-list triple through
 * SiblingFilters, and keeps their captions current through a language listener. CreateFilters sets
 * the global Filters and the destructor clears it, while FiltersModified tells
 * SaveFiltersIfModified whether a write is due.
 */
#include "mail/qbFilters.h"

#include <utility>

#include "foundation/Win1252.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageListeners.h"

QB_IMPLEMENT_CLASS(TqbFilterList, TXComponentList)
QB_IMPLEMENT_CLASS(TqbFilters, TComponent)

TqbFilters* Filters = nullptr;
bool FiltersModified = false;
std::string FiltersFileName;
std::string FilterLogFileName;

// clang-format off
const std::array<TqbBuiltinFilterInfo, qbBuiltinFriendCount> BuiltinFriendTable{{
    {-1, faFromIs,         "frfrom.dat",  false, FriendFilterPriority, 0, "ycszopfdufac"},
    {-2, faFromContain,    "frfromc.dat", false, FriendFilterPriority, 0, "yccqxwccvujo"},
    {-4, faMailIs,         "frmail.dat",  false, FriendFilterPriority, 0, "ycxnmcwpogzq"},
    {-5, faMailContain,    "frmailc.dat", false, FriendFilterPriority, 0, "ycvylfpcdeig"},
    {-7, faSubjectIs,      "frsubj.dat",  false, FriendFilterPriority, 0, "yctovltfztdd"},
    {-8, faSubjectContain, "frsubjc.dat", false, FriendFilterPriority, 0, "ycoxosjizmfw"},
}};

// Rows that share an id (-101 to -108) are a normal list and its always-delete twin, with the
// normal row first, so FindBuiltinFilter(-101) returns the "spfrom.dat" filter. Row 0 is the size
// test and has no word list.
const std::array<TqbBuiltinFilterInfo, qbBuiltinSpamCount> BuiltinSpamTable{{
    {-100, faSizeGreater,    nullptr,        false, SizeFilterPriority, DefaultSizeFilterBytes, "ycdzvgntotun"},
    {-101, faFromIs,         "spfrom.dat",   false, SpamFilterPriority, 0, "yctedgaxjzsv"},
    {-101, faFromIs,         "spdfrom.dat",  true,  SpamFilterPriority, 0, "yctedgaxjzsv"},
    {-102, faFromContain,    "spfromc.dat",  false, SpamFilterPriority, 0, "ycnaraigqlvl"},
    {-102, faFromContain,    "spdfromc.dat", true,  SpamFilterPriority, 0, "ycnaraigqlvl"},
    {-103, faFromEmpty,      nullptr,        false, SpamFilterPriority, 0, "ycoeaflqyigc"},
    {-104, faMailIs,         "spmail.dat",   false, SpamFilterPriority, 0, "ycvjqtddzznk"},
    {-104, faMailIs,         "spdmail.dat",  true,  SpamFilterPriority, 0, "ycvjqtddzznk"},
    {-105, faMailContain,    "spmailc.dat",  false, SpamFilterPriority, 0, "ycoohnclctvm"},
    {-105, faMailContain,    "spdmailc.dat", true,  SpamFilterPriority, 0, "ycoohnclctvm"},
    {-106, faMailEmpty,      nullptr,        false, SpamFilterPriority, 0, "ycylajbtcima"},
    {-107, faSubjectIs,      "spsubj.dat",   false, SpamFilterPriority, 0, "ycunckaqkvdl"},
    {-107, faSubjectIs,      "spdsubj.dat",  true,  SpamFilterPriority, 0, "ycunckaqkvdl"},
    {-108, faSubjectContain, "spsubjc.dat",  false, SpamFilterPriority, 0, "ycsrxtfoqppn"},
    {-108, faSubjectContain, "spdsubjc.dat", true,  SpamFilterPriority, 0, "ycsrxtfoqppn"},
    {-109, faSubjectEmpty,   nullptr,        false, SpamFilterPriority, 0, "ycbzoruzadbs"},
}};

// Each number indexes a table: {1, 3, 4} joins friend row 1 ("frfromc.dat") with spam rows 3
// ("spfromc.dat") and 4 ("spdfromc.dat", always-delete).
const std::array<TqbSiblingTriple, 6> BuiltinSiblingTriples{{
    {0, 1, 2},    // sender name is
    {1, 3, 4},    // sender name contains
    {2, 6, 7},    // sender e-mail is
    {3, 8, 9},    // sender e-mail contains
    {4, 11, 12},  // subject is
    {5, 13, 14},  // subject contains
}};
// clang-format on

namespace {

// Builds a filter with exactly one rule, whose term list later receives the word-list terms; the
// owner component frees it.
TKvXSkinTFilterBase* makeBuiltin(TComponent* owner, const TqbBuiltinFilterInfo& info, bool friendFilter,
                                 const std::string& name)
{
    auto* filter = new TKvXSkinTFilterBase(owner);
    filter->SetName(name);
    filter->FilterID = info.FilterID;
    filter->FilterPriority = info.Priority;
    filter->AlwaysDelete = info.AlwaysDelete;
    filter->DoubleCheckFriends = false;
    TKvXBTFilterItem* rule = filter->Data()->Add();
    rule->ActionID = 0;
    rule->SetTFAction(info.Test);
    // A friend filter claims every message that is not in its list.
    rule->YesAction = friendFilter ? raLeave : raDelete;
    // A spam filter deletes on a hit and leaves the message otherwise.
    rule->NoAction = friendFilter ? raDelete : raLeave;
    rule->Bytes = info.Bytes;
    return filter;
}

}  // namespace

// ---- TqbFilterList ----

std::vector<TKvXSkinTFilterBase*> TqbFilterList::ToVector() const
{
    std::vector<TKvXSkinTFilterBase*> v;
    v.reserve(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i) v.push_back(GetItem(i));
    return v;
}

void TqbFilterList::Reorder(const std::vector<TKvXSkinTFilterBase*>& filters)
{
    // Taking the members out never frees them, so an owning list can be reordered too.
    while (Count() > 0) Extract(Items(0));
    // Add appends, so the list ends in exactly the vector's order.
    for (TKvXSkinTFilterBase* f : filters) Add(f);
}

// ---- TqbFilters ----

TqbFilters::TqbFilters(TComponent* owner)
    : TComponent(owner),
      log_(std::make_unique<TqbFilterLogCollection>(this)),
      ini_(std::make_unique<TqbFilterIni>()),
      custom_(std::make_unique<TqbFilterList>(true)),
      prebuilt_(std::make_unique<TqbFilterList>(true)),
      activeFriend_(std::make_unique<TqbFilterList>(false)),
      activeSpam_(std::make_unique<TqbFilterList>(false))
{
    damaged_.CopyModeMask = 0600;  // the file holds the auto-accept passwords
    createBuiltins();
    // The handle is kept so the destructor can unregister the listener.
    languageListener_ = AddLanguageMethod([this] { RefreshBuiltinNames(); }, this);
    // While language notifications are suspended, the captions are set here directly so the
    // built-ins do not start without names.
    if (LanguageNotifySuspended()) RefreshBuiltinNames();
}

TqbFilters::~TqbFilters()
{
    // Unregistering first stops language changes from calling RefreshBuiltinNames on an object
    // that is being destroyed.
    RemoveLanguageListener(languageListener_);
    // The non-owning active sets go before custom_ and prebuilt_, whose reset frees their filters,
    // so no list is left holding freed pointers.
    activeSpam_.reset();
    activeFriend_.reset();
    custom_.reset();
    prebuilt_.reset();
    ini_.reset();
    log_.reset();
    // The built-ins go with the components this filter base owns.
    if (Filters == this) Filters = nullptr;
}

void TqbFilters::createBuiltins()
{
    // Component names count from 1: "CustomFrFilterBase1" to "CustomFrFilterBase6", and
    // "CustomFilterBase1" to "CustomFilterBase16" for spam.
    for (int i = 0; i < qbBuiltinFriendCount; ++i)
        friends_[i] = makeBuiltin(this, BuiltinFriendTable[i], true, "CustomFrFilterBase" + std::to_string(i + 1));
    for (int i = 0; i < qbBuiltinSpamCount; ++i)
        spam_[i] = makeBuiltin(this, BuiltinSpamTable[i], false, "CustomFilterBase" + std::to_string(i + 1));
    // Each member of a triple refers to the other two: friend -> (always-delete, spam),
    // spam -> (always-delete, friend), always-delete -> (spam, friend).
    for (const TqbSiblingTriple& t : BuiltinSiblingTriples) {
        TKvXSkinTFilterBase* fr = friends_[t.Friend];
        TKvXSkinTFilterBase* sp = spam_[t.Spam];
        TKvXSkinTFilterBase* ad = spam_[t.AlwaysDeleteSpam];
        fr->SiblingFilters[0] = ad;
        fr->SiblingFilters[1] = sp;
        sp->SiblingFilters[0] = ad;
        sp->SiblingFilters[1] = fr;
        ad->SiblingFilters[0] = sp;
        ad->SiblingFilters[1] = fr;
    }
}

void TqbFilters::RefreshBuiltinNames()
{
    for (int i = 0; i < qbBuiltinFriendCount; ++i) {
        friends_[i]->FilterName = Lg.Cap(BuiltinFriendTable[i].LanguageKey);
        friends_[i]->FilterDescription = friends_[i]->FilterName;
    }
    for (int i = 0; i < qbBuiltinSpamCount; ++i) {
        spam_[i]->FilterName = Lg.Cap(BuiltinSpamTable[i].LanguageKey);
        spam_[i]->FilterDescription = spam_[i]->FilterName;
    }
}

int TqbFilters::IndexOfCustomFilter(const std::string& name) const
{
    for (int i = 0; i < custom_->Count(); ++i) {
        // The comparison is exact and case-sensitive, and the first match wins when names repeat.
        if (custom_->GetItem(i)->FilterName == name) return i;
    }
    return -1;
}

TKvXSkinTFilterBase* TqbFilters::FindBuiltinFilter(int32_t id) const
{
    // Spam built-ins are searched first, so an id found in both tables resolves to the spam
    // filter.
    for (TKvXSkinTFilterBase* f : spam_) {
        if (f->FilterID == id) return f;
    }
    for (TKvXSkinTFilterBase* f : friends_) {
        if (f->FilterID == id) return f;
    }
    return nullptr;
}

void TqbFilters::SortActiveSpamFilters()
{
    // The exchange sort fixes the order of filters with equal priority and equal
    // always-delete switch, so it is kept as it is rather than replaced by another sort.
    std::vector<TKvXSkinTFilterBase*> v = activeSpam_->ToVector();
    const size_t n = v.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const bool adI = v[i]->AlwaysDelete;
            const bool adJ = v[j]->AlwaysDelete;
            // Trace: i is always-delete with priority 10 and j is normal with priority 1. later is
            // false because adJ is false and the two switches differ, and !adI is false, so there
            // is no swap and the always-delete filter stays ahead.
            const bool later = v[i]->FilterPriority > v[j]->FilterPriority && (adI == adJ || adJ);
            // A normal filter ahead of an always-delete one is swapped whatever their priorities.
            if (later || (!adI && adJ)) std::swap(v[i], v[j]);
        }
    }
    activeSpam_->Reorder(v);
}

bool TqbFilters::AddAutoAcceptedSender(const std::string& email)
{
    if (email.empty()) return false;
    // Only the first rule's term list of the "frmail.dat" built-in is extended. A filter without
    // rules cannot take the sender and gives false.
    TKvXSkinTFilterBase* list = friends_[qbFriendMailIsIndex];
    if (list->Data()->Count() == 0) return false;
    TStringList* terms = list->Data()->GetItem(0)->TextList();
    if (terms->IndexOf(email) >= 0) return false;
    terms->Add(email);
    FiltersModified = true;
    return true;
}

// ---- Globals ----

TqbFilters* CreateFilters(TComponent* owner)
{
    // The flag is cleared before construction, so a fresh filter base starts as needing no save.
    FiltersModified = false;
    Filters = new TqbFilters(owner);
    return Filters;
}

bool SaveFiltersIfModified()
{
    // Without a filter base there is nothing to save, so the result is true.
    if (!FiltersModified || !Filters) return true;
    return Filters->SaveFilterBase(FiltersFileName, nullptr);
}
