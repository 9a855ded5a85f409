// What the account windows do without a window: the values the account editor shows and
// holds (TAccountEditValues) with their defaults for a new account, the copy between them and
// an account in both directions, the checks OK makes, the colour of a filtering mode, the
// copy of an account under a free name, and the removal of an account together with every
// reference the main window keeps to it or its messages.
//
// Passwords pass through these values and the account only; nothing here logs or shows one.
// GUI thread (the accounts object belongs to it). Nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TObject;
class TqbAccountCollection;
class TqbAccountItem;
class TqbAccounts;
class IQuellboxMainWindow;

inline constexpr int32_t DefaultPOP3Port = 110;
inline constexpr int32_t DefaultSMTPPort = 25;
inline constexpr int32_t DefaultTimeOut = 0;
// The ranges the advanced settings accept: a port from 1 to 65535, a time-out in seconds from
// 0 (the mail session's default of 60 seconds) to an hour.
inline constexpr int32_t MaxPort = 65535;
inline constexpr int32_t MaxTimeOut = 3600;

// The editor's controls and the values it holds beside them.
struct TAccountEditValues {
    std::string Name;        // the account's name
    std::string RealName;
    std::string EMail;
    std::string POP3Server;
    std::string SMTPServer;
    std::string UserName;
    std::string Password;
    std::string VPassword;   // the password typed again
    bool RememberPassword = true;
    bool UseAPOP = false;
    bool SMTPAuthentication = false;
    int ModeIndex = 0;       // 0 asks for a choice; 1 to 5 are the filtering modes 0 to 4
    // Held: the advanced settings.
    int32_t POP3Port = DefaultPOP3Port;
    int32_t SMTPPort = DefaultSMTPPort;
    int32_t TimeOut = DefaultTimeOut;
    // Held: the SMTP login.
    bool SMTPSameSettings = true;
    bool SMTPRememberPassword = true;
    bool SMTPUseAPOP = false;
    std::string SMTPUserName;
    std::string SMTPPassword;

    bool operator==(const TAccountEditValues&) const = default;
};

// A new account: the default name, sender name, user name and address from the language
// table, everything else as the members' defaults.
TAccountEditValues NewAccountValues();
// What the editor shows for an account: every setting, the session password in both
// password fields, the SMTP login with its password.
TAccountEditValues AccountValues(const TqbAccountItem& account);
// OK of the editor: everything back into the account (the password as SessionPassword, the
// SMTP password as SMTPCPassword). The account's Active and its reply settings stay.
void StoreAccountValues(const TAccountEditValues& values, TqbAccountItem& account);

// A port or time-out text: def when it is empty or only blanks, the decimal integer it holds
// (blanks around it allowed), else nothing: a text that is no number ("abc", "12x", a number
// beyond 32 bits) is refused, never replaced.
std::optional<int32_t> NumberFromText(std::string_view text, int32_t def);

enum class TAccountEditCheck {
    Ok,
    NoMode,            // the mode box asks for a choice
    PasswordMismatch,  // the two password fields differ
    NameEmpty,         // the name is empty or only blanks
    NameTaken,         // another account has that name (ignoring case)
    BadPOP3Port,       // the POP3 port is no number or outside 1 to 65535
    BadSMTPPort,       // the SMTP port is no number or outside 1 to 65535
    BadTimeOut,        // the time-out is no number or outside 0 to MaxTimeOut seconds
};
// The advanced settings' own check, made where they are typed: the first value that is no
// number (nothing) or outside its range, or Ok. (Values held from an older file are not
// refused: the run tells why it fails.)
TAccountEditCheck CheckAccountNumbers(std::optional<int32_t> pop3Port, std::optional<int32_t> smtpPort,
                                      std::optional<int32_t> timeOut);
// The checks of the editor's OK in their order. self: the account being edited (nullptr
// when adding), whose own name is no clash.
TAccountEditCheck CheckAccountEdit(const TAccountEditValues& values, const TqbAccountCollection& accounts,
                                   const TqbAccountItem* self);
// The message key of a refusal, and its title key (the caption entry of warnings).
const char* AccountEditMessageKey(TAccountEditCheck check);
inline constexpr const char* AccountEditTitleKey = "ycuczlxbovcc";

// The swatch colour (a TColor, 0x00BBGGRR) of a mode box index: white for the choice, then
// lime, teal, yellow, orange and red for the modes 0 to 4 (white outside). The file does not
// include the graphics header, whose names clash with the filter engine's.
int32_t ModeColor(int modeIndex);

// A new account that is a copy of source (settings, session password, flags, results) named
// as UniqueName makes of source's name: "Home" gives "Home1", then "Home2".
TqbAccountItem* CopyAccount(TqbAccountCollection& accounts, const TqbAccountItem& source);

// True when data is the account or a message of one of its three message lists.
bool DataBelongsToAccount(const TObject* data, const TqbAccountItem& account);

// Frees an account of accounts: first the main window (when there is one) drops every row
// that points at it or its messages, and Current is cleared when it is this account.
void DeleteAccount(TqbAccounts& accounts, TqbAccountItem* account, IQuellboxMainWindow* mainWindow);
