/*
 * Turns an account's last-run state into text from the current language table and builds the
 * notice shown after a run with failed accounts. FailedRunNoticeText picks among three texts: a
 * single caption when no account failed or when offline and every failure was of the network, one
 * account's name with its reason, or the list of names.
 */
#include "app/qbFailReason.h"

#include <iterator>
#include <vector>

#include "foundation/XLanguage.h"
#include "foundation/XSafeFormat.h"
#include "mail/qbAccount.h"

namespace {

// The text key of each reason, in the order of TqbFailReason.
const char* const ReasonKeys[] = {
    nullptr,         "ytfrbadportx", "ytfrnopasswd", "ytfrunreachx", "ytfrrefusedx", "ytfrtimedout",
    "ytfrnetworkx",  "ytfrloginref", "ytfrapoprefx", "ytfrsrverror", "ytfrconnlost", "ytfrprotocol",
    "ytfrotherxxx",
};

// Only crFailed counts; an aborted run is a failure here only through the password case below.
bool Failed(const TqbAccountItem& account) { return account.CheckStatus == crFailed; }

// A failure that a missing connection explains.
bool NetworkFailure(TqbFailReason reason) { return reason == frUnreachable || reason == frTimedOut; }

}  // namespace

std::string AccountFailReasonText(const TqbAccountItem& account)
{
    const bool told = Failed(account) || (account.CheckStatus == crAborted && account.FailReason == frNoPassword);
    if (!told) return std::string();
    // A told account with frNone reads as frOther, so a told account never gets an empty text.
    const size_t reason = account.FailReason == frNone ? size_t(frOther) : size_t(account.FailReason);
    // An index past the table, or the empty first slot, falls back to the other-reason text.
    if (reason >= std::size(ReasonKeys) || !ReasonKeys[reason]) return Lg.Txt("ytfrotherxxx");
    const std::string text = Lg.Txt(ReasonKeys[reason]);
    // A network failure carries its number into the text, for example 10060.
    if (account.FailReason == frNetwork) return SafeFormat(text, std::to_string(account.FailNumber));
    return text;
}

bool NetworkFailuresOnly(const TqbAccountCollection& accounts)
{
    bool any = false;
    for (int i = 0; i < accounts.Count(); ++i) {
        const TqbAccountItem* a = accounts.GetItem(i);
        if (!a || !Failed(*a)) continue;
        // One failure of another kind decides the answer at once.
        if (!NetworkFailure(a->FailReason)) return false;
        any = true;
    }
    // False when no account failed at all.
    return any;
}

std::string FailedRunNoticeText(const TqbAccountCollection& accounts, bool connected)
{
    std::vector<const TqbAccountItem*> failed;
    for (int i = 0; i < accounts.Count(); ++i) {
        const TqbAccountItem* a = accounts.GetItem(i);
        if (a && Failed(*a)) failed.push_back(a);
    }
    // No failed account and the offline network-only case give the same caption.
    if (failed.empty() || (!connected && NetworkFailuresOnly(accounts))) return Lg.Cap("ycivoodfjyom");
    if (failed.size() == 1) return SafeFormat(Lg.Msg("ymfrnoticeon"), failed[0]->Name, AccountFailReasonText(*failed[0]));
    std::string names;
    // The names are joined with ", " ("A, B, C"); with several accounts no reasons are given.
    for (const TqbAccountItem* a : failed) names += (names.empty() ? "" : ", ") + a->Name;
    return SafeFormat(Lg.Msg("ymfrnoticemn"), names);
}
