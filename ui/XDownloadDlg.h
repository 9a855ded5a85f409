// The progress window of the downloads: TXCustomDownloadDlg (a code-built dialog form that
// is the engine's window, XDownloadWindow.h, and runs the work modally through an exec
// dialog) and TXDownloadDlg, its controls: the file name, the bar, status and speed, the
// close-when-done box, Open, Open folder and Cancel.
//
// Open is offered only for a plain document (MayOpenDownloadedFile): a downloaded program
// is never started from here. InstallDownloadWindow makes this window the engine's and a
// file dialog its save dialog. The form owns its controls; the engine owns the form. GUI
// thread only.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>

#include "ui/XDialogForms.h"
#include "ui/XDownloadWindow.h"
#include "ui/XMiniLabel.h"
#include "ui/XProgressBar.h"

class TXCustomExecDialog;

class TXCustomDownloadDlg : public TDFR, public TXDownloadWindow {
    Q_OBJECT
public:
    explicit TXCustomDownloadDlg(TXCustomDownloadDialog* dialog = nullptr, QWidget* parent = nullptr);
    ~TXCustomDownloadDlg() override;

    bool CloseWhenDone = false;
    bool CanOpen = false;
    bool Succeeded = false;
    TXCustomDownloadDialog* Dialog = nullptr;
    std::string FileName;

    void SetCaption(const std::string& caption) override;
    int32_t ExecuteWith(std::function<void()> work) override;
    void ProcessMessages() override;
    void Close() override;

private:
    std::unique_ptr<TXCustomExecDialog> exec_;
};

class TXDownloadDlg : public TXCustomDownloadDlg {
    Q_OBJECT
public:
    using TXCustomDownloadDlg::TXCustomDownloadDlg;

    TXMiniLabel* FileLabel = nullptr;
    TXProgressBar* ProgressBar = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* SpeedLabel = nullptr;
    QCheckBox* CloseBox = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* FolderButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void StartProgress(bool closeWhenDone, bool canOpen) override;
    void FinishProgress(bool success) override;
    void SetFileName(const std::string& name) override;
    void SetStatusText(const std::string& text) override;
    void SetSpeedText(const std::string& text) override;
    void SetProgressPosition(int32_t position) override;
    void SetMarquee(bool on) override;

    // The Cancel button (also Esc and the close box).
    void CancelClicked();
    void OpenClicked();
    void FolderClicked();

public slots:
    void reject() override;

protected:
    void InitForm() override;
};

// The window's texts.
namespace xkey {
inline constexpr const char* DownloadCloseWhenDone = "ycdlclosewhd";
inline constexpr const char* DownloadOpen = "ycdlopenxxxx";
inline constexpr const char* DownloadOpenFolder = "ycdlfolderxx";
inline constexpr const char* DownloadClose = "ycdlclosexxx";
}  // namespace xkey

// Makes TXDownloadDlg the engine's window and a file dialog its save dialog.
void InstallDownloadWindow();
