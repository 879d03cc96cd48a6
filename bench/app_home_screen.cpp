// Home screen: time from show to the first painted frame with a 10k-question
// catalogue stored, and frame times of a pager animation (card strip, page
// dots, compass and stage cross-fade).
//
// BM_PagerFrame runs the real window on an offscreen screen of 1x or 2x
// density: every frame the due animation timers fire and the window repaints
// what they marked dirty, as on a desktop. Figures per frame: the main-thread
// work (ms), the worst frame and the 99th percentile, the frames a 60 Hz
// display would show per second, and the share of the window repainted
// (mean and largest frame).
// Beside wall times, the GUI thread's CPU time per frame: on a loaded machine
// a frame's wall time also holds the time others had the core.
// For the frame with the worst wall time it also counts what held it up:
// waits (the GUI thread gave up its core: a lock, a future, the painter's
// helper threads), preemptions and page faults. BENCH_FRAMES=1 lists every
// frame over 4 ms; BENCH_PAINTS=1 splits those frames up by widget and by
// the other events the frame handles.
// BM_PagerFrameFullRender paints the whole screen every frame: the cost of
// a frame that cannot limit its repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/home/HomeArt.h"
#include "app/home/HomeCore.h"
#include "app/home/HomePager.h"
#include "app/home/MenuView.h"
#include "core/data/PalomirApp.h"
#include "core/data/QuestionRepository.h"
#include "gen/ScaledScreens.h"
#include "gen/StorageData.h"

namespace {
using namespace brevanto::app;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
// The GUI thread's waits (it gave up the core), preemptions (the core was
// taken from it) and page faults so far.
struct ThreadStalls {
    long waits = 0, preempted = 0, faults = 0;
    static ThreadStalls now() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return {u.ru_nvcsw, u.ru_nivcsw, u.ru_minflt + u.ru_majflt};
    }
    ThreadStalls operator-(const ThreadStalls& o) const {
        return {waits - o.waits, preempted - o.preempted, faults - o.faults};
    }
};
namespace bg = palomir::trainer::benchgen;

class NoSeed : public palomir::trainer::data::QuestionSeedSource {
public:
    palomir::trainer::async::Future<std::string> readJson() override {
        return palomir::trainer::async::readyFuture(std::string("[]"));
    }
};

std::shared_ptr<palomir::trainer::PalomirApp> facade() {
    static std::shared_ptr<palomir::trainer::PalomirApp> app = [] {
        const std::string folder = bg::tempFolder("app_home_screen");
        auto now = palomir::trainer::Clock::system()->now();
        auto data = bg::benchDatabase(folder, 10000, 50000, now);
        data.database.reset();
        data.driver.reset();
        const std::string path = data.path;
        const auto slash = path.find_last_of('/');
        palomir::trainer::data::DriverFactory drivers(path.substr(slash + 1), path.substr(0, slash));
        return std::make_shared<palomir::trainer::PalomirApp>(drivers, std::make_shared<NoSeed>(), std::nullopt,
                                                              "desktop", "bench", std::string("de-DE"), nullptr);
    }();
    return app;
}

// Show, then paint the whole screen once into an image the size of the window.
void BM_FirstFrame(benchmark::State& state) {
    auto app = facade();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        MenuView view(HomeCore::fromFacade(*app), {});
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1028, 840);
        view.show();
        QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&img);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}

// Sums the device pixels of the paint events a widget gets.
class PaintMeter : public QObject {
public:
    explicit PaintMeter(qreal dpr) : dpr_(dpr) {}
    double pixels = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += double(r.width()) * r.height();
        }
        return false;
    }
    double devicePixels() const { return pixels * dpr_ * dpr_; }

private:
    qreal dpr_;
};

