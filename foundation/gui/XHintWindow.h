// TXHintWindow: the tool-tip window of the program, once InstallHintWindow has made it the
// application's hint window: the theme's tool-tip panel with the hint text in the tool-tip
// colour, word-wrapped, inset 4 pixels left and 2 at the top, the rectangle 4 pixels wider
// than the text and, when shown, 4 pixels taller, moved inside the screen. Plain text only.
// GUI thread only.
#pragma once

#include <QRect>
#include <QWidget>

#include <string>

class TXHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TXHintWindow(QWidget* parent = nullptr);

    // The rectangle (at 0, 0) the hint needs, its text wrapped at maxWidth.
    QRect CalcHintRect(int maxWidth, const std::string& hint) const;
    // Shows the hint in rect (global coordinates), 4 pixels taller, kept inside its screen.
    void ActivateHint(QRect rect, const std::string& hint);
    const QString& Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// Makes TXHintWindow show the application's tool tips (TXApplication asks for it).
void InstallHintWindow();
bool HintWindowInstalled();
// The one hint window (made on first use; nullptr before InstallHintWindow).
TXHintWindow* ApplicationHintWindow();
