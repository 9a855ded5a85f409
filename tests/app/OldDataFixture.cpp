/*
 * Builds old-format data on disk with the program's own writer classes, and reads back what an
 * import left in the process-wide Accounts and Filters objects. WriteOldDataFolder creates the
 * subfolders first and then writes each file in turn. The writes are chained through ok, so the
 * first failed write skips every later write. The readers and the two account helpers only look at
 * the global objects, so those must be loaded first. FirstAccount and AddLeftMessage take item 0,
 * so they also need at least one account.
 */
#include "tests/app/OldDataFixture.h"

#include <filesystem>
#include <fstream>

#include "app/qbOldData.h"
#include "foundation/XFilerIO.h"
#include "foundation/XStringList.h"
#include "foundation/XSysUtils.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "mail/qbOldAccount.h"
#include "support/PeFile.h"

namespace {

bool WriteText(const std::string& fileName, const std::string& text) { return qbtest::WriteBytes(fileName, text); }

// The user name is derived from the account name: "Office" is saved with the user "Office-user"
// and the server 127.0.0.1.
bool WriteOldAccount(const std::string& fileName, const std::string& name)
{
    TKvTMailAccountItem account;
    account.AccountName = name;
    account.POP3Server = "127.0.0.1";
    account.UserName = name + "-user";
    account.Active = true;
    return account.SaveToFile(fileName, false);
}

// The caller owns the new filter. Its one rule deletes a message whose subject contains term and
// leaves every other message.
TKvXSkinTCustomFilterBase* ComplexFilter(const std::string& name, const std::string& term)
{
    auto* f = new TKvXSkinTCustomFilterBase();
    f->FilterName = name;
    f->FilterActive = true;
    TKvXBTFilterItem* rule = f->Data()->Add();
    rule->ActionID = 0;
    rule->SetTFAction(faSubjectContain);
    rule->YesAction = raDelete;
    rule->NoAction = raLeave;
    rule->TextList()->Add(term);
    return f;
}

bool WriteSettings(const std::string& fileName, const TOldFolderOptions& options)
{
    // With DamagedSettings, a plain line of text stands where the INI belongs, and none of the
    // settings below are written.
    if (options.DamagedSettings) return WriteText(fileName, "this is no settings file\n");
    TqbIni ini("C:\\Program Files\\Quellbox\\");
    ini.SetName("ini");
    ini.FilteringOptions = options.FilteringOptions;
    // The filter sets are comma-terminated id lists, so "-101,-107," holds two ids.
    ini.Filters = "-101,-107,";
    ini.FriendlyFilters = "-1,";
    ini.DeleteSize50 = true;
    ini.DeleteSizeKB = 120;
    ini.FriendlyPassword()->Add("open sesame");
    ini.IgnoredList()->Add("the");
    TqbFilterIniItem* item = ini.PrebuiltFiltersIni()->Add();
    item->FilterID = 7;
    item->AlwaysDelete = true;
    ini.AutoClean = true;
    ini.AutoCleanMinutes = 15;
    ini.MBDeleted = 12.5;
    ini.MsgDeleted = 40;
    ini.MailSound = "C:\\Sounds\\new.wav";
    return ini.SaveToFile(fileName, false);
}

bool WriteOldLog(const std::string& fileName)
{
    TKvXSkinTMailBase log;
    log.SetName("LogTMailBase");
    // The two items differ only in their subject, so LogSubjects can tell them apart and keep
    // their order.
    for (const char* subject : {"old one", "old two"}) {
        TqbMailLogItem* item = log.Data()->Add();
        item->SetAccount("Office");
        item->SetMSubject(subject);
        item->SetEmail("spammer@example.com");
        item->MBytes = 1234;
        item->LogDate = 45000;
    }
    return log.SaveToFile(fileName, false);
}

}  // namespace

