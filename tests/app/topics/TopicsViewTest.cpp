#include <algorithm>
#include <functional>

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

#include "TopicsFixture.h"
#include "app/topics/TopicPictures.h"
#include "app/topics/TopicsView.h"
#include "tests/app/WaitFor.h"
#include "tests/app/FocusWalk.h"

using namespace brevanto::app;
using namespace topicstest;

namespace {

class TopicsViewTest : public TopicsFixture {};

TEST_F(TopicsViewTest, FeedRevealsTwelveAtATime) {
    struct Case {
        const char* name;
        int articles;
        std::vector<int> seen;           // cards coming into view, in order
        std::vector<int> shownAfter;     // cards shown after each
        bool endCardAtLast;
    } cases[] = {
        {"30 articles", 30, {0, 7, 8, 19, 20, 29}, {12, 12, 24, 24, 30, 30}, true},
        {"exactly 12", 12, {0, 8, 11}, {12, 12, 12}, true},
        {"13 articles", 13, {7, 8}, {12, 13}, true},
        {"13 without reaching the end", 13, {0, 7}, {12, 12}, false},
    };
    for (const auto& c : cases) {
        install(many(c.articles));
        TopicsView v({}, {});
        for (std::size_t i = 0; i < c.seen.size(); ++i) {
            v.pageIn(c.seen[i]);
            EXPECT_EQ(int(v.feedCards().size()), c.shownAfter[i]) << c.name << " after card " << c.seen[i];
        }
        EXPECT_EQ(v.endCard() != nullptr, c.endCardAtLast) << c.name;
        EXPECT_EQ(v.emptyState(), nullptr) << c.name;
    }
}

TEST_F(TopicsViewTest, SubjectFilterAndChips) {
    auto articles = many(20);
    for (int i = 0; i < 5; ++i) articles[std::size_t(i * 3)].subjectId = "AIR_LAW";
    articles[19].subjectId = "NO_SUCH_SUBJECT";
    install(articles);
    TopicsView v({}, {});
    // The strip: "all", then the index's subjects in the fixed order.
    ASSERT_EQ(v.chips().size(), 3u);
    EXPECT_EQ(v.chips()[1]->objectName(), "chip.AIR_LAW");
    EXPECT_EQ(v.chips()[2]->objectName(), "chip.METEOROLOGY");

    v.pageIn(10);
    EXPECT_EQ(v.feedCards().size(), 20u);
    v.chips()[1]->click();
    EXPECT_EQ(v.filter(), std::optional<std::string>("AIR_LAW"));
    ASSERT_EQ(v.feedCards().size(), 5u);
    EXPECT_EQ(v.feedCards()[1]->topic().slug, "t3");  // file order, no sorting
    EXPECT_NE(v.endCard(), nullptr);

    // The unknown subject is listed only under "all".
    v.chips()[2]->click();
    for (auto* c : v.feedCards()) EXPECT_EQ(c->topic().subjectId, "METEOROLOGY");
    v.chips()[0]->click();
    EXPECT_FALSE(v.filter());
    EXPECT_EQ(v.feedCards().size(), 12u);
    EXPECT_EQ(v.filtered().back()->slug, "t19");
}

TEST_F(TopicsViewTest, ClickingTheSelectedChipShrinksTheFeedAgain) {
    install(many(30));
    TopicsView v({}, {});
    v.pageIn(8);
    ASSERT_EQ(v.visibleCount(), 24);
    v.chips()[0]->click();
    EXPECT_EQ(v.visibleCount(), 12);
    EXPECT_EQ(v.feedCards().size(), 12u);
}

// In the smallest window the ten subject chips do not fit: a plain mouse
// wheel over the strip moves it sideways until the last chip is in view.
TEST_F(TopicsViewTest, SubjectStripScrollsSidewaysWithThePlainWheelInANarrowWindow) {
    const char* subjects[] = {"AIR_LAW", "AIRCRAFT_GENERAL_KNOWLEDGE", "FLIGHT_PLANNING", "HUMAN_PERFORMANCE",
                              "METEOROLOGY", "NAVIGATION", "OPERATIONAL_PROCEDURES", "PRINCIPLES_OF_FLIGHT",
                              "COMMUNICATION"};
    std::vector<Article> articles;
    for (const char* id : subjects) articles.push_back(Article{std::string("t-") + id, id});
    install(articles);
    auto v = std::make_unique<TopicsView>(nullptr, nullptr);
    v->setAttribute(Qt::WA_DontShowOnScreen);
    v->resize(700, 600);  // the detail area of the smallest window
    v->show();
    auto* strip = v->findChild<QScrollArea*>("subjectChips");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(apptest::waitFor([&] { return strip->horizontalScrollBar()->maximum() > 0; }));
    QWidget* last = v->chips().back();
    auto inView = [&] {
        const QRect r(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
        return strip->viewport()->rect().contains(r);
    };
    EXPECT_FALSE(inView());
    const QPoint at = strip->viewport()->rect().center();
    for (int i = 0; i < 40 && !inView(); ++i) {
        QWheelEvent e(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &e);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(inView()) << "the last subject chip stays out of reach";
}

TEST_F(TopicsViewTest, EmptyListsShowTheEmptyStateInTheFeedAndNothingInTheGrid) {
    install({});
    TopicsView v({}, {});
    EXPECT_EQ(v.chips().size(), 1u);
    EXPECT_NE(v.emptyState(), nullptr);
    EXPECT_EQ(v.endCard(), nullptr);
    EXPECT_TRUE(v.feedCards().empty());
    v.setGridMode(true);
    EXPECT_EQ(v.emptyState(), nullptr);
    EXPECT_TRUE(v.gridTiles().empty());
}

TEST_F(TopicsViewTest, ModeSurvivesARestartButFilterAndCountDoNot) {
    auto articles = many(30);
    articles[0].subjectId = "AIR_LAW";
    install(articles);
    {
        TopicsView v({}, {});
        EXPECT_FALSE(v.gridMode());
        v.chips()[2]->click();  // METEOROLOGY
        v.pageIn(8);
        ASSERT_EQ(v.visibleCount(), 24);
        v.gridButton()->click();
        EXPECT_TRUE(v.gridMode());
        // The grid shows every filtered article at once and nothing else.
        EXPECT_EQ(v.gridTiles().size(), 29u);
        EXPECT_EQ(v.endCard(), nullptr);
        v.feedButton()->click();
        EXPECT_EQ(v.filter(), std::optional<std::string>("METEOROLOGY"));
        EXPECT_EQ(v.visibleCount(), 24);
        EXPECT_EQ(v.feedCards().size(), 24u);
        v.gridButton()->click();
    }
    EXPECT_TRUE(QSettings(TopicsEnvironment::userDefaultsFile(), QSettings::IniFormat).value("topics.viewMode.grid").toBool());
    TopicsView again({}, {});
    EXPECT_TRUE(again.gridMode());
    EXPECT_FALSE(again.filter());
    EXPECT_EQ(again.visibleCount(), 12);
}

TEST_F(TopicsViewTest, CardsAndTilesOpenTheirArticle) {
    install(many(3));
    std::vector<std::string> opened;
    TopicsView v({}, [&](const std::string& slug) { opened.push_back(slug); });
    v.feedCards()[1]->click();
    v.setGridMode(true);
    v.gridTiles()[2]->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"t1", "t2"}));
}

