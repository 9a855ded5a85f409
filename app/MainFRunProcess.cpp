// TMainForm's checking run, processing: every usable account in turn through the engine's
// CheckAccount, with the progress rows, the statistics rows and the gauges kept current by
// the accounts' events. Accounts passed over after Stop get the results of an aborted run,
// so the end shows and logs only what this run did.
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

#include "app/AccWorkF.h"
#include "app/MainF.h"
#include "app/MainFListsParts.h"
#include "app/MainFRunParts.h"
#include "app/qbFailReason.h"
#include "foundation/XLanguage.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "foundation/gui/XMessageForm.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/KvPOP3.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "net/MailDate.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XListView.h"
#include "ui/XDialogForms.h"
#include "ui/XLoginDialog.h"
#include "ui/XProgressBar.h"

namespace {

int ProgressRow(const TMainForm& f, const TqbAccountItem* account)
{
    if (!f.AccWorkForm || !account) return -1;
    for (int i = 0; i < f.AccWorkForm->AccountList->topLevelItemCount(); ++i)
        if (f.AccWorkForm->RowAccount(i) == account) return i;
    return -1;
}

void SetProgressAction(TMainForm& f, const TqbAccountItem* account, const std::string& action)
{
    // The status bar tells the same (the progress window names the account).
    RunSetStatus(f, action);
    const int row = ProgressRow(f, account);
    if (row < 0) return;
    f.AccWorkForm->AccountList->topLevelItem(row)->setText(1, Win1252ToQString(action));
}

TXListItem* StatisticsRow(const TMainForm& f, const TqbAccountItem* account)
{
    for (int i = 0; i < f.AccountLog->ItemCount(); ++i)
        if (f.AccountLog->Item(i)->Data == account) return f.AccountLog->Item(i);
    return nullptr;
}

std::string CountText(int32_t count, double bytes) { return std::to_string(count) + " (" + FormatKBOrMB(bytes, 900) + ")"; }

std::string LifetimeText(const TqbAccountItem& a)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%0.0f (%0.2f MB)", a.TotalDeleted, a.TotalDeletedMB);
    return buf;
}

TqbAccountItem* SenderAccount(TObject* sender)
{
    if (auto* account = dynamic_cast<TqbAccountItem*>(sender)) return account;
    return Accounts ? Accounts->Current : nullptr;
}

}  // namespace

void TMainForm::actProcessAccountsExecute()
{
    runFailed = false;
    WorkingGauge->setValue(10);
    Tray->SetAnimate(false);
    Tray->SetIconIndex(tsYellow);

    RunTakeTicks(*this);
    ManualLog->ClearItems();
    AccountLog->ClearItems();
    if (AccWorkForm) AccWorkForm->ClearRows();

    TqbAccountCollection* items = Accounts->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TqbAccountItem* a = items->GetItem(i);
        a->LastCheck = NowDateTime();
        a->DeletedBytes = 0;
        a->KeptBytes = 0;
        a->DeletedCount = 0;
        a->KeptCount = 0;
        a->CheckStatus = crNone;
        if (!a->IsCheckable()) continue;
        AddAccountRow(AccountLog, a);
        AddWorkRow(a);
    }

    Accounts->OnStatusChanged = [this](TObject* sender) { AccStatusChanged(sender); };
    Accounts->OnAuthenticationNeeded = [this](TObject* sender) { AccAuthenticationNeeded(sender); };
    Accounts->OnWorkingStart = [this](TObject* sender, int32_t count) { AccWorkingStart(sender, count); };
    Accounts->OnWorkingStepIt = [this](TObject* sender) { AccWorkingStepIt(sender); };
    Accounts->OnWorkingEnd = [this](TObject* sender) { AccWorkingEnd(sender); };
    actCheckUpdatesExecute();
    RunSetStatus(*this, Lg.Cap("ycfmcpggmthk"));
    RunSetCaption(*this, Lg.Cap("ycfmcpggmthk"));
    if (AccWorkForm) AccWorkForm->SkipAccountBtn->show();

    for (accountIndex = 0; accountIndex < items->Count(); ++accountIndex) {
        TqbAccountItem* a = items->GetItem(accountIndex);
        if (!a->IsCheckable()) continue;
        Accounts->Current = a;
        AccProcessingStart(a);
        if (runFlags.cancelRequested)
            a->ClearRunResults(crAborted);
        else
            Accounts->CheckAccount(deleteMarked);
        AccProcessingEnd(a);
    }
    actAutoCleanEndExecute();
}

