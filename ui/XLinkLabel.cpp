/*
 * A clickable label that shows the shared link font, switching to the hot link font on mouse enter
 * and back on leave. A left-button release inside the label runs Click, which opens Link and then
 * calls OnClick.
 */
#include "ui/XLinkLabel.h"

#include <QMouseEvent>

#include "foundation/XShellUtils.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XQtFont.h"
#include "foundation/gui/XQtStrings.h"

TXLinkLabel::TXLinkLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(ScreenCursor(crHandPoint));
    SetLinkFont(false);
}

void TXLinkLabel::SetCaption(const std::string& caption)
{
    setText(Win1252ToQString(caption));
    adjustSize();
    // Reapplies the present hot state, which also resets the fixed height to one line of that
    // font.
    SetLinkFont(hot_);
}

void TXLinkLabel::Loaded() { SetLinkFont(false); }

void TXLinkLabel::SetLinkFont(bool hot)
{
    hot_ = hot;
    TXFont& font = hot ? XFontLinkHot() : XFontLink();
    const QFont qfont = FontToQFont(font);
    setFont(qfont);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, FontColor(font));
    setPalette(p);
    setFixedHeight(QFontMetrics(qfont).height());
}

void TXLinkLabel::Click()
{
    if (!Link.empty()) {
        // An "@" anywhere in Link picks the mail program.
        if (Link.find('@') != std::string::npos)
            SendMail(Link, std::string(), true);
        else
            OpenURL(Link, std::string(), true);
    }
    if (OnClick) OnClick(this);
}

void TXLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A press inside that is released outside the label opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
}

void TXLinkLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    SetLinkFont(true);
}

void TXLinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    SetLinkFont(false);
}
