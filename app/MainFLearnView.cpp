// TMainForm's header viewer commands: the header of a deleted-log row, the header of a
// left-on-server row (which may go on to download the source), and the source of a
// left-on-server row. Nothing happens without a selected row.
#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/HeaderF.h"
#include "app/MainF.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"
#include "ui/XListView.h"

namespace {

// Gives null both for no row and for a row whose Data is not a log item; every command below then
// does nothing.
TqbMailLogItem* RowItem(const TXListItem* row) { return row ? dynamic_cast<TqbMailLogItem*>(row->Data) : nullptr; }

TqbAccountItem* AccountOf(const TqbMailLogItem& item)
{
    // The log item keeps only the account's name, so the account is looked up by it; null when
    // there are no accounts or none has that name.
    return Accounts ? Accounts->Items()->FindByName(item.Account()) : nullptr;
}

}  // namespace

void TMainForm::actLogViewHeaderExecute()
{
    TqbMailLogItem* item = RowItem(LogList->Selected());
    if (!item || !HeaderForm) return;
    THeaderForm& viewer = *HeaderForm;
    viewer.setWindowTitle(Win1252ToQString(Lg.Cap("ycuqndazdzlw")));
    viewer.DownloadMode = false;
    viewer.SetHeaderText(item->MHeader());
    viewer.ViewMsgBtn->hide();
    viewer.StopBtn->hide();
    // A logged message cannot be downloaded: nothing of an earlier showing is kept.
    viewer.ViewItem = nullptr;
    viewer.ViewAccount = nullptr;
    viewer.exec();
}

void TMainForm::actManualViewHeaderExecute()
{
    TqbMailLogItem* item = RowItem(ManualLog->Selected());
    if (!item || !HeaderForm) return;
    THeaderForm& viewer = *HeaderForm;
    viewer.setWindowTitle(Win1252ToQString(Lg.Cap("ycuqndazdzlw")));
    viewer.DownloadMode = false;
    viewer.SetHeaderText(item->MHeader());
    viewer.ViewMsgBtn->show();
    viewer.StopBtn->hide();
    // With the item and its account set, the shown view-message button lets the viewer go on to
    // download this message.
    viewer.ViewItem = item;
    viewer.ViewAccount = AccountOf(*item);
    viewer.HangUpWhenFinished = qbIni->HangUpWhenFinished;
    // Without a running connection, the viewer keeps whatever Connection it already had.
    if (RunConnection) viewer.Connection = RunConnection;
    viewer.exec();
}

void TMainForm::actViewMessageSourceExecute()
{
    TqbMailLogItem* item = RowItem(ManualLog->Selected());
    if (!item || !HeaderForm) return;
    THeaderForm& viewer = *HeaderForm;
    viewer.setWindowTitle(Win1252ToQString(Lg.Cap("ycfsgrsdfehs")));
    // Download mode starts from an empty memo; the stop button is what ends the download.
    viewer.DownloadMode = true;
    viewer.HMemo->clear();
    viewer.ViewMsgBtn->hide();
    viewer.StopBtn->show();
    viewer.ViewItem = item;
    viewer.ViewAccount = AccountOf(*item);
    viewer.HangUpWhenFinished = qbIni->HangUpWhenFinished;
    if (RunConnection) viewer.Connection = RunConnection;
    viewer.exec();
}

// Returns false while the viewer is still downloading: the download is stopped, and once it has
// unwound the close query runs again.
bool TMainForm::ViewerAllowsClose()
{
    if (!HeaderForm || !HeaderForm->Downloading()) return true;
    QPointer<TMainForm> self(this);
    HeaderForm->OnDownloadUnwound = [self] {
        if (!self) return;
        // The zero timer runs the close query from the event loop, after the unwinding callback
        // has returned; the QPointer skips it if the form is gone.
        QTimer::singleShot(0, self.data(), [self] {
            if (self) (void)self->FormCloseQuery();
        });
    };
    // The callback is set before the stop, so an unwinding inside StopBtnClick still finds it.
    HeaderForm->StopBtnClick();
    return false;
}
