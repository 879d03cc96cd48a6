// Community hub: time from construction to the first painted frame while
// every request is still running, and frame times of scrolling a leaderboard
// of 100 rows.
//
// BM_BoardScroll runs the real window on an offscreen screen of 1x, or one
// Qt scales by two: every 60 Hz frame the scroll position moves by 24 points
// and the window repaints what scrolled in. Figures: main-thread wall and CPU
// time per frame (ms), the worst frame and the frames a 60 Hz display would
// show per second.
// BM_BoardScrollFullRender paints the whole hub for every frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <any>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "app/community/CommunityView.h"
#include "app/design/ScrollBarStyle.h"
#include "app/scenes/ParallaxDrifter.h"
#include "gen/ScaledScreens.h"
#include "gen/StorageData.h"

namespace {
using namespace brevanto::app;
namespace cm = palomir::trainer::data::community;
namespace async = palomir::trainer::async;
namespace bg = palomir::trainer::benchgen;

// Answers at once with `rows`, or never (`hold`), like a slow backend.
class BenchRepo : public cm::CommunityRepository {
public:
    // Fills both boards in descending order: wrong answers run from 200 down to 101, XP from 9000
    // down to 5337 (9000 - 99 * 37). Row i has the same user on both boards.
    explicit BenchRepo(bool hold) : cm::CommunityRepository(nullptr), hold_(hold) {
        for (int i = 0; i < 100; ++i) {
            cm::LeaderboardWrongRow r;
            r.userId = "user-" + std::to_string(i);
            r.username = "Pilot_" + std::to_string(i);
            r.wrong = 200 - i;
            wrong_.push_back(r);
            cm::LeaderboardXpRow x;
            x.userId = r.userId;
            x.username = r.username;
            x.totalXp = 9000 - i * 37;
            xp_.push_back(x);
        }
        // The same id as the account profile in core(). No board row carries it, as those are
        // named user-0 to user-99.
        profile_.id = "me";
        profile_.username = "Maverick";
    }
    template <class T>
    async::Future<T> answer(T v) {
        // Without hold the future is complete before the caller sees it, so no thread or timer is
        // involved.
        if (!hold_) return async::readyFuture(std::move(v));
        // The promises differ in type from call to call, so each goes into a std::any. It holds a
        // shared_ptr because std::any requires content that can be copied.
        held_.push_back(std::make_shared<std::any>());
        auto p = std::make_shared<async::Promise<T>>();
        *held_.back() = p;  // kept, never completed
        return p->future();
    }
    async::Future<std::optional<cm::MyProfile>> getMyProfile() override { return answer(std::optional(profile_)); }
    async::Future<std::vector<cm::LeaderboardWrongRow>> leaderboardWrongToday() override { return answer(wrong_); }
    async::Future<std::vector<cm::LeaderboardXpRow>> leaderboardXpAllTime() override { return answer(xp_); }

private:
    bool hold_;
    std::vector<cm::LeaderboardWrongRow> wrong_;
    std::vector<cm::LeaderboardXpRow> xp_;
    cm::MyProfile profile_;
    // Keeps the pending promises alive as long as the repository, so a waiting view never sees one
    // destroyed.
    std::vector<std::shared_ptr<std::any>> held_;
};

// Wires the view to fixed answers instead of real services. With hold the account profile stays
// pending, just like the repository's answers; the remaining hooks answer at once in both modes.
CommunityCore core(std::shared_ptr<BenchRepo> repo, bool hold) {
    CommunityCore c;
    // Shared, so that every copy of the lambda below adds to the same list and the promises live
    // as long as any copy does.
    auto held = std::make_shared<std::vector<std::shared_ptr<async::Promise<std::optional<palomir::trainer::domain::UserProfile>>>>>();
    c.accounts.hasAuthRepository = [] { return true; };
    c.accounts.currentProfile = [hold, held] {
        palomir::trainer::domain::UserProfile u;
        u.id = "me";
        u.email = "pilot@example.org";
        if (!hold) return async::readyFuture(std::optional(u));
        held->push_back(std::make_shared<async::Promise<std::optional<palomir::trainer::domain::UserProfile>>>());
        return held->back()->future();
    };
    c.accounts.authenticatedNow = [] { return true; };
    c.accounts.hasGuestManager = [] { return true; };
    c.accounts.displayLanguage = [] { return std::string("EN"); };
    // Only the presence of MOTION_OFF counts, not its value: even MOTION_OFF=0 turns the motion
    // off.
    c.accounts.backgroundMotion = [] { return std::string(qEnvironmentVariableIsSet("MOTION_OFF") ? "off" : "calm"); };
    c.repository = [repo]() -> std::shared_ptr<cm::CommunityRepository> { return repo; };
    c.profilFeed = [](std::string, int) { return async::readyFuture(CommunityCore::ProfilFeed{}); };
    c.supabaseUrl = [] { return std::string("https://backend.example.org"); };
    return c;
}

// Build, show and paint the whole hub once, every request still running.
void BM_HubFirstFrame(benchmark::State& state) {
    auto repo = std::make_shared<BenchRepo>(true);
    // first starts at -1 as a mark for "not measured yet", because any real time is zero or more.
    double build = 0, shown = 0, painted = 0, first = -1;
    for (auto _ : state) {
        // Started before the view is built, so construction counts towards the first frame.
        QElapsedTimer t;
        t.start();
        CommunityView view(core(repo, true), {}, {}, {});
        // show() then does its layout and polishing without putting a window on the screen.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1028, 840);
        // Set NOSKY to see how much of the time the sky takes.
        if (qEnvironmentVariableIsSet("NOSKY")) view.sky()->hide();
        // a, b and c all count from the same start, and the phases are their differences: 12, 20
        // and 50 ms give 12 for building, 8 for showing and 30 for painting.
        const double a = t.nsecsElapsed() / 1e6;
        view.show();
        const double b = t.nsecsElapsed() / 1e6;
        QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&img);
        const double c = t.nsecsElapsed() / 1e6;
        build += a;
        shown += b - a;
        painted += c - b;
        if (first < 0) first = c;
        // Read while the view still exists, so its destruction at the end of the pass is not
        // counted.
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["build_ms"] = build / n;
    state.counters["show_ms"] = shown / n;
    state.counters["paint_ms"] = painted / n;
    state.counters["cold_ms"] = first;  // the first hub of the process
}

QScrollBar* scrollBarOf(CommunityView& view) {
    // The cast is unchecked: scrollArea() has to return a QScrollArea.
    return static_cast<QScrollArea*>(view.scrollArea())->verticalScrollBar();
}

void settle(CommunityView& view) {
    // Waits for the full board of 100 rows, but sleeps 200 ms at most (40 times 5 ms) and then
    // goes on without an error. The "rows" counter of the scroll benchmarks shows whether the
    // board was complete.
    for (int i = 0; i < 40 && (view.loadingBoard() || view.boardEntries().size() < 100); ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    // Further rounds for layout and paint events that the arrival of the rows has posted.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// Moves 24 points a frame, down and back up.
int nextOffset(QScrollBar* bar, int& direction) {
    // The direction turns before the value is clamped, so both ends are really reached. With a
    // maximum of 1000, 984 leads to 1008, which turns the direction and returns 1000; the next
    // step gives 976. Near the top, 16 leads to -8 and returns 0.
    int v = bar->value() + 24 * direction;
    if (v >= bar->maximum() || v <= 0) direction = -direction;
    return std::clamp(v, 0, bar->maximum());
}

// BENCH_SHOTS=<folder>: the hub as its screen shows it, at the top, the
// middle and the end of the board, with the scroll bar drawn from pictures
// and by the plain style: "<dpr>x-<value>-pictures.png", "...-plain.png".
void shots(CommunityView& view, QScrollBar* bar, const QString& dir) {
    const int dpr = qRound(view.devicePixelRatioF());
    for (const char* kind : {"plain", "pictures"}) {
        // A null style gives the bar back to the application's style. As "pictures" comes last,
        // the bar keeps ScrollBarStyle when this function returns.
        bar->setStyle(std::string_view(kind) == "plain" ? nullptr : ScrollBarStyle::shared());
        for (int value : {0, bar->maximum() / 2, bar->maximum()}) {
            bar->setValue(value);
            // The first paint at a new place keeps the slider, the next ones copy it.
            for (int i = 0; i < 3; ++i) {
                view.grab();
                QApplication::processEvents();
            }
            // Taken after the three warm-up paints, so a higher count afterwards can only come
            // from the grab that is saved.
            const int copies = ScrollBarStyle::shared()->copies();
            view.grab().save(QStringLiteral("%1/%2x-%3-%4.png").arg(dir).arg(dpr).arg(value).arg(kind));
            std::fprintf(stderr, "%dx at %d, %s: %s\n", dpr, value, kind,
                         ScrollBarStyle::shared()->copies() > copies ? "copied" : "drawn by the style");
        }
    }
    // The measured scroll starts from the top, with or without pictures taken.
    bar->setValue(0);
}

void BM_BoardScroll(benchmark::State& state) {
    const int dpr = int(state.range(0));
    auto repo = std::make_shared<BenchRepo>(false);
    QScreen* screen = bg::screenWithDensity(dpr);
    CommunityView view(core(repo, false), {}, {}, {});
    // The screen is chosen and the window moved onto it before show(), so the view is laid out and
    // painted at that density from the start.
    view.setScreen(screen);
    view.move(screen->geometry().topLeft());
    view.resize(1028, 840);
    view.show();
    // Loading and the first layout are finished here, outside the measured loop.
    settle(view);
    QScrollBar* bar = scrollBarOf(view);
    if (const char* dir = std::getenv("BENCH_SHOTS")) shots(view, bar, dir);
    int direction = 1;
    double worst = 0, worstCpu = 0, cpu = 0;
    long vsyncs = 0;
    int frame = 0;
    QElapsedTimer pace;
    pace.start();
    qint64 nextFrame = 0;
    for (auto _ : state) {
        // Times in microseconds: 16667 is one sixtieth of a second. The wait comes before the
        // timer starts and is not part of the frame's time.
        nextFrame += 16667;
        const qint64 waitUs = nextFrame - pace.nsecsElapsed() / 1000;
        if (waitUs > 0) QThread::usleep(unsigned(waitUs));
        QElapsedTimer t;
        t.start();
        const double cpu0 = bg::threadCpuMs();
        // Changing the value only marks areas for repainting; the events delivered next do the
        // painting. The second call sends what those handlers have posted in turn.
        bar->setValue(nextOffset(bar, direction));
        QApplication::processEvents();
        QApplication::sendPostedEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        // CPU time leaves out the time the thread was waiting or had lost its core, so a gap to
        // the wall time points to a stall rather than to work.
        const double cpuMs = bg::threadCpuMs() - cpu0;
        worst = std::max(worst, ms);
        worstCpu = std::max(worstCpu, cpuMs);
        cpu += cpuMs;
        if (std::getenv("BENCH_FRAMES") && ms > 8)
            std::fprintf(stderr, "frame %d at %d: %.2f ms wall %.2f ms cpu\n", frame, bar->value(), ms, cpuMs);
        ++frame;
        // The number of display intervals the frame occupies, at least one: 9 ms takes 1, 20 ms
        // takes 2 (20 / 16.667 = 1.2, rounded up).
        vsyncs += std::max<long>(1, long(std::ceil(ms / 16.667)));
        state.SetIterationTime(ms / 1000);
        // After a late frame the schedule starts again from now. If a frame due at 50000 ends at
        // 58000, the next is due at 74667, so no burst of frames follows to catch up.
        nextFrame = std::max(nextFrame, pace.nsecsElapsed() / 1000);
    }
    state.counters["rows"] = double(view.boardEntries().size());
    state.counters["dpr"] = view.devicePixelRatioF();
    state.counters["worst_ms"] = worst;
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    // With 240 frames of which 12 took two intervals, this is 60 * 240 / 252, about 57.1.
    state.counters["fps"] = 60.0 * double(state.iterations()) / double(vsyncs);
}

void BM_BoardScrollFullRender(benchmark::State& state) {
    const int dpr = int(state.range(0));
    auto repo = std::make_shared<BenchRepo>(false);
    CommunityView view(core(repo, false), {}, {}, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1028, 840);
    view.show();
    settle(view);
    QScrollBar* bar = scrollBarOf(view);
    // At density 2 the image has 2056 x 1680 pixels, while the ratio set on it lets the view keep
    // painting in points.
    QImage img(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    int direction = 1;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The loop neither runs the event loop nor waits for a display interval: the explicit
        // render below does the painting, and frames follow each other directly.
        bar->setValue(nextOffset(bar, direction));
        QPainter p(&img);
        view.render(&p);
        // Ended before the clock is read, so the painter's closing work belongs to the frame.
        p.end();
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["rows"] = double(view.boardEntries().size());
    state.counters["worst_ms"] = worst;
}

// Manual time makes the benchmarks report what SetIterationTime() was given, which leaves out
// waiting and teardown. The iteration counts are fixed: 240 paced frames are about 4 seconds of
// scrolling. Arg is the pixel density.
BENCHMARK(BM_HubFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BoardScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(240)->Arg(1)->Arg(2);
BENCHMARK(BM_BoardScrollFullRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
    // Has to run before QApplication is constructed, since Qt loads its platform and screens
    // there.
    bg::useScaledOffscreenScreens("app_community_hub_qpa");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
