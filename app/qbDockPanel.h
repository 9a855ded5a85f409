// The docking of the main window's centre: TDockPanel gives its bottom-docked children the
// height they have (a group panel that rolls itself up or down changes its own height), puts
// them one above the other from the bottom up, and lets the client child fill what is left.
// A docked child keeps its height when the panel is too low for all of them (the children
// then reach above the top, as an owner's caps are meant to prevent); only the client
// shrinks. TDockSplitter is the 6-pixel bar above a docked child that the user drags to
// change that child's height; OnMoved tells the owner. FillBelowStrip keeps a group panel's
// content below its caption strip; WholeRowHeight is the least height at which a group
// panel holding a report list shows the list's column titles and one whole row.
//
// The widgets are owned by their Qt parents. GUI thread only; nothing fails.
#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

class QTreeView;
class TXCustomGroupPanel;

class TDockPanel : public QFrame {
    Q_OBJECT
public:
    explicit TDockPanel(QWidget* parent = nullptr);

    // The child that fills the space the docked ones leave.
    void SetClient(QWidget* client);
    // Docks a child at the bottom, above those docked before it.
    void DockBottom(QWidget* child);
    // Lays the children out again.
    void Realign();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> client_;
    std::vector<QPointer<QWidget>> bottom_;
    bool aligning_ = false;
    bool alignAgain_ = false;
};

class TDockSplitter : public QFrame {
    Q_OBJECT
public:
    // Drags change the height of target (a bottom-docked sibling below the bar).
    TDockSplitter(QWidget* target, QWidget* parent);

    // The least height of the target, and the least height left above it for the client.
    int MinTargetHeight = 16;
    int MinClientHeight = 30;
    // After a drag changed the target's height.
    std::function<void(TDockSplitter* sender)> OnMoved;
    // Before a drag step: may change the new height or refuse the step (false).
    std::function<bool(TDockSplitter* sender, int& newHeight)> OnCanResize;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> target_;
    int pressY_ = -1;
    int pressHeight_ = 0;
};

// Places content below panel's strip, filling the rest of the panel, now and whenever the
// panel changes size.
void FillBelowStrip(TXCustomGroupPanel* panel, QWidget* content);

// The height of a row of a report list as the style draws one with text, a 16 x 16 image
// and a check box, and the grid line below it: the rows of the main window's lists.
int ListRowHeight(const QTreeView& list);
// Makes list's rows at least ListRowHeight high, whatever their first row holds, so that a
// row's check box shows whole.
void KeepStyleRowHeight(QTreeView& list);

// The least height of panel, holding list below its strip, that shows the list's column
// titles and one whole row of text, image and check box
// above the horizontal scroll bar.
int WholeRowHeight(const TXCustomGroupPanel& panel, const QTreeView& list);
// The same for the list alone (its frame, column titles, one row and the scroll bar).
int ListWholeRowHeight(const QTreeView& list);
