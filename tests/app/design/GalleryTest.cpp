// Renders every kit component offscreen into build/shots/*.png and checks the pixels that matter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include "Shots.h"
#include "app/design/AccentPill.h"
#include "app/design/BrandMark.h"
#include "app/design/Charts.h"
#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Widgets.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;
using shots::at;
using shots::near;

namespace {

const auto& Cirrus() { return BrandTokens::Themes::Cirrus(); }
const auto& Nocturne() { return BrandTokens::Themes::Nocturne(); }

// The shipped fonts must be registered before any widget is built, since text sizes, and with them
// the size hints and sampled rectangles, depend on the faces found.
class Gallery : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MacFonts::registerFonts(); }
};

// Counts pixels of `img` within `tol` of `c` inside the logical rectangle `r`.
int count(const QImage& img, const QColor& c, QRectF r = {}, int tol = 6) {
    // Shots hold two pixels per logical point, hence the halving here and the doubling below. A
    // default rectangle is null and stands for the whole image.
    if (r.isNull()) r = QRectF(0, 0, img.width() / 2.0, img.height() / 2.0);
    int n = 0;
    // Only the far edges are clamped to the image, so the rectangle's top and left must not be
    // negative. QRectF(180, 16, 180, 20) scans columns 360 to 719 and rows 32 to 71.
    for (int y = int(r.top() * 2); y < int(r.bottom() * 2) && y < img.height(); ++y)
        for (int x = int(r.left() * 2); x < int(r.right() * 2) && x < img.width(); ++x)
            if (near(img.pixelColor(x, y), c, tol)) ++n;
    return n;
}

TEST_F(Gallery, Cards) {
    for (const auto* theme : {&Cirrus(), &Nocturne()}) {
        for (bool hl : {false, true}) {
            auto* content = new QWidget;
            content->setFixedSize(320, 120);
            PalomirCardFrame card(content, 18, hl);
            const QString name = QStringLiteral("card-%1-%2").arg(QString::fromStdString(theme->id), hl ? "highlighted" : "plain");
            const QImage img = shots::render(card, card.sizeHint(), name, *theme);
            const QRectF r = card.cardRect();
            EXPECT_EQ(r.size(), QSizeF(320, 120));  // the content defines the card's size
            // Fill (with the shadow showing through a translucent card), inner border, shadow below.
            const QColor centre = at(img, r.center().x(), r.center().y());
            const QColor fill = Color(theme->cardBg);
            // A QColor built from a QRgb ignores its alpha, so this compares the colour channels
            // alone; the alpha is checked on its own next, where the shadow behind the card may
            // only add to it.
            EXPECT_TRUE(near(QColor(centre.rgb()), QColor(fill.rgb()), 3)) << name.toStdString();
            EXPECT_GE(centre.alpha(), fill.alpha());
            const QColor border = hl ? withOpacity(Color(theme->accent), 0.6) : Color(theme->line);
            // A quarter point below the top falls in the card's first pixel row, which spans half
            // a point. The border is painted over the fill there, so the expected colour is the
            // border composited over the centre colour.
            const QColor edge = at(img, r.center().x(), r.top() + 0.25);
            EXPECT_TRUE(near(edge, shots::over(border, centre), 8))
                << name.toStdString() << " " << edge.name(QColor::HexArgb).toStdString() << " vs "
                << shots::over(border, centre).name(QColor::HexArgb).toStdString();
            // Four points below the card's edge neither fill nor border is painted, so whatever
            // has alpha here is shadow.
            const QColor below = at(img, r.center().x(), r.bottom() + 4);
            EXPECT_GT(below.alpha(), 0) << "shadow under the card";
            const QColor shadowTint = hl ? Color(theme->accent) : Color(theme->shadow);
            if (below.alpha() >= 40) {  // fainter shadows keep too few bits of colour to compare
                EXPECT_TRUE(near(QColor(below.red(), below.green(), below.blue()),
                                 QColor(shadowTint.red(), shadowTint.green(), shadowTint.blue()), 6))
                    << name.toStdString() << " " << below.name(QColor::HexArgb).toStdString();
            }
            // The image corner stays transparent: the shot has no page background and the shadow
            // doesn't reach that far.
            EXPECT_EQ(at(img, 0, 0).alpha(), 0);
        }
    }
}

