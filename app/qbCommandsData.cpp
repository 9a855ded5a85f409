/*
 * Reads the auto-reply templates from the language table into globals, zeroes each account's
 * deleted totals, and lists the friend passwords. The last two do nothing or return empty while
 * Accounts or Filters is null.
 */
#include "app/qbCommandsData.h"

#include "app/qbOptionsEdit.h"
#include "mail/qbAccounts.h"
#include "foundation/XLanguage.h"
#include "mail/qbFilters.h"

namespace {

std::string LanguageItem(const char* name)
{
    TMemoryStream& item = Lg.GetItem(name);
    // The item's position is set to 0 before its data is read as a string.
    item.SetPosition(0);
    return item.DataString();
}

}  // namespace

void LoadAutoReplyTemplates()
{
    AutoReplyMessage = LanguageItem("message");
    AutoReplyHeader = LanguageItem("header");
    AutoReplyFooter = LanguageItem("footer");
}

void ResetAccountCounters()
{
    if (!Accounts) return;
    const TqbAccountCollection& items = *Accounts->Items();
    for (int i = 0; i < items.Count(); ++i) {
        items.GetItem(i)->TotalDeletedMB = 0;
        items.GetItem(i)->TotalDeleted = 0;
    }
}

std::vector<std::string> FriendPasswordLines()
{
    if (!Filters) return {};
    return FriendPasswordEntries(*Filters->FilterIni()->FrPassword());
}
