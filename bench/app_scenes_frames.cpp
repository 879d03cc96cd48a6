// Per-frame cost of the sky background and the burst, and proof that motion off paints nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include "app/design/ReduceMotion.h"
#include "app/design/Theme.h"
#include "app/scenes/BurstEffect.h"
#include "app/scenes/ParallaxDrifter.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;

namespace {
// Paints the sky and the burst straight into QImages through paintFrame and paintBurst, so those
// timings hold no window or event loop; only the motion-off benchmark shows a widget and runs
// events. The sky benchmarks keep their own scene time and move it on by 1/60 s a frame. The
// shared frame clock reads this variable through the source main installs, and since nothing here
// changes it, that clock stands still at 1000 s.
double g_now = 1000;

void BM_SkyFrame(benchmark::State& state) {
    // The argument is an unchecked index, so it must stay within the 0 to 2 that DenseRange gives.
    // The array is a temporary, but the pointer copied out of it refers to the theme itself and
    // outlives it.
    const auto* themes = std::array{&BrandTokens::Themes::Birds(), &BrandTokens::Themes::Sky(),
                                    &BrandTokens::Themes::Clouds()}[state.range(0)];
    ParallaxDrifter d;
    setPalomirTheme(&d, *themes);
    d.resize(1280, 840);
    d.setBackgroundMotion(BackgroundMotion::lively);
    QImage frame(d.size(), QImage::Format_ARGB32_Premultiplied);
    double t = 1000;
    for (int i = 0; i < 30; ++i) {  // warm-up: caches filled
        QPainter p(&frame);
        d.paintFrame(p, d.rect(), t += 1.0 / 60);
    }
    // Time goes on from where the warm-up left it, about 1000.5, so the scene sees no jump.
    for (auto _ : state) {
        QPainter p(&frame);
        d.paintFrame(p, d.rect(), t += 1.0 / 60);
    }
    state.SetLabel(themes->artFamily + " full frame 1280x840");
}
BENCHMARK(BM_SkyFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The first frame of a new screen's sky, once another sky has been shown:
// what opening a screen costs the sky, at density 1 and 2.
void BM_NewScreenSkyFirstFrame(benchmark::State& state) {
    // At density 2 the image is 2560x1680 device pixels, four times as many as at density 1.
    const qreal dpr = qreal(state.range(0));
    const ThemeTokens& theme = BrandTokens::Themes::Birds();
    QImage frame(QSize(1280, 840) * dpr, QImage::Format_ARGB32_Premultiplied);
    // Keeps the painter in logical 1280x840 coordinates; without it the sky would fill only the
    // top left quarter at density 2.
    frame.setDevicePixelRatio(dpr);
    double t = 1000;
    {
        // The inner block ends both the painter and this drifter before timing starts. A paint
        // device takes one painter at a time, and only what outlives a drifter can then help the
        // next one.
        ParallaxDrifter first;  // the screen shown before
        setPalomirTheme(&first, theme);
        first.resize(1280, 840);
        first.setBackgroundMotion(BackgroundMotion::lively);
        QPainter p(&frame);
        first.paintFrame(p, first.rect(), t);
    }
    for (auto _ : state) {
        // Building, theming, sizing and destroying the drifter are all timed along with its one
        // frame.
        ParallaxDrifter d;
        setPalomirTheme(&d, theme);
        d.resize(1280, 840);
        d.setBackgroundMotion(BackgroundMotion::lively);
        QPainter p(&frame);
        d.paintFrame(p, d.rect(), t += 1.0 / 60);
    }
    state.SetLabel("new sky, first frame 1280x840 at dpr " + std::to_string(int(dpr)));
}
BENCHMARK(BM_NewScreenSkyFirstFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first sky frame after a change of theme, figures not drawn yet: three
// themes in turn, so each one's figures were dropped for the two after it.
void BM_ThemeChangeSkyFirstFrame(benchmark::State& state) {
    const qreal dpr = qreal(state.range(0));
    const std::array themes{&BrandTokens::Themes::Birds(), &BrandTokens::Themes::Sky(),
                            &BrandTokens::Themes::Clouds()};
    QImage frame(QSize(1280, 840) * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    ParallaxDrifter d;
    d.resize(1280, 840);
    d.setBackgroundMotion(BackgroundMotion::lively);
    double t = 1000;
    std::size_t next = 0;
    // The count is shared by all drifters and keeps growing, so each run subtracts its own
    // starting value.
    const int drawnBefore = ParallaxDrifter::figuresDrawn();
    for (auto _ : state) {
        setPalomirTheme(&d, *themes[next++ % themes.size()]);
        QPainter p(&frame);
        d.paintFrame(p, d.rect(), t += 1.0 / 60);
    }
    state.counters["figures_per_frame"] =
        double(ParallaxDrifter::figuresDrawn() - drawnBefore) / double(state.iterations());
    state.SetLabel("theme change, first frame 1280x840 at dpr " + std::to_string(int(dpr)));
}
BENCHMARK(BM_ThemeChangeSkyFirstFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BurstFrame(benchmark::State& state) {
    BurstEffect b;
    b.setBackgroundMotion(BackgroundMotion::lively);
    b.resize(1280, 840);
    b.show();
    b.setTriggerKey(QString("k"));
    QImage frame(b.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. It is cleared once, so later frames blend over earlier
    // ones.
    frame.fill(Qt::transparent);
    double e = 100;
    for (auto _ : state) {
        QPainter p(&frame);
        // The time is in milliseconds: 1000 s becomes 1000000, and e is added to that.
        b.paintBurst(p, frame.size(), g_now * 1000 + e);
        // From 996 the step still goes to 1012, and only then back to 100, which makes 58 frames a
        // cycle.
        e = e >= 1000 ? 100 : e + 16;
    }
    state.SetLabel("28 particles");
}
BENCHMARK(BM_BurstFrame)->Unit(benchmark::kMicrosecond);

// Shows the background with motion off for a second of event processing and counts paints.
void BM_MotionOffPaints(benchmark::State& state) {
    for (auto _ : state) {
        ParallaxDrifter d;
        d.resize(1280, 840);
        d.show();
        QApplication::processEvents();
        // Paints caused by showing the widget are left out of the result.
        const int afterShow = d.framesPainted();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        state.counters["frames_after_show"] = d.framesPainted() - afterShow;
        state.counters["clock_running"] = SceneFrameClock::instance().running();
    }
}
BENCHMARK(BM_MotionOffPaints)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ReduceMotion::setOverride(false);
    SceneFrameClock::instance().setTimeSource([] { return g_now; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
