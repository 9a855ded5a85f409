// The filtering step of a checking run: the messages the user marked are deleted, then every
// other message is judged -- auto-accept passwords, friend filters, then the spam filters by
// the account's filtering mode -- and deleted on the server or marked for the user.
#include "foundation/Win1252.h"
#include "foundation/XStringList.h"
#include "mail/KvPOP3.h"
#include "mail/qbAccounts.h"
#include "foundation/XLanguage.h"
#include "mail/qbEngineTexts.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"

// The active spam filters an account is judged with: the set as it was when filtering began,
// in its order. The filter windows may refill the active set or delete a complex filter while
// a text fetch waits for the server; a deleted filter leaves live_ by itself.
class TqbRunFilters {
public:
    void Take(const TqbFilterList& active);
    bool Alive(const TKvXSkinTFilterBase* filter) const;
    std::vector<TKvXSkinTFilterBase*> Order;

private:
    TqbFilterList live_{false};
};

TqbModeSwitches ModeSwitches(TqbFilteringMode mode)
{
    switch (mode) {
    case qbfmManual:
    case qbfmShangrilaManual:
        return {true, false};
    case qbfmAuto:
    case qbfmShangrilaAuto:
        return {true, true};
    default:
        return {false, false};
    }
}

int SpamFilterDecision(TqbFilteringMode mode, bool isFriend, bool doubleCheckFriends, bool alwaysDelete,
                       bool hasBodyRules)
{
    if (isFriend) return doubleCheckFriends ? 1 : 0;
    switch (mode) {
    case qbfmManual:
    case qbfmAuto:
        return 1;
    case qbfmShangrilaAuto:
        return -1;
    case qbfmShangrilaManual:
        if (alwaysDelete) return 2;
        return hasBodyRules ? -1 : 2;
    default:
        return 0;
    }
}

namespace {

void markUnidentified(TqbMailLogItem& m)
{
    m.Deleted = true;
    m.Filter = Lg.Cap(qbkey::UnidentifiedReason);
    m.DeleteReason = drUnidentified;
}

bool hasSiblings(const TKvXSkinTFilterBase& f) { return f.SiblingFilters[0] || f.SiblingFilters[1]; }

}  // namespace

void TqbRunFilters::Take(const TqbFilterList& active)
{
    Order = active.ToVector();
    live_.Clear();
    for (TKvXSkinTFilterBase* f : Order) live_.Add(f);
}

bool TqbRunFilters::Alive(const TKvXSkinTFilterBase* filter) const
{
    return live_.IndexOf(filter) >= 0;
}

bool TqbAccounts::deleteOnServer(int index)
{
    if (pop3_->Delete(index + 1)) return true;
    // A session that broke cannot commit anything: the run fails and nothing is deleted.
    if (!pop3_->Connected()) sessionFailed("DELE " + std::to_string(index + 1));
    return false;
}

void TqbAccounts::DeleteMarkedMessages(std::vector<bool>& handled)
{
    TqbMailLogCollection& remaining = *Current->RemainingMessages();
    TqbMailLogCollection& server = *Current->ServerMessages();
    for (int r = 0; r < remaining.Count(); ++r) {
        const TqbMailLogItem& marked = *remaining.GetItem(r);
        for (int s = 0; marked.Marked && s < server.Count(); ++s) {
            TqbMailLogItem& m = *server.GetItem(s);
            if (m.Deleted || handled[s] || m.MsgID != marked.MsgID) continue;
            handled[s] = true;
            m.Deleted = true;
            m.Marked = false;
            m.Filter = marked.Filter;
            m.FilterTerm = marked.FilterTerm;
            m.DeleteReason = marked.DeleteReason;
            m.RFltID = marked.RFltID;
            if (m.DeleteReason == drNone) {
                m.Filter = Lg.Cap(qbkey::ManualReason);
                m.FilterTerm.clear();
                m.DeleteReason = drManual;
            }
            // Refused: the message stays on the server and stays marked.
            requestDelete(s);
            break;
        }
        unitDone();
    }
}

void TqbAccounts::applyPasswords(TqbMailLogItem& m)
{
    const TStringList& passwords = *Filters->FilterIni()->FrPassword();
    const std::string subject = AnsiUpperCase(m.MSubject());
    for (int k = 0; k < passwords.Count(); ++k) {
        const std::string& password = passwords[k];
        if (password.empty() || subject.find(AnsiUpperCase(password)) == std::string::npos) continue;
        if (blocked_->IndexOf(m.Email()) >= 0) return;
        m.Friend = true;
        // The sender's address joins the friend list (an empty address is no term).
        Filters->AddAutoAcceptedSender(m.Email());
        m.Filter = Lg.Cap(qbkey::PasswordReason);
        m.FilterTerm = password;
        return;
    }
}

