/*
 * Shows a hint in a frameless tool-tip window, as word-wrapped plain text or, when the text looks
 * like rich text, as a rendered QTextDocument. ActivateHint converts the text, builds the
 * document, keeps the rectangle inside a screen, installs an application-wide event filter and
 * starts a single-shot timer. Every way the window goes (the timer, input seen by the filter, the
 * owner leaving or hiding) ends in hide(), and hideEvent undoes the filter, the timer and the
 * owner. CalcHintRect leaves room for the insets paintEvent draws at.
 */
#include "foundation/gui/XHintWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

#include "foundation/gui/XQtStrings.h"

namespace {

// InsetLeft and InsetTop place the text inside the panel; ExtraWidth widens every measured
// rectangle, and ExtraHeight is added by ActivateHint.
constexpr int InsetLeft = 4, InsetTop = 2, ExtraWidth = 4, ExtraHeight = 4;
constexpr int TextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// Set by InstallHintWindow and never cleared; ApplicationHintWindow makes no window until it is
// set.
bool installed = false;

}  // namespace

TXHintWindow::TXHintWindow(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // Showing must not take the focus from the window the user is typing in, and clicks go through
    // to the widgets below, where the filter sees them.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
    hideTimer_.setSingleShot(true);
    // hide() runs hideEvent, which does the rest of the clean-up.
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

TXHintWindow::~TXHintWindow()
{
    // qApp is tested because the application object may be gone before this window is.
    if (watching_ && qApp) qApp->removeEventFilter(this);
}

std::unique_ptr<QTextDocument> TXHintWindow::RichDocument(const QString& text) const
{
    // Plain text yields null, and callers then measure and paint with QFontMetrics instead.
    if (!Qt::mightBeRichText(text)) return nullptr;
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font());
    // Zero margin so the document starts exactly at the insets paintEvent translates to.
    document->setDocumentMargin(0);
    document->setHtml(text);
    return document;
}

QRect TXHintWindow::CalcHintRect(int maxWidth, const std::string& hint) const
{
    const QString text = Win1252ToQString(hint);
    QSize size;
    if (const auto document = RichDocument(text)) {
        // Laid out at maxWidth first so idealWidth is the widest wrapped line; then narrowed to
        // it, so a short hint is not maxWidth wide (maxWidth 300, ideal 120: width 120).
        document->setTextWidth(maxWidth);
        document->setTextWidth(std::min(qreal(maxWidth), document->idealWidth()));
        size = document->size().toSize();
    } else {
        // The huge height leaves only the width to limit the wrapping.
        size = QFontMetrics(font()).boundingRect(QRect(0, 0, maxWidth, 1 << 20), TextFlags, text).size();
    }
    // A 100 x 16 text gives a 108 x 18 rectangle.
    return QRect(0, 0, size.width() + InsetLeft + ExtraWidth, size.height() + InsetTop);
}

// Counts characters, not pixels: 100 characters give 10000 ms, 250 give 10000 + 40 * 150 = 16000
// ms.
int TXHintWindow::HideTimeoutFor(const QString& text) { return 10000 + 40 * std::max<int>(0, text.size() - 100); }

// Rich text is counted without its markup, so tags do not lengthen the time-out.
QString TXHintWindow::Text() const { return rich_ ? rich_->toPlainText() : text_; }

void TXHintWindow::ActivateHint(QRect rect, const std::string& hint, QWidget* owner)
{
    text_ = Win1252ToQString(hint);
    rich_ = RichDocument(text_);
    owner_ = owner;
    rect.setHeight(rect.height() + ExtraHeight);
    // When no screen contains the top-left, the primary screen is used; with neither, the
    // rectangle stays as given.
    if (const QScreen* screen = QGuiApplication::screenAt(rect.topLeft()) ? QGuiApplication::screenAt(rect.topLeft())
                                                                          : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Right and bottom are pulled in first, then left and top, so a rectangle larger than the
        // screen ends with its top-left corner on the screen.
        if (rect.right() > area.right()) rect.moveRight(area.right());
        if (rect.bottom() > area.bottom()) rect.moveBottom(area.bottom());
        if (rect.left() < area.left()) rect.moveLeft(area.left());
        if (rect.top() < area.top()) rect.moveTop(area.top());
    }
    // The document wraps at the same width CalcHintRect measured it with.
    if (rich_) rich_->setTextWidth(rect.width() - InsetLeft - ExtraWidth);
    setGeometry(rect);
    // The filter is installed only once, however many hints are activated while the window is up.
    if (!watching_) {
        qApp->installEventFilter(this);
        watching_ = true;
    }
    // Each activation restarts the time-out, measured on the new text.
    hideTimer_.start(HideTimeoutFor(Text()));
    show();
    // A window that was already visible must repaint with the new text.
    update();
}

void TXHintWindow::hideEvent(QHideEvent* event)
{
    hideTimer_.stop();
    if (watching_) {
        qApp->removeEventFilter(this);
        watching_ = false;
    }
    owner_ = nullptr;
    QWidget::hideEvent(event);
}

// Only observes: returning false lets every event reach its own target.
bool TXHintWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ApplicationDeactivate:
        hide();
        break;
    // These arrive for any widget, so only the owner or its top-level window hides the hint.
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        // The control the hint belongs to, or the window that holds it.
        if (owner_ && watched->isWidgetType() &&
            (watched == owner_ || static_cast<QWidget*>(watched) == owner_->window()))
            hide();
        break;
    default:
        break;
    }
    return false;
}

void TXHintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    panel.initFrom(this);
    // The theme's tool-tip background comes first; the text is drawn over it.
    style()->drawPrimitive(QStyle::PE_PanelTipLabel, &panel, &painter, this);
    const QColor ink = palette().color(QPalette::ToolTipText);
    if (rich_) {
        painter.translate(InsetLeft, InsetTop);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        // The document layout draws with the palette's Text colour, so it is set to the tool-tip
        // text colour.
        context.palette.setColor(QPalette::Text, ink);
        rich_->documentLayout()->draw(&painter, context);
        return;
    }
    painter.setPen(ink);
    painter.drawText(rect().adjusted(InsetLeft, InsetTop, 0, 0), TextFlags, text_);
}

void InstallHintWindow() { installed = true; }

bool HintWindowInstalled() { return installed; }

TXHintWindow* ApplicationHintWindow()
{
    // QPointer becomes null if the window is deleted, and the next call then makes a new one.
    static QPointer<TXHintWindow> window;
    if (!installed) return nullptr;
    if (!window) window = new TXHintWindow();
    return window;
}
