#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <sys/resource.h>

#include <algorithm>

#include "PixelDifference.h"
#include "app/design/AppJobs.h"
#include "app/home/HomeArt.h"
#include "app/scenes/CompassView.h"
#include "tests/app/WaitFor.h"

using namespace brevanto::app;
using hometest::maxChannelDifference;

namespace {

// An opaque backdrop with detail under the whole rose, as the stage is.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* rose) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(120, 120);
        rose->setParent(this);
        rose->move(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(30, 120, 200));
        g.setColorAt(1, QColor(220, 90, 40));
        p.fillRect(rect(), g);
    }
};

// Times the calling thread gave up its core so far: a wait for a lock or
// for other threads.
long waitsSoFar() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

QImage rendered(QWidget& w) {
    QImage img(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::black);
    QPainter p(&img);
    w.render(&p);
    return img;
}
}  // namespace

// The frames that repaint the rose take its dial from a picture; once they
// stop, it draws itself once more, so that what stays on screen is exactly
// the rose's own figure.
TEST(HomeCompass, DrawsTheRosesOwnFigureOnceTheFramesStop) {
    Backdrop plain(new CompassView);
    const QImage own = rendered(plain);

    auto* compass = new HomeCompass;
    Backdrop home(compass);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_LE(maxChannelDifference(rendered(home), own), 4);
        // No paint for a few frames' time: the next one is the rose's own.
        apptest::drainEvents(150);
        AppJobs::waitForDone();  // the exact rose is drawn by a worker
        QCoreApplication::processEvents();
        EXPECT_EQ(rendered(home), own);
    }
}

// A needle coming to rest is drawn into the resting picture on the GUI
// thread, in the frame that shows it: handed to Qt's pool, that frame
// waited for the pool's threads.
TEST(HomeCompass, TheNeedleComesToRestWithoutWaitingForOtherThreads) {
    HomeCompass compass;
    QImage img(compass.size() * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    auto paintOnce = [&] {
        img.fill(Qt::black);
        QPainter p(&img);
        compass.render(&p);
    };
    paintOnce();  // the dial, drawn once
    long fewest = 1000;
    for (int index = 1; index <= 3; ++index) {
        compass.setHeadingFromIndex(index);  // hidden: the needle jumps to rest
        const long before = waitsSoFar();
        paintOnce();
        fewest = std::min(fewest, waitsSoFar() - before);
    }
    EXPECT_EQ(fewest, 0);
}
