// What the setup and uninstall windows share: their common base (the frame's parts and the
// close and key rules), the header panel (picture, page caption and its shadow), the texts of
// the current language as QString, the colours and picture of a setup, the opening of links
// of their rich-text boxes, and the closing of running copies of the product before files are
// replaced or removed.
// GUI thread only. Nothing throws; failures are shown through MessageDialog.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "installer/gui/KvInstApp.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStackedWidget;
class TMemoryStream;

namespace kvinst {

// The current language's text of a key.
QString Word(const char* key);

// The header of a wizard page: a panel with the caption drawn twice (a shadow label behind
// the caption label, one pixel down and right) and a picture at the right.
class TKvWizardHeader : public QWidget {
    Q_OBJECT
public:
    explicit TKvWizardHeader(QWidget* parent = nullptr);
    // Both labels show the caption.
    void SetCaption(const QString& caption);
    // The panel takes color1, the caption color3, the shadow color4 (class-library colours).
    void SetColors(int32_t color1, int32_t color3, int32_t color4);
    // The picture (a BMP, PNG or JPEG file's bytes); an empty or unreadable stream keeps the
    // panel without one.
    void SetPicture(const TMemoryStream& picture);

    QLabel* PageLabel = nullptr;
    QLabel* PageShLabel = nullptr;
    QLabel* Picture = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The base of the setup and uninstall windows: a top-level window with the header, the
// notebook, Next and Cancel. While a run is in progress (Busy) a close request is ignored
// without a question, as the runs cannot stop halfway; otherwise CloseRequested decides. For
// keys no control of the window took, without modifiers: Esc is Cancel; Return and Enter
// press Next when it is shown and enabled, unless a button has the focus (it answers Space).
// A stop signal ends the program without a question once no run is in progress.
class TKvWizardWindow : public QWidget {
    Q_OBJECT
public:
    virtual void Cancel() = 0;
    bool Busy() const { return busy_; }
    // A stop signal (SIGTERM, SIGINT, SIGHUP) came: the program ends with StopStatus, nothing
    // asked and nothing started. One that comes during a run takes effect once the run has
    // ended and shown its page (RunEnded), so a finished run ends as finished.
    void StopRequested();

    // How long a run waits for running copies to end after the close request.
    int CloseWaitMs = 6000;
    TKvWizardHeader* Header = nullptr;
    QStackedWidget* Notebook = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    explicit TKvWizardWindow(QWidget* parent);
    // A close request while no run is in progress.
    virtual void CloseRequested(QCloseEvent* event) = 0;
    void closeEvent(QCloseEvent* event) final;
    void keyPressEvent(QKeyEvent* event) override;
    // The status the program ends with when it ends now, no run in progress: on the finish
    // page the one Finish gives; before it kvExitCancelled.
    virtual TKvExitCode StopStatus() const = 0;
    // A run has ended (busy_ is false again) and the page after it is shown: a stop signal that
    // came meanwhile ends the program now.
    void RunEnded();

    // True while running copies are closed or a run is in progress.
    bool busy_ = false;

private:
    bool stopPending_ = false;
};

// The frame of a wizard window (fixed size): the header on top, the notebook, a line, and the
// buttons at the bottom right, a gap before the last (Cancel).
void LayOutWizard(QWidget* window, QWidget* header, QStackedWidget* notebook, const std::vector<QPushButton*>& buttons);
// A button of the wizard's bottom row.
QPushButton* WizardButton(QWidget* window, const char* name);
// A label that wraps its text, aligned top left; with title, in a larger bold font.
QLabel* WrappedLabel(QWidget* parent, bool title = false);
// Moves the window to the middle of the primary screen.
void CentreOnScreen(QWidget* window);

// A link clicked in a rich-text box: an address holding "mailto:" opens a mail with
// SendMail, any other goes to OpenURL (web addresses only); a failure is shown.
void OpenLink(const std::string& url);

// Closes running copies of the product before the run: when a mutex of ExpandMacros(
// mutexNames) is held and windowTitles is not empty, onClosing() runs (the window shows
// CapClosing + " " + programName), the close request goes to the windows of those titles,
// and the program waits up to waitMs while window events flow (less once no mutex is held any
// more). Then, as long as a mutex is held, MsgUnableCloseApplication asks (CapWarning,
// exclamation icon, OK and Cancel, OK first): OK tests again, Cancel answers false (the caller
// ends the program). True when nothing of them runs any more.
bool CloseRunningCopies(const std::string& mutexNames, const std::string& windowTitles, const std::string& programName,
                        const std::function<void()>& onClosing, int waitMs);

}  // namespace kvinst
