// Test support for modal windows: acts on a window once it is the active modal window (the
// test's code runs inside the window's event loop, which the action then ends).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qbtest {

// Polls until form is the active modal widget, then runs act once. poll must outlive the
// modal loop.
inline void WhenModal(QWidget& form, std::function<void()> act, QTimer& poll)
{
    QObject::disconnect(&poll, nullptr, nullptr, nullptr);
    QObject::connect(&poll, &QTimer::timeout, [&form, &poll, act] {
        if (QApplication::activeModalWidget() != &form) return;
        poll.stop();
        act();
    });
    poll.start(10);
}

}  // namespace qbtest