TEST_F(TopicsViewTest, ScrollingDownRevealsMoreCards) {
    install(many(30));
    TopicsView v({}, {});
    v.resize(1000, 800);
    v.show();
    ASSERT_TRUE(apptest::waitFor([&] { return v.scrollArea()->verticalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(v.feedCards().size(), 12u);
    auto* bar = v.scrollArea()->verticalScrollBar();
    // Each page comes in once the one before it is placed and scrolled to.
    EXPECT_TRUE(apptest::waitFor([&] {
        bar->setValue(bar->maximum());
        return v.endCard() != nullptr;
    }));
    EXPECT_EQ(v.feedCards().size(), 30u);
    EXPECT_NE(v.endCard(), nullptr);
}

// A feed card far off screen lets its finished label go and draws the same
// card again when it comes back.
TEST_F(TopicsViewTest, FarCardsLetTheirLabelGoAndDrawTheSameAgain) {
    install(many(30));
    TopicsView v({}, {});
    v.setAttribute(Qt::WA_DontShowOnScreen);
    v.resize(1000, 800);
    v.show();
    while (v.visibleCount() < 30) v.pageIn(v.visibleCount() - 1);
    ASSERT_TRUE(apptest::waitFor([&] { return placed(v); }));
    ASSERT_GT(v.scrollArea()->verticalScrollBar()->maximum(), 2000);
    TopicFeedCard* first = v.feedCards().front();
    auto shot = [&] {
        QImage img(first->size() * 2, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        img.fill(Qt::transparent);
        QPainter p(&img);
        first->render(&p);
        return img;
    };
    const QImage before = shot();
    EXPECT_TRUE(first->holdsRender());
    auto* bar = v.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_FALSE(first->holdsRender());
    bar->setValue(0);
    EXPECT_EQ(shot(), before);
    EXPECT_TRUE(first->holdsRender());
}

// Cards within a screen of the view have their labels drawn between frames,
// so that the frame that brings them in only copies them; farther feed cards
// hold none. The screen here is never painted: only the look-ahead draws.
// The feed's look-ahead gets every turn it asks for before the layout places
// the cards it just grew, as on a fast machine, so none of them counts as
// near while it sits squeezed into the room the first page had.
TEST_F(TopicsViewTest, CardsNearTheViewHaveTheirLabelsDrawnAhead) {
    install(many(30));
    for (bool grid : {false, true}) {
        const auto v = grid ? screen(true) : shown(false);
        if (!grid) {
            auto* feed = v->findChild<QWidget*>("feed");
            ASSERT_NE(feed, nullptr);
            while (v->visibleCount() < 30) v->pageIn(v->visibleCount() - 1);
            for (auto* c : v->feedCards()) QCoreApplication::sendPostedEvents(c, QEvent::MetaCall);  // shown
            QCoreApplication::sendPostedEvents(feed, QEvent::LayoutRequest);
            ASSERT_FALSE(placed(*v));
            // A pass draws at least one label: more passes than cards.
            for (int pass = 0; pass < 40; ++pass) QCoreApplication::sendPostedEvents(v.get(), QEvent::MetaCall);
        }
        const qreal dpr = v->devicePixelRatioF();
        QWidget* vp = v->scrollArea()->viewport();
        struct Card {
            QWidget* widget;
            std::function<bool()> ready, held;
        };
        std::vector<Card> cards;
        for (auto* c : v->feedCards())
            cards.push_back({c, [c, dpr] { return c->labelReady(dpr); }, [c] { return c->holdsRender(); }});
        for (auto* t : v->gridTiles()) cards.push_back({t, [t, dpr] { return t->labelReady(dpr); }, {}});
        ASSERT_EQ(cards.size(), 30u);
        auto within = [&](const Card& c, int screens) {
            const QRect view = vp->rect();
            return QRect(c.widget->mapTo(vp, QPoint(0, 0)), c.widget->size())
                .intersects(view.adjusted(0, -screens * view.height(), 0, screens * view.height()));
        };
        auto nearReady = [&] {
            return std::all_of(cards.begin(), cards.end(), [&](const Card& c) { return !within(c, 1) || c.ready(); });
        };
        auto* bar = v->scrollArea()->verticalScrollBar();
        for (int step = 0; step < 3; ++step) {
            ASSERT_TRUE(apptest::waitFor(nearReady)) << (grid ? "grid" : "feed") << " step " << step;
            if (!grid)
                for (const Card& c : cards)
                    if (!within(c, 2)) {
                        EXPECT_FALSE(c.ready()) << "feed step " << step;
                        EXPECT_FALSE(c.held()) << "feed step " << step;
                    }
            bar->setValue(bar->value() + vp->height());
        }
    }
}

// Each shipped picture is cut once per size and density: going through the
// whole feed and grid again, at either density, on a new screen, cuts nothing.
TEST_F(TopicsViewTest, PassesThroughTheShippedTopicsCutEachPictureOnce) {
    auto pass = [](bool grid) {
        const auto v = screen(grid);
        std::vector<QVButton*> cards;
        for (auto* c : v->feedCards()) cards.push_back(c);
        for (auto* t : v->gridTiles()) cards.push_back(t);
        EXPECT_GT(cards.size(), 20u);
        for (int round = 0; round < 2; ++round)
            for (qreal dpr : {2.0, 1.0}) {
                for (QVButton* c : cards) {
                    QImage img(c->size() * dpr, QImage::Format_ARGB32_Premultiplied);
                    img.setDevicePixelRatio(dpr);
                    QPainter p(&img);
                    c->render(&p);
                }
                waitForTopicThumbCuts();
                QCoreApplication::processEvents();
            }
    };
    for (bool grid : {false, true}) {
        pass(grid);
        const int before = topicThumbCutsMade();
        pass(grid);
        EXPECT_EQ(topicThumbCutsMade(), before) << (grid ? "grid" : "feed");
    }
}

TEST(TopicsGrid, ColumnsAtLeast150Wide) {
    struct Case {
        int width, columns;
    } cases[] = {{100, 1}, {150, 1}, {311, 1}, {312, 2}, {928, 5}, {1200, 7}};
    for (const auto& c : cases) EXPECT_EQ(TopicsView::gridColumns(c.width), c.columns) << c.width;
}

}  // namespace

// Tab reaches the screen's controls in reading order, each with a ring.
TEST_F(TopicsViewTest, TabWalksEveryControlInOrderWithARing) {
    install(many(4));
    for (const bool grid : {false, true}) {
        auto v = screen(grid);
        apptest::expectTabWalk(v.get(), 5, grid ? "topics grid" : "topics feed");
    }
}

// A card whose title and sub line both wrap in a narrow window grows to keep
// "read more" clear of them; a short card stays at the least height of 330.
TEST_F(TopicsViewTest, FeedCardGrowsForWrappedLines) {
    auto articles = many(2);
    articles[0].title = "Ein ziemlich langer Titel, der in einem schmalen Fenster zwei Zeilen braucht";
    articles[0].heroSub =
        "Eine lange Unterzeile, die im schmalen Fenster auf jeden Fall auf eine zweite Zeile umbricht und weiterläuft";
    articles[1].heroSub = "Kurz";
    install(articles);
    TopicsView v({}, {});
    v.setAttribute(Qt::WA_DontShowOnScreen);
    v.resize(360, 800);
    v.show();
    ASSERT_TRUE(apptest::waitFor([&] { return placed(v); }));
    TopicFeedCard* longCard = v.feedCards()[0];
    TopicFeedCard* shortCard = v.feedCards()[1];
    ASSERT_TRUE(apptest::waitFor([&] {
        QCoreApplication::processEvents();
        return longCard->height() == TopicFeedCard::heightFor(longCard->topic(), longCard->width(), "DE");
    }));
    const auto l = TopicFeedCard::layoutFor(longCard->topic(), QRectF(longCard->rect()), "DE");
    ASSERT_EQ(l.title.size(), 2) << "the title should wrap at this width";
    ASSERT_EQ(l.sub.size(), 2) << "the sub line should wrap at this width";
    EXPECT_GE(l.readMore.top() - l.subBottom, 8) << "\"Weiterlesen\" touches the sub line";
    // "Read more" stays inside the card, 12 above its lower edge; the card
    // is what the widget draws less its shadow room.
    const QRectF card = QRectF(longCard->rect()).adjusted(16, 4, -16, -14);
    EXPECT_LE(l.readMore.bottom(), card.bottom() - 12 + 0.5);
    EXPECT_GT(longCard->height(), TopicFeedCard::kHeight + 18);
    EXPECT_EQ(shortCard->height(), TopicFeedCard::kHeight + 18);
    // For a person to look at, in a light and a dark theme.
    QDir().mkpath(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots"));
    for (bool dark : {false, true})
        for (const auto& t : PalomirThemeColors::all())
            if (t.tokens.isDark == dark) {
                brevanto::app::setPalomirTheme(&v, t);
                QCoreApplication::processEvents();
                longCard->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/topics-feed-card-narrow-") +
                                      (dark ? "dark" : "light") + ".png");
                break;
            }
}
