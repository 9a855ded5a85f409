// Test support: answers the next Qt file dialog that becomes modal (a chooser opened from
// inside a window's modal loop). The answer runs once the dialog is up; without one within
// 20 s nothing happens and the test's own expectations fail.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace qbtest {

inline void AnswerNextFileDialog(std::function<void(QFileDialog&)> answer)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog && clock->elapsed() < 20000) return;
        timer->stop();
        timer->deleteLater();
        if (dialog) answer(*dialog);
    });
    timer->start();
}

// Chooses the file (a full path) and accepts, or rejects when fileName is empty.
inline void ChooseInNextFileDialog(const std::string& fileName)
{
    AnswerNextFileDialog([fileName](QFileDialog& dialog) {
        if (fileName.empty()) {
            dialog.reject();
            return;
        }
        dialog.selectFile(QString::fromStdString(fileName));
        static_cast<QDialog&>(dialog).accept();  // QFileDialog's own accept is protected
    });
}

}  // namespace qbtest