TEST_F(Gallery, AccentPillStates) {
    ReduceMotion::setOverride(false);
    QIcon arrow(QPixmap(16, 16));
    struct State {
        const char* name;
        bool pressed, hovered, busy, icon;
    };
    // Each state differs from the resting one in a single respect, so a failure points to that one
    // input.
    for (const State s : {State{"rest", false, false, false, false}, State{"pressed", true, false, false, false},
                          State{"hover", false, true, false, false}, State{"busy", false, false, true, false},
                          State{"icon", false, false, false, true}}) {
        QVAccentPillButton b(QStringLiteral("Start"));
        double now = 10;
        // The lambda holds a reference, so adding to now further down moves the button's
        // animations on without any real waiting.
        b.setMotionClock([&now] { return now; });
        if (s.busy) b.setBusy(true);
        if (s.icon) {
            QPixmap pm(16, 16);
            pm.fill(Qt::black);
            b.setTrailingIcon(QIcon(pm));
        }
        const QSizeF text(std::ceil(QFontMetricsF(QVAccentPill::font()).horizontalAdvance("Start")),
                          std::ceil(QFontMetricsF(QVAccentPill::font()).height()));
        b.resize(b.sizeHint());
        // Busy and icon states may change what the pill holds, so the size is checked for the bare
        // label only: the text size rounded up, plus 44 across and 28 down.
        if (!s.busy && !s.icon) {
            EXPECT_EQ(b.pillRect().size(), text + QSizeF(44, 28)) << s.name;
        }
        if (s.pressed) QTest::mousePress(&b, Qt::LeftButton);
        if (s.hovered) {
            // The event is sent by hand, because an offscreen button has no real pointer entering
            // it.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&b, &enter);
        }
        now += 1;  // let the spring and the hover settle
        const QImage img = shots::render(b, b.sizeHint(), QStringLiteral("pill-%1").arg(s.name), Cirrus());
        const QRectF pill = b.pillRect();
        // Eight points from the left end lies within the room the pill adds around its label, so
        // the sample hits fill and not a letter.
        const QColor fill = at(img, pill.left() + 8, pill.center().y());
        if (s.pressed) {
            // Scaled to 0.97 about the centre and dimmed to 0.86: the left end moved inward.
            EXPECT_NEAR(fill.alpha(), 0.86 * 255, 3);
            // Shrinking to 0.97 moves each end inward by 1.5 percent of the width, 1.5 points on a
            // pill 100 wide. The point half a point inside the resting edge is then off the fill,
            // and its alpha drops below the 219 of the dimmed pill.
            EXPECT_EQ(at(img, pill.left() + 0.5, pill.center().y()).alpha() < 200, true);
        } else if (s.hovered) {
            // Hover adds 9 to each channel of the accent: 245, 130, 32 becomes 254, 139, 41. The
            // min keeps red in range if the accent is ever made brighter.
            EXPECT_TRUE(near(fill, QColor(std::min(255, 245 + 9), 130 + 9, 32 + 9), 2)) << fill.name().toStdString();
        } else {
            EXPECT_TRUE(near(fill, Color(Cirrus().accent), 2)) << s.name << fill.name().toStdString();
        }
        // onAccent text inside the pill.
        EXPECT_GT(count(img, Color(Cirrus().onAccent), pill, 40), 10) << s.name;
        QTest::mouseRelease(&b, Qt::LeftButton);
    }
    // The override holds for the whole process and this fixture has no TearDown, so the test
    // itself must drop it for those that follow.
    ReduceMotion::setOverride(std::nullopt);
}