// BENCH_PAINTS=1: where the frames over 4 ms went, per widget: the time
// from its paint event to the next widget's (the last one's runs to the
// frame's end). Summed per widget at the end; BENCH_PAINTS=2 also lists
// each such frame in paint order.
class PaintClock : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Any other event ends the last paint's span too: what the frame
        // handles besides painting (timers, workers' results, deletions) is
        // charged to the event, not to the widget painted last.
        close();
        open_ = o->metaObject()->className() + std::string(" ") + o->objectName().toStdString();
        if (e->type() != QEvent::Paint) open_ = "event " + std::to_string(int(e->type())) + " " + open_;
        since_.start();
        waits_ = ThreadStalls::now().waits;
        return false;
    }
    // Starts a span of work done outside any event (the page change asked for).
    void mark(const std::string& what) {
        close();
        open_ = what;
        since_.start();
        waits_ = ThreadStalls::now().waits;
    }
    void endFrame(bool slow) {
        close();
        if (slow && std::getenv("BENCH_PAINTS")[0] == '2') {
            for (const auto& [k, v] : frame_)
                if (v.ms >= 0.05 || v.waits > 0) std::fprintf(stderr, "  %.2f/%ldw %s", v.ms, v.waits, k.c_str());
            std::fprintf(stderr, "\n");
        }
        if (slow)
            for (const auto& [k, v] : frame_) {
                total_[k].first += v.ms;
                ++total_[k].second;
            }
        frame_.clear();
    }
    void report() const {
        for (const auto& [k, v] : total_)
            std::fprintf(stderr, "%8.1f ms  %4d spans  %.3f ms each  %s\n", v.first, v.second, v.first / v.second,
                         k.c_str());
    }

private:
    void close() {
        if (!open_.empty())
            frame_.emplace_back(open_, Span{since_.nsecsElapsed() / 1e6, ThreadStalls::now().waits - waits_});
        open_.clear();
    }
    struct Span {
        double ms;
        long waits;  // times the GUI thread gave up its core meanwhile
    };
    std::vector<std::pair<std::string, Span>> frame_;
    long waits_ = 0;
    std::map<std::string, std::pair<double, int>> total_;  // time, spans
    std::string open_;
    QElapsedTimer since_;
};

QScreen* screenWithDensity(int dpr) {
    for (QScreen* s : QGuiApplication::screens())
        if (qRound(s->devicePixelRatio()) == dpr) return s;
    return QGuiApplication::primaryScreen();
}

