// Home screen: time from show to the first painted frame with a 10k-question
// catalogue stored, and frame times of a pager animation (card strip, page
// dots and stage cross-fade repainting together).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <memory>

#include "app/home/HomeCore.h"
#include "app/home/HomePager.h"
#include "app/home/MenuView.h"
#include "core/data/PalomirApp.h"
#include "core/data/QuestionRepository.h"
#include "gen/StorageData.h"

namespace {
using namespace brevanto::app;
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

// One frame of the 0.3 s page animation: move the strip and repaint the screen.
void BM_PagerFrame(benchmark::State& state) {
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
BENCHMARK(BM_PagerFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(240)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
