// Window tests: answering a modal dialog from inside its own loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs act on the modal dialog of type T once its loop runs (a zero timer); a missing
// dialog fails the test.
template <class T>
void OnNextModal(std::function<void(T*)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal " << T::staticMetaObject.className();
        act(dialog);
    });
}
