// TXHintWindow: the tool-tip window of the program, once InstallHintWindow has made it the
// application's hint window: the theme's tool-tip panel with the hint text in the tool-tip
// colour, word-wrapped, inset 4 pixels left and 2 at the top, the rectangle 4 pixels wider
// than the text and, when shown, 4 pixels taller, moved inside the screen. A hint that reads
// as rich text ("<qt>...", tags) is shown rendered, as Qt's own tool tips show it.
//
// It goes as a tool tip goes: when the mouse leaves the control it belongs to, on a mouse
// click, a key or the wheel anywhere in the program, when its control is hidden, and after
// its time-out (10 seconds, longer for long texts). GUI thread only.
#pragma once

#include <QPointer>
#include <QRect>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

class TXHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TXHintWindow(QWidget* parent = nullptr);
    ~TXHintWindow() override;

    // The rectangle (at 0, 0) the hint needs, its text wrapped at maxWidth.
    QRect CalcHintRect(int maxWidth, const std::string& hint) const;
    // Shows the hint in rect (global coordinates), 4 pixels taller, kept inside its screen;
    // it hides when the mouse leaves owner (when given) and by the rules above.
    void ActivateHint(QRect rect, const std::string& hint, QWidget* owner = nullptr);
    // The text as the user reads it (rich text without its markup).
    QString Text() const;
    // The control the shown hint belongs to (null when none or gone).
    QWidget* Owner() const { return owner_; }
    // How long a hint of that text stays up: 10 s, plus 40 ms per character over 100.
    static int HideTimeoutFor(const QString& text);
    // The time-out of the shown hint (tests shorten it).
    QTimer& HideTimer() { return hideTimer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The document of a rich-text hint, at the hint's font; null for plain text.
    std::unique_ptr<QTextDocument> RichDocument(const QString& text) const;

    QString text_;
    std::unique_ptr<QTextDocument> rich_;
    QPointer<QWidget> owner_;
    QTimer hideTimer_;
    bool watching_ = false;
};

// Makes TXHintWindow show the application's tool tips (TXApplication asks for it).
void InstallHintWindow();
bool HintWindowInstalled();
// The one hint window (made on first use; nullptr before InstallHintWindow).
TXHintWindow* ApplicationHintWindow();
