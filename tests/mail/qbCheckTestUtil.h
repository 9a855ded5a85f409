// Test support for checking runs: a filter base with the usual word lists, an accounts object
// whose run records every event, and message texts that look like real mail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XDigitCodec.h"
#include "foundation/XLanguage.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"
#include "mail/qbAccounts.h"
#include "mail/qbEngineTexts.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"

namespace qbtest {

// Real-looking messages (LF line ends; the servers turn them into CR LF).
inline std::string Mail(const std::string& from, const std::string& subject, const std::string& body,
                        const std::string& messageId = std::string())
{
    std::string text = "Return-Path: <bounce@relay.example>\n"
                       "From: " + from + "\n"
                       "To: Ann <ann@home.example>\n"
                       "Subject: " + subject + "\n"
                       "Date: Tue, 4 Jun 2019 09:15:00 +0200\n";
    if (!messageId.empty()) text += "Message-ID: " + messageId + "\n";
    text += "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\n" + body;
    return text;
}

// English texts for the engine's translation keys, loaded into Lg (values are kept encoded).
inline const char* const ManualText = "Marked by the user";
inline const char* const PasswordText = "Auto-accept password";
inline const char* const UnidentifiedText = "Not recognised as friendly";
inline const char* const SaveFailedText = "Unable to save %s";
inline void LoadEngineTexts()
{
    std::string words;
    const std::pair<const char*, const char*> texts[] = {{qbkey::ManualReason, ManualText},
                                                          {qbkey::PasswordReason, PasswordText},
                                                          {qbkey::UnidentifiedReason, UnidentifiedText},
                                                          {qbkey::AccountsSaveFailed, SaveFailedText}};
    for (const auto& [key, text] : texts) words += std::string(key) + "=" + BaseEncode(text, 36) + "\r\n";
    TMemoryStream stream(words);
    Lg.Clear();
    Lg.LoadWords(stream, true);
}

// The terms of a built-in word list.
inline TStringList& Terms(TKvXSkinTFilterBase* filter) { return *filter->Data()->GetItem(0)->TextList(); }

// The index of the built-ins the tests use.
enum : int {
    FriendMailIs = 2,           // "frmail.dat"
    SpamMailIsAlwaysDelete = 7, // "spdmail.dat"
    SpamSubjectContains = 13,   // "spsubjc.dat"
};

// The usual filter base: friends by address, spam by subject and always-delete senders.
inline void UsualFilters(TqbFilters& filters)
{
    Terms(filters.BuiltinFriendFilters(FriendMailIs)).Add("bob@friends.example");
    Terms(filters.BuiltinSpamFilters(SpamSubjectContains)).Add("cheap meds");
    Terms(filters.BuiltinSpamFilters(SpamMailIsAlwaysDelete)).Add("winner@lotto-scam.example");
    filters.ActiveFriendFilters()->Add(filters.BuiltinFriendFilters(FriendMailIs));
    filters.ActiveSpamFilters()->Add(filters.BuiltinSpamFilters(SpamSubjectContains));
    filters.ActiveSpamFilters()->Add(filters.BuiltinSpamFilters(SpamMailIsAlwaysDelete));
    filters.SortActiveSpamFilters();
}

// A complex filter with one body test (delete when the term is found in the first lines
// of the body; 0: the whole message), active and owned by the filter base.
inline TKvXSkinTCustomFilterBase* BodyFilter(TqbFilters& filters, const std::string& term, int32_t lines)
{
    auto* f = new TKvXSkinTCustomFilterBase(&filters);
    f->FilterName = "body " + term;
    f->FilterID = 7;
    f->FilterActive = true;
    TKvXBTFilterItem& node = *f->Data()->Add();
    node.ActionID = 0;
    node.SetTFAction(faBodyContain);
    node.YesAction = raDelete;
    node.NoAction = raLeave;
    node.SetBodyLines(lines);
    node.TextList()->Add(term);
    f->UpdateBodyNeed();
    filters.CustomFilters()->Add(f);
    filters.ActiveSpamFilters()->Add(f);
    return f;
}

inline const std::string FriendMail =
    Mail("Bob Friend <bob@friends.example>", "Lunch on Friday?", "Shall we meet at noon?\n", "<lunch-1@friends.example>");
inline const std::string SpamMail = Mail("\"Pharmacy Deals\" <deals@pharma-offers.example>",
                                         "Cheap meds without prescription!!!", "Order now.\n", "<x81@pharma-offers.example>");
inline const std::string AlwaysDeleteMail = Mail("Lottery Board <winner@lotto-scam.example>",
                                                 "You have WON $1,000,000", "Send your bank details.\n",
                                                 "<won@lotto-scam.example>");
inline const std::string UnknownMail =
    Mail("Carol's Shop <news@shop.example>", "Your weekly newsletter", "New arrivals this week.\n", "<nl-23@shop.example>");

// Whether the runs of the rigs made from now on use pipelining when the server offers it
// (TqbAccounts::Pipelining), so one suite of tests can run both ways.
inline bool RigPipelining = true;

// An accounts object with one account, its filter base, and a record of the run's events.
struct TCheckRig {
    TqbFilters filters;
    TqbAccounts accounts;
    TqbAccountItem* account = nullptr;
    std::vector<std::string> events;
    std::vector<TqbRunStatus> statuses;
    bool wrongSender = false;

    TCheckRig(uint16_t port, const std::string& user, const std::string& password, TqbFilteringMode mode)
    {
        accounts.Filters = &filters;
        accounts.Pipelining = RigPipelining;
        account = accounts.Items()->Add();
        account->Name = "Test " + user;
        account->Active = true;
        account->POP3Server = "127.0.0.1";
        account->POP3Port = port;
        account->UserName = user;
        account->SessionPassword = password;
        account->TimeOut = 10;
        account->FilteringMode = mode;
        accounts.Current = account;
        auto check = [this](TObject* sender) {
            if (sender != account) wrongSender = true;
        };
        accounts.OnStatusChanged = [this, check](TObject* s) {
            check(s);
            statuses.push_back(accounts.Status());
            events.push_back("S" + std::to_string(int(accounts.Status())));
        };
        accounts.OnWorkingStart = [this, check](TObject* s, int32_t count) {
            check(s);
            events.push_back("W" + std::to_string(count));
        };
        accounts.OnWorkingStepIt = [this, check](TObject* s) {
            check(s);
            events.push_back(".");
        };
        accounts.OnWorkingEnd = [this, check](TObject* s) {
            check(s);
            events.push_back("E");
        };
    }

    // The events with runs of the same status folded into one.
    std::string EventText() const
    {
        std::string text;
        std::string last;
        for (const std::string& e : events) {
            if (e[0] == 'S' && e == last) continue;
            if (!text.empty()) text += ' ';
            text += e;
            last = e;
        }
        return text;
    }

    // The message of the server list with that subject; nullptr when none.
    TqbMailLogItem* Find(TqbMailLogCollection* list, const std::string& subject) const
    {
        for (int i = 0; i < list->Count(); ++i)
            if (list->GetItem(i)->MSubject() == subject) return list->GetItem(i);
        return nullptr;
    }
};

}  // namespace qbtest
