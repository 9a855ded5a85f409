/*
 * Maps between account items and the account editor's values and checks those values before they
 * are stored. AccountValues fills the editor from an account, and StoreAccountValues writes the
 * accepted values back. NumberFromText, CheckAccountNumbers and CheckAccountEdit validate the
 * input, and AccountEditMessageKey turns each check result into a message key. The file also gives
 * each filtering mode its colour and copies or deletes accounts. DeleteAccount has the main window
 * drop every reference before the account is freed.
 */
#include "app/qbAccountEdit.h"

#include <array>

#include "app/qbMainWindow.h"
#include "foundation/XLanguage.h"
#include "foundation/Win1252.h"
#include "foundation/XStrUtils.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"

namespace {

// Language keys of the defaults for a new account; the name uses a caption, the other three use
// texts.
constexpr const char* NewNameKey = "ycqimfxiymoc";
constexpr const char* NewRealNameKey = "ytevpdjektev";
constexpr const char* NewUserNameKey = "ytshainiucyq";
constexpr const char* NewEMailKey = "ytcgzmqgydbw";

}  // namespace

TAccountEditValues NewAccountValues()
{
    // Only the name, real name, user name and address get defaults; every other field keeps its
    // default value.
    TAccountEditValues v;
    v.Name = Lg.Cap(NewNameKey);
    v.RealName = Lg.Txt(NewRealNameKey);
    v.UserName = Lg.Txt(NewUserNameKey);
    v.EMail = Lg.Txt(NewEMailKey);
    return v;
}

TAccountEditValues AccountValues(const TqbAccountItem& a)
{
    TAccountEditValues v;
    v.Name = a.Name;
    v.RealName = a.RealName;
    v.EMail = a.EMail;
    v.POP3Server = a.POP3Server;
    v.SMTPServer = a.SMTPServer;
    v.UserName = a.UserName;
    // Both password fields start from the session password, so an unchanged pair passes the match
    // check.
    v.Password = a.SessionPassword;
    v.VPassword = a.SessionPassword;
    v.RememberPassword = a.RememberPassword;
    v.UseAPOP = a.UseAPOP;
    v.SMTPAuthentication = a.SMTPAuthentication;
    // The editor numbers modes from 1; for example, filtering mode 0 becomes ModeIndex 1.
    v.ModeIndex = static_cast<int>(a.FilteringMode) + 1;
    v.POP3Port = a.POP3Port;
    v.SMTPPort = a.SMTPPort;
    v.TimeOut = a.TimeOut;
    v.SMTPSameSettings = a.SMTPSameSettings;
    v.SMTPRememberPassword = a.SMTPRememberPassword;
    v.SMTPUseAPOP = a.SMTPUseAPOP;
    v.SMTPUserName = a.SMTPUserName;
    v.SMTPPassword = a.SMTPCPassword;
    return v;
}

void StoreAccountValues(const TAccountEditValues& v, TqbAccountItem& a)
{
    a.Name = v.Name;
    a.RealName = v.RealName;
    a.UserName = v.UserName;
    a.EMail = v.EMail;
    a.SessionPassword = v.Password;
    a.POP3Server = v.POP3Server;
    a.SMTPServer = v.SMTPServer;
    a.RememberPassword = v.RememberPassword;
    a.UseAPOP = v.UseAPOP;
    a.POP3Port = v.POP3Port;
    a.SMTPPort = v.SMTPPort;
    a.TimeOut = v.TimeOut;
    // A ModeIndex outside 1 to 5 leaves the filtering mode unchanged; for example, ModeIndex 3
    // stores mode 2.
    if (v.ModeIndex >= 1 && v.ModeIndex <= 5) a.FilteringMode = static_cast<TqbFilteringMode>(v.ModeIndex - 1);
    a.SMTPAuthentication = v.SMTPAuthentication;
    a.SMTPSameSettings = v.SMTPSameSettings;
    a.SMTPRememberPassword = v.SMTPRememberPassword;
    a.SMTPUseAPOP = v.SMTPUseAPOP;
    a.SMTPUserName = v.SMTPUserName;
    a.SMTPCPassword = v.SMTPPassword;
}

std::optional<int32_t> NumberFromText(std::string_view text, int32_t def)
{
    const std::string number = Trim(text);
    // Blank or spaces-only text gives the default; for example, " 110 " gives 110.
    if (number.empty()) return def;
    // StrToIntDef answers its default for a text that is no number: two defaults tell.
    const int32_t value = StrToIntDef(number, 0);
    // "abc" gives 0 with default 0 and 1 with default 1, so it is not a number. "0" gives 0 both
    // times and is returned as 0.
    if (value == 0 && StrToIntDef(number, 1) == 1) return std::nullopt;
    return value;
}

