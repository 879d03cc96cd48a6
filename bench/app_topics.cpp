// Topic articles: decoding topics.json, decoding one thumbnail, and the
// frames of a scrolling topics screen (grid and feed) rendered whole, at 1x
// and 2x density. Figures: mean per iteration and, for frames, the worst
// and how many took longer than 16 ms, and the first frame of a new screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <fstream>
#include <iterator>
#include <string>

#include "app/topics/TopicPictures.h"
#include "app/topics/TopicsEnvironment.h"
#include "app/topics/TopicsView.h"
#include "core/data/topics/TopicRecords.h"
#include "gen/StorageData.h"

namespace {
using namespace brevanto::app;
namespace bg = palomir::trainer::benchgen;

const std::string kResources = std::string(BREVANTO_SOURCE_DIR) + "/resources";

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
    TopicsView view({}, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1028, 840);
    view.show();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    // Every card built, as after scrolling to the end once.
    while (!grid && view.visibleCount() < int(view.filtered().size())) view.pageIn(view.visibleCount() - 1);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    QApplication::processEvents();
    const int dpr = int(state.range(0));
    QImage img(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    double worst = 0, first = -1;
    int over = 0;
    int dir = 40;
    for (auto _ : state) {
        // What the event loop does between frames (thumbnails that came in
        // ask for a repaint) is not part of the frame.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        if (bar->value() + dir > bar->maximum() || bar->value() + dir < 0) dir = -dir;
        // The scroll moves the content at once; the frame is the render below
        // (the window's own repaint at 1x is left out, so one density is measured).
        bar->setValue(bar->value() + dir);
        QPainter p(&img);
        view.render(&p);
        p.end();
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        if (first < 0) first = ms;
        over += ms > 16;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
    state.counters["first_ms"] = first;
    state.counters["frames_over_16ms"] = over;
    state.counters["scroll_range"] = bar->maximum();
}

void BM_GridScrollFrame(benchmark::State& state) { scrollFrames(state, true); }
void BM_FeedScrollFrame(benchmark::State& state) { scrollFrames(state, false); }

BENCHMARK(BM_DecodeTopicsJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(1)->Arg(2);
BENCHMARK(BM_FeedScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
