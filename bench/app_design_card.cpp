// Painting a card with its shadow, first and later; and a few other kit paints.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/design/BrandMark.h"
#include "app/design/Charts.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/Shadow.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;

namespace {

// Built on first use and then kept, so the timed loops do not pay for making the colours again.
const PalomirThemeColors& theme() {
    static const PalomirThemeColors t{BrandTokens::Themes::Cirrus()};
    return t;
}

void paintCard(QImage& img, bool highlighted) {
    QPainter p(&img);
    // The card leaves 16 points free on the left and right, 12 above and 20 below (152 - 12 -
    // 120), which gives the shadow room inside the image.
    PalomirCardModifier{18, highlighted}.paint(p, QRectF(16, 12, 320, 120), theme());
}

QImage target(qreal dpr) {
    QImage img(QSize(352, 152) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // A new QImage has undefined content, so it is cleared before anything is blended onto it.
    img.fill(Qt::transparent);
    return img;
}

}  // namespace

// Every paint after the first: the shadow comes from the cache.
static void BM_CardPaintCached(benchmark::State& state) {
    QImage img = target(qreal(state.range(0)));
    // This paint outside the loop fills the caches, so the loop measures repeated paints only.
    paintCard(img, false);
    for (auto _ : state) paintCard(img, false);
}
BENCHMARK(BM_CardPaintCached)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

static void BM_CardPaintCachedHighlighted(benchmark::State& state) {
    QImage img = target(qreal(state.range(0)));
    // Warmed up with the same highlighted flag as the loop, so the first timed paint is not a card
    // of another kind.
    paintCard(img, true);
    for (auto _ : state) paintCard(img, true);
}
BENCHMARK(BM_CardPaintCachedHighlighted)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The first paint of a size: blurs the shadow and draws the card into the cache.
static void BM_CardPaintFirst(benchmark::State& state) {
    QImage img = target(qreal(state.range(0)));
    for (auto _ : state) {
        // Both caches have to go: with only the card cache emptied, the blurred shadow would still
        // be there. The clearing itself is part of the measured time.
        ShadowCache::clear();
        PalomirCardModifier::clearCache();
        paintCard(img, false);
    }
}
BENCHMARK(BM_CardPaintFirst)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A window being resized: every card gets a new width; the shadow patch is reused.
static void BM_CardPaintNewSize(benchmark::State& state) {
    // Wide enough for the largest card below, which ends at 16 + 599 = 615.
    QImage img(QSize(640, 152) * qreal(state.range(0)), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(qreal(state.range(0)));
    img.fill(Qt::transparent);
    // Prepares the shadow before the loop, so the new widths are what is measured.
    paintCard(img, false);
    int w = 0;
    for (auto _ : state) {
        QPainter p(&img);
        // The width runs from 200 to 599 in steps of one and then starts again, so neighbouring
        // passes never share a size.
        PalomirCardModifier{18, false}.paint(p, QRectF(16, 12, 200 + (w++ % 400), 120), theme());
    }
}
BENCHMARK(BM_CardPaintNewSize)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

static void BM_LogoMarkPaint(benchmark::State& state) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        QVLogoMark::paint(p, QPointF(0, 0), 64);
    }
}
BENCHMARK(BM_LogoMarkPaint)->Unit(benchmark::kMicrosecond);

static void BM_BarChart30Days(benchmark::State& state) {
    std::vector<int> days(30);
    std::vector<std::optional<float>> line(30);
    for (int i = 0; i < 30; ++i) {
        // Uneven but repeatable bar heights from 0 to 10: 0, 7, 3, 10, 6 and so on.
        days[size_t(i)] = (i * 7) % 11;
        line[size_t(i)] = 0.5f;
    }
    QVBarLineChart chart(days, line, 140);
    chart.resize(600, 140);
    QImage img(600, 140, QImage::Format_ARGB32_Premultiplied);
    // render() paints the chart directly into the image, so the widget is never shown.
    for (auto _ : state) chart.render(&img);
}
BENCHMARK(BM_BarChart30Days)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Set before QApplication reads it, so the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after QApplication, which Qt's font database needs, and before the first benchmark
    // that may draw text.
    MacFonts::registerFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
