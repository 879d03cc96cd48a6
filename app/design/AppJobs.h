#pragma once
#include <functional>

namespace brevanto::app {

// The app's own background work (pictures scaled, labels drawn, files read,
// the calendar asked), at most kAtOnce jobs at a time.
//
// The raster engine splits a large fill (and the smooth scaler a large
// picture) over Qt's global pool and the GUI thread waits for the pieces.
// Jobs of ours holding all of that pool's threads made a frame wait behind
// them; on threads of a pool of our own, Qt splits every fill and scaling
// of the jobs themselves over the global pool (it keeps work in one piece
// only on a thread of that pool), and the frame's pieces queued behind
// theirs, for tens of milliseconds. So the jobs run on the global pool's
// threads, where Qt leaves them whole, but never more than kAtOnce of
// them: the rest of that pool stays free for the painter.
struct AppJobs {
    static constexpr int kAtOnce = 2;

    static void start(std::function<void()> job);
    // Waits until every job started so far has ended; at quit, and for
    // tests to settle.
    static void waitForDone();
};

}  // namespace brevanto::app
