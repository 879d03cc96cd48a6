#pragma once
// Child side of the start-up benchmark: once the watched window has been
// painted and the frame flushed, one byte goes to fd 3 and the process ends.
// With BREVANTO_BENCH_IDLE_MS set it ends that long after the first paint
// instead, idle, so the parent can read its peak resident set.
#include <unistd.h>

#include <cstdlib>

#include <QEvent>
#include <QObject>
#include <QTimer>

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            const char* idle = std::getenv("BREVANTO_BENCH_IDLE_MS");
            // The frame is flushed once this event is handled.
            QTimer::singleShot(idle ? std::atoi(idle) : 0, [] {
                char b = 'x';
                (void)!write(3, &b, 1);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool done_ = false;
};
