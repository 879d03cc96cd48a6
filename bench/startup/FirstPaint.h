#pragma once
// Child side of the start-up benchmark: once the watched window has been
// painted and the frame flushed, one byte goes to fd 3 and the process ends.
// With BREVANTO_BENCH_IDLE_MS set it ends that long after the first paint
// instead, idle, so the parent can read its peak resident set.
// Started by hand, without the parent's pipe on fd 3, the program's first
// opened file took that number, and the byte landed in it: the first byte
// of the database. fd 3 is looked at before main, ahead of the program's files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <QEvent>
#include <QObject>
#include <QTimer>

inline const bool firstPaintHasParent = [] {
    struct stat st {};
    return fstat(3, &st) == 0 && S_ISFIFO(st.st_mode);
}();

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            const char* idle = std::getenv("BREVANTO_BENCH_IDLE_MS");
            // The frame is flushed once this event is handled.
            QTimer::singleShot(idle ? std::atoi(idle) : 0, [] {
                char b = 'x';
                if (firstPaintHasParent) (void)!write(3, &b, 1);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool done_ = false;
};
