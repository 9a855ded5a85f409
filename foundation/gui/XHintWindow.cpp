#include "foundation/gui/XHintWindow.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include "foundation/gui/XQtStrings.h"

namespace {

constexpr int InsetLeft = 4, InsetTop = 2, ExtraWidth = 4, ExtraHeight = 4;
constexpr int TextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

bool installed = false;

}  // namespace

TXHintWindow::TXHintWindow(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
}

QRect TXHintWindow::CalcHintRect(int maxWidth, const std::string& hint) const
{
    const QRect text = QFontMetrics(font()).boundingRect(QRect(0, 0, maxWidth, 1 << 20), TextFlags,
                                                         Win1252ToQString(hint));
    return QRect(0, 0, text.width() + InsetLeft + ExtraWidth, text.height() + InsetTop);
}

void TXHintWindow::ActivateHint(QRect rect, const std::string& hint)
{
    text_ = Win1252ToQString(hint);
    rect.setHeight(rect.height() + ExtraHeight);
    if (const QScreen* screen = QGuiApplication::screenAt(rect.topLeft()) ? QGuiApplication::screenAt(rect.topLeft())
                                                                          : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        if (rect.right() > area.right()) rect.moveRight(area.right());
        if (rect.bottom() > area.bottom()) rect.moveBottom(area.bottom());
        if (rect.left() < area.left()) rect.moveLeft(area.left());
        if (rect.top() < area.top()) rect.moveTop(area.top());
    }
    setGeometry(rect);
    show();
    update();
}

void TXHintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    panel.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelTipLabel, &panel, &painter, this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(rect().adjusted(InsetLeft, InsetTop, 0, 0), TextFlags, text_);
}

void InstallHintWindow() { installed = true; }

bool HintWindowInstalled() { return installed; }

TXHintWindow* ApplicationHintWindow()
{
    static QPointer<TXHintWindow> window;
    if (!installed) return nullptr;
    if (!window) window = new TXHintWindow();
    return window;
}