TAccountEditCheck CheckAccountEdit(const TAccountEditValues& v, const TqbAccountCollection& accounts,
                                   const TqbAccountItem* self)
{
    // The checks run in a fixed order and the first failure is reported, so a missing mode is
    // named before a password mismatch.
    if (v.ModeIndex < 1 || v.ModeIndex > 5) return TAccountEditCheck::NoMode;
    if (v.Password != v.VPassword) return TAccountEditCheck::PasswordMismatch;
    if (Trim(v.Name).empty()) return TAccountEditCheck::NameEmpty;
    for (int i = 0; i < accounts.Count(); ++i) {
        const TqbAccountItem* other = accounts.GetItem(i);
        // Names compare without regard to case, so "Work" clashes with "work". With self null, as
        // for a new account, every account is compared.
        if (other != self && AnsiSameText(other->Name, v.Name))
            return TAccountEditCheck::NameTaken;
    }
    return TAccountEditCheck::Ok;
}

TAccountEditCheck CheckAccountNumbers(std::optional<int32_t> pop3Port, std::optional<int32_t> smtpPort,
                                      std::optional<int32_t> timeOut)
{
    // An empty optional, meaning text that is not a number, fails just as an out-of-range value
    // does; ports run from 1 to MaxPort.
    if (!pop3Port || *pop3Port < 1 || *pop3Port > MaxPort) return TAccountEditCheck::BadPOP3Port;
    if (!smtpPort || *smtpPort < 1 || *smtpPort > MaxPort) return TAccountEditCheck::BadSMTPPort;
    // A timeout may be 0 up to MaxTimeOut.
    if (!timeOut || *timeOut < 0 || *timeOut > MaxTimeOut) return TAccountEditCheck::BadTimeOut;
    return TAccountEditCheck::Ok;
}

const char* AccountEditMessageKey(TAccountEditCheck check)
{
    switch (check) {
    case TAccountEditCheck::NoMode:
        return "ymtpktbjwkdb";
    case TAccountEditCheck::PasswordMismatch:
        return "ympnzwgnjegm";
    case TAccountEditCheck::NameEmpty:
        return "ymacnameempt";
    case TAccountEditCheck::NameTaken:
        return "ymacnametakn";
    case TAccountEditCheck::BadPOP3Port:
        return "ymacbadpoppt";
    case TAccountEditCheck::BadSMTPPort:
        return "ymacbadsmtpp";
    case TAccountEditCheck::BadTimeOut:
        return "ymacbadtmout";
    case TAccountEditCheck::Ok:
        break;
    }
    // Ok has no message and gives an empty key.
    return "";
}

int32_t ModeColor(int modeIndex)
{
    // 0x00BBGGRR: lime, teal, yellow, orange, red; white for the choice.
    static constexpr std::array<int32_t, 5> colors{0x00FF00, 0x808000, 0x00FFFF, 0x0080FF, 0x0000FF};
    // An index outside 1 to 5 gives white.
    if (modeIndex < 1 || modeIndex > 5) return 0xFFFFFF;
    return colors[static_cast<size_t>(modeIndex - 1)];
}

TqbAccountItem* CopyAccount(TqbAccountCollection& accounts, const TqbAccountItem& source)
{
    std::string name;
    // The unique name is chosen before the new item is added, so the blank new item takes no part
    // in it.
    accounts.UniqueName(source.Name, name);
    TqbAccountItem* copy = accounts.Add();
    // Assign copies every field, including the source's name, so the unique name is set
    // afterwards.
    copy->Assign(&source);
    copy->Name = name;
    return copy;
}

bool DataBelongsToAccount(const TObject* data, const TqbAccountItem& account)
{
    if (!data) return false;
    if (data == &account) return true;
    // Data may be the account itself or one of its mail log items; anything else is not this
    // account's data.
    const auto* message = dynamic_cast<const TqbMailLogItem*>(data);
    if (!message) return false;
    const TCollection* owner = message->Collection();
    // A log item belongs to the account only while it sits in its server, remaining or deleted
    // messages.
    return owner && (owner == account.ServerMessages() || owner == account.RemainingMessages() ||
                     owner == account.DeletedMessages());
}

void DeleteAccount(TqbAccounts& accounts, TqbAccountItem* account, IQuellboxMainWindow* mainWindow)
{
    if (!account) return;
    // The main window drops its references first, then Current is cleared, so nothing points at
    // the account when it is freed.
    if (mainWindow) mainWindow->ForgetAccount(*account);
    if (accounts.Current == account) accounts.Current = nullptr;
    delete account;
}
