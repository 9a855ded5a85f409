// TXAppWizard: the application component that decides where the program keeps its data and
// drives the order in which it is loaded and saved. Open finds and tests the working folder
// (TXDataFolder), fires OnLoadIni, switches the language wizard to its LgID and, 100 ms later
// from the event loop, fires OnLoadData. Close fires OnSaveData and OnSaveIni and stores the
// folder in the registry, but only after an Open that succeeded: after a failed Open nothing
// was loaded, so nothing may be saved over the user's files or settings. ChangeFolder lets
// the user pick another working folder through FolderDlg.
//
// It is the program's message window (TXMsgWindow), so it also relays the application's
// events. Every event passes the wizard as sender. It does not own FolderDlg and forgets it
// when it is deleted. GUI thread only; failures are Boolean results with the detail in XError.
#pragma once

#include <QTimer>

#include "foundation/XComponent.h"
#include "foundation/gui/XMsgWindow.h"
#include "ui/XDataFolder.h"

class TXCustomFolderDialog;

class TXAppWizard : public TXMsgWindow, public TXDataFolder, private TFreeListener {
    Q_OBJECT
public:
    explicit TXAppWizard(QObject* owner = nullptr);
    ~TXAppWizard() override;

    TXAppNotifyEvent OnLoadIni;   // by Open, once the folder is usable
    TXAppNotifyEvent OnSaveIni;   // by Close, after OnSaveData
    TXAppNotifyEvent OnLoadData;  // by the start timer, 100 ms after Open
    TXAppNotifyEvent OnSaveData;  // first by Close

    TXCustomFolderDialog* FolderDlg() const { return folderDlg_; }
    void SetFolderDlg(TXCustomFolderDialog* dialog);
    // Single shot, 100 ms, armed by Open; its tick is TimerTick.
    QTimer& StartTimer() { return startTimer_; }

    // True from an Open that succeeded until the next Close; the shell skips its own saves
    // at exit while it is false.
    bool Opened() const { return opened_; }

    // Stops the start timer and fires OnLoadData.
    virtual void TimerTick();
    // InitDataFolder; on success OnLoadIni, the language switch and the start timer.
    virtual bool Open();
    // Finds, creates and tests the working folder; sets DataDir and IniFileName.
    virtual bool InitDataFolder();
    // After a successful Open: OnSaveData, OnSaveIni, the folder into the registry (not in
    // portable mode). Otherwise nothing.
    virtual void Close();
    // Lets the user pick another working folder: the old one is saved and closed, the new
    // one stored and opened. When the new one cannot be opened the old one goes back into
    // the registry and is opened again, and the result is false with the new folder's
    // failure in XError. False also when cancelled or without a FolderDlg (nothing changes).
    bool ChangeFolder();

private:
    void ComponentFreed(TComponent* component) override;
    void Fire(const TXAppNotifyEvent& event);

    TXCustomFolderDialog* folderDlg_ = nullptr;
    QTimer startTimer_;
    bool opened_ = false;
};