TEST_F(Gallery, BarLineChart) {
    std::vector<int> days(30);
    std::vector<std::optional<float>> line(30);
    for (int i = 0; i < 30; ++i) {
        // The counts run from 0 to 10: day 0 gives 0, and day 3 gives 21 % 11 = 10, the maximum,
        // which is why those two bars are sampled below. The line has gaps on days 4, 13 and 22.
        days[size_t(i)] = (i * 7) % 11;
        if (i % 9 != 4) line[size_t(i)] = 0.4f + 0.3f * float((i * 5) % 7) / 7;
    }
    QVBarLineChart chart(days, line, 140);
    const QImage img = shots::render(chart, QSize(600, 140), "chart-barline", Cirrus());
    EXPECT_EQ(chart.height(), 140);
    // 600 points shared by 30 days make slots of 20, and a bar takes 0.62 of its slot, which is
    // the 12.4 expected next.
    EXPECT_DOUBLE_EQ(chart.slotWidth(600), 20);
    EXPECT_NEAR(chart.barRect(3, 600, 140).width(), 12.4, 1e-9);
    // Day 3 has 10 answers = the maximum: a full-height bar in accent at 0.85.
    const QRectF bar = chart.barRect(3, 600, 140);
    EXPECT_TRUE(near(at(img, bar.center().x(), 100), withOpacity(Color(Cirrus().accent), 0.85)));
    // Day 0 has none: a 1-pt stub in accent at 0.12 over the bottom line; beside it only the line.
    EXPECT_NE(at(img, chart.barRect(0, 600, 140).center().x(), 139.5), at(img, 1, 139.5));
    // A bar of 12.4 centred in a slot of 20 starts at 3.8, so x = 1 is beside the stub and shows
    // the bare bottom line.
    EXPECT_TRUE(near(at(img, 1, 139.5), Color(Cirrus().line)));
    // The stub covers only the last point, 139 to 140, so 137.5 must already be empty.
    EXPECT_EQ(at(img, chart.barRect(0, 600, 140).center().x(), 137.5).alpha(), 0);

    // A chart without days still draws its bottom, middle and top lines, and leaves the space
    // between them transparent.
    QVBarLineChart empty(std::vector<int>{}, {}, 140);
    const QImage e = shots::render(empty, QSize(600, 140), "chart-barline-empty", Cirrus());
    for (qreal y : {139.5, 69.5, 0.5}) EXPECT_TRUE(near(at(e, 300, y), Color(Cirrus().line))) << y;
    EXPECT_EQ(at(e, 300, 100).alpha(), 0);
    EXPECT_EQ(at(e, 300, 30).alpha(), 0);
}

TEST_F(Gallery, Donut) {
    const QColor a = Color(BrandTokens::paletteFor("AIR_LAW")->accent);
    const QColor b = Color(BrandTokens::paletteFor("NAVIGATION")->accent);
    QVDonut donut({{0.5, a, "Air law"}, {0.5, b, "Navigation"}}, 132, 22);
    const QImage img = shots::render(donut, donut.sizeHint(), "chart-donut", Cirrus());
    // The ring's centre line has radius 132 / 2 = 66 and its stroke is 22 wide, so it covers radii
    // 55 to 77. The sample at 76 catches a frame that cuts off the outer half.
    const QPointF c = donut.ringFrame().center();
    EXPECT_TRUE(near(at(img, c.x() + 66, c.y()), a));   // right half: first slice
    EXPECT_TRUE(near(at(img, c.x() - 66, c.y()), b));   // left half: second slice
    EXPECT_TRUE(near(at(img, c.x() + 76, c.y()), a));   // the outer half of the stroke is drawn too
    EXPECT_EQ(at(img, c.x(), c.y()).alpha(), 0);        // hollow centre

    QVDonut empty({}, 132, 22);
    const QImage e = shots::render(empty, empty.sizeHint(), "chart-donut-empty", Nocturne());
    // The centre is taken over from the first donut, which works because both have the same
    // diameter and stroke. Without slices the whole ring is drawn in the line colour.
    EXPECT_TRUE(near(at(e, c.x(), c.y() - 66), Color(Nocturne().line)));
    EXPECT_TRUE(near(at(e, c.x() - 66, c.y()), Color(Nocturne().line)));
}

TEST_F(Gallery, PairedBars) {
    QVPairedBars bars({{"Air law", 0.725f, 0.6f}, {"Meteorology", 0.0f, std::nullopt}, {"Navigation", 1.0f, 0.8f}});
    const QImage img = shots::render(bars, QSize(360, bars.sizeHint().height()), "chart-pairedbars", Cirrus());
    const QRectF row0 = bars.barArea(0, 360);
    // The own share of 0.725 fills 261 of the 360 points, so x = 108 is on the bar and x = 324 on
    // the track behind it.
    EXPECT_TRUE(near(at(img, 360 * 0.3, row0.center().y()), Color(Cirrus().accent)));
    EXPECT_TRUE(near(at(img, 360 * 0.9, row0.center().y()), Color(Cirrus().line)));
    // The cohort's 0.6 puts the mark at x = 216, inside the filled part. It is sampled one point
    // below the row's top, where the plain translucent colour is expected, so the mark must stick
    // out above the bar.
    EXPECT_TRUE(near(at(img, 360 * 0.6, row0.top() + 1), withOpacity(Color(Cirrus().text), 0.55)));  // cohort mark
    const QRectF row1 = bars.barArea(1, 360);
    EXPECT_TRUE(near(at(img, 10, row1.center().y()), Color(Cirrus().line)));  // own 0: no visible bar
    // A missing cohort differs from a cohort of zero: no mark may appear at all. The tolerance is
    // kept at 2 so that track pixels don't count as one.
    EXPECT_EQ(count(img, withOpacity(Color(Cirrus().text), 0.55), row1, 2), 0);  // no cohort: no mark
}