bool WriteOldDataFolder(const std::string& folder, const TOldFolderOptions& options)
{
    namespace fs = std::filesystem;
    // Every path below is folder plus a suffix, so folder must end in "/". The folders exist
    // before any file is written into them.
    for (const char* sub : {"Ini", "ACCOUNTS", "Custom"}) fs::create_directories(folder + sub);
    bool ok = qbtest::WriteBytes(folder + "QUELLBOX.EXE", qbtest::PeFileBytes(4, 1, 0, 7));
    // With Settings false there is no INI at all, which is a different case from the damaged one.
    if (options.Settings) ok = ok && WriteSettings(folder + "Ini/QuellBox.INI", options);
    // The extensions differ in case ("ini", "INI") to match what a Windows folder gives.
    ok = ok && WriteOldAccount(folder + "ACCOUNTS/Account1.ini", "Office") &&
         WriteOldAccount(folder + "ACCOUNTS/account2.INI", "Work") &&
         WriteOldAccount(folder + "ACCOUNTS/Other.ini", "Other");
    // The unique_ptr frees the filter once it is saved.
    std::unique_ptr<TKvXSkinTCustomFilterBase> lottery(ComplexFilter("Lottery", "jackpot"));
    ok = ok && lottery->SaveToFile(folder + "Custom/Lottery.CFL", false);
    // The word lists use CRLF line ends, one term per line.
    ok = ok && WriteText(folder + "Custom/SPSUBJ.DAT", "winner\r\nprize\r\n") &&
         WriteText(folder + "Custom/frmail.dat", "friend@example.org\r\n");
    // A directory named like the list makes reading it as a file fail. This step runs whatever ok
    // holds.
    if (options.DamagedList) fs::create_directories(folder + "Custom/SPFROM.DAT");
    // The log is written last, and only when every earlier write succeeded.
    return ok && WriteOldLog(folder + "QUELLBOX.LOG");
}

bool WriteOtherCopyFolder(const std::string& folder, bool accounts, bool filters)
{
    std::filesystem::create_directories(folder);
    bool ok = true;
    if (accounts) {
        TqbAccounts other;
        TqbAccountItem* account = other.Items()->Add();
        account->Name = "Remote";
        account->POP3Server = "127.0.0.1";
        ok = ok && other.SaveToFile(folder + "ACCOUNTS.INI", nullptr);
    }
    if (filters) {
        TComponent owner;
        TqbFilters other(&owner);
        // Points at a "none/" subfolder that this function never creates.
        other.PrebuiltFiltersFolder = folder + "none/";
        other.CustomFilters()->Add(ComplexFilter("Remote filter", "remote offer"));
        ok = ok && other.SaveFilterBase(folder + "filters.INI", nullptr);
    }
    return ok;
}

std::vector<std::string> AccountNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < Accounts->Items()->Count(); ++i) names.push_back(Accounts->Items()->GetItem(i)->Name);
    return names;
}

std::vector<int> AccountModes()
{
    std::vector<int> modes;
    for (int i = 0; i < Accounts->Items()->Count(); ++i) modes.push_back(Accounts->Items()->GetItem(i)->FilteringMode);
    return modes;
}

std::vector<std::string> ComplexFilterNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < Filters->CustomFilters()->Count(); ++i)
        names.push_back(Filters->CustomFilters()->GetItem(i)->FilterName);
    return names;
}

// Searches the spam table, then the friend table, and matches the word-list name exactly. Null
// names are skipped. The first match returns the text list of that filter's item 0; no match
// returns an empty vector.
std::vector<std::string> BuiltinTerms(const std::string& listName)
{
    for (int i = 0; i < qbBuiltinSpamCount; ++i) {
        const char* name = BuiltinSpamTable[static_cast<size_t>(i)].WordListName;
        if (name && listName == name) return Filters->BuiltinSpamFilters(i)->Data()->GetItem(0)->TextList()->ToVector();
    }
    for (int i = 0; i < qbBuiltinFriendCount; ++i) {
        const char* name = BuiltinFriendTable[static_cast<size_t>(i)].WordListName;
        if (name && listName == name)
            return Filters->BuiltinFriendFilters(i)->Data()->GetItem(0)->TextList()->ToVector();
    }
    return {};
}

std::vector<std::string> LogSubjects(const std::string& logFileName)
{
    TqbMailLogCollection log;
    std::vector<std::string> subjects;
    // A log that cannot be loaded gives an empty result, the same as an empty log.
    if (!LoadObjectFromFile(logFileName, TqbMailLogFiler::StaticClass(), &log, nullptr, false)) return subjects;
    for (int i = 0; i < log.Count(); ++i) subjects.push_back(log.GetItem(i)->MSubject());
    return subjects;
}

void SetAutoAcceptPasswords(const std::vector<std::string>& passwords)
{
    // Clearing first means the list ends up holding exactly the given passwords.
    TStringList& list = *Filters->FilterIni()->FrPassword();
    list.Clear();
    list.AddStrings(passwords);
}

TObject* FirstAccount() { return Accounts->Items()->GetItem(0); }

// The new message gets the first account's Name as its account, so it is shown under that account.
TObject* AddLeftMessage(const std::string& subject)
{
    TqbMailLogItem* item = Accounts->Items()->GetItem(0)->RemainingMessages()->Add();
    item->SetMSubject(subject);
    item->SetAccount(Accounts->Items()->GetItem(0)->Name);
    return item;
}
