/*
 * Writes a plain-text report of the visible top-level windows and their controls to the file that
 * the WidgetStateVariable environment variable names. An application-wide event filter notices
 * shows, hides, enabling, title, activation, focus and parent changes, and starts a zero-delay
 * single-shot timer. The timer rebuilds the report with WidgetStateText and writes it only when it
 * differs from the last text written. Each record is one line of tab-separated fields.
 */
#include "foundation/gui/XWidgetState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include "foundation/gui/XTextBreaks.h"
#include "platform/PlatformFiles.h"

namespace {

// A field of a record: tabs and line breaks would split it.
std::string Field(const QString& text)
{
    QString t = text;
    // "Open\nFile" becomes "Open File", so the text stays one field of one line.
    t.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
    return t.toStdString();
}

// A button's text without its accelerator marks, or a label's text (what a message box says)
// without the breaks that wrap a long word.
QString ControlText(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) return WithoutZeroWidthBreaks(label->text());
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button) return {};
    // "Save && &Close" becomes "Save & Close": each doubled ampersand is parked as U+0001 while
    // the single ones are removed.
    QString text = button->text();
    // "&&" is a literal ampersand, a single "&" marks the accelerator.
    text.replace("&&", QString(QChar(0x1))).remove('&').replace(QChar(0x1), "&");
    return text;
}

void AddControls(std::string& out, const std::string& title, const QWidget* window)
{
    const QWidget* focus = QApplication::focusWidget();
    // findChildren searches all descendants; hidden ones and nested windows are skipped, and only
    // named widgets or buttons are listed.
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        const bool button = qobject_cast<const QAbstractButton*>(w) != nullptr;
        if (w->objectName().isEmpty() && !button) continue;
        // x and y are measured from the top-level window's origin.
        const QPoint at = w->mapTo(window, QPoint(0, 0));
        out += "control\t" + title + '\t' + Field(w->objectName()) + '\t' + w->metaObject()->className() + '\t' +
               Field(ControlText(w)) + '\t' + (w->isEnabled() ? "1" : "0") + '\t' + (w == focus ? "1" : "0") + '\t' +
               std::to_string(at.x()) + '\t' + std::to_string(at.y()) + '\t' + std::to_string(w->width()) + '\t' +
               std::to_string(w->height()) + '\n';
    }
}

// Replaces the report; one that cannot be written is left for the next change.
void Replace(const std::string& path, const std::string& text)
{
    std::string error;
    (void)platform::WriteFileAtomic(path, text, 0600, error);
}

class TWidgetStateReport : public QObject {
public:
    TWidgetStateReport(std::string path, QObject* parent) : QObject(parent), path_(std::move(path))
    {
        timer_.setSingleShot(true);
        // A zero interval fires once the event loop is free again, so a burst of events gives one
        // rebuild; starting the timer here writes the first report.
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const std::string text = WidgetStateText();
            if (text != written_) Replace(path_, written_ = text);
        });
        timer_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::EnabledChange:
        case QEvent::WindowTitleChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::ParentChange:
            // A running timer already covers this event.
            if (!timer_.isActive()) timer_.start();
            break;
        default:
            break;
        }
        // Events are only observed, never consumed.
        return QObject::eventFilter(watched, event);
    }

private:
    std::string path_;
    std::string written_;
    QTimer timer_;
};

}  // namespace

std::string WidgetStateText()
{
    std::string out;
    const QWidget* active = QApplication::activeWindow();
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        const std::string title = Field(window->windowTitle());
        out += "window\t" + title + '\t' + (window == active ? "1" : "0") + '\n';
        AddControls(out, title, window);
    }
    return out;
}

void InstallWidgetStateReport()
{
    static bool installed = false;
    const char* path = std::getenv(WidgetStateVariable);
    // Runs at most once, and only with a non-empty path and an application object; the report is
    // parented to qApp and is deleted with it.
    if (installed || !path || !*path || !qApp) return;
    installed = true;
    qApp->installEventFilter(new TWidgetStateReport(path, qApp));
}