TEST_F(Gallery, RhythmGrid) {
    const QStringList days{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    // Each cell is day, hour and count; the 4 passed to the grid is the count that gets the full
    // accent.
    std::vector<QVRhythmGrid::Cell> cells{{1, 8, 1}, {1, 9, 4}, {3, 20, 2}, {5, 12, 3}};
    QVRhythmGrid grid(cells, 4, days);
    const QImage img = shots::render(grid, QSize(420, grid.sizeHint().height()), "chart-rhythm", Cirrus());
    const QRectF peak = grid.cellRect(1, 9, 420), faint = grid.cellRect(1, 8, 420), none = grid.cellRect(0, 0, 420);
    EXPECT_TRUE(near(at(img, peak.center().x(), peak.center().y()), Color(Cirrus().accent)));
    // Opacity rises in a straight line from 0.25 with the share of the maximum: 0.25 + 0.75 * 1 /
    // 4 = 0.4375 for a count of 1, and 1.0 for a count of 4.
    EXPECT_TRUE(near(at(img, faint.center().x(), faint.center().y()), withOpacity(Color(Cirrus().accent), 0.4375)));
    EXPECT_TRUE(near(at(img, none.center().x(), none.center().y()), Color(Cirrus().line)));

    // An empty grid still draws all 7 * 24 = 168 cells in the line colour.
    QVRhythmGrid empty(std::vector<QVRhythmGrid::Cell>{}, 1, days);
    const QImage e = shots::render(empty, QSize(420, empty.sizeHint().height()), "chart-rhythm-empty", Nocturne());
    int lineCells = 0;
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h) {
            const QRectF r = empty.cellRect(d, h, 420);
            lineCells += near(at(e, r.center().x(), r.center().y()), Color(Nocturne().line));
        }
    EXPECT_EQ(lineCells, 7 * 24);
}

TEST_F(Gallery, RankProgress) {
    QVRankProgress mid(0.4f, "Student Pilot", QString("Private Pilot"));
    const QImage img = shots::render(mid, QSize(360, mid.sizeHint().height()), "chart-rank", Cirrus());
    // 0.4 of 360 points is 144, so x = 100 is on the filled part and x = 250 on the rest.
    EXPECT_TRUE(near(at(img, 100, 5), Color(Cirrus().accent)));
    EXPECT_TRUE(near(at(img, 250, 5), Color(Cirrus().line)));
    QVRankProgress top(1.0f, "Captain", std::nullopt);
    const QImage t = shots::render(top, QSize(360, top.sizeHint().height()), "chart-rank-top", Nocturne());
    EXPECT_TRUE(near(at(t, 350, 5), Color(Nocturne().accent)));
    // The rectangle is the right half of the row under the bar, where a next rank would stand. The
    // wide tolerance of 30 would also catch the soft edges of thin letters.
    EXPECT_EQ(count(t, Color(Nocturne().softText), QRectF(180, 16, 180, 20), 30), 0);  // no "→ next"
}