// One frame of the page animation as the window runs it: wait for the next
// 60 Hz frame, fire the due animation timers and repaint what they dirtied.
// A new page is asked for at the start of every 30th frame, after the last
// one has settled:
// back and forth between the first two pages (range(1) = 0), or through all
// pages and back (range(1) = 1), where every page shows a picture the stage
// has not drawn at this size yet.
void BM_PagerFrame(benchmark::State& state) {
    auto app = facade();
    const int dpr = int(state.range(0));
    const bool walk = state.range(1) != 0;
    QScreen* screen = screenWithDensity(dpr);
    MenuView view(HomeCore::fromFacade(*app), {});
    view.setScreen(screen);
    view.move(screen->geometry().topLeft());
    view.resize(1028, 840);
    view.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    auto* stage = view.findChild<HomeStageView*>();
    PaintMeter meter(view.devicePixelRatioF());
    // Everything over the stage is see-through, so the stage is painted
    // wherever the window repaints.
    if (stage) stage->installEventFilter(&meter);
    const double windowPixels = double(view.width()) * view.height() * dpr * dpr;
    int page = 0, step = 1;
    int frame = 0;
    double worst = 0, work = 0, worstCpu = 0, cpu = 0;
    ThreadStalls worstStalls;  // of the frame with the worst wall time
    long vsyncs = 0;  // display intervals the frames took, at least one each
    double peak = 0;  // largest share of the window one frame repainted
    std::vector<double> walls;  // every frame's, for the 99th percentile
    PaintClock clock;
    const bool paints = std::getenv("BENCH_PAINTS") != nullptr;
    if (paints) qApp->installEventFilter(&clock);
    QElapsedTimer pace;
    pace.start();
    qint64 nextFrame = 0;
    for (auto _ : state) {
        nextFrame += 16667;
        const qint64 waitUs = nextFrame - pace.nsecsElapsed() / 1000;
        if (waitUs > 0) QThread::usleep(unsigned(waitUs));
        const double before = meter.devicePixels();
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        const ThreadStalls stalls0 = ThreadStalls::now();
        // The page change comes in at the start of a frame, as a key press
        // would: the frame handles it and paints; the strip's first step is
        // the next frame's. (Asked for before the wait, its paint and the
        // first step's fell into one frame, which no display shows.)
        if (frame++ % 30 == 0) {
            const int n = view.pager()->count();
            if (!walk) {
                page = page == 0 ? 1 : 0;
            } else {
                if (page + step < 0 || page + step >= n) step = -step;
                page += step;
            }
            if (paints) clock.mark("pager go()");
            view.pager()->go(page);
        }
        QApplication::processEvents();
        QApplication::sendPostedEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        const double cpuMs = threadCpuMs() - cpu0;
        const ThreadStalls stalls = ThreadStalls::now() - stalls0;
        worstCpu = std::max(worstCpu, cpuMs);
        cpu += cpuMs;
        peak = std::max(peak, (meter.devicePixels() - before) / windowPixels);
        if (ms > worst) {
            worst = ms;
            worstStalls = stalls;
        }
        if (std::getenv("BENCH_FRAMES") && ms > 4) {
            timespec end{};
            clock_gettime(CLOCK_MONOTONIC, &end);
            std::fprintf(stderr,
                         "frame %d: %.2f ms wall %.2f ms cpu, %ld waits %ld preempted %ld faults, %.2f of the window"
                         " repainted, ended %.6f\n",
                         frame - 1, ms, cpuMs, stalls.waits, stalls.preempted, stalls.faults,
                         (meter.devicePixels() - before) / windowPixels, end.tv_sec + end.tv_nsec / 1e9);
        }
        if (paints) clock.endFrame(ms > 4);
        work += ms;
        walls.push_back(ms);
        vsyncs += std::max<long>(1, long(std::ceil(ms / 16.667)));
        state.SetIterationTime(ms / 1000);
        // A late frame pushes the next frame time back, as a display would.
        nextFrame = std::max(nextFrame, pace.nsecsElapsed() / 1000);
    }
    if (paints) {
        qApp->removeEventFilter(&clock);
        clock.report();
    }
    const double frames = double(state.iterations());
    state.counters["dpr"] = view.devicePixelRatioF();
    state.counters["worst_ms"] = worst;
    state.counters["worst_cpu_ms"] = worstCpu;
    // The worst frame is one frame: a single pre-emption or a stall of the
    // virtual machine decides it. The 99th percentile shows whether it stands
    // alone.
    if (!walls.empty()) {
        auto at = walls.begin() + std::ptrdiff_t((walls.size() - 1) * 99 / 100);
        std::nth_element(walls.begin(), at, walls.end());
        state.counters["p99_ms"] = *at;
    }
    state.counters["worst_waits"] = double(worstStalls.waits);
    state.counters["worst_preempted"] = double(worstStalls.preempted);
    state.counters["worst_faults"] = double(worstStalls.faults);
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    // Frames shown per second on a 60 Hz display: a frame that overruns its
    // 16.7 ms slot holds the previous picture for the slots it takes.
    state.counters["fps"] = 60.0 * frames / double(vsyncs);
    state.counters["repainted_share"] = meter.devicePixels() / frames / windowPixels;
    state.counters["peak_share"] = peak;
    if (stage) stage->removeEventFilter(&meter);
}

// One frame of the 0.3 s page animation: move the strip and repaint the screen.
void BM_PagerFrameFullRender(benchmark::State& state) {
    auto app = facade();
    MenuView view(HomeCore::fromFacade(*app), {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1028, 840);
    view.show();
    QApplication::processEvents();
    double now = 0;
    view.pager()->setMotionClock([&] { return now; });
    const int dpr = int(state.range(0));
    QImage img(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    int page = 0;
    double worst = 0;
    for (auto _ : state) {
        if (!view.pager()->animating()) {
            page = page == 0 ? 1 : 0;
            view.pager()->go(page);
        }
        now += 1.0 / 60;
        QElapsedTimer t;
        t.start();
        view.pager()->tick();
        QPainter p(&img);
        view.render(&p);
        p.end();
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
}

BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PagerFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(480)
    ->ArgsProduct({{1, 2}, {0, 1}});
BENCHMARK(BM_PagerFrameFullRender)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(240)
    ->Arg(1)
    ->Arg(2);

}  // namespace

int main(int argc, char** argv) {
    bg::useScaledOffscreenScreens("app_home_screen_qpa");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
