/*
 * Shared Qt pieces of the wizard windows: a header panel that draws the caption twice (a shadow
 * label offset by one pixel) with an optional picture at the right, helpers that build the
 * fixed-size frame and its labels and buttons, and a window base class. The base class shares
 * busy_ and stopPending_: while busy_ is set, close requests are ignored and stop signals are
 * deferred, and RunEnded replays a deferred stop. CloseRunningCopies asks running copies to close,
 * then polls their mutexes while events keep flowing, and asks the user until the mutexes are gone
 * or the user gives up.
 */
#include "installer/gui/KvWizardParts.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/XStreams.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"
#include "installer/KvXMacros.h"
#include "shared/KvMessageBox.h"
#include "shared/KvShellUtils.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"

namespace kvinst {

namespace {

constexpr int32_t kExclamationIcon = 32515;
constexpr int kHeaderHeight = 58;
constexpr int kMutexPollMs = 50;

// Waits up to waitMs with window events flowing; returns early once no mutex of names is
// held any more.
void WaitForRelease(const std::string& names, int waitMs)
{
    // A zero or negative wait returns at once, without polling, even while a mutex is still held.
    if (waitMs <= 0) return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The single-shot deadline always ends the loop, and the poll may end it sooner; both timers
    // are locals, so nothing fires after exec returns.
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The names are expanded again on each poll, every 50 ms.
        if (!AnyMutexExists(ExpandMacros(names))) loop.quit();
    });
    deadline.start(waitMs);
    poll.start(kMutexPollMs);
    loop.exec();
}

}  // namespace

QString Word(const char* key) { return Win1252ToQString(CurrentLanguage.GetWord(key)); }

TKvWizardHeader::TKvWizardHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName("HeaderPanel");
    setAutoFillBackground(true);
    setFixedHeight(kHeaderHeight);
    QFont font = this->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    PageShLabel = new QLabel(this);
    PageShLabel->setObjectName("PageShLabel");
    PageShLabel->setFont(font);
    PageLabel = new QLabel(this);
    PageLabel->setObjectName("PageLabel");
    PageLabel->setFont(font);
    Picture = new QLabel(this);
    Picture->setObjectName("HeaderPicture");
    Picture->hide();
}

void TKvWizardHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A hidden picture takes no width. For example, width 540 and a 100-pixel picture give labels
    // 416 wide starting at x=12, with the picture at x=440.
    const int pictureWidth = Picture->isHidden() ? 0 : Picture->sizeHint().width();
    const int labelWidth = width() - pictureWidth - 24;
    PageLabel->setGeometry(12, 0, labelWidth, height());
    // The shadow sits one pixel right and down. It was created before PageLabel, so it is stacked
    // beneath it.
    PageShLabel->setGeometry(13, 1, labelWidth, height());
    Picture->setGeometry(width() - pictureWidth, 0, pictureWidth, height());
}

void TKvWizardHeader::SetCaption(const QString& caption)
{
    PageLabel->setText(caption);
    PageShLabel->setText(caption);
}

void TKvWizardHeader::SetColors(int32_t color1, int32_t color3, int32_t color4)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(static_cast<TColor>(color1)));
    setPalette(p);
    // color3 goes to the caption label and color4 to its shadow.
    for (auto [label, color] : {std::pair{PageLabel, color3}, std::pair{PageShLabel, color4}}) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, ColorToQColor(static_cast<TColor>(color)));
        label->setPalette(lp);
    }
}

void TKvWizardHeader::SetPicture(const TMemoryStream& picture)
{
    const std::string& bytes = picture.DataString();
    if (bytes.empty()) return;
    QPixmap pixmap;
    if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()))) return;
    // Pictures are only scaled down to the panel height; smaller ones keep their size.
    if (pixmap.height() > height()) pixmap = pixmap.scaledToHeight(height(), Qt::SmoothTransformation);
    Picture->setPixmap(pixmap);
    Picture->show();
    // Showing the picture changes the label widths, so the layout is redone now rather than at the
    // next resize.
    resizeEvent(nullptr);
}

void LayOutWizard(QWidget* window, QWidget* header, QStackedWidget* notebook, const std::vector<QPushButton*>& buttons)
{
    auto* line = new QFrame(window);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(10, 0, 10, 10);
    row->addStretch(1);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The 10-pixel gap goes only before the last button, and only when there is more than one.
        if (i + 1 == buttons.size() && i > 0) row->addSpacing(10);
        row->addWidget(buttons[i]);
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(notebook, 1);
    layout->addWidget(line);
    layout->addLayout(row);
    window->setFixedSize(540, 400);
}

QPushButton* WizardButton(QWidget* window, const char* name)
{
    auto* button = new QPushButton(window);
    button->setObjectName(name);
    return button;
}

QLabel* WrappedLabel(QWidget* parent, bool title)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (title) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.3);
        label->setFont(font);
    }
    return label;
}

void CentreOnScreen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r = window->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    window->move(r.topLeft());
}

TKvWizardWindow::TKvWizardWindow(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
}

void TKvWizardWindow::closeEvent(QCloseEvent* event)
{
    // During a run, closing is refused outright; CloseRequested is never consulted.
    if (busy_) {
        event->ignore();
        return;
    }
    CloseRequested(event);
}

void TKvWizardWindow::StopRequested()
{
    if (busy_) {
        stopPending_ = true;
        return;
    }
    TerminateProgram(StopStatus());
}

void TKvWizardWindow::RunEnded()
{
    // The pending flag is cleared before replaying the stop, so one deferred signal ends the
    // program at most once.
    if (!stopPending_) return;
    stopPending_ = false;
    StopRequested();
}

void TKvWizardWindow::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is masked out, so keypad Enter counts as a plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            Cancel();
            return;
        }
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // When a button has focus, Enter is left to that button instead of triggering Next.
        if (enter && !qobject_cast<QAbstractButton*>(focusWidget()) && NextButton && NextButton->isVisible() &&
            NextButton->isEnabled()) {
            NextButton->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void OpenLink(const std::string& url)
{
    // "mailto:" is searched for anywhere in the address, not only at its start.
    if (url.find("mailto:") != std::string::npos)
        kv::SendMail(url, "", true);
    else
        kv::OpenURL(url, "", true);
}

bool CloseRunningCopies(const std::string& mutexNames, const std::string& windowTitles, const std::string& programName,
                        const std::function<void()>& onClosing, int waitMs)
{
    // When no mutex is held, the function returns at once without notifying or closing any window.
    if (!AnyMutexExists(ExpandMacros(mutexNames))) return true;
    if (!windowTitles.empty()) {
        if (onClosing) onClosing();
        CloseRunningPrograms(windowTitles);
        WaitForRelease(mutexNames, waitMs);
    }
    // The loop repeats the check after each OK; only a dialog result of 2 leaves it, with false.
    // Both format arguments are the program name.
    while (AnyMutexExists(ExpandMacros(mutexNames))) {
        const std::string text = SafeFormat(CurrentLanguage.GetWord(kvres::MsgUnableCloseApplication), programName,
                                            programName);
        if (MessageDialog(text, CurrentLanguage.GetWord(kvres::CapWarning), kExclamationIcon, 0,
                          KvMsgButtonsOKCancel) == 2)
            return false;
    }
    return true;
}

}  // namespace kvinst
