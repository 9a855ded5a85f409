// TMainForm's checking run, the end: hang-up, the counters, the left-on-server and deleted
// lists, the message log file, the tray icon and notice, the saves, and a close asked for
// during the run; and the filter base's save that a run end left owed, made at exit.
//
// The deleted messages appended to "quellbox.log" carry the time of the check as their
// LogDate (when they were logged), so the log's clean-up keeps today's deletion of an old
// message. An append that fails is shown with the file and the error; the entries stay in
// the log in memory. A log that was damaged is kept aside for a new one, and the box names
// the copy.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/MainF.h"
#include "app/ListRowsBatch.h"
#include "app/MainFRunParts.h"
#include "app/qbFilterSets.h"
#include "app/qbImages.h"
#include "app/qbFailReason.h"
#include "app/qbRunConnection.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "net/MailDate.h"
#include "ui/XAppTrayWizard.h"
#include "ui/XListView.h"
#include "ui/XStoredImages.h"
#include "ui/XProgressBar.h"

namespace {

// The tray animation: the present state icon and the tray image "green mail" (a friendly
// message was left) or "yellow mail".
void AnimateTray(TMainForm& f, bool friendLeft)
{
    TXImageCollection& icons = f.Tray->Icons();
    TXImageCollection& frames = f.Tray->AnimationIcons();
    frames.Clear();
    const int state = f.Tray->IconIndex();
    if (state >= 0 && state < icons.Count()) frames.AddCopy(icons.GetItem(state), "state");
    const TXImageCollection& images = f.TrayIconList->Images();
    const int mail = friendLeft ? tiGreenMail : tiYellowMail;
    if (mail < images.Count()) frames.AddCopy(images.GetItem(mail), "mail");
    f.Tray->SetAnimate(true);
}

// Appends an account's deleted messages to the message log file. The text to show when the
// messages could not be added, or when the log was damaged and kept aside for a new one;
// empty when all went well.
std::string AppendToLog(const std::string& fileName, TqbMailLogCollection* deleted)
{
    TqbMailLogFiler filer;
    filer.Attach(deleted);
    XError.Clear();
    const bool ok = XProtected(xeWrite, false, [&] { return filer.AppendToFile(fileName, nullptr, false); });
    if (!ok) return SafeFormat(Lg.Msg("ymqlbxappfai"), fileName, XError.GetMessage());
    if (!filer.KeptAsideFile().empty()) return SafeFormat(Lg.Msg("ymqlbxkeptas"), fileName, filer.KeptAsideFile());
    return std::string();
}

}  // namespace

void RunTakeTicks(TMainForm& f)
{
    for (int i = 0; i < f.ManualLog->ItemCount(); ++i) {
        TXListItem* row = f.ManualLog->Item(i);
        if (auto* m = dynamic_cast<TqbMailLogItem*>(row->Data)) m->Marked = row->Checked();
    }
}

void TMainForm::actAutoCleanEndExecute()
{
    const bool wasAutomatic = autoRunInProgress;
    autoRunInProgress = false;
    manualCheck = false;
    // Whether the run had a connection, asked (before the hang-up ends it) only where a failure
    // notice could blame the want of one.
    const bool askConnection =
        runFailed && Tray->Enabled() && qbIni->PopupFailed && NetworkFailuresOnly(*Accounts->Items());
    const bool connected = !askConnection || RunConnection->Connected();
    if (qbIni->HangUpWhenFinished && (wasAutomatic || qbIni->ManualAutoConnect)) RunConnection->HangUp();
    if (Tray->IconIndex() != tsRed) Tray->SetIconIndex(tsGreen);

    // The run's progress texts end with it, whatever its accounts came to.
    RunSetStatus(*this, std::string());
    bool friendLeft = false;
    bool anyDeleted = false;
    std::vector<std::string> logNotices;
    TqbAccountCollection* items = Accounts->Items();
    std::optional<TListRowsBatch> manualRows(ManualLog), deletedRows(LogList);
    // One check time for the whole run, so every deletion logged by it carries the same date.
    const TDateTime checkTime = NowDateTime();
    for (int i = 0; i < items->Count(); ++i) {
        TqbAccountItem* a = items->GetItem(i);
        if (!a->IsCheckable() || !a->HasNewResults) continue;
        qbIni->MailLastChecked = checkTime;
        minutesCounter = 0;
        qbIni->MBDeleted += a->DeletedBytes / 1048576.0;
        qbIni->MsgDeleted += a->DeletedCount;

        TqbMailLogCollection* remaining = a->RemainingMessages();
        for (int n = 0; n < remaining->Count(); ++n) {
            TqbMailLogItem* m = remaining->GetItem(n);
            if (m->Friend) friendLeft = true;
            m->RowIndex = AddMailRow(ManualLog, m)->Index();
        }
        TqbMailLogCollection* deleted = a->DeletedMessages();
        for (int n = 0; n < deleted->Count(); ++n) {
            TqbMailLogItem* m = deleted->GetItem(n);
            anyDeleted = true;
            m->LogDate = qbIni->MailLastChecked;
            if (!logCollection) continue;
            TqbMailLogItem* copy = logCollection->Add();
            copy->Assign(m);
            copy->LogDate = qbIni->MailLastChecked;
            copy->RowIndex = copy->Index();
            AddMailRow(LogList, copy);
        }
        if (deleted->Count() > 0) {
            std::string notice = AppendToLog(logFileName, deleted);
            if (!notice.empty()) logNotices.push_back(std::move(notice));
        }
    }
    SortManualLog();
    SortDeletedLog();
    manualRows.reset();
    deletedRows.reset();
    UpdateTotalsPanel();
    UpdateLastCheckedPanel();

    if (Tray->Enabled()) {
        Tray->SetIconIndex(runFailed ? tsRed : tsGreen);
        if (runFailed && qbIni->PopupFailed) {
            // "No Internet connection" only when that explains the failures.
            RunShowNotice(*this, FailedRunNoticeText(*Accounts->Items(), connected), true);
        } else {
            const bool anyLeft = ManualLog->ItemCount() > 0;
            if (anyLeft) AnimateTray(*this, friendLeft);
            const int32_t type = qbIni->PopupMailType;
            const bool notice = type == 0 ? friendLeft : type == 1 ? anyLeft : (anyLeft || anyDeleted);
            if (qbIni->PopupMail && notice) RunShowNotice(*this, Lg.Msg("ymrprjoipwrj"), false);
        }
    }

    SaveSettings();
    RunSetMinuteTimer(*this);
    checkInProgress = false;
    RunHideProgress(*this);
    if (ManualLog->ItemCount() > 0) ManualLog->setCurrentItem(ManualLog->Item(0));
    // The filter base (the senders the run accepted) is saved as every filter window saves
    // it: a failure asks Retry or Cancel. A save given up, or one that failed while a quit
    // waits for the run, is made again at exit.
    filtersSaveOwed = closeAfterRun ? !SaveFiltersIfModified() : !SaveFiltersAsking();
    // A quit asked for during the run ends it; no mail program comes with it.
    if (launchMailerAfterRun && !closeAfterRun) LaunchMailer();

    for (const std::string& notice : logNotices)
        XMessageDialog(notice, Lg.Cap("ycqlbxappfai"), miError, 0, MsgButtonsOK);
    RunFinished(*this);
}

void TMainForm::SaveOwedFilters()
{
    if (!filtersSaveOwed) return;
    // Nobody may be there to answer when the end came from outside: one more attempt.
    filtersSaveOwed = endWithoutQuestions ? !SaveFiltersIfModified() : !SaveFiltersAsking();
}
