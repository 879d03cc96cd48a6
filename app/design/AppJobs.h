#pragma once
#include <functional>

class QImage;
class QPixmap;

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
    // Drops a picture; when that lets go of the last reference to a large
    // buffer of pixels, a job frees it. Handing a stage fill's 18 MB back
    // to the system took the GUI thread 1.3-2.7 ms, in the middle of a frame.
    static void letGo(QImage image);
    static void letGo(QPixmap pixmap);
    // Waits until every job started so far has ended; at quit, and for
    // tests to settle.
    static void waitForDone();
};

}  // namespace brevanto::app
