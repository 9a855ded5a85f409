// A main window for the window tests: it records what the small windows ask of it and
// registers itself for its lifetime.
#pragma once

#include "app/qbIni.h"
#include "app/qbMainWindow.h"
#include "mail/qbAccounts.h"

class TFakeMainWindow : public IQuellboxMainWindow {
public:
    TFakeMainWindow()
    {
        ini.Reset();
        SetMainWindow(this);
    }
    ~TFakeMainWindow() override { SetMainWindow(nullptr); }

    TQuellboxIni& Settings() override { return ini; }
    bool AbortCheck() override
    {
        ++aborts;
        return running;
    }
    TCheckRunFlags& RunFlags() override { return flags; }
    bool CheckRunning() const override { return running; }
    void OpenProgram() override { ++opened; }
    void ToggleHangUpWhenFinished() override
    {
        ++toggles;
        ini.HangUpWhenFinished = !ini.HangUpWhenFinished;
    }
    bool CloseQuery() override
    {
        ++closeQueries;
        return mayClose;
    }
    void SetMainEnabled(bool enabled) override
    {
        mainEnabled = enabled;
        ++enableCalls;
    }
    void SaveSettings() override { ++saves; }

    TQuellboxIni ini;
    TqbAccounts accounts;
    TCheckRunFlags flags;
    bool running = false;
    bool mayClose = true;
    bool mainEnabled = true;
    int aborts = 0, opened = 0, toggles = 0, closeQueries = 0, enableCalls = 0, saves = 0;
};
