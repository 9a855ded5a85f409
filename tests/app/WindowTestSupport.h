// What the main window's tests share: waiting for a condition while window events run, and a
// notification area that shows nothing. GUI thread only.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <string>

#include "ui/XTrayHost.h"

namespace qbtest {

// Runs window events until done() holds; false when it does not within ms.
inline bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A notification area that accepts every icon and shows nothing.
class QuietTray : public TXTrayHost {
public:
    bool Add(const QIcon&, const std::string&) override { return true; }
    void ChangeIcon(const QIcon&) override {}
    void ChangeTip(const std::string&) override {}
    void Delete() override {}
};

}  // namespace qbtest
