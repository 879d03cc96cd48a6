#include "app/design/AppJobs.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace brevanto::app {
namespace {
// Niceness of the pool's threads. QThread's priorities do nothing under the
// normal scheduler on Linux but the idle one, which would leave a picture
// unscaled for as long as the machine is busy: a nice thread still gets
// its share, the GUI thread comes first.
constexpr int kNice = 10;

void lowerThisThread() {
#if defined(__linux__)
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    const auto tid = id_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, std::max(kNice, ::getpriority(PRIO_PROCESS, tid)));
#endif
}
}  // namespace

QThreadPool& AppJobs::pool() {
    // Never destroyed: it is waited for at quit, while the application lives.
    static QThreadPool& p = [] () -> QThreadPool& {
        auto* pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("AppJobs"));
        // Half the cores, at least two: enough for a page's neighbours and a
        // card's label at once, and the other half stays for the painter's
        // helpers and the rest of the desktop.
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
        // Whoever did not wait (a test, a tool) still has the jobs end before
        // the application is gone, as Qt does for its own pool.
        qAddPostRoutine([] { AppJobs::waitForDone(); });
        return *pool;
    }();
    return p;
}

void AppJobs::start(std::function<void()> job) {
    pool().start([job = std::move(job)] {
        lowerThisThread();
        job();
    });
}

void AppJobs::waitForDone() { pool().waitForDone(); }

}  // namespace brevanto::app
