// Test support for modal windows: acts on a window once it is the active modal window, so the
// test's code runs inside the window's own event loop (and usually ends it). The poll looks
// every 10 ms; a window that never comes fails the test after a bound instead of waiting for
// ever.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace qbtest {

// How long a poll waits for its window before it fails the test and stops.
inline constexpr int ModalWaitMs = 30000;

// Polls on poll until wanted accepts the active modal window, then runs act on it once.
// poll must outlive the modal loop; stopping or destroying it ends the poll.
inline void WhenModalIs(QTimer& poll, std::function<bool(QWidget&)> wanted, std::function<void(QWidget&)> act,
                        std::string what)
{
    QObject::disconnect(&poll, nullptr, nullptr, nullptr);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(&poll, &QTimer::timeout, [&poll, wanted, act, what, since] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !wanted(*modal)) {
            if (since->elapsed() < ModalWaitMs) return;
            poll.stop();
            ADD_FAILURE() << "no modal " << what;
            return;
        }
        poll.stop();
        act(*modal);
    });
    poll.start(10);
}

// Runs act once form is the active modal window.
inline void WhenModal(QWidget& form, std::function<void()> act, QTimer& poll)
{
    WhenModalIs(poll, [&form](QWidget& modal) { return &modal == &form; }, [act](QWidget&) { act(); },
                form.metaObject()->className());
}

// Runs act on the first window of class T that becomes the active modal window, polling on
// poll (see WhenModalIs).
template <class T>
void WhenModalOf(std::function<void(T&)> act, QTimer& poll)
{
    WhenModalIs(poll, [](QWidget& modal) { return qobject_cast<T*>(&modal) != nullptr; },
                [act](QWidget& modal) { act(*qobject_cast<T*>(&modal)); }, T::staticMetaObject.className());
}

// The same with a poll of its own, which goes once it has acted or given up.
template <class T>
void WhenModalOf(std::function<void(T&)> act)
{
    auto* poll = new QTimer(qApp);
    WhenModalOf<T>([poll, act](T& modal) {
        poll->deleteLater();
        act(modal);
    }, *poll);
}

}  // namespace qbtest