void TMainForm::AccProcessingStart(TqbAccountItem* account)
{
    RunSetGauge(*this, 10, 1);
    SetProgressAction(*this, account, Lg.Cap("ycmwggqbjsdm"));
}

void TMainForm::AccProcessingEnd(TqbAccountItem* account)
{
    std::string status, kept, deleted;
    switch (account->CheckStatus) {
    case crDone:
        status = Lg.Cap("yczjjwqgvsod");
        kept = CountText(account->KeptCount, account->KeptBytes);
        deleted = CountText(account->DeletedCount, account->DeletedBytes);
        break;
    case crAborted:
        status = Lg.Cap("ycpnjdkrjwvz");
        break;
    default:
        runFailed = true;
        status = Lg.Cap("yctkyubkblfa");
        Tray->SetIconIndex(tsRed);
        break;
    }
    // Why it failed, on the account's rows (empty clears an older reason).
    if (TXListItem* row = StatisticsRow(*this, account)) {
        row->SetSubItem(2, account->CheckStatus == crDone ? kept : status);
        row->SetSubItem(3, deleted);
        row->SetSubItem(4, LifetimeText(*account));
        ShowAccountFailReason(*row);
    }
    const int row = ProgressRow(*this, account);
    if (row >= 0) AccWorkForm->SetRow(row, status, kept, deleted, Win1252ToQString(AccountFailReasonText(*account)));
    // A failed account ends without the run's end of work: its gauges are emptied here.
    AccWorkingEnd(account);
}

void TMainForm::AccStatusChanged(TObject* sender)
{
    const std::string count = std::to_string(Accounts->MessageCount);
    std::string action;
    switch (Accounts->Status()) {
    case rsConnected: action = Lg.Cap("ycukoxomwpbb"); break;
    case rsRetrievingHeaders: action = SafeFormat(Lg.Cap("ycqujcthrabj"), count); break;
    case rsFiltering: action = SafeFormat(Lg.Cap("ycdvnwgqkwlc"), count); break;
    case rsSendingReplies: action = Lg.Cap("yccempqegkqy"); break;
    default: return;
    }
    SetProgressAction(*this, SenderAccount(sender), action);
}

void TMainForm::AccAuthenticationNeeded(TObject* sender)
{
    // An automatic run asks nobody: the account ends as aborted.
    if (autoRunInProgress || !Accounts->POP3()) return;
    std::string user = Accounts->POP3()->Username;
    std::string password;
    bool ok = false;
    if (OnLoginPrompt) {
        ok = OnLoginPrompt(user, password);
    } else if (LoginDlg) {
        TXLoginDialog& dialog = *LoginDlg;
        dialog.UserName = user;
        // The title names the account: several accounts may log in with the same user name.
        // It ends with the program's name, which the desktop adds to a title without it.
        const TqbAccountItem* account = SenderAccount(sender);
        dialog.SetCaption(account ? account->Name + " - " + ApplicationTitle() : std::string());
        runLoginDialog = &dialog;
        ok = dialog.ExecuteSafe();
        runLoginDialog = nullptr;
        if (ok) {
            user = dialog.UserName;
            password = dialog.Password;
        }
        dialog.Password.clear();
    }
    // The run may have been stopped while the prompt was open.
    if (!ok || !Accounts->POP3()) return;
    Accounts->POP3()->Username = user;
    Accounts->POP3()->Password = password;
}

void TMainForm::AccWorkingStart(TObject* /*sender*/, int32_t count) { RunSetGauge(*this, count > 0 ? count : 1, 0); }

void TMainForm::AccWorkingStepIt(TObject* /*sender*/)
{
    WorkingGauge->setValue(std::min(WorkingGauge->value() + 1, WorkingGauge->maximum()));
    if (AccWorkForm) {
        QProgressBar* g = AccWorkForm->WorkingGauge;
        g->setValue(std::min(g->value() + 1, g->maximum()));
    }
}

void TMainForm::AccWorkingEnd(TObject* /*sender*/)
{
    WorkingGauge->setValue(0);
    if (AccWorkForm) AccWorkForm->WorkingGauge->setValue(0);
}
