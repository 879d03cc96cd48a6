#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace apptest {

// Processes events until `pred` holds. `ms` only ends a wait for a state that
// never comes: far above what any machine, however loaded, needs.
template <class P>
bool waitFor(P pred, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(2);
    }
    return true;
}

// Lets what is queued on this thread run: at least `passes` passes of the
// event loop, however long each takes, the last one begun once `ms` have
// passed (so a timer due by then has run), widgets let go with deleteLater
// gone. For work that is done once the queue is empty; work on other threads
// is waited for with waitFor.
inline void drainEvents(int ms = 0, int passes = 20) {
    QElapsedTimer t;
    t.start();
    for (int pass = 0;; ++pass) {
        const bool last = pass >= passes && t.elapsed() >= ms;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as a running loop would
        if (last) return;
        QTest::qSleep(1);
    }
}

}  // namespace apptest
