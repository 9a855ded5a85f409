// A main window for the window tests: it records what the small windows ask of it and
// registers itself for its lifetime.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/qbIni.h"
#include "app/qbMainWindow.h"
#include "mail/qbAccounts.h"

class TFakeMainWindow : public IQuellboxMainWindow {
public:
    TFakeMainWindow()
    {
        // The settings are set to their defaults before registering, so code that finds the window
        // through the registration sees defaults.
        ini.Reset();
        SetMainWindow(this);
    }
    // Clearing the registration here keeps it from pointing at a destroyed window.
    ~TFakeMainWindow() override { SetMainWindow(nullptr); }

    TQuellboxIni& Settings() override { return ini; }
    // Each call is counted. The answer is running, so an abort is reported only while a test marks
    // a run as active.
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
        // The setting itself is flipped, so tests can read the result through Settings().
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
    void SetAutoCleanTimer(bool enabled) override
    {
        timerEnabled = enabled;
        ++timerCalls;
    }
    void ResetLogCleanupDay() override { calls.push_back("reset"); }
    // The entry carries DeleteLogDays as it stands at the call; with 7 days set it reads "delete
    // 7".
    void DeleteOldLogs() override { calls.push_back("delete " + std::to_string(ini.DeleteLogDays)); }
    void ReloadLog(bool fromFile) override { calls.push_back(fromFile ? "reload file" : "reload view"); }
    void AutoReply() override { calls.push_back("auto reply"); }
    void ForgetAccount(const TqbAccountItem& account) override
    {
        calls.push_back("forget " + account.Name);
        // The request is recorded first, then onForget runs if set, so a test can act during the
        // request.
        if (onForget) onForget(account);
    }

    TQuellboxIni ini;
    TqbAccounts accounts;
    TCheckRunFlags flags;
    bool running = false;
    // This is CloseQuery's answer; a test sets it to false to refuse the close.
    bool mayClose = true;
    bool mainEnabled = true;
    int aborts = 0, opened = 0, toggles = 0, closeQueries = 0, enableCalls = 0, saves = 0;
    bool timerEnabled = false;
    int timerCalls = 0;
    std::vector<std::string> calls;  // the log, reply and account requests in order
    std::function<void(const TqbAccountItem&)> onForget;
};
