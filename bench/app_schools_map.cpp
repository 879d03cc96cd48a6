// One frame of the directory map with 300 school dots: the dots over the
// cached outlines (every frame), and a frame after the camera moved (the
// outlines drawn again).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <deque>
#include <random>

#include "app/design/Theme.h"
#include "app/schools/MapOutlines.h"
#include "app/schools/SchoolMapView.h"

namespace {

using namespace brevanto::app;

// Paints a map view with 300 randomly placed schools into an image, either standing still or
// panned before each frame. The constructor does all the set-up and paints once, so the timed
// loops start with outlines already drawn. Each benchmark has its own static Rig, built on its
// first call, after main has made the QApplication.
struct Rig {
    // The pins point into this container. A deque keeps its elements in place on push_back, where
    // a growing vector would move them.
    std::deque<FlightSchool> schools;
    SchoolMapView view;
    QImage image{900, 560, QImage::Format_ARGB32_Premultiplied};
    Rig() {
        std::mt19937 rng(300);
        std::uniform_real_distribution<double> lat(36, 66), lon(-10, 28);
        std::vector<const FlightSchool*> pins;
        for (int i = 0; i < 300; ++i) {
            FlightSchool s;
            s.id = std::to_string(i);
            // Every third school, from 0 on, is an ATO: 100 of the 300.
            s.kind = i % 3 ? "DTO" : "ATO";
            s.lat = lat(rng);
            s.lon = lon(rng);
            schools.push_back(s);
            pins.push_back(&schools.back());
        }
        setPalomirTheme(&view, PalomirThemeColors::cirrus());
        view.resize(image.size());
        view.setRegion(MapRegion::defaultRegion());
        view.setPins(pins);
        MapOutlines::shared();
        frame();  // outlines drawn once
    }
    void frame() {
        QPainter p(&image);
        view.paintFrame(p);
    }
};

void BM_MapFrame300Pins(benchmark::State& state) {
    static Rig rig;
    for (auto _ : state) rig.frame();
}
BENCHMARK(BM_MapFrame300Pins)->Unit(benchmark::kMillisecond);

void BM_MapFrameAfterPan(benchmark::State& state) {
    static Rig rig;
    int step = 0;
    for (auto _ : state) {
        // Goes 3 left, then 3 right, so the camera swings between two places and never drifts off.
        rig.view.panBy(QPointF((step++ % 2) ? 3 : -3, 0));
        rig.frame();
    }
}
BENCHMARK(BM_MapFrameAfterPan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
