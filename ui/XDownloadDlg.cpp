/*
 * Builds the download progress window in code and drives it through the engine's progress calls.
 * StartProgress resets the controls and starts the marquee. The engine then feeds the file name,
 * status, speed and a 0..1000 position. FinishProgress either ends the run or switches to a done
 * state with Close and, for an allowed file, Open and Open folder. The modal loop, caption and
 * event pumping are handed to a TXCustomExecDialog that the form owns. CancelClicked becomes a
 * plain close once the download has succeeded, and InstallDownloadWindow registers the window
 * factory and the save-file callback.
 */
#include "ui/XDownloadDlg.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>

#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XMessageTexts.h"
#include "foundation/XShellUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XDialogs.h"
#include "ui/XDownloadDialog.h"
#include "ui/XFileDialog.h"

namespace {

// A text of the language, or its English when the language has none.
std::string Text(const std::string& value, const char* english) { return value.empty() ? english : value; }

// Returns the folder of fileName with a trailing slash, or "/" when the name has no folder part;
// for example "/home/u/a.txt" gives "/home/u/" and "a.txt" gives "/".
std::string FolderOf(const std::string& fileName)
{
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    return folder.empty() ? std::string("/") : folder + "/";
}

}  // namespace

// --- TXCustomDownloadDlg ---

TXCustomDownloadDlg::TXCustomDownloadDlg(TXCustomDownloadDialog* dialog, QWidget* parent)
    : TDFR(parent), Dialog(dialog), exec_(TXCustomDialog::Create<TXCustomExecDialog>())
{
    // The exec dialog is tied to this form here, before any ExecuteWith, ProcessMessages or Close
    // call is forwarded to it.
    exec_->SetSilentError(true);
    exec_->SetForm(this);
}

TXCustomDownloadDlg::~TXCustomDownloadDlg()
{
    // Unlinks the form before exec_ is destroyed with the members, so the exec dialog holds no
    // pointer to a form that is going away.
    if (exec_) exec_->SetForm(nullptr);
}

void TXCustomDownloadDlg::SetCaption(const std::string& caption)
{
    // The caption goes both to the exec dialog and to the Qt window title, which is converted
    // through Win1252ToQString.
    exec_->SetCaption(caption);
    setWindowTitle(Win1252ToQString(caption));
}

int32_t TXCustomDownloadDlg::ExecuteWith(std::function<void()> work) { return exec_->ExecuteWith(std::move(work)); }

void TXCustomDownloadDlg::ProcessMessages() { exec_->ProcessFormMessages(); }

void TXCustomDownloadDlg::Close()
{
    // Only a shown window can have a modal run to end, so a hidden one is left alone.
    if (isVisible()) exec_->Close();
}

// --- TXDownloadDlg ---

void TXDownloadDlg::InitForm()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(ScalePixels(448), ScalePixels(129));
    const int left = ScalePixels(8);
    FileLabel = new TXMiniLabel(this);
    FileLabel->setGeometry(left, ScalePixels(12), ScalePixels(432), ScalePixels(17));
    FileLabel->SetMinimizeType(miPathEllipsis);
    FileLabel->ShowAccelChar = false;
    ProgressBar = new TXProgressBar(this);
    ProgressBar->setGeometry(left, ScalePixels(34), ScalePixels(432), ScalePixels(16));
    // The bar counts in thousandths, which matches the clamp in SetProgressPosition and the 1000
    // set on success.
    ProgressBar->SetRange(0, 1000);
    ProgressBar->SetActive(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setGeometry(left, ScalePixels(59), ScalePixels(432), ScalePixels(17));
    SpeedLabel = new QLabel(this);
    SpeedLabel->setGeometry(left, ScalePixels(80), ScalePixels(432), ScalePixels(17));
    CloseBox = new QCheckBox(this);
    CloseBox->setGeometry(left, ScalePixels(101), ScalePixels(310), ScalePixels(17));
    // The box writes CloseWhenDone at once, so a choice made during the download decides what
    // FinishProgress does.
    connect(CloseBox, &QCheckBox::toggled, this, [this](bool on) { CloseWhenDone = on; });
    OpenButton = new QPushButton(this);
    OpenButton->setGeometry(ScalePixels(176), ScalePixels(98), ScalePixels(75), ScalePixels(23));
    connect(OpenButton, &QPushButton::clicked, this, [this] { OpenClicked(); });
    FolderButton = new QPushButton(this);
    FolderButton->setGeometry(ScalePixels(258), ScalePixels(98), ScalePixels(100), ScalePixels(23));
    connect(FolderButton, &QPushButton::clicked, this, [this] { FolderClicked(); });
    CancelButton = new QPushButton(this);
    CancelButton->setGeometry(ScalePixels(365), ScalePixels(98), ScalePixels(75), ScalePixels(23));
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClicked(); });
    // Open and Open folder stay hidden until a successful finish with a known file shows them.
    OpenButton->hide();
    FolderButton->hide();
}

