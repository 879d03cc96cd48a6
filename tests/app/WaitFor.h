#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace apptest {

// Processes events until `pred` holds or `ms` pass.
template <class P>
bool waitFor(P pred, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(2);
    }
    return true;
}

}  // namespace apptest
