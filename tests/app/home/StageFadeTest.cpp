#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "../WaitFor.h"
#include "app/design/AppJobs.h"
#include "PixelDifference.h"
#include "app/home/HomeArt.h"

using namespace brevanto::app;
using hometest::maxChannelDifference;
using palomir::trainer::domain::Subject;

namespace {

// Opaque pictures with detail in every channel, so that a wrong offset, a
// swapped weight or a lost channel shows.
QImage pattern(int seed) {
    QImage img(160, 100, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7 + seed * 40) & 255, (y * 11 + seed * 90) & 255, ((x ^ y) * 5 + seed) & 255));
    return img;
}

// The stage painted into an image twice: as a window's paint, which the
// stage writes into itself while fading, and through a painter with a clip
// of its own, where the painter's fill and translucent copies do it.
struct TwoWays {
    QImage direct, painted;
};
TwoWays paintBothWays(PaletteStage& stage, qreal dpr) {
    const QSize px = (QSizeF(stage.size()) * dpr).toSize();
    TwoWays out{QImage(px, QImage::Format_ARGB32_Premultiplied), QImage(px, QImage::Format_ARGB32_Premultiplied)};
    for (QImage* img : {&out.direct, &out.painted}) {
        img->setDevicePixelRatio(dpr);
        img->fill(Qt::magenta);
        QPainter p(img);
        if (img == &out.painted) p.setClipRect(stage.rect());
        stage.render(&p);
    }
    return out;
}

// A shown stage on Air Law on the test's clock, painted once at `dpr` (which
// scales its picture for that density).
void showOnAirLaw(PaletteStage& stage, const double& now, QSize size, qreal scrollY, qreal dpr) {
    stage.setMotionClock([&now] { return now; });
    stage.setAttribute(Qt::WA_DontShowOnScreen);
    stage.resize(size);
    stage.setSubject(Subject::AIR_LAW);
    stage.setScrollY(scrollY);
    stage.show();
    paintBothWays(stage, dpr);
}

// Mid-fade, the stage's own one-pass cross-fade gives what the painter's
// ink fill and two translucent copies give, but for rounding (two of 255 at
// most); at rest it is the painter's picture exactly. At one and two device
// pixels per point, also with the pictures moved by the scrolling.
TEST(PaletteStage, FadeInOnePassMatchesThePaintersLayers) {
    HomeArt::setSubjectPicture([](Subject s) { return pattern(int(s)); });
    struct Case {
        qreal dpr;
        qreal scrollY;
    };
    for (const Case c : {Case{1, 0}, Case{2, 0}, Case{2, -25}}) {
        SCOPED_TRACE(c.dpr);
        double now = 100;
        PaletteStage stage;
        showOnAirLaw(stage, now, {120, 90}, c.scrollY, c.dpr);
        stage.setSubject(Subject::METEOROLOGY);
        ASSERT_TRUE(apptest::waitFor([&] { return stage.hasScaled(Subject::METEOROLOGY); }));
        ASSERT_TRUE(stage.fading());
        // 0.01 and 0.98: one picture weighs all 128 of 128, the most a weight reaches.
        for (double t : {0.01, 0.1, 0.5, 0.8, 0.98}) {
            now = 100 + t * PaletteStage::kFadeSeconds;
            const TwoWays frame = paintBothWays(stage, c.dpr);
            EXPECT_LE(maxChannelDifference(frame.direct, frame.painted), 2) << t;
        }
        now = 100 + PaletteStage::kFadeSeconds;
        const TwoWays rest = paintBothWays(stage, c.dpr);
        EXPECT_EQ(maxChannelDifference(rest.direct, rest.painted), 0);
    }
    HomeArt::setSubjectPicture({});
}

// Without pictures the fade is the ink blend alone, painted as before.
TEST(PaletteStage, FadeWithoutPicturesBlendsTheInk) {
    HomeArt::setSubjectPicture([](Subject) { return QImage(); });
    double now = 10;
    PaletteStage stage;
    showOnAirLaw(stage, now, {60, 40}, 0, 2);
    stage.setSubject(Subject::METEOROLOGY);
    now = 10 + PaletteStage::kFadeSeconds / 2;
    const TwoWays frame = paintBothWays(stage, 2);
    EXPECT_EQ(maxChannelDifference(frame.direct, frame.painted), 0);
    EXPECT_EQ(frame.direct.pixelColor(5, 5).rgb(), stage.inkNow().rgb());
    HomeArt::setSubjectPicture({});
}

}  // namespace

// The first layout hands the scaling of the picture to a worker; the first
// paint then takes the job over or waits for it. Either way it shows the
// picture as a stage painted at leisure does: run often enough to meet both.
TEST(PaletteStage, FirstPaintShowsThePictureWhateverTheWorkerHasDone) {
    const QSize size(420, 300);
    auto firstPaint = [&](bool settleFirst) {
        PaletteStage stage;
        stage.setAttribute(Qt::WA_DontShowOnScreen);
        stage.setSubject(Subject::AIR_LAW);
        stage.resize(size);
        stage.show();
        if (settleFirst) {
            AppJobs::waitForDone();
            QCoreApplication::processEvents();
        }
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::magenta);
        QPainter p(&img);
        stage.render(&p);
        p.end();
        AppJobs::waitForDone();
        QCoreApplication::processEvents();
        return img;
    };
    const QImage settled = firstPaint(true);
    ASSERT_NE(settled.pixel(size.width() / 2, size.height() / 2), QColor(Qt::magenta).rgba());
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(firstPaint(false), settled);
    }
}
