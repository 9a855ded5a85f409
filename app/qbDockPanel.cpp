/*
 * Lays out a panel's children: those docked at the bottom are stacked upward from the panel's
 * lower edge at their own heights, and the client gets what is left above them. Realign runs from
 * SetClient, DockBottom, the panel's own resize and the event filter on each docked child, and
 * aligning_ and alignAgain_ keep a nested call from laying out twice at once. TDockSplitter's
 * press records the pointer and the target's height, each move turns the distance dragged into a
 * new target height, and release ends the drag. The helpers below keep a group panel's content
 * under its strip and measure report-list rows from the style.
 */
#include "app/qbDockPanel.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

#include "ui/XPanels.h"

TDockPanel::TDockPanel(QWidget* parent) : QFrame(parent) {}

void TDockPanel::SetClient(QWidget* client)
{
    client_ = client;
    Realign();
}

void TDockPanel::DockBottom(QWidget* child)
{
    bottom_.emplace_back(child);
    // The filter lets the panel see the child's own Resize, Show and Hide events, so a child that
    // changes itself moves the others.
    child->installEventFilter(this);
    Realign();
}

void TDockPanel::Realign()
{
    // A child may change its height while the others are placed (an owner reacting to a
    // resize): the placing then runs again, a few times at most.
    if (aligning_) {
        // A nested call, such as a child resizing itself inside setGeometry below, only asks the
        // running loop for one more pass.
        alignAgain_ = true;
        return;
    }
    aligning_ = true;
    // Four passes at most, so children that keep changing their heights cannot keep the loop
    // running.
    for (int pass = 0; pass < 4; ++pass) {
        alignAgain_ = false;
        // bottom is the top edge of the last placed child; with a panel 400 high and children 100
        // and 50 high, they go to y 300 and y 250, and the client gets a height of 250.
        int bottom = height();
        for (const QPointer<QWidget>& child : bottom_) {
            // Deleted children (the QPointer is then null) and hidden ones take no room.
            if (!child || child->isHidden()) continue;
            const int h = child->height();
            child->setGeometry(0, bottom - h, width(), h);
            bottom -= h;
        }
        // When the children are taller than the panel, bottom is negative and the client's height
        // is held at 0.
        if (client_) client_->setGeometry(0, 0, width(), std::max(0, bottom));
        if (!alignAgain_) break;
    }
    aligning_ = false;
}

void TDockPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Realign();
}

bool TDockPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A docked child that changed its own height (rolled up or down, or dragged) moves the rest.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide) Realign();
    return QFrame::eventFilter(watched, event);
}

TDockSplitter::TDockSplitter(QWidget* target, QWidget* parent) : QFrame(parent), target_(target)
{
    setFixedHeight(6);
    resize(width(), 6);
    setCursor(Qt::SplitVCursor);
    setFrameShape(QFrame::NoFrame);
}

void TDockSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !target_) return;
    // Screen coordinates, so that the bar moving under the pointer does not shift the reference
    // point.
    pressY_ = event->globalPosition().toPoint().y();
    pressHeight_ = target_->height();
}

void TDockSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (pressY_ < 0 || !target_) return;
    // room is the parent's height less the bar and the client's least height (500 - 6 - 30 = 464);
    // without a parent it is the height at the press.
    const int room = parentWidget() ? parentWidget()->height() - height() - MinClientHeight : pressHeight_;
    // The target lies below the bar, so dragging up grows it: pressed at y 600 with height 100 and
    // moved to y 560, h is 140.
    int h = pressHeight_ + (pressY_ - event->globalPosition().toPoint().y());
    // std::max is applied last, so MinTargetHeight wins when room is smaller than it.
    h = std::max(MinTargetHeight, std::min(h, room));
    // The handler may change h through its reference after the clamp; its value is not clamped
    // again.
    if (OnCanResize && !OnCanResize(this, h)) return;
    if (h == target_->height()) return;
    target_->resize(target_->width(), h);
    if (OnMoved) OnMoved(this);
}

// Any button's release ends the drag; moves are ignored until the next left press.
void TDockSplitter::mouseReleaseEvent(QMouseEvent*) { pressY_ = -1; }

namespace {

class TStripFiller : public QObject {
public:
    TStripFiller(TXCustomGroupPanel* panel, QWidget* content) : QObject(panel), panel_(panel), content_(content)
    {
        panel->installEventFilter(this);
        Place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) Place();
        return QObject::eventFilter(watched, event);
    }

private:
    void Place()
    {
        // content_ is a QPointer, so once the content is deleted the panel's resizes place
        // nothing.
        if (!content_) return;
        const int top = panel_->StripHeight();
        content_->setGeometry(0, top, panel_->width(), std::max(0, panel_->height() - top));
        panel_->Strip()->resize(panel_->width(), top);
    }
    TXCustomGroupPanel* panel_;
    QPointer<QWidget> content_;
};

}  // namespace

void FillBelowStrip(TXCustomGroupPanel* panel, QWidget* content)
{
    content->setParent(panel);
    new TStripFiller(panel, content);
}

int ListRowHeight(const QTreeView& list)
{
    QStyle* style = list.style();
    QStyleOptionViewItem row;
    row.initFrom(&list);
    row.font = list.font();
    row.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                   QStyleOptionViewItem::HasCheckIndicator;
    row.text = QStringLiteral("Wg");
    // An invalid icon size falls back to 16 x 16.
    row.decorationSize = list.iconSize().isValid() ? list.iconSize() : QSize(16, 16);
    // The grid line below the row's text.
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), &list).height() + 1;
}

namespace {

class TStyleRowHeight : public QStyledItemDelegate {
public:
    explicit TStyleRowHeight(QTreeView* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is raised to the style's row height; the width stays the delegate's own.
        return {size.width(), std::max(size.height(), ListRowHeight(*list_))};
    }

private:
    QTreeView* list_;
};

}  // namespace

void KeepStyleRowHeight(QTreeView& list) { list.setItemDelegate(new TStyleRowHeight(&list)); }

int WholeRowHeight(const TXCustomGroupPanel& panel, const QTreeView& list)
{
    return panel.StripHeight() + ListWholeRowHeight(list);
}

int ListWholeRowHeight(const QTreeView& list)
{
    const int rowHeight = ListRowHeight(list);
    // A list with small images keeps its titles high enough for a sort mark.
    const QHeaderView* titles = list.header();
    // The larger of the header's size hint and its minimum height.
    const int titleHeight = std::max(titles->sizeHint().height(), titles->minimumHeight());

    const int scrollBar = list.horizontalScrollBar()->sizeHint().height();
    // With a frame of 1, titles 24, a row 22 and a scroll bar 16, the height is 2 + 24 + 22 + 16 =
    // 64.
    return 2 * list.frameWidth() + titleHeight + rowHeight + scrollBar;
}
