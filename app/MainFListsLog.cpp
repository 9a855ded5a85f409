// TMainForm's deleted-messages log: the view rebuilt from the log in memory or the file, the
// removal of old entries, the clearing of the whole log, the export as XML or text, and the
// log options window.
//
// A log file that cannot be read whole is shown with what could be read, and the user is
// told; the clean-up never rewrites such a file. The export writes through a temporary file,
// so a failed export leaves the old file.
#include <QDialog>
#include <QRadioButton>
#include <QCheckBox>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "app/ExportLogF.h"
#include "app/ListRowsBatch.h"
#include "app/MainF.h"
#include "app/MaintenanceF.h"
#include "app/qbDateText.h"
#include "app/qbLogRows.h"
#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XProgress.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XSysUtils.h"
#include "mail/qbDataFiles.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "shared/KvSysUtils.h"
#include "ui/XFileDialog.h"
#include "ui/XListView.h"

namespace {

// The view's share of the progress range; reading the file takes the rest.
constexpr uint8_t LogReadPercent = 70;
constexpr uint8_t LogViewPercent = 30;

}  // namespace

void TMainForm::ReloadLog(bool fromFile)
{
    std::string damage;
    {
        TListRowsBatch batch(LogList);
        TXProgressItem* root = Progress->Start(std::string());
        LogList->ClearItems();
        logCollection->Clear();
        if (fromFile && FileOrDirExists(logFileName)) {
            TqbMailLogFiler filer;
            filer.Attach(logCollection.get());
            XError.Clear();
            if (!filer.LoadFromFile(logFileName, root->BeginRange(LogReadPercent), false))
                damage = XError.GetMessage();
        }
        if (qbIni->ShowFullLog) {
            TXProgressItem* view = root->BeginRange(LogViewPercent);
            view->SetMax(static_cast<uint32_t>(std::max(1, logCollection->Count())));
            // The rows are made in the order of the list's sort and enter the list together:
            // one change for the view instead of one each, and none for a sort after it.
            std::vector<TLogRowKey> keys;
            keys.reserve(static_cast<size_t>(logCollection->Count()));
            for (int i = 0; i < logCollection->Count(); ++i) {
                TqbMailLogItem* item = logCollection->GetItem(i);
                item->RowIndex = i;
                keys.push_back({item, false, i});
            }
            SortDeletedRows(keys, qbIni->DeletedSortColumn, qbIni->DeletedSortAscending);
            std::vector<TXListItem*> rows;
            rows.reserve(keys.size());
            for (const TLogRowKey& key : keys) {
                rows.push_back(MakeMailRow(LogList, logCollection->GetItem(key.Row)));
                view->StepIt();
            }
            LogList->AddItems(rows);
        }
        Progress->Finish();
    }
    if (!damage.empty())
        XMessageDialog(SafeFormat(Lg.Msg("ymqlbxlogdmg"), logFileName, damage), Lg.Cap("ycqlbxappfai"), miWarning, 0,
                       MsgButtonsOK);
}

void TMainForm::ResetLogCleanupDay() { lastLogCleanupDay = 0; }

void TMainForm::actDeleteOldLogsExecute()
{
    if (lastLogCleanupDay >= TodayDate) return;
    // The rows point at the entries about to be dropped.
    LogList->ClearItems();
    const TLogTrim result = TrimLogFile(logFileName, *logCollection, qbIni->DeleteLogDays, lastLogCleanupDay, TodayDate);
    if (result == TLogTrim::Trimmed || result == TLogTrim::Failed) DecodeToday();
}

void TMainForm::actDeleteLogExecute()
{
    const int32_t answer =
        XMessageDialog(Lg.Msg("ymzysigfhavd"), Lg.Cap("ycwspgffdqkv"), miQuestion, 0, MsgButtonsYesNo);
    if (answer != mrYes) return;
    LogList->ClearItems();
    logCollection->Clear();
    std::remove(logFileName.c_str());
}

void TMainForm::actExportLogExecute()
{
    bool xml = false;
    try {
        std::unique_ptr<TExportLogForm> form(TXForm::Create<TExportLogForm>(this));
        if (form->exec() != QDialog::Accepted) return;
        xml = form->XMLBtn->isChecked();
    } catch (const std::exception&) {
        XMessageDialog(Lg.Msg("ymepixqzjwbs"), Lg.Cap("yckqpmvtpmwq"), miError, 0, MsgButtonsOK);
        return;
    }

    TSaveDialog dialog;
    dialog.Options |= ofOverwritePrompt;
    dialog.DefaultExt = xml ? "xml" : "txt";
    if (xml) dialog.Filter = "XML Files (*.xml)|*.xml";
    if (!dialog.Execute()) return;

    std::vector<const TqbMailLogItem*> rows;
    rows.reserve(static_cast<size_t>(LogList->ItemCount()));
    for (int i = 0; i < LogList->ItemCount(); ++i)
        if (const auto* item = dynamic_cast<const TqbMailLogItem*>(LogList->Item(i)->Data)) rows.push_back(item);
    TXProgressItem* root = Progress->Start(std::string());
    root->SetMax(static_cast<uint32_t>(std::max<size_t>(1, rows.size())));
    XError.Clear();
    const bool ok = ExportLogRows(dialog.FileName, rows, xml, ShortDateTimeText, [root] { root->StepIt(); });
    Progress->Finish();
    if (!ok)
        XMessageDialog(SaveFailureText(dialog.FileName), Lg.Cap("yckqpmvtpmwq"), miError, 0, MsgButtonsOK);
}

void TMainForm::actLogsExecute()
{
    std::unique_ptr<TMaintenanceForm> form(TXForm::Create<TMaintenanceForm>(this));
    form->LoadFrom(*qbIni);
    if (form->exec() != QDialog::Accepted) return;
    lastLogCleanupDay = 0;
    qbIni->DeleteLog = form->AutoClearChk->isChecked();
    qbIni->DeleteLogDays = form->ChosenDays();
    if (form->SessionLogChk->isChecked() == qbIni->ShowFullLog) {
        qbIni->ShowFullLog = !form->SessionLogChk->isChecked();
        ReloadLog(qbIni->ShowFullLog);
    }
    SaveSettings();
}
