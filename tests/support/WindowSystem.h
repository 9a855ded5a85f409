// Test support for window tests: events as the window system delivers them (spontaneous),
// which the program's own calls never produce. The close box is a close request delivered
// to the widget's window by the window system; off screen there is no window manager, so the
// test delivers it the way the platform layer would.
#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace qbtest {

namespace detail {
// Reaches the event loop's own delivery of spontaneous events. An explicit instantiation may
// name a private member, so this needs no change to Qt.
template <auto Member>
struct SpontaneousSender {
    friend auto SpontaneousSend() { return Member; }
};
auto SpontaneousSend();
template struct SpontaneousSender<&QCoreApplication::sendSpontaneousEvent>;
}  // namespace detail

// The close box of a shown top-level widget. True when the window accepted the close.
inline bool ClickCloseBox(QWidget& widget)
{
    QWindow* window = widget.windowHandle();
    if (!window) return false;
    QCloseEvent close;
    detail::SpontaneousSend()(window, &close);
    return close.isAccepted();
}

// A key press and release as the keyboard delivers them, to the focus widget of the window
// (or the window itself).
inline void PressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    detail::SpontaneousSend()(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    detail::SpontaneousSend()(target, &release);
}

}  // namespace qbtest