TEST_F(Gallery, LogoMark) {
    QVLogoMark mark(64);
    const QImage img = shots::render(mark, QSize(64, 64), "brand-mark-64", Cirrus());
    EXPECT_TRUE(near(at(img, 32, 16), Color(0xFF16283E)));   // sky half
    EXPECT_TRUE(near(at(img, 32, 50), Color(0xFFE0301E)));   // red half
    EXPECT_TRUE(near(at(img, 16, 32), Color(0xFFEEF2F6)));   // horizon line
    EXPECT_TRUE(near(at(img, 14, 34.8), Color(0xFFF0C040))); // wing bar
    EXPECT_TRUE(near(at(img, 29.6, 39), Color(0xFFF0C040)));  // the W dips below the bar
    // Both diagonal samples follow from their distance to the centre at 32, 32. The point 13.05
    // lies about 26.8 away, just beyond the face's radius of 26, and 11.78 lies about 28.6 away,
    // on the translucent ring, whose colour is therefore expected blended over the bezel.
    EXPECT_TRUE(near(at(img, 13.05, 13.05), Color(0xFF0A0C10)));  // bezel between face and ring
    EXPECT_TRUE(near(at(img, 11.78, 11.78), shots::over(withOpacity(Color(0xFFEEF2F6), 0.85), Color(0xFF0A0C10)), 10));
    EXPECT_EQ(at(img, 1, 1).alpha(), 0);
    // The face clip: no sky colour beyond radius 26 on the bezel's upper part.
    EXPECT_FALSE(near(at(img, 32, 6.5 - 1.5), Color(0xFF16283E)));
    // The large and small marks are only rendered for viewing; the coordinates above hold for a
    // size of 64.
    QVLogoMark large(256);
    shots::render(large, QSize(256, 256), "brand-mark-256", Cirrus());
    QVLogoMark small(28);
    shots::render(small, QSize(28, 28), "brand-mark-28", Cirrus());
}

TEST_F(Gallery, BrandLockup) {
    for (const auto* theme : {&Cirrus(), &Nocturne()}) {
        QVBrandLockup lockup(72, 40, true);
        const QSize size = lockup.sizeHint() + QSize(40, 0);
        const QImage img = shots::render(lockup, size, QStringLiteral("brand-lockup-%1").arg(QString::fromStdString(theme->id)), *theme);
        const QRectF word = lockup.wordmarkRect();
        const QColor red = QVBrandLockup::wordmarkRed(theme->isDark);
        // The wordmark has one red for dark themes and one for light ones. Finding none of the
        // other proves the choice, as long as the tolerance of 4 stays smaller than the distance
        // between the two.
        const QColor otherRed = QVBrandLockup::wordmarkRed(!theme->isDark);
        EXPECT_GT(count(img, red, word, 4), 20) << theme->id;
        EXPECT_EQ(count(img, otherRed, word, 4), 0) << theme->id;
        EXPECT_GT(count(img, Color(theme->text), word, 4), 20) << theme->id;
        EXPECT_FALSE(lockup.sublineRect().isEmpty());
    }
    QVBrandLockup bare(56, 32, false);
    EXPECT_TRUE(bare.sublineRect().isEmpty());
    // Without a subline the height is the 56-point mark, a gap of 10 and one line of display text
    // at 32, rounded up so that the text isn't cut.
    EXPECT_EQ(bare.sizeHint().height(), int(std::ceil(56 + 10 + QFontMetricsF(QVFont::display(32)).height())));
    EXPECT_EQ(bare.accessibleName(), QStringLiteral("Brevanto"));
    shots::render(bare, bare.sizeHint(), "brand-lockup-nosubline", Cirrus());
}

TEST_F(Gallery, WidgetCardTilesMeterSparkline) {
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    // The last argument is the change: above zero draws ▲, below zero ▼, and nullopt no arrow.
    auto* row = new QVStatRow({new QVStatTile("142", "Answers", 0.5), new QVStatTile("78 %", "Accuracy", -2.0),
                               new QVStatTile("12", "Streak days", std::nullopt)});
    v->addWidget(row);
    auto* meter = new QVMeter(0.25, 8);
    v->addWidget(meter);
    auto* spark = new QVSparkline({1, 3, 2, 5, 4, 6, 3}, 30);
    v->addWidget(spark);
    auto* accessory = new QVText("7 days", QVFont::mono(9, QFont::DemiBold), role::softText);
    QVWidgetCard card("This week", QString("Statistics"), content, accessory);
    const QImage img = shots::render(card, QSize(420, card.sizeHint().height()), "widget-card", Cirrus());

    // A widget's geometry is relative to its parent, so the parent's origin is mapped into the
    // card to get image coordinates. This has to come after the render, which gives the card its
    // size and lays out its children.
    const QRect m = meter->geometry().translated(meter->parentWidget()->mapTo(&card, QPoint(0, 0)));
    EXPECT_TRUE(near(at(img, m.left() + m.width() * 0.1, m.center().y() + 0.5), Color(Cirrus().accent)));
    // The meter is filled to 0.25, so 0.1 of the width is accent and 0.6 is track. The track
    // colour is blended over the card because it is drawn on top of the card's fill.
    EXPECT_TRUE(near(at(img, m.left() + m.width() * 0.6, m.center().y() + 0.5),
                     shots::over(Color(Cirrus().line), Color(Cirrus().cardBg)), 6));
    const QRect r = row->geometry().translated(row->parentWidget()->mapTo(&card, QPoint(0, 0)));
    EXPECT_GT(count(img, Color(Cirrus().correctBg), r, 30), 3);  // ▲ of the rising tile
    EXPECT_GT(count(img, Color(Cirrus().wrongBg), r, 30), 3);    // ▼ of the falling tile
    const QRect s = spark->geometry().translated(spark->parentWidget()->mapTo(&card, QPoint(0, 0)));
    EXPECT_GT(count(img, Color(Cirrus().accent), s, 30), 20);

    auto* plain = new QWidget;
    plain->setFixedHeight(40);
    QVWidgetCard noEyebrow("Coverage", std::nullopt, plain);
    shots::render(noEyebrow, QSize(420, noEyebrow.sizeHint().height()), "widget-card-plain", Nocturne());
    // Without an eyebrow or accessory the getters return null, so callers must check before using
    // them.
    EXPECT_EQ(noEyebrow.eyebrowText(), nullptr);
    EXPECT_EQ(noEyebrow.accessory(), nullptr);
}

}  // namespace

