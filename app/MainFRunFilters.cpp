// TMainForm's checking run and the filter base: the sender addresses that an auto-accept
// password must not befriend are the terms of the two spam lists of the test "sender e-mail
// is" (normal and always-delete), taken afresh before each run.
#include "app/MainFRunParts.h"
#include "app/qbEngineData.h"
#include "foundation/XStringList.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"

namespace {

void AddTerms(TStringList& target, const TKvXSkinTFilterBase* filter)
{
    if (filter && filter->Data()->Count() > 0) target.AddStrings(*filter->Data()->GetItem(0)->TextList());
}

}  // namespace

void RunSetBlockedAddresses()
{
    if (!Accounts) return;
    TStringList* blocked = Accounts->BlockedAddresses();
    blocked->Clear();
    const TqbFilters& filters = FilterBase();
    for (const TqbSiblingTriple& triple : BuiltinSiblingTriples) {
        if (triple.Friend != qbFriendMailIsIndex) continue;
        AddTerms(*blocked, filters.BuiltinSpamFilters(triple.Spam));
        AddTerms(*blocked, filters.BuiltinSpamFilters(triple.AlwaysDeleteSpam));
    }
}
