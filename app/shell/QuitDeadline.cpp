/*
 * Puts an upper bound on the quit: arm() starts a detached thread that sleeps until disarm()
 * reports the teardown done or the deadline passes, and in the second case ends the process
 * itself. Both sides share one Watch under its mutex. Its flags are set and never cleared, so a
 * second arm(), or one after disarm(), does nothing.
 */
#include "app/shell/QuitDeadline.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "app/platform/AppLog.h"

namespace brevanto::app::quit_deadline {

namespace {
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool done = false;
};
// Leaked on purpose: the watching thread may outlive every static.
Watch& watch() {
    static auto* w = new Watch;
    return *w;
}
}  // namespace

void arm(std::chrono::milliseconds budget) {
    Watch& w = watch();
    {
        std::lock_guard lock(w.mutex);
        if (w.armed || w.done) return;
        w.armed = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + budget;
    std::thread([&w, deadline, budget] {
        std::unique_lock lock(w.mutex);
        // The predicate is tested before the first sleep, so a disarm() that came earlier is not
        // missed, and a spurious wake-up does not end the wait.
        if (w.changed.wait_until(lock, deadline, [&] { return w.done; })) return;
        logLine("[Quit] the teardown still waited after " + std::to_string(budget.count()) +
                " ms; the program ends without it");
        std::fflush(nullptr);
        // _Exit runs no destructors or atexit handlers, so the stuck teardown cannot hold it up;
        // it need not flush streams either, hence the fflush first.
        std::_Exit(0);
    }).detach();
}

void disarm() {
    Watch& w = watch();
    {
        std::lock_guard lock(w.mutex);
        w.done = true;
    }
    w.changed.notify_all();
}

bool armed() {
    std::lock_guard lock(watch().mutex);
    return watch().armed && !watch().done;
}

}  // namespace brevanto::app::quit_deadline
