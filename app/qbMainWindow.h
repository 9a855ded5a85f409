// What the application's small windows (notice, progress, advice, option dialogs) ask of the
// main window. The main window implements it and registers itself; the windows call only
// through it, so each can be shown and tested without the main window.
// GUI thread.
#pragma once

class TQuellboxIni;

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
};

// The registered main window; nullptr before it is created and after it is gone.
IQuellboxMainWindow* MainWindow();
void SetMainWindow(IQuellboxMainWindow* window);
