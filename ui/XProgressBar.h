// TXProgressBar: a progress bar with a marquee mode (a busy indicator while Active), and
// TXStatusBar, a status bar of panels side by side that reports each panel's rectangle, so
// PlaceControlOnStatusPanel can put a control (the main window's progress bar) inside one.
// GUI thread only.
#pragma once

#include <QProgressBar>
#include <QWidget>

#include <string>
#include <vector>

class TXProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TXProgressBar(QWidget* parent = nullptr);

    bool Marquee() const { return marquee_; }
    void SetMarquee(bool value);
    bool Active() const { return active_; }
    void SetActive(bool value);
    // The range shown while not busy.
    void SetRange(int minimum, int maximum);
    // True while the bar shows the busy indicator (Marquee and Active).
    bool Busy() const { return marquee_ && active_; }

private:
    void Apply();

    bool marquee_ = false;
    bool active_ = false;
    int min_ = 0;
    int max_ = 100;
};

class TXStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TXStatusBar(QWidget* parent = nullptr);

    struct TPanel {
        std::string Text;
        int Width = 50;  // the last panel takes the rest of the bar
    };
    int AddPanel(const std::string& text, int width);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    TPanel& Panel(int index) { return panels_.at(static_cast<size_t>(index)); }
    void SetPanelText(int index, const std::string& text);
    // The panel's rectangle inside the bar (inside its frame); empty for an unknown index.
    QRect PanelRect(int index) const;

    QSize sizeHint() const override;
    // A layout never makes the bar lower than a line of its text (its panels may narrow).
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TPanel> panels_;
};

// Makes the status bar the control's parent and gives the control exactly the panel's
// rectangle.
void PlaceControlOnStatusPanel(QWidget& control, TXStatusBar& statusBar, int panelIndex);
