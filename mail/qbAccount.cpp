/*
 * Implements the account item, the account collection and the accounts-file header object. Each
 * item creates and owns three message log collections. Publish gives the object-text writer the
 * stored settings, with the SMTP password written only under a condition. StorePassword and
 * RestorePassword move the password between CPassword and SessionPassword around a write and a
 * read. ClearRunResults resets one run's results. Assign copies the settings and results but not
 * the lists.
 */
#include "mail/qbAccount.h"

#include "net/MailDate.h"
#include "mail/qbMailLog.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TqbAccountItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TqbAccountCollection, TXCollection)
QB_IMPLEMENT_CLASS(TqbAccountIni, TPersistent)

TqbAccountItem::TqbAccountItem()
    : serverMessages_(std::make_unique<TqbMailLogCollection>()),
      remainingMessages_(std::make_unique<TqbMailLogCollection>()),
      deletedMessages_(std::make_unique<TqbMailLogCollection>())
{
}

// The destructor is defined here, where TqbMailLogCollection is complete, because the unique_ptr
// members need the full type to delete it and the header only forward-declares it.
TqbAccountItem::~TqbAccountItem() = default;

void TqbAccountItem::Publish(TPublisher<TqbAccountItem>& p)
{
    using T = TqbAccountItem;
    // The order of these calls is the order of the stored settings, which come after the inherited
    // Name.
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
    p.Enum("FilteringMode", &T::FilteringMode, FilteringModeInfo);
    p.Boolean("SMTPAuthentication", &T::SMTPAuthentication);
    p.Boolean("SMTPSameSettings", &T::SMTPSameSettings);
    p.Boolean("SMTPRememberPassword", &T::SMTPRememberPassword);
    p.Boolean("SMTPUseAPOP", &T::SMTPUseAPOP);
    p.String("SMTPUserName", &T::SMTPUserName);
    // The SMTP password reaches the file only when the user asked to remember it and the
    // keeper does not hold it.
    p.String("SMTPCPassword", &T::SMTPCPassword).StoredIf([](const T& a) {
        // For example, SMTPRememberPassword true with SMTPPasswordKept true stores an empty
        // SMTPCPassword.
        return a.SMTPRememberPassword && !a.SMTPPasswordKept;
    });
    p.String("Reply", &T::Reply);
}

// For example, an Active account with a server but an empty UserName is not checkable.
bool TqbAccountItem::IsCheckable() const { return Active && !POP3Server.empty() && !UserName.empty(); }

void TqbAccountItem::StorePassword()
{
    // With RememberPassword and PasswordKept both true, CPassword is emptied, so the file does not
    // repeat the password the keeper holds.
    if (RememberPassword && !PasswordKept)
        CPassword = SessionPassword;
    else
        CPassword.clear();
}

// An empty CPassword also empties SessionPassword, so the session password then has to come from
// elsewhere.
void TqbAccountItem::RestorePassword() { SessionPassword = CPassword; }

// TotalDeletedMB, TotalDeleted and HasNewResults are left untouched, so lifetime figures survive a
// failed run.
void TqbAccountItem::ClearRunResults(TqbCheckResult result, TqbFailReason reason, int32_t number)
{
    FailReason = reason;
    FailNumber = number;
    serverMessages_->Clear();
    deletedMessages_->Clear();
    remainingMessages_->Clear();
    // LastCheck records the end of this run even though it did not complete.
    LastCheck = NowDateTime();
    DeletedBytes = KeptBytes = 0;
    DeletedCount = KeptCount = 0;
    CheckStatus = result;
}

void TqbAccountItem::Assign(const TPersistent* source)
{
    // Only an account source copies fields. PasswordKept, SMTPPasswordKept, FailReason, FailNumber
    // and the three message lists stay as they were on the target.
    if (auto* src = dynamic_cast<const TqbAccountItem*>(source)) {
        RealName = src->RealName;
        UserName = src->UserName;
        EMail = src->EMail;
        CPassword = src->CPassword;
        POP3Server = src->POP3Server;
        SMTPServer = src->SMTPServer;
        RememberPassword = src->RememberPassword;
        UseAPOP = src->UseAPOP;
        Active = src->Active;
        POP3Port = src->POP3Port;
        SMTPPort = src->SMTPPort;
        TimeOut = src->TimeOut;
        CustomMessage = src->CustomMessage;
        AutoReply = src->AutoReply;
        AutoReplyAggressive = src->AutoReplyAggressive;
        AutoReplyNormal = src->AutoReplyNormal;
        AutoReplyShangrila = src->AutoReplyShangrila;
        AutoReplyManual = src->AutoReplyManual;
        FilteringMode = src->FilteringMode;
        SMTPAuthentication = src->SMTPAuthentication;
        SMTPSameSettings = src->SMTPSameSettings;
        SMTPRememberPassword = src->SMTPRememberPassword;
        SMTPUseAPOP = src->SMTPUseAPOP;
        SMTPUserName = src->SMTPUserName;
        SMTPCPassword = src->SMTPCPassword;
        Reply = src->Reply;
        SessionPassword = src->SessionPassword;
        UnreadSMTPPassword = src->UnreadSMTPPassword;
        HasNewResults = src->HasNewResults;
        LastCheck = src->LastCheck;
        DeletedBytes = src->DeletedBytes;
        KeptBytes = src->KeptBytes;
        DeletedCount = src->DeletedCount;
        KeptCount = src->KeptCount;
        CheckStatus = src->CheckStatus;
        TotalDeletedMB = src->TotalDeletedMB;
        TotalDeleted = src->TotalDeleted;
    }
    // The base Assign runs for every source, after the account fields, and it brings over Name.
    TXCollectionItem::Assign(source);
}

TqbAccountItem* TqbAccountCollection::FindByName(const std::string& name) const
{
    // This is a linear scan with an exact, case-sensitive compare. When names repeat, the lowest
    // index wins.
    for (int i = 0; i < Count(); ++i) {
        TqbAccountItem* item = GetItem(i);
        if (item->Name == name) return item;
    }
    return nullptr;
}

void TqbAccountIni::Assign(const TPersistent* source)
{
    // The header object has no properties, so assigning from another TqbAccountIni does nothing.
    // Any other source goes to TPersistent::Assign.
    if (dynamic_cast<const TqbAccountIni*>(source)) return;
    TPersistent::Assign(source);
}
