#include "app/design/AppJobs.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace brevanto::app {
namespace {
struct Lane {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> waiting;
    int running = 0;
};
Lane& lane() {
    // Never destroyed: a job may still end while the process exits.
    static Lane& l = [] () -> Lane& {
        auto* made = new Lane;
        // Whoever did not wait (a test, a tool) still has the jobs end before
        // the application is gone, as Qt does for its own pool.
        qAddPostRoutine([] { AppJobs::waitForDone(); });
        return *made;
    }();
    return l;
}

// Runs one job, then the next waiting one on the same thread.
void run(std::function<void()> job) {
    for (;;) {
        job();
        Lane& l = lane();
        std::lock_guard lock(l.mutex);
        if (l.waiting.empty()) {
            --l.running;
            l.idle.notify_all();
            return;
        }
        job = std::move(l.waiting.front());
        l.waiting.pop_front();
    }
}
}  // namespace

void AppJobs::start(std::function<void()> job) {
    Lane& l = lane();
    {
        std::lock_guard lock(l.mutex);
        if (l.running >= kAtOnce) {
            l.waiting.push_back(std::move(job));
            return;
        }
        ++l.running;
    }
    QThreadPool::globalInstance()->start([job = std::move(job)]() mutable { run(std::move(job)); });
}

void AppJobs::letGo(QImage image) {
    // Below this the buffer came from the heap, not a mapping of its own,
    // and freeing it costs next to nothing.
    constexpr qsizetype kLarge = qsizetype(1) << 20;
    if (image.isNull() || !image.isDetached() || image.sizeInBytes() < kLarge || !QCoreApplication::instance()) return;
    start([image = std::move(image)]() mutable { image = QImage(); });
}

void AppJobs::letGo(QPixmap pixmap) {
    // After the application (a static cache emptied at exit) no pixmap may
    // be made, not even a null one, and no job started.
    if (pixmap.isNull() || !QCoreApplication::instance()) return;
    // A raster pixmap hands out its own image, pixels shared: once the
    // pixmap is gone the image may hold the only reference.
    QImage image = pixmap.toImage();
    pixmap = QPixmap();
    letGo(std::move(image));
}

void AppJobs::waitForDone() {
    Lane& l = lane();
    std::unique_lock lock(l.mutex);
    l.idle.wait(lock, [&] { return l.running == 0 && l.waiting.empty(); });
}

}  // namespace brevanto::app
