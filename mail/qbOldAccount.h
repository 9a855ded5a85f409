// The account file of the program's version 4 (TKvTMailAccountItem): one object-text file per
// account in that version's "Accounts" folder, read when the user takes over older data. Its
// settings are copied by name into a current account (OldAccountProperties lists them).
//
// Ownership: the caller owns each object; the name list lives until the program ends.
// GUI thread only. Loading reports through the settings-object operations of TXIni.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XIni.h"

class TStrings;

class TKvTMailAccountItem : public TXIni {
    QB_DECLARE_CLASS(TKvTMailAccountItem)
public:
    TKvTMailAccountItem() = default;
    explicit TKvTMailAccountItem(TComponent* owner) : TXIni(owner) {}

    // --- Published, after the inherited DocType and DocVer ---
    std::string AccountName;
    std::string RealName;
    std::string UserName;
    std::string EMail;
    std::string CPassword;
    std::string POP3Server;
    std::string SMTPServer;
    bool RememberPassword = false;
    bool UseAPOP = false;
    bool Active = false;
    int32_t POP3Port = 0;
    int32_t SMTPPort = 0;
    int32_t TimeOut = 0;
    std::string CustomMessage;
    bool AutoReply = false;
    bool AutoReplyAggressive = false;
    bool AutoReplyNormal = false;
    bool AutoReplyShangrila = false;
    bool AutoReplyManual = false;

    // Every setting empty, false or 0 (runs before each load).
    void Reset() override;

    static void Publish(TPublisher<TKvTMailAccountItem>& p);
};

// The 18 settings a version-4 account hands to a current one, in this order: "RealName",
// "UserName", "EMail", "CPassword", "POP3Server", "SMTPServer", "RememberPassword", "UseAPOP",
// "Active", "POP3Port", "SMTPPort", "TimeOut", "CustomMessage", "AutoReply",
// "AutoReplyAggressive", "AutoReplyNormal", "AutoReplyShangrila", "AutoReplyManual".
// Made on first use.
const TStrings& OldAccountProperties();
