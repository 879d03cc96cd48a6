#include "app/design/AppJobs.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QThreadPool>

#include <sched.h>

#include <atomic>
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

// The core the GUI thread last started a job from.
std::atomic<int> guiCore{-1};

// Keeps a pool thread off the GUI thread's core while it runs the app's
// jobs. Woken by the GUI thread, the scheduler likes to place it on that
// thread's core, where it shared the core with the frames being painted
// and took it from one for a whole tick, 4-6 ms here. Afterwards the thread
// may go anywhere again, for Qt's pieces of a fill. With two cores or one
// the jobs stay free to use them all.
class AwayFromGui {
public:
    AwayFromGui() { saved_ = sched_getaffinity(0, sizeof mask_, &mask_) == 0; }
    ~AwayFromGui() {
        if (moved_) sched_setaffinity(0, sizeof mask_, &mask_);
    }
    void follow() {
        const int gui = guiCore.load(std::memory_order_relaxed);
        if (!saved_ || gui == core_ || gui < 0 || gui >= CPU_SETSIZE || !CPU_ISSET(gui, &mask_) ||
            CPU_COUNT(&mask_) < 3)
            return;
        cpu_set_t away = mask_;
        CPU_CLR(gui, &away);
        if (sched_setaffinity(0, sizeof away, &away) == 0) {
            moved_ = true;
            core_ = gui;
        }
    }
    AwayFromGui(const AwayFromGui&) = delete;
    AwayFromGui& operator=(const AwayFromGui&) = delete;

private:
    cpu_set_t mask_{};
    bool saved_ = false, moved_ = false;
    int core_ = -1;
};

// Runs one job, then the next waiting one on the same thread.
void run(std::function<void()> job) {
    AwayFromGui away;
    for (;;) {
        away.follow();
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
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        guiCore.store(sched_getcpu(), std::memory_order_relaxed);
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