namespace {

// The kit as the statistics screen combines it: charts inside widget cards in one column.
TEST_F(Gallery, StatisticsColumn) {
    for (const auto* theme : {&Cirrus(), &Nocturne()}) {
        QWidget page;
        auto* column = new QWidget;
        auto* v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        std::vector<int> days(30);
        std::vector<std::optional<float>> line(30);
        for (int i = 0; i < 30; ++i) {
            days[size_t(i)] = (i * 13) % 17;
            // Days without answers have no accuracy either, which leaves gaps in the line on days
            // 0 and 17.
            line[size_t(i)] = days[size_t(i)] ? std::optional<float>(0.55f + 0.02f * float(i % 9)) : std::nullopt;
        }
        v->addWidget(new QVWidgetCard("Activity", QString("Last 30 days"), new QVBarLineChart(days, line, 140)));
        auto* mix = new QWidget;
        auto* h = new QHBoxLayout(mix);
        h->setContentsMargins(0, 0, 0, 0);
        std::vector<QVDonut::Slice> slices;
        // The shares add up to 1, so the five slices close the ring.
        const double shares[] = {0.3, 0.2, 0.15, 0.1, 0.25};
        for (int i = 0; i < 5; ++i)
            slices.push_back({shares[i], Color(BrandTokens::paletteFor(std::size_t(i))->accent), ""});
        h->addWidget(new QVDonut(slices, 132, 22));
        h->addSpacing(16);
        h->addWidget(new QVPairedBars({{"Air law", 0.72f, 0.64f}, {"Aircraft general", 0.55f, 0.61f},
                                       {"Flight planning", 0.81f, std::nullopt}}),
                     1);
        v->addWidget(new QVWidgetCard("Subjects", QString("Mix and accuracy"), mix));
        std::vector<QVRhythmGrid::Cell> cells;
        // The hour step is 1 + d % 3, so the days differ in density: every hour, every second or
        // every third. Counts are taken modulo 9 and so never exceed the maximum of 8 given to the
        // grid.
        for (int d = 0; d < 7; ++d)
            for (int hr = 6; hr < 23; hr += 1 + d % 3) cells.push_back({d, hr, (d * 5 + hr) % 9});
        v->addWidget(new QVWidgetCard("Rhythm", QString("90 days"),
                                      new QVRhythmGrid(cells, 8, {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"})));
        v->addWidget(new QVWidgetCard("Rank", std::nullopt, new QVRankProgress(0.62f, "Student Pilot", QString("Solo Pilot"))));
        auto* outer = new QVBoxLayout(&page);
        outer->setContentsMargins(8, 8, 8, 8);
        // The page's margins leave 640 - 16 = 624 points, so the cap of 560 takes effect and the
        // column stands centred.
        outer->addWidget(padColumn(column, 560));
        outer->addStretch();
        // The height is asked for only once everything is in the layout, since the hint depends on
        // all the cards.
        const QSize size(640, page.sizeHint().height());
        const QImage img = shots::render(page, size, QStringLiteral("statistics-%1").arg(QString::fromStdString(theme->id)), *theme);
        EXPECT_GE(size.height(), 600);
        EXPECT_GT(count(img, Color(theme->accent), {}, 4), 500) << theme->id;
    }
}

}  // namespace
