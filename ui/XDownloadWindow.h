// What the download engine needs of its progress window, without any window type: the
// progress operations, a modal run of the work, and delivering the window's pending events
// during a transfer. The Qt window implements it; the engine makes one through
// DownloadWindowFactory when it has none (empty factory: the engine runs without a window).
// The engine owns the window object it made. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TXCustomDownloadDialog;

class TXDownloadWindow {
public:
    virtual ~TXDownloadWindow() = default;

    // Shows the close-when-done box (when closeWhenDone is off), hides Open and Open folder,
    // resets the bar and texts, turns the marquee on.
    virtual void StartProgress(bool closeWhenDone, bool canOpen) = 0;
    // Marquee off; failure ends a modal run with mrCancel; success closes it (close when
    // done) or shows the done state with Close and, when allowed, Open and Open folder.
    virtual void FinishProgress(bool success) = 0;
    virtual void SetFileName(const std::string& name) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetSpeedText(const std::string& text) = 0;
    virtual void SetProgressPosition(int32_t position) = 0;  // 0..1000
    virtual void SetMarquee(bool on) = 0;
    virtual void SetCaption(const std::string& caption) = 0;

    // Shows the window modally and runs work inside its loop shortly after it appeared; the
    // work (or a cancel) ends the loop. Returns the modal result.
    virtual int32_t ExecuteWith(std::function<void()> work) = 0;
    // Delivers the window's pending events (a click on Cancel among them).
    virtual void ProcessMessages() = 0;
    // Ends a modal run with mrCancel.
    virtual void Close() = 0;
};

using TXDownloadWindowFactory = std::function<std::unique_ptr<TXDownloadWindow>(TXCustomDownloadDialog& dialog)>;
// Installed by the window layer; empty until then.
extern TXDownloadWindowFactory DownloadWindowFactory;

// The save dialog of AskForFileName: starts at fileName (its folder and name), asks before
// overwriting when overwritePrompt; true with the chosen name in fileName, false when the
// user cancelled. Installed by the window layer; empty until then (which cancels).
using TXSaveFileProc = std::function<bool(std::string& fileName, bool overwritePrompt)>;
extern TXSaveFileProc DownloadSaveFileProc;

// Whether the finished window may offer Open for a downloaded file: a regular file (not a
// link) without any execute permission whose name ends neither in ".exe" nor in ".desktop"
// (ignoring case). Anything else gets only Open folder.
bool MayOpenDownloadedFile(const std::string& fileName);
