#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include "TopicsFixture.h"
#include "app/topics/TopicPictures.h"
#include "app/topics/TopicsEnvironment.h"
#include "app/topics/TopicsView.h"

using namespace brevanto::app;
using namespace topicstest;

namespace {

class TopicsShots : public TopicsFixture {};

// The shipped topics as feed and grid at one and two points a pixel, at the
// top, further down and back at the top, with every picture cut (under
// build/shots). Back at the top the screen is what it was, though the cards
// that scrolled away let their labels go meanwhile.
TEST_F(TopicsShots, FeedAndGridLookTheSameAfterAPassAtBothDensities) {
    const QString dir = QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots");
    QDir().mkpath(dir);
    for (bool grid : {false, true})
        for (int dpr : {1, 2}) {
            const auto screenPtr = screen(grid);
            TopicsView& v = *screenPtr;
            auto shot = [&] {
                QImage img(v.size() * dpr, QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(dpr);
                for (int pass = 0; pass < 2; ++pass) {  // the second once the pictures are cut
                    img.fill(Qt::transparent);
                    QPainter p(&img);
                    v.render(&p);
                    p.end();
                    waitForTopicThumbCuts();
                    QCoreApplication::processEvents();
                }
                return img;
            };
            auto* bar = v.scrollArea()->verticalScrollBar();
            const QString name = dir + (grid ? "/topics-grid-" : "/topics-feed-") + QString::number(dpr) + "x-";
            const QImage top = shot();
            top.save(name + "top.png");
            for (int y = 0; y <= bar->maximum(); y += 40) bar->setValue(y);
            bar->setValue(bar->maximum() / 2);
            shot().save(name + "middle.png");
            for (int y = bar->maximum(); y >= 0; y -= 40) bar->setValue(y);
            bar->setValue(0);
            const QImage back = shot();
            back.save(name + "back.png");
            EXPECT_TRUE(back == top) << name.toStdString();
        }
}

// The screen as its window shows it, at the density of its screen (under
// xvfb with QT_SCALE_FACTOR=2 at twice the density), once the pictures are
// in: feed and grid at the top and scrolled to the middle, under
// build/shots. Nothing changes after.
TEST_F(TopicsShots, WindowOnceThePicturesAreIn) {
    const QString dir = QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots");
    QDir().mkpath(dir);
    for (bool grid : {false, true}) {
        QSettings(TopicsEnvironment::userDefaultsFile(), QSettings::IniFormat).setValue("topics.viewMode.grid", grid);
        TopicsView v({}, {});
        v.resize(1028, 840);
        v.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
        auto settled = [&] {
            for (int i = 0; i < 4; ++i) {
                waitForTopicThumbCuts();
                QTest::qWait(40);
            }
            // The whole screen, cut to the window: a grab of the window
            // itself came out one pixel a point at twice the density.
            const qreal dpr = v.devicePixelRatioF();
            const QRect at = QRectF(QPointF(v.mapToGlobal(QPoint(0, 0)) - v.screen()->geometry().topLeft()) * dpr,
                                    QSizeF(v.size()) * dpr).toRect();
            return v.screen()->grabWindow(0).toImage().copy(at);
        };
        const QString name = dir + (grid ? "/window-grid-" : "/window-feed-") + QString::number(v.devicePixelRatioF()) + "x";
        const QImage shot = settled();
        shot.save(name + ".png");
        EXPECT_EQ(settled(), shot) << (grid ? "grid" : "feed");
        // Scrolled down as a user would, a step a frame, to the middle.
        auto* bar = v.scrollArea()->verticalScrollBar();
        for (int y = 0; y <= bar->maximum() / 2; y += 40) {
            bar->setValue(y);
            QTest::qWait(5);
        }
        settled().save(name + "-middle.png");
    }
}

}  // namespace
