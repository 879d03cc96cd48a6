#pragma once
// Child side of the start-up benchmark: once the watched window has been
// painted and the frame flushed, one byte goes to fd 3 and the process ends.
#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QTimer>

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // The frame is flushed once this event is handled.
            QTimer::singleShot(0, [] {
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
