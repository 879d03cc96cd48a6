/*
 * Drives a MenuView through two HomeArt hooks: a fixed topic, and a wrapper round
 * TopicTeaserRow::paintRow that records the row's rectangle, the placeholder colour and the ready
 * calls. At each density it paints, waits for the cuts, runs the event loop and paints again. One
 * sampled pixel tells placeholder from picture.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "HomeFixture.h"
#include "app/design/Theme.h"
#include "app/home/HomeArt.h"
#include "app/topics/TopicChips.h"
#include "app/topics/TopicPictures.h"

using namespace hometest;

namespace {

// The topic of the day's thumbnail is never cut in the home screen's paint:
// the row shows the placeholder, a worker cuts the picture for the row's
// density, and the row is told on the GUI thread and shows the picture.
TEST(HomeTeaser, PlaceholderUntilTheWorkerHasCutTheThumbnail) {
    const HomeTopicEntry topic{"winddreieck", "NO_SUBJECT", "Das Winddreieck"};
    HomeArt::setDailyTopic([&](const QDateTime&) { return std::optional<HomeTopicEntry>(topic); });
    QRectF row;
    QColor placeholder;
    int told = 0;
    HomeArt::setTeaserPainter(
        [&](QPainter& p, const QRectF& r, const PalomirThemeColors& t, const HomeTopicEntry& e,
            const std::string& lang, std::function<void()> whenReady) {
            row = r;
            placeholder = Color(t.tokens.panel2);
            std::function<void()> counted;
            // Stays empty when the caller passes no callback, so paintRow still sees that none was
            // wanted.
            if (whenReady) counted = [&told, whenReady] {
                ++told;
                whenReady();
            };
            TopicTeaserRow::paintRow(p, r, t, {e.slug, e.subjectId, e.title}, lang, counted);
        },
        TopicTeaserRow::kMinHeight);
    // Declared after the locals the hooks capture and before the view, so the hooks go after the
    // view but before those locals, also when an ASSERT returns early.
    struct Restore {
        ~Restore() {
            HomeArt::setTeaserPainter(nullptr, 0);
            HomeArt::setDailyTopic(nullptr);
        }
    } restore;

    FakeCore fake;
    MenuView view(fake.core(), {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1000, 1100);
    view.show();
    QWidget* teaser = view.teaserRow();
    ASSERT_TRUE(waitFor([&] { return teaser->isVisible(); }));
    for (const qreal dpr : {1.0, 2.0}) {
        QImage img(teaser->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        auto paint = [&] {
            img.fill(Qt::transparent);
            teaser->render(&img);
            const QRectF thumb(row.left(), row.center().y() - 36, 72, 72);
            // With the row's left at 0 and its centre at y 50, this samples point (36, 32), pixel
            // (72, 64) at density 2.
            return img.pixelColor((QPointF(thumb.center().x(), thumb.top() + 18) * dpr).toPoint());
        };
        told = 0;
        EXPECT_EQ(paint(), placeholder) << "cut in the paint at " << dpr;
        waitForTopicThumbCuts();
        EXPECT_EQ(told, 0) << "told off the GUI thread's event loop";
        // Delivers the notice queued for this thread.
        QCoreApplication::processEvents();
        EXPECT_EQ(told, 1) << dpr;
        EXPECT_NE(paint(), placeholder) << "no picture at " << dpr;
    }
}

}  // namespace
