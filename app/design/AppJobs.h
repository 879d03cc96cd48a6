#pragma once
#include <functional>

class QThreadPool;

namespace brevanto::app {

// The app's own background work (pictures scaled, labels drawn, files read,
// the calendar asked): a pool apart from Qt's global one. The raster engine
// splits large fills over the global pool and the GUI thread waits for them;
// jobs of ours holding its threads made a frame wait behind them. The
// pool's threads also run at a lower priority, so that they take a core
// from the GUI thread only when it has nothing to do.
struct AppJobs {
    static QThreadPool& pool();
    static void start(std::function<void()> job);
    // Waits until every job has ended; at quit, and for tests to settle.
    static void waitForDone();
};

}  // namespace brevanto::app
