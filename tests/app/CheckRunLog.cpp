/*
 * Helpers for the check-run tests that build and read the engine's mail log, filter lists and
 * account messages through the engine's own collection, filer and filter-base types. AddRunMessage
 * and the term helpers change the shared FilterBase and the given account in place.
 * WriteBrokenLog, LoggedSubjects and FriendAddressListed work only on the files they are given.
 */
#include "tests/app/CheckRunLog.h"

#include <fstream>
#include <iterator>

#include "app/qbEngineData.h"
#include "foundation/XErrors.h"
#include "foundation/XQStream.h"
#include "mail/qbAccount.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"

// -1 stands for a missing log, so a test can tell it from an empty one.
int LogCount(const TqbMailLogCollection* log) { return log ? log->Count() : -1; }

// There is no range check: index must be below LogCount.
TDateTime LogDateAt(const TqbMailLogCollection* log, int index) { return log->GetItem(index)->LogDate; }

void AddRunMessage(TqbAccountItem* account, bool deleted, bool isFriend, const std::string& subject)
{
    TqbMailLogItem* m = (deleted ? account->DeletedMessages() : account->RemainingMessages())->Add();
    m->SetAccount(account->Name);
    m->SetMSubject(subject);
    m->Friend = isFriend;
    m->Deleted = deleted;
}

namespace {

// spam picks the shared FilterBase's spam lists, otherwise its friend lists; index is passed on
// unchecked.
TKvXSkinTFilterBase* Builtin(bool spam, int index)
{
    return spam ? FilterBase().BuiltinSpamFilters(index) : FilterBase().BuiltinFriendFilters(index);
}

}  // namespace

void AddBuiltinTerm(bool spam, int index, const std::string& term) { Builtin(spam, index)->AddWords(term); }

void RemoveBuiltinTerm(bool spam, int index, const std::string& term) { Builtin(spam, index)->RemoveWords(term); }

bool WriteBrokenLog(const std::string& fileName)
{
    // Two appends of three and two records give one file with five records; the first failed
    // append ends the function.
    for (int count : {3, 2}) {
        TqbMailLogCollection log;
        for (int i = 0; i < count; ++i) log.Add()->SetMSubject("old " + std::to_string(i));
        TqbMailLogFiler filer;
        filer.Attach(&log);
        if (!filer.AppendToFile(fileName, nullptr, DefaultRaise)) return false;
    }
    uint64_t third = 0;
    {
        TKvQStream c;
        if (!c.OpenFile(xrmRead, fileName, 0, nullptr, DefaultRaise)) return false;
        const TXRGroupObject* g = c.Groups().FindByName(qbMailLogGroup);
        // Anything other than five records in the group means the appends did not build the
        // expected file, so nothing is damaged.
        if (!g || g->Records.Count() != 5) return false;
        // The position is read while the stream is open; the stream closes at the end of this
        // block, before the file is read as bytes and rewritten.
        third = g->Records.Record(2)->Position;
    }
    std::string bytes;
    {
        std::ifstream in(fileName, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The offset of the next pointer before the third record.
    bytes.at(static_cast<size_t>(third) - 16 + 10) ^= 0x01;
    // The changed bytes replace the whole file.
    std::ofstream(fileName, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

std::vector<std::string> LoggedSubjects(const std::string& logFileName)
{
    TqbMailLogCollection log;
    TqbMailLogFiler filer;
    filer.Attach(&log);
    std::vector<std::string> subjects;
    // A file that cannot be loaded gives an empty list, the same as a log with no entries.
    if (!filer.LoadFromFile(logFileName, nullptr, DefaultRaise)) return subjects;
    for (int i = 0; i < log.Count(); ++i) subjects.push_back(log.GetItem(i)->MSubject());
    return subjects;
}

bool FriendAddressListed(const std::string& filtersFileName, const std::string& address)
{
    TqbFilters filters(nullptr);
    if (!filters.LoadFilterBase(filtersFileName, nullptr)) return false;
    TKvXSkinTFilterBase* list = filters.BuiltinFriendFilters(qbFriendMailIsIndex);
    // Only the first item of the "sender e-mail is" list is searched; an empty list counts as not
    // listed.
    return list->Data()->Count() > 0 && list->Data()->GetItem(0)->TextList()->IndexOf(address) >= 0;
}
