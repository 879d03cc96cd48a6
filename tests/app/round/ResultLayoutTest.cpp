// How the result screen lays out its cards.
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

#include "RoundFixture.h"
#include "app/round/ResultView.h"
#include "core/domain/Badge.h"

using namespace roundtest;

namespace {

// Shows the result screen with a chosen number of new badges, so a test can compare widget
// positions once the view has loaded.
class ResultLayoutTest : public RoundFixture {
protected:
    // The result goes into `results` before the view is built over that store. The wait runs the
    // event loop until the view has its game state, and one more pass delivers the events this
    // queued, such as layout requests, before the caller measures.
    std::unique_ptr<ResultView> show(std::size_t badges) {
        auto r = std::make_shared<domain::RoundResult>();
        r->correct = 6;
        r->answered = 8;
        r->livesRemaining = 2;
        r->flightSecondsGained = 180;
        r->gemsGained = 6;
        r->bestStreak = 3;
        const auto& all = domain::Badge::ALL();
        // The second bound keeps the index inside the badge catalogue, so a larger request simply
        // gives every badge there is.
        for (std::size_t i = 0; i < badges && i < all.size(); ++i) r->newBadges.push_back(all[i]);
        results.setLast(r);
        auto rv = std::make_unique<ResultView>(*core, results, [] {}, [](auto) {});
        setPalomirTheme(rv.get(), PalomirThemeColors::cirrus());
        rv->resize(900, 820);
        rv->show();
        eventually([&] { return rv->gameState().has_value(); });
        QCoreApplication::processEvents();
        return rv;
    }
    // Maps to coordinates of `root`, because widgets with different parents can't be compared by
    // their own geometry.
    static QRect in(const QWidget& root, const QWidget* w) { return QRect(w->mapTo(&root, QPoint(0, 0)), w->size()); }
};

}  // namespace

// The card shadows take no room of their own: the cards line up with the
// buttons, and two badge rows fit the list without scrolling.
TEST_F(ResultLayoutTest, CardsSpanTheColumnAndBadgeRowsSitCloseTogether) {
    struct Case { std::size_t badges; bool scrolls; };
    for (const Case c : {Case{2, false}, Case{7, true}}) {
        auto rv = show(c.badges);
        const auto* stats = rv->findChild<QWidget*>("StatsCard");
        ASSERT_NE(stats, nullptr);
        const QRect card = in(*rv, stats);
        EXPECT_EQ(card.left(), in(*rv, rv->menuButton()).left()) << c.badges;
        EXPECT_EQ(card.right(), in(*rv, rv->replayButton()).right()) << c.badges;
        const auto* list = rv->findChild<QScrollArea*>("NewBadgesList");
        ASSERT_NE(list, nullptr);
        EXPECT_LE(list->height(), 200) << c.badges;
        // A maximum of 0 means the content fits the viewport. Seven badges must overflow while the
        // list still keeps to 200 points.
        EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, c.scrolls) << c.badges;
        if (c.badges == 2) shot(*rv, "round-result-two-badges");
    }
}