void TqbAccounts::applyFriendFilters(TqbMailLogItem& m)
{
    const TqbFilterList& friends = *Filters->ActiveFriendFilters();
    for (int j = 0; j < friends.Count(); ++j) {
        TKvXSkinTFilterBase& f = *friends.GetItem(j);
        if (m.MatchFilter(&f, true)) continue;
        m.Filter = f.FilterName;
        m.Friend = true;
        if (hasSiblings(f)) m.RFltID = f.FilterID;
        return;
    }
}

void TqbAccounts::fetchText(TqbMailLogItem& m, int index, const TKvXSkinTFilterBase& filter)
{
    const int32_t need = filter.BodyLinesNeeded();
    if (m.TextFetchFailed || need < 0 || (need > 0 && need <= m.LinesFetched)) return;
    const int32_t msgNum = index + 1;
    bool ok = false;
    if (need == 0) {
        ok = pop3_->RetrieveWithProgress(msgNum, *scratch_);
        if (ok) m.SetMessageText(scratch_->Text());
    } else {
        int64_t size = 0;
        ok = pop3_->List(msgNum, size) && pop3_->RetrieveTop(msgNum, need, *scratch_);
        if (ok) {
            std::string text = scratch_->Text();
            if (size > static_cast<int64_t>(text.size())) {
                m.LinesFetched = need;
                m.SetPartialText(std::move(text));
            } else {
                m.SetMessageText(std::move(text));
            }
        }
    }
    scratch_->Clear();
    if (ok) return;
    // Not fetched again for later filters, and no body test claims the message for it.
    m.TextFetchFailed = true;
    if (!pop3_->Connected()) sessionFailed("fetching message " + std::to_string(msgNum));
}

void TqbAccounts::applySpamFilters(TqbMailLogItem& m, int index, bool autoDelete, const TqbRunFilters& run)
{
    const TqbFilteringMode mode = Current->FilteringMode;
    const size_t count = run.Order.size();
    bool alwaysDeleteHit = false;
    for (size_t j = 0; j < count; ++j) {
        if (!run.Alive(run.Order[j])) continue;
        TKvXSkinTFilterBase& f = *run.Order[j];
        const int decision = SpamFilterDecision(mode, m.Friend, f.DoubleCheckFriends, f.AlwaysDelete, f.HasBodyRules());
        if (decision == 0) continue;
        if (decision < 0) {
            markUnidentified(m);
        } else {
            TqbResultAction outcome = raNext;
            bool gone = false;
            if (f.HasBodyRules() && m.MessageText().empty()) {
                outcome = m.MatchHeaders(&f);
                if (outcome == raNext) {
                    fetchText(m, index, f);
                    // The windows stay live while the server is awaited: the filter may
                    // have been deleted meanwhile, and then it judges nothing.
                    gone = !run.Alive(run.Order[j]);
                }
            }
            const bool hit = !gone && (outcome == raDelete || (outcome == raNext && m.MatchFilter(&f, false)));
            if (hit) {
                m.Deleted = true;
                m.Filter = f.FilterName;
                if (hasSiblings(f)) m.RFltID = f.FilterID;
                alwaysDeleteHit = f.AlwaysDelete;
                m.DeleteReason = f.AlwaysDelete ? drAlwaysDelete : drFilter;
                Filters->FilterLog()->CountHit(m);
            } else if (!m.Friend && decision == 2 && j + 1 == count) {
                markUnidentified(m);
            }
        }
        if (!m.Deleted) continue;
        if (!autoDelete && !alwaysDeleteHit) {
            m.Deleted = false;
            m.Marked = true;
        }
        return;
    }
}

void TqbAccounts::judgeMessage(TqbMailLogItem& m, int index, bool doFilter, bool autoDelete, const TqbRunFilters& run)
{
    if (!Filters) return;  // no filter base: every message is kept as it is
    applyPasswords(m);
    if (!m.Friend) applyFriendFilters(m);
    if (doFilter) applySpamFilters(m, index, autoDelete, run);
    // Refused by the server: the message stays there, marked for the user to see.
    if (m.Deleted) requestDelete(index);
}

void TqbAccounts::FilterMessages()
{
    TqbMailLogCollection& server = *Current->ServerMessages();
    SetStatus(rsFiltering);
    workingStart(Current->RemainingMessages()->Count() + server.Count());
    const TqbModeSwitches switches = ModeSwitches(Current->FilteringMode);
    // Messages that the marked-message step settled are not judged again.
    std::vector<bool> handled(static_cast<size_t>(server.Count()), false);
    if (DeleteMarked) DeleteMarkedMessages(handled);
    // The account is judged against the active set as it is now: the filter windows may
    // refill it while a text fetch waits for the server.
    TqbRunFilters run;
    if (Filters) run.Take(*Filters->ActiveSpamFilters());
    for (int i = 0; i < server.Count(); ++i) {
        if (!handled[static_cast<size_t>(i)])
            judgeMessage(*server.GetItem(i), i, switches.DoFilter, switches.AutoDelete, run);
        unitDone();
    }
    settleDeletions();
    workingEnd();
    scratch_->Clear();
}
