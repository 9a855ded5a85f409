// What the application's small windows (notice, progress, advice, option dialogs) ask of the
// main window. The main window implements it and registers itself; the windows call only
// through it, so each can be shown and tested without the main window.
// GUI thread.
#pragma once

class TQuellboxIni;
class TqbAccountItem;

// The flags of a checking run that the progress window reads and sets.
struct TCheckRunFlags {
    bool waitingForConnection = false;  // the run waits for a dial-up connection
    bool cancelRequested = false;       // no further account is started; the wait ends
};

class IQuellboxMainWindow {
public:
    virtual ~IQuellboxMainWindow() = default;

    virtual TQuellboxIni& Settings() = 0;
    virtual TCheckRunFlags& RunFlags() = 0;
    // True while a checking run is going.
    virtual bool CheckRunning() const = 0;
    // The accounts' AbortCheck: ends the current account's run unless it is filtering.
    virtual bool AbortCheck() = 0;

    // The main window's own commands.
    virtual void OpenProgram() = 0;              // restores the main window
    virtual void ToggleHangUpWhenFinished() = 0;  // flips HangUpWhenFinished and saves
    virtual bool CloseQuery() = 0;               // may the program end now
    virtual void SetMainEnabled(bool enabled) = 0;
    virtual void SaveSettings() = 0;

    // What the account, auto-reply and option dialogs ask of it. The bodies here do nothing,
    // for a main window that does not offer them yet; the main window overrides each.
    // The minute timer (AutoCleanTimer) runs exactly when enabled.
    virtual void SetAutoCleanTimer(bool /*enabled*/) {}
    // The deleted-messages log: the day of the last removal of old entries forgotten
    // (lastLogCleanupDay := 0), the removal (actDeleteOldLogs), the view rebuilt (ReloadLog).
    virtual void ResetLogCleanupDay() {}
    virtual void DeleteOldLogs() {}
    virtual void ReloadLog(bool /*fromFile*/) {}
    // The auto-reply command (actAutoReply).
    virtual void AutoReply() {}
    // The account is about to be freed: every row of the left-on-server, statistics and
    // progress lists whose data is the account or one of its messages must go
    // (DataBelongsToAccount, app/qbAccountEdit.h; RemoveAccountRows, app/AccountRows.h),
    // or those rows point at freed memory.
    virtual void ForgetAccount(const TqbAccountItem& /*account*/) {}
};

// The registered main window; nullptr before it is created and after it is gone.
IQuellboxMainWindow* MainWindow();
void SetMainWindow(IQuellboxMainWindow* window);