void TXDownloadDlg::StartProgress(bool closeWhenDone, bool canOpen)
{
    // Per-download state is reset so nothing carries over from a previous run; because FileName is
    // cleared, Open is offered only if SetFileName runs again.
    CloseWhenDone = closeWhenDone;
    CanOpen = canOpen;
    Succeeded = false;
    FileName.clear();
    CloseBox->setText(Win1252ToQString(Text(Lg.Cap(xkey::DownloadCloseWhenDone), "Close this window when done")));
    CloseBox->setChecked(closeWhenDone);
    // The box is shown only when the caller did not already ask to close when done, letting the
    // user opt in.
    CloseBox->setVisible(!closeWhenDone);
    OpenButton->hide();
    FolderButton->hide();
    ProgressBar->setValue(0);
    StatusLabel->setText(Win1252ToQString(Text(Lg.Txt(xkey::DownloadWorking), "Working") + "..."));
    SpeedLabel->clear();
    FileLabel->SetCaption(std::string());
    CancelButton->setText(Win1252ToQString(Text(Lg.Cap(CapButtonCancel.Key), CapButtonCancel.English)));
    SetMarquee(true);
}

void TXDownloadDlg::FinishProgress(bool success)
{
    // A failure only ends the modal run through Close and leaves the controls as they were.
    SetMarquee(false);
    if (!success) {
        Close();
        return;
    }
    Succeeded = true;
    // CloseWhenDone, possibly changed through the box, ends the run with mrOk instead of showing
    // the done state.
    if (CloseWhenDone) {
        if (isVisible()) done(mrOk);
        return;
    }
    ProgressBar->setValue(1000);
    CloseBox->hide();
    StatusLabel->setText(Win1252ToQString(Text(Lg.Txt(xkey::DownloadDone), "Download complete.")));
    CancelButton->setText(Win1252ToQString(Text(Lg.Cap(xkey::DownloadClose), "Close")));
    // Both buttons need canOpen and a known file; Open is further limited by
    // MayOpenDownloadedFile, while Open folder is then always shown.
    if (CanOpen && !FileName.empty()) {
        OpenButton->setText(Win1252ToQString(Text(Lg.Cap(xkey::DownloadOpen), "Open")));
        OpenButton->setVisible(MayOpenDownloadedFile(FileName));
        FolderButton->setText(Win1252ToQString(Text(Lg.Cap(xkey::DownloadOpenFolder), "Open Folder")));
        FolderButton->show();
    }
}

void TXDownloadDlg::SetFileName(const std::string& name)
{
    FileName = name;
    FileLabel->SetCaption(name);
}

void TXDownloadDlg::SetStatusText(const std::string& text) { StatusLabel->setText(Win1252ToQString(text)); }

void TXDownloadDlg::SetSpeedText(const std::string& text) { SpeedLabel->setText(Win1252ToQString(text)); }

// Positions outside the range are clamped, so -5 shows 0 and 1500 shows 1000.
void TXDownloadDlg::SetProgressPosition(int32_t position) { ProgressBar->setValue(std::clamp(position, 0, 1000)); }

void TXDownloadDlg::SetMarquee(bool on) { ProgressBar->SetMarquee(on); }

void TXDownloadDlg::CancelClicked()
{
    // After success the button reads Close, so it ends the run with mrOk rather than cancelling.
    if (Succeeded) {
        if (isVisible()) done(mrOk);
        return;
    }
    // With an owning download dialog, the cancel is passed to it and it decides how the run ends;
    // without one, a visible window cancels itself.
    if (Dialog != nullptr)
        Dialog->CancelByUser();
    else if (isVisible())
        done(mrCancel);
}

// Esc and the close box take the same path as the button instead of QDialog's own reject.
void TXDownloadDlg::reject() { CancelClicked(); }

void TXDownloadDlg::OpenClicked()
{
    // The permission check is repeated at click time rather than relying on the button having been
    // shown; the file's folder is passed as the last argument.
    if (MayOpenDownloadedFile(FileName)) (void)ShellExec("open", FileName, std::string(), FolderOf(FileName));
}

void TXDownloadDlg::FolderClicked() { (void)ShellExec("open", FolderOf(FileName)); }

void InstallDownloadWindow()
{
    // Each window the engine makes is a TXDownloadDlg bound to its dialog, which is how Cancel
    // reaches CancelByUser.
    DownloadWindowFactory = [](TXCustomDownloadDialog& dialog) -> std::unique_ptr<TXDownloadWindow> {
        return std::unique_ptr<TXDownloadWindow>(TDFR::Create<TXDownloadDlg>(&dialog));
    };
    DownloadSaveFileProc = [](std::string& fileName, bool overwritePrompt) {
        TSaveDialog save;
        save.FileName = fileName;
        // Read-only hiding and sizing are always set; the overwrite prompt is added only when the
        // caller asks for it.
        save.Options = ofHideReadOnly | ofEnableSizing | (overwritePrompt ? TOpenOptions{ofOverwritePrompt} : TOpenOptions{0});
        // On cancel, fileName keeps the value it came in with.
        if (!save.Execute()) return false;
        fileName = save.FileName;
        return true;
    };
}
