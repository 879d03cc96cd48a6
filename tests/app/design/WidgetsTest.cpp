/*
 * Exercises the design widgets mostly through their calculations: scales, shown texts, paths and
 * geometry are asked for directly, with numbers that can be worked out by hand. Where the drawing
 * itself matters, the tests compare pixels: a cached card with a fresh one, a patched shadow with
 * a fully blurred one, and a meter before and after a theme change. The card cache and the shadow
 * switch are shared by the whole program, so the tests that use them put them in a known state
 * first.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include "Shots.h"
#include "app/design/BrandMark.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/Shadow.h"
#include "app/design/Widgets.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;

namespace {

TEST(StatTile, ArrowShowsOnlyTheSign) {
    const auto& t = PalomirThemeColors::cirrus();
    // No value and a change of exactly zero look the same: neither has a sign to show.
    EXPECT_TRUE(QVStatTile("1", "x", std::nullopt).arrow().isEmpty());
    EXPECT_TRUE(QVStatTile("1", "x", 0.0).arrow().isEmpty());
    QVStatTile up("1", "x", 0.5), down("1", "x", -2.0);
    EXPECT_EQ(up.arrow(), QString::fromUtf8("▲"));
    EXPECT_EQ(up.arrowColor(t), Color(t.tokens.correctBg));
    EXPECT_EQ(down.arrow(), QString::fromUtf8("▼"));
    EXPECT_EQ(down.arrowColor(t), Color(t.tokens.wrongBg));
}

TEST(StatTile, LongLabelShrinksThenTruncates) {
    MacFonts::registerFonts();
    QVStatTile tile("1", "Questions answered correctly this month", std::nullopt);
    const qreal natural = QFontMetricsF(QVFont::mono(9, QFont::DemiBold)).horizontalAdvance("X");
    // Without usable font metrics the widths below would mean nothing, so the test stops here.
    ASSERT_GT(natural, 0);
    EXPECT_DOUBLE_EQ(tile.labelScale(2000), 1);
    EXPECT_EQ(tile.labelText(2000), "QUESTIONS ANSWERED CORRECTLY THIS MONTH");
    // At 40 points even the smallest allowed size, 0.6, is too big for the 39 characters, so the
    // scale stops there and the text ends in an ellipsis.
    EXPECT_DOUBLE_EQ(tile.labelScale(40), 0.6);
    EXPECT_TRUE(tile.labelText(40).endsWith(QChar(0x2026)));
    EXPECT_FALSE(tile.labelText(40).contains('\n'));
}

TEST(Meter, ClampsProgress) {
    struct Case {
        double progress, width;
    };
    // Progress is held to 0 to 1 before it is multiplied by the width: 1.7 fills all 200, and 0.25
    // fills 50. NaN needs its own care, because every comparison with it is false and a plain
    // clamp would let it through. It counts as empty.
    for (const Case c : {Case{-0.2, 0}, Case{1.7, 200}, Case{0.25, 50}, Case{std::nan(""), 0}})
        EXPECT_DOUBLE_EQ(QVMeter(c.progress, 8).fillWidth(200), c.width) << c.progress;
}

TEST(Sparkline, ScalesToTheLargestValue) {
    EXPECT_TRUE(QVSparkline({}, 30).path(100, 30).isEmpty());
    const QPainterPath one = QVSparkline({5}, 30).path(100, 30);
    // A single value gives only the starting point. There is no second point to space it against,
    // so a step of width / (count - 1) would divide by zero.
    EXPECT_EQ(one.elementCount(), 1);
    const QPainterPath flat = QVSparkline({0, 0, 0}, 30).path(100, 30);
    // With a largest value of 0 there is nothing to scale by; the line must lie on the bottom edge
    // instead of turning into NaN.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(flat.elementAt(i).y, 30);
    const QPainterPath p = QVSparkline({1, 3, 2}, 30).path(100, 30);
    ASSERT_EQ(p.elementCount(), 3);
    // Heights are measured from the bottom against the largest value, 3: 1 gives 30 - 10 = 20, 3
    // gives 0 and 2 gives 10. The three points are spread evenly over the width, 50 apart.
    EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(0, 20));
    EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(50, 0));
    EXPECT_EQ(QPointF(p.elementAt(2)), QPointF(100, 10));
    EXPECT_GT(QVSparkline({2, -1}, 30).path(100, 30).elementAt(1).y, 30);  // negatives plot below
}

TEST(WidgetCard, HeaderParts) {
    QVWidgetCard withAll("Title", QString("eyebrow"), new QWidget, new QWidget);
    ASSERT_NE(withAll.eyebrowText(), nullptr);
    // The upper case is applied for display; the caller passes the eyebrow as written, and the
    // title is left as it is.
    EXPECT_EQ(withAll.eyebrowText()->shownText(), "EYEBROW");
    EXPECT_EQ(withAll.titleText()->text(), "Title");
    EXPECT_EQ(withAll.cornerRadius(), 18);
    EXPECT_FALSE(withAll.highlighted());
    QVWidgetCard bare("Title", std::nullopt, new QWidget);
    // A missing eyebrow or accessory is a null pointer, not an empty widget, so callers have to
    // check before using either.
    EXPECT_EQ(bare.eyebrowText(), nullptr);
    EXPECT_EQ(bare.accessory(), nullptr);
}

TEST(QVTextLabel, ShrinksToItsMinimumThenElides) {
    QVText t("Brevanto pilot theory", QVTextStyle::body(), role::text);
    const qreal natural = QFontMetricsF(t.textFont()).horizontalAdvance(t.shownText());
    EXPECT_DOUBLE_EQ(t.fitScale(natural + 1), 1);
    EXPECT_DOUBLE_EQ(t.fitScale(natural / 2), 1);  // no shrinking unless asked
    t.setMinimumScale(0.6);
    // Between the floor and full size the scale is just available width over natural width, here
    // 0.8. Half the width would need 0.5, which is under the floor of 0.6, so the text stays at
    // 0.6 and is elided.
    EXPECT_NEAR(t.fitScale(natural * 0.8), 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(t.fitScale(natural / 2), 0.6);
    EXPECT_TRUE(t.fittedText(natural / 2).endsWith(QChar(0x2026)));
}

TEST(CardCache, ReusesTheDrawingPerSizeAndColours) {
    // The cache outlives a single test, so cards painted earlier would spoil the counts below.
    PalomirCardModifier::clearCache();
    QImage img(400, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const auto cirrus = PalomirThemeColors::cirrus();
    const PalomirThemeColors nocturne{BrandTokens::Themes::Nocturne()};
    {
        QPainter p(&img);
        PalomirCardModifier{18, false}.paint(p, QRectF(20, 20, 300, 100), cirrus);
        PalomirCardModifier{18, false}.paint(p, QRectF(40, 40, 300, 100), cirrus);
    }
    // The two cards differ only in position, which must not be part of the key.
    EXPECT_EQ(PalomirCardModifier::cachedCount(), 1);
    {
        QPainter p(&img);
        PalomirCardModifier{18, true}.paint(p, QRectF(20, 20, 300, 100), cirrus);
        PalomirCardModifier{18, false}.paint(p, QRectF(20, 20, 300, 100), nocturne);
    }
    // The changed flag and the changed theme each add one drawing to the first, which gives 3.
    EXPECT_EQ(PalomirCardModifier::cachedCount(), 3);

    // The cached copy matches a fresh drawing pixel for pixel.
    QImage a(360, 160, QImage::Format_ARGB32_Premultiplied), b = a;
    a.fill(Qt::transparent);
    b.fill(Qt::transparent);
    {
        QPainter p(&a);
        // A radius of 12 has not been painted since the cache was cleared, so this one is drawn
        // anew and the next paint takes the kept copy.
        PalomirCardModifier{12, false}.paint(p, QRectF(20, 20, 300, 100), cirrus);
    }
    {
        QPainter p(&b);
        PalomirCardModifier{12, false}.paint(p, QRectF(20, 20, 300, 100), cirrus);
    }
    EXPECT_EQ(a, b);
}

TEST(StatusBarScrim, FillsTheBandAboveTheViewAndIgnoresClicks) {
    QMainWindow window;
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    // The top margin pushes the view 40 points down and so opens the band that the scrim has to
    // fill.
    v->setContentsMargins(0, 40, 0, 0);
    auto* view = new QWidget;
    v->addWidget(view);
    window.setCentralWidget(central);
    window.resize(400, 300);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QWidget* scrim = statusBarScrim(view, Qt::red);
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->isVisible());
    // The geometry is in window coordinates: as wide as the view, and from the window's top edge
    // down to the view's.
    EXPECT_EQ(scrim->geometry(), QRect(0, 0, view->width(), view->mapTo(&window, QPoint(0, 0)).y()));
    EXPECT_TRUE(scrim->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Follows the view.
    v->setContentsMargins(0, 60, 0, 0);
    // Applies the new margin at once instead of at the next layout request; the events processed
    // next let the scrim catch up.
    v->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(scrim->height(), view->mapTo(&window, QPoint(0, 0)).y());
    const QImage img = window.grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 5), QColor(Qt::red));
    // Goes away with the view.
    QPointer<QWidget> guard(scrim);
    delete view;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Objects passed to deleteLater() outside a running event loop are not deleted by
    // processEvents(), so their deletion is forced here. Otherwise the scrim could still be alive
    // at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(StatusBarScrim, MadeBeforeTheViewIsPlacedNeverCoversTheViewNorTheMenuBar) {
    // A screen makes its scrim in its constructor, before the window takes it in.
    auto* view = new QWidget;
    auto* row = new QVBoxLayout(view);
    auto* first = new QWidget;
    first->setFixedHeight(30);
    row->addWidget(first);
    // The view has no window yet, so the scrim cannot know its final parent or place and has to
    // settle them once the view is taken in.
    QWidget* scrim = statusBarScrim(view, Qt::red);
    ASSERT_NE(scrim, nullptr);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(view);
    window.setCentralWidget(central);
    window.resize(400, 300);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
    // As a child of the view it would lie on top of the content and move with it, so it must have
    // found another parent.
    EXPECT_NE(scrim->parentWidget(), view);
    // The view starts right under the menu bar: there is no band to fill.
    EXPECT_FALSE(scrim->isVisible());
    const QRect onView(view->mapTo(&window, QPoint(0, 0)), view->size());
    EXPECT_FALSE(scrim->isVisible() && scrim->geometry().intersects(onView));
    // With a margin above the view the band shows, below the menu bar.
    v->setContentsMargins(0, 24, 0, 0);
    v->activate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(scrim->isVisible());
    // The band begins at the central widget's top, not the window's, or it would cover the menu
    // bar.
    EXPECT_EQ(scrim->geometry().top(), central->mapTo(&window, QPoint(0, 0)).y());
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    EXPECT_EQ(scrim->geometry().bottom() + 1, view->mapTo(&window, QPoint(0, 0)).y());
}

}  // namespace

namespace {

TEST(ThemeSwitch, RepaintsTheWholeTreeInTheNewTheme) {
    QWidget window;
    auto* v = new QVBoxLayout(&window);
    // A full meter, so the pixel at its centre lies in the filled part and shows the accent
    // colour.
    auto* meter = new QVMeter(1.0, 8);
    v->addWidget(meter);
    const QImage before = shots::render(window, QSize(200, 40), "theme-switch-before", BrandTokens::Themes::Cirrus());
    const QPoint mid = meter->geometry().center();
    EXPECT_TRUE(shots::near(shots::at(before, mid.x(), mid.y()), Color(BrandTokens::Themes::Cirrus().accent)));
    // The same widgets are rendered again, not built anew, so any colour kept from the first theme
    // would show up here.
    const QImage after = shots::render(window, QSize(200, 40), "theme-switch-after", BrandTokens::Themes::Stealth());
    EXPECT_TRUE(shots::near(shots::at(after, mid.x(), mid.y()), Color(BrandTokens::Themes::Stealth().accent)));
}

TEST(BrandLockupWordmark, ShrinksToSixTenthsThenTruncates) {
    MacFonts::registerFonts();
    QVBrandLockup lockup(56, 40, false);
    // At 10000 points nothing has to shrink, so this is the width of the word at its full 40
    // pixels.
    const qreal natural = QFontMetricsF(lockup.wordmarkFont(10000)).horizontalAdvance("Brevanto");
    EXPECT_EQ(lockup.wordmarkFont(10000).pixelSize(), 40);
    EXPECT_EQ(lockup.wordmarkText(10000), "Brevanto");
    const QFont shrunk = lockup.wordmarkFont(natural * 0.8);
    EXPECT_LT(shrunk.pixelSize(), 40);
    EXPECT_GE(shrunk.pixelSize(), 24);
    EXPECT_EQ(lockup.wordmarkText(natural * 0.8), "Brevanto");
    // A width of 0.3 would need 12 pixels, but the size stops at 0.6 × 40 = 24, and the word is
    // cut instead. At 0.8 above, it still fits whole at about 32.
    EXPECT_EQ(lockup.wordmarkFont(natural * 0.3).pixelSize(), 24);
    EXPECT_TRUE(lockup.wordmarkText(natural * 0.3).endsWith(QChar(0x2026)));
}

}  // namespace

namespace {

// Stretching one blurred corner patch must look like blurring the whole shadow.
TEST(ShadowPatch, MatchesAFullBlur) {
    MacFonts::registerFonts();
    for (qreal dpr : {1.0, 2.0}) {
        for (const auto& [w, h, corner, blur] : {std::tuple{320.0, 120.0, 18.0, 12.0}, std::tuple{500.0, 90.0, 12.0, 16.0}}) {
            QImage full(QSize(560, 180) * dpr, QImage::Format_ARGB32_Premultiplied), patch = full;
            for (QImage* img : {&full, &patch}) {
                img->setDevicePixelRatio(dpr);
                img->fill(Qt::transparent);
            }
            const QRectF rect(30, 20, w, h);
            // The switch is global and is flipped before each of the two paints. The patch method
            // comes second, so it is also what stays on for whatever runs later.
            ShadowCache::setNinePatchForTesting(false);
            {
                QPainter p(&full);
                ShadowCache::paint(p, rect, ShadowCache::Shape::Continuous, corner, QColor(10, 20, 30, 200), blur, QPointF(0, 6));
            }
            ShadowCache::setNinePatchForTesting(true);
            {
                QPainter p(&patch);
                ShadowCache::paint(p, rect, ShadowCache::Shape::Continuous, corner, QColor(10, 20, 30, 200), blur, QPointF(0, 6));
            }
            // The shadow has a single colour, so its shape is all in the alpha channel. The
            // largest difference at any pixel counts, not the average, so a visible seam in one
            // spot cannot hide; 2 steps out of 255 are left for rounding.
            int worst = 0;
            for (int y = 0; y < full.height(); ++y)
                for (int x = 0; x < full.width(); ++x)
                    worst = std::max(worst, std::abs(qAlpha(full.pixel(x, y)) - qAlpha(patch.pixel(x, y))));
            EXPECT_LE(worst, 2) << w << "x" << h << " at " << dpr;
        }
    }
}

}  // namespace
