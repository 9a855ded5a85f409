/*
 * Implements the version-4 account settings object and the list of settings it hands on. Reset
 * clears every published setting before a load, and Publish binds each setting's name to its field
 * and type. OldAccountProperties builds its list once, on the first call, in a function-local
 * static.
 */
#include "mail/qbOldAccount.h"

#include <memory>

#include "foundation/XStringList.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TKvTMailAccountItem, TXIni)

void TKvTMailAccountItem::Reset()
{
    // The base is reset first, so its inherited settings are cleared along with this class's own
    // fields.
    TXIni::Reset();
    for (std::string* s : {&AccountName, &RealName, &UserName, &EMail, &CPassword, &POP3Server, &SMTPServer,
                           &CustomMessage})
        s->clear();
    for (bool* b : {&RememberPassword, &UseAPOP, &Active, &AutoReply, &AutoReplyAggressive, &AutoReplyNormal,
                    &AutoReplyShangrila, &AutoReplyManual})
        *b = false;
    // These three resets cover every field named in Publish: eight strings, eight Booleans and
    // three integers.
    POP3Port = SMTPPort = TimeOut = 0;
}

void TKvTMailAccountItem::Publish(TPublisher<TKvTMailAccountItem>& p)
{
    using T = TKvTMailAccountItem;
    p.String("AccountName", &T::AccountName);
    p.String("RealName", &T::RealName);
    p.String("UserName", &T::UserName);
    p.String("EMail", &T::EMail);
    p.String("CPassword", &T::CPassword);
    p.String("POP3Server", &T::POP3Server);
    p.String("SMTPServer", &T::SMTPServer);
    p.Boolean("RememberPassword", &T::RememberPassword);
    p.Boolean("UseAPOP", &T::UseAPOP);
    p.Boolean("Active", &T::Active);
    p.Integer("POP3Port", &T::POP3Port);
    p.Integer("SMTPPort", &T::SMTPPort);
    p.Integer("TimeOut", &T::TimeOut);
    p.String("CustomMessage", &T::CustomMessage);
    p.Boolean("AutoReply", &T::AutoReply);
    p.Boolean("AutoReplyAggressive", &T::AutoReplyAggressive);
    p.Boolean("AutoReplyNormal", &T::AutoReplyNormal);
    p.Boolean("AutoReplyShangrila", &T::AutoReplyShangrila);
    p.Boolean("AutoReplyManual", &T::AutoReplyManual);
}

const TStrings& OldAccountProperties()
{
    // Holds 18 names: the 19 published settings without AccountName.
    static const std::unique_ptr<TStringList> names = [] {
        auto list = std::make_unique<TStringList>();
        list->AddStrings({"RealName", "UserName", "EMail", "CPassword", "POP3Server", "SMTPServer", "RememberPassword",
                         "UseAPOP", "Active", "POP3Port", "SMTPPort", "TimeOut", "CustomMessage", "AutoReply",
                         "AutoReplyAggressive", "AutoReplyNormal", "AutoReplyShangrila", "AutoReplyManual"});
        return list;
    }();
    // Returned as the base TStrings; the reference stays valid until the program ends.
    return *names;
}
