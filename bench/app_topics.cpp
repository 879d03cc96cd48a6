// Topic articles: decoding topics.json, decoding one thumbnail, and the
// frames of a scrolling topics screen (grid and feed) rendered whole, at 1x
// and 2x density. Figures: mean per iteration and, for frames, the worst
// and how many took longer than 16 ms, and the first frame of a new screen.
// The density is real: the view stands on a screen Qt scales by 1 or 2 (as
// QT_SCALE_FACTOR does on a desktop), so that everything that asks the widget
// for its density (the sky, the cuts made ahead) works at that density.
// Beside wall times, the GUI thread's CPU time per frame: on a loaded machine
// a frame's wall time also holds the time others had the core.
// BENCH_FRAMES=1 lists every frame over 8 ms. The first paint of a new
// screen, before any pass of the event loop, apart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <string>

#include "app/topics/TopicPictures.h"
#include "app/topics/TopicsEnvironment.h"
#include "app/topics/TopicsView.h"
#include "core/data/topics/TopicRecords.h"
#include "gen/ScaledScreens.h"
#include "gen/StorageData.h"

namespace {
using namespace brevanto::app;
namespace bg = palomir::trainer::benchgen;

const std::string kResources = std::string(BREVANTO_SOURCE_DIR) + "/resources";

using bg::screenWithDensity;
using bg::threadCpuMs;

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_DecodeTopicsJson(benchmark::State& state) {
    const std::string text = read(kResources + "/topics.json");
    std::size_t n = 0;
    for (auto _ : state) {
        auto topics = palomir::trainer::data::decodeTopics(text);
        n = topics.size();
        benchmark::DoNotOptimize(topics);
    }
    state.counters["articles"] = double(n);
    state.counters["bytes"] = double(text.size());
}

void BM_DecodeThumbnail(benchmark::State& state) {
    const QStringList files = QDir(QString::fromStdString(kResources) + "/TopicThumbs").entryList({"*.webp"});
    std::size_t i = 0;
    QSize size;
    for (auto _ : state) {
        const QImage img =
            ResourcePictures::decode(QString::fromStdString(kResources) + "/TopicThumbs/" + files[int(i++ % files.size())]);
        size = img.size();
        benchmark::DoNotOptimize(img);
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}

// One frame of scrolling: move by 40 points and render the whole screen.
void scrollFrames(benchmark::State& state, bool grid) {
    const QString defaults = QString::fromStdString(bg::tempFolder("app_topics")) + "/defaults.ini";
    QSettings(defaults, QSettings::IniFormat).setValue("topics.viewMode.grid", grid);
    TopicsEnvironment::setUserDefaultsFile(defaults);
    const int dpr = int(state.range(0));
    QScreen* screen = screenWithDensity(dpr);
    TopicsView view({}, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setScreen(screen);
    view.move(screen->geometry().topLeft());
    view.resize(1028, 840);
    view.show();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    // Every card built, as after scrolling to the end once.
    while (!grid && view.visibleCount() < int(view.filtered().size())) view.pageIn(view.visibleCount() - 1);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    QApplication::processEvents();
    QImage img(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // The target stands for the window's backing store, which the screen
    // shown before has painted: its first touch of fresh memory (14 MB at
    // 2x, 40-200 ms on this machine) is not the topics screen's frame.
    QElapsedTimer touch;
    touch.start();
    img.fill(Qt::black);
    const double touchMs = touch.nsecsElapsed() / 1e6;
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    double worst = 0, first = -1, firstCpu = -1, worstCpu = 0, cpu = 0;
    int over = 0, frame = 0;
    int dir = 40;
    for (auto _ : state) {
        // What the event loop does between frames (thumbnails that came in
        // ask for a repaint) is not part of the frame.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        if (bar->value() + dir > bar->maximum() || bar->value() + dir < 0) dir = -dir;
        // The scroll moves the content at once; the frame is the render below
        // (the window's own repaint at 1x is left out, so one density is measured).
        bar->setValue(bar->value() + dir);
        QPainter p(&img);
        view.render(&p);
        p.end();
        const double ms = t.nsecsElapsed() / 1e6;
        const double cpuMs = threadCpuMs() - cpu0;
        if (std::getenv("BENCH_FRAMES") && ms > 8)
            std::fprintf(stderr, "frame %d: %.2f ms wall %.2f ms cpu\n", frame, ms, cpuMs);
        ++frame;
        worst = std::max(worst, ms);
        worstCpu = std::max(worstCpu, cpuMs);
        cpu += cpuMs;
        if (first < 0) {
            first = ms;
            firstCpu = cpuMs;
        }
        over += ms > 16;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
    state.counters["first_ms"] = first;
    state.counters["first_cpu_ms"] = firstCpu;
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    state.counters["dpr"] = view.devicePixelRatioF();
    state.counters["target_touch_ms"] = touchMs;
    state.counters["frames_over_16ms"] = over;
    state.counters["scroll_range"] = bar->maximum();
}

// The first paint of a new screen: built, laid out and shown, then drawn at
// once, before any pass of the event loop, as the window's first frame of
// it. The first iteration is the process's first screen (no picture cut
// yet: placeholders); the later ones come with the pictures of the first.
void firstPaint(benchmark::State& state, bool grid) {
    const int dpr = int(state.range(0));
    QScreen* screen = screenWithDensity(dpr);
    const QString defaults = QString::fromStdString(bg::tempFolder("app_topics")) + "/defaults.ini";
    QSettings(defaults, QSettings::IniFormat).setValue("topics.viewMode.grid", grid);
    TopicsEnvironment::setUserDefaultsFile(defaults);
    QImage img(QSize(1028, 840) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::black);  // the window's backing store, painted before
    double first = -1, firstCpu = -1, worst = 0, worstCpu = 0, later = 0, laterCpu = 0;
    for (auto _ : state) {
        auto view = std::make_unique<TopicsView>(std::function<void()>{}, std::function<void(const std::string&)>{});
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->setScreen(screen);
        view->move(screen->geometry().topLeft());
        view->resize(1028, 840);
        view->show();
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        QPainter p(&img);
        view->render(&p);
        p.end();
        const double ms = t.nsecsElapsed() / 1e6, cpuMs = threadCpuMs() - cpu0;
        if (first < 0) {
            first = ms;
            firstCpu = cpuMs;
        } else {
            later += ms;
            laterCpu += cpuMs;
        }
        worst = std::max(worst, ms);
        worstCpu = std::max(worstCpu, cpuMs);
        state.SetIterationTime(ms / 1000);
        view.reset();
        waitForTopicThumbCuts();
        QApplication::processEvents();
    }
    state.counters["first_ms"] = first;
    state.counters["first_cpu_ms"] = firstCpu;
    state.counters["worst_ms"] = worst;
    state.counters["worst_cpu_ms"] = worstCpu;
    // The screens after the first, on average.
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations() - 1));
    state.counters["later_ms"] = later / n;
    state.counters["later_cpu_ms"] = laterCpu / n;
}

void BM_GridFirstPaint(benchmark::State& state) { firstPaint(state, true); }
void BM_FeedFirstPaint(benchmark::State& state) { firstPaint(state, false); }
void BM_GridScrollFrame(benchmark::State& state) { scrollFrames(state, true); }
void BM_FeedScrollFrame(benchmark::State& state) { scrollFrames(state, false); }

BENCHMARK(BM_DecodeTopicsJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(1)->Arg(2);
BENCHMARK(BM_FeedScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(1)->Arg(2);
BENCHMARK(BM_GridFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(1)->Arg(2);
BENCHMARK(BM_FeedFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
    bg::useScaledOffscreenScreens("app_topics_qpa");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
