/*
 * Builds the scrollable statistics screen: a header with back button, rating badge and chart/table
 * switch above a column of cards. Loaded data, language and table flag are kept in members, and
 * rebuild() discards the cards and makes new ones from these and the observed game state. load()
 * is called on every show and fetches the parts one after another, storing each as it arrives;
 * finishLoad() then asks for the players' averages, which are joined with the subject data stored
 * before. scheduleRebuild() goes through a zero-interval timer, so changes that come close
 * together share one rebuild.
 */
#include "app/progress/StatisticsView.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/design/Charts.h"
#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/Widgets.h"
#include "app/home/GameStateObserver.h"
#include "app/platform/GuiDelivery.h"
#include "app/progress/ProgressText.h"
#include "app/progress/ProgressWidgets.h"
#include "app/progress/StatisticsModel.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/scenes/RatingBadgeView.h"
#include "core/design/BrandTokens.h"
#include "core/domain/FlightTime.h"
#include "core/i18n/RatingStrings.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;
using palomir::trainer::domain::FlightTime;
using palomir::trainer::domain::StatsSeries;
using palomir::trainer::i18n::RatingStrings;
using palomir::trainer::i18n::SubjectStrings;
namespace pt = progress_text;
namespace pu = progress_ui;
namespace async = palomir::trainer::async;

// Awaits `call` on the GUI thread; a missing call or a failure gives `fallback`.
template <class T, class F>
void await(QObject* receiver, const std::function<async::Future<T>()>& call, T fallback, F next) {
    // On this path, and on the two failure paths below, `next` runs before await() returns.
    // Callers must therefore set any flag that `next` clears before they call await().
    if (!call) {
        next(std::move(fallback));
        return;
    }
    async::Future<T> future;
    try {
        future = call();
    } catch (...) {
        next(std::move(fallback));
        return;
    }
    // A call that throws or returns a future without a state counts as failed, so a chain of
    // requests goes on with the fallback instead of stopping here.
    if (!future.valid()) {
        next(std::move(fallback));
        return;
    }
    // `next` changes members and widgets, so the result is handed over through gui::onGui. The
    // lambda is mutable because a captured fallback would otherwise be const, and std::move on it
    // would only copy.
    gui::onGui(receiver, future, [next, fallback](const async::Outcome<T>& o) mutable {
        if (o.error()) next(std::move(fallback));
        else next(T(o.value()));
    });
}

QVText::ColorRole textRole() { return role::text; }
QVText::ColorRole softRole() { return role::softText; }

// Lays out one line per pair, name on the left and value on the right, with a rule between lines
// but none after the last. An empty vector gives an empty widget.
QWidget* table(const std::vector<StatisticsModel::Row>& rows) {
    auto* w = new QWidget;
    auto* v = pu::vbox(w, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* row = new QWidget;
        auto* h = pu::hbox(row, 6, QMargins(0, 5, 0, 5));
        h->addWidget(pu::text(rows[i].first, pt::caption(), textRole()), 1);
        h->addStretch();
        auto* value = pu::text(rows[i].second, QVFont::mono(11, QFont::DemiBold), softRole());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(value);
        row->setObjectName(QStringLiteral("tableRow"));
        v->addWidget(row);
        if (i + 1 < rows.size()) v->addWidget(new Rule(1));
    }
    return w;
}

QWidget* emptyText(const std::string& lang) {
    return new WrapText(pt::ui(lang, "stats.empty"), pt::caption(), softRole());
}

}  // namespace

namespace {

// A disc a little larger than the badge, in the backdrop that keeps the badge readable.
class BadgeDisc : public QWidget {
public:
    BadgeDisc() { setFixedSize(28, 28); }
    void setRatingColour(palomir::trainer::design::Argb c) {
        colour_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        p.setPen(QPen(Color(t.lineHi), 1));
        // The backdrop is worked out during painting from the theme of that moment, so a new theme
        // needs a repaint and no stored colour has to be renewed.
        p.setBrush(Color(StatisticsView::badgeBackdrop(t, colour_)));
        // The inset of half a pixel keeps the 1-wide outline inside the widget; on the bare
        // rectangle its outer half would be cut off.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    // A neutral grey until refreshHeader() passes the rating's colour, which it does before it
    // shows the disc.
    palomir::trainer::design::Argb colour_ = 0xFF8A8A8A;
};

// Relative luminance as WCAG defines it: each channel is scaled to 0 to 1, the sRGB curve is
// undone, and the three are weighted. Black gives 0 and white 1. Alpha is ignored, so a
// translucent colour has to be flattened first.
double relativeLuminance(palomir::trainer::design::Argb c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double r = double((c >> 16) & 0xFF) / 255, g = double((c >> 8) & 0xFF) / 255, b = double(c & 0xFF) / 255;
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// WCAG contrast ratio, from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 +
// 0.05). The lighter colour goes on top of the fraction, so the order of the arguments doesn't
// matter.
double contrastOf(palomir::trainer::design::Argb a, palomir::trainer::design::Argb b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` over the opaque `under`, as one opaque colour.
palomir::trainer::design::Argb flatten(palomir::trainer::design::Argb top, palomir::trainer::design::Argb under) {
    const double a = double((top >> 24) & 0xFF) / 255;
    auto mix = [&](int shift) {
        // The two weights add up to 1, so a channel stays within 0 to 255 and can't spill into its
        // neighbour when shifted. A top channel of 0 with alpha 128 over 255 gives 255 * (1 - 128
        // / 255) = 127.
        return palomir::trainer::design::Argb(std::lround(((top >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (1 - a)));
    };
    return 0xFF000000 | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

}  // namespace

palomir::trainer::design::Argb StatisticsView::badgeBackdrop(const palomir::trainer::design::ThemeTokens& theme,
                                                             palomir::trainer::design::Argb ratingColour) {
    // The card colour may be translucent, so it is laid over the first sky colour before its
    // contrast is measured. A theme without a sky counts as white.
    const auto sky = theme.sky.empty() ? palomir::trainer::design::Argb(0xFFFFFFFF) : theme.sky.front();
    const auto card = flatten(theme.cardBg, flatten(sky, 0xFFFFFFFF));
    // The lightest-handed backdrop that does the job: the card, else the soft ink, else the text ink;
    // when none reaches 3:1, the one that comes closest.
    const palomir::trainer::design::Argb candidates[] = {card, flatten(theme.softText, 0xFFFFFFFF),
                                                         flatten(theme.text, 0xFFFFFFFF)};
    auto best = candidates[0];
    for (auto c : candidates) {
        // The order of the candidates decides, not the highest ratio: a card at 3.2:1 is taken
        // even where the text ink would reach 9:1.
        if (contrastOf(ratingColour, c) >= 3.0) return c;
        // Strictly greater, so on a tie the earlier candidate stays.
        if (contrastOf(ratingColour, c) > contrastOf(ratingColour, best)) best = c;
    }
    return best;
}

StatisticsView::StatisticsView(ProgressCore core, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), core_(std::move(core)), cb_(std::move(callbacks)) {
    setObjectName(QStringLiteral("StatisticsView"));
    // refreshHeader() and rebuild() read the observer's state, so it has to exist before the
    // constructor calls them at its end.
    observer_ = new GameStateObserver(core_.snapshot, this);
    lang_ = core_.lang();

    auto* column = new QWidget;
    auto* col = pu::vbox(column, 0);

    auto top = pu::screenTop(this, core_.backgroundMotion(), lang_, pt::ui(lang_, "stats.title"), QVFont::display(22),
                             QMargins(8, 0, 48 + 8, 0), [this] {
                                 // The callback is optional; without one a press does nothing.
                                 if (cb_.onBack) cb_.onBack();
                             });
    sky_ = top.sky;
    back_ = top.back;
    auto* title = top.title;
    auto* header = top.header;
    auto* hl = top.row;
    badgeDisc_ = new BadgeDisc;
    badgeDisc_->setObjectName(QStringLiteral("ratingBadgeDisc"));
    // The badge is a child of the disc, so it is shown and hidden with it. At size 24, moved by 2
    // inside the disc of 28, it leaves a ring of 2 on every side.
    badge_ = new RatingBadgeView(badgeDisc_);
    badge_->setBadgeSize(24);
    badge_->setFixedSize(24, 24);
    badge_->move(2, 2);
    badgeDisc_->hide();
    hl->addWidget(badgeDisc_);
    // The symbol comes from a function so that it can follow asTable_. It shows the form a press
    // leads to, not the present one.
    table_ = pu::symbolButton([this] { return std::string(asTable_ ? "chart.bar" : "tablecells"); }, 15,
                              role::accentText, QString(), [this] {
                                  // The flag has to change first: refreshHeader() picks the
                                  // button's accessible name by it, and rebuild() picks tables or
                                  // charts.
                                  asTable_ = !asTable_;
                                  refreshHeader();
                                  rebuild();
                              });
    table_->setObjectName(QStringLiteral("tableSwitch"));
    hl->addWidget(table_);
    col->addWidget(header);

    scroll_ = new QScrollArea;
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position, which rebuild() reads and puts back.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the width of the viewport. As the horizontal bar is off as well, cards
    // have to fit that width.
    scroll_->setWidgetResizable(true);
    content_ = new QWidget;
    // Cards 14 apart and 16 in from the column; their shadow room fills the rest.
    auto* cards = new CardColumn(content_);
    cards->setGap(cardGap(14));
    const QMargins shadow = PalomirCardModifier::shadowMargins();
    // The shadow margins already take up part of the 16, so only the rest is added: a shadow of 10
    // leaves 6. One of 20 would leave -4, which is raised to 0.
    cards->setContentsMargins(std::max(0, 16 - shadow.left()), std::max(0, 16 - shadow.top()),
                              std::max(0, 16 - shadow.right()), std::max(0, 16 - shadow.bottom()));
    contentLayout_ = cards;
    scroll_->setWidget(content_);
    makeScrollTransparent(scroll_);
    col->addWidget(scroll_, 1);

    auto* outer = pu::vbox(this, 0);
    outer->addWidget(padWideColumn(column));

    rebuildSoon_.setSingleShot(true);
    rebuildSoon_.setInterval(0);
    connect(&rebuildSoon_, &QTimer::timeout, this, &StatisticsView::rebuild);
    // The header is brought up to date at once, while the costlier cards wait for the timer.
    connect(observer_, &GameStateObserver::stateChanged, this, [this] {
        refreshHeader();
        scheduleRebuild();
    });
    // Texts follow a change of the display language without a new state.
    languagePoll_.setInterval(1000);
    // No member keeps the title label, so the lambda holds the pointer to it.
    connect(&languagePoll_, &QTimer::timeout, this, [this, title] {
        if (core_.lang() == lang_) return;
        // lang_ changes before the calls below because they look up their texts by it. The loaded
        // figures don't depend on the language, so nothing is fetched again.
        lang_ = core_.lang();
        title->setText(pt::ui(lang_, "stats.title"));
        refreshHeader();
        rebuild();
    });
    languagePoll_.start();
    refreshHeader();
    // These first cards are made before anything is loaded. The load starts with showEvent(), and
    // the arriving parts then replace them.
    rebuild();
}

StatisticsView::~StatisticsView() = default;

std::vector<QVWidgetCard*> StatisticsView::cards() const { return cards_; }

void StatisticsView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Coming back to the screen fetches again, so the figures include what was done in between.
    // load() ignores the call while an earlier round is still running.
    load();
}

void StatisticsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The sky gets its size here by hand so that it covers the whole view, beyond the column that
    // holds the cards.
    sky_->setGeometry(rect());
}

// start() on a running timer only restarts it, so this may be called as often as data arrives.
// Code that must see the new cards at once calls rebuild() instead.
void StatisticsView::scheduleRebuild() { rebuildSoon_.start(); }

void StatisticsView::refreshHeader() {
    back_->setAccessibleName(pt::ui(lang_, "common.back"));
    table_->setAccessibleName(pt::ui(lang_, asTable_ ? "stats.asChart" : "stats.asTable"));
    table_->update();
    if (const auto& s = observer_->state()) {
        badge_->setRatingId(s->rating().id);
        // The constructor puts a BadgeDisc into this plain QWidget pointer, and the cast relies on
        // that. Badge and disc take the same rating id, so the backdrop fits the badge drawn on
        // it.
        static_cast<BadgeDisc*>(badgeDisc_)->setRatingColour(RankMetal::parse(RankSpec::forId(s->rating().id).colorHex));
        badgeDisc_->show();
    } else {
        badgeDisc_->hide();
    }
}

// Runs one request at a time: activity, subjects, rhythm, coverage, badges, history count. Each
// starts in the callback of the one before. A failed step stores its empty fallback and goes on,
// so the chain still gets to finishLoad(), which clears loading_.
void StatisticsView::load() {
    if (loading_) return;
    // Has to be set before the first await(). If none of the calls is set, the whole chain
    // including finishLoad() runs inside this function, and setting the flag afterwards would
    // block all later loads.
    loading_ = true;
    using Days = std::vector<DayPoint>;
    using Subjects = std::vector<SubjectPoint>;
    using Cells = std::vector<RhythmCell>;
    using Coverage = std::vector<CoveragePoint>;
    using Badges = std::vector<std::pair<std::string, std::string>>;
    std::function<async::Future<Days>()> activityCall;
    // A missing core function must stay an empty call, which await() answers with the fallback.
    // The wrapping lambda would count as set even around an empty function, hence the check.
    if (core_.activity) activityCall = [f = core_.activity] { return f(30); };
    await<Days>(this, activityCall, {}, [this](Days a) {
        activity_ = std::move(a);
        // Without this, a second load would append to the values of the first, and the trend would
        // no longer belong to activity_.
        rolling_.clear();
        for (auto& [day, acc] : StatsSeries::rollingAccuracy(activity_, 7)) rolling_.push_back(acc);
        scheduleRebuild();
        std::function<async::Future<Subjects>()> bySubjectCall;
        if (core_.bySubject) bySubjectCall = [f = core_.bySubject] { return f(30); };
        await<Subjects>(this, bySubjectCall, {}, [this](Subjects s) {
            bySubject_ = std::move(s);
            // The player's own values are shown first, without averages. On a later load this also
            // drops the previous averages until finishLoad() has new ones.
            comparison_ = StatsSeries::subjectComparison(bySubject_, {});
            scheduleRebuild();
            std::function<async::Future<Cells>()> rhythmCall;
            if (core_.rhythm) rhythmCall = [f = core_.rhythm] { return f(90); };
            await<Cells>(this, rhythmCall, {}, [this](Cells c) {
                rhythm_ = std::move(c);
                scheduleRebuild();
                std::function<async::Future<Coverage>()> coverageCall;
                // The licence is read when this step is reached, not when load() began, so a
                // selection changed in the meantime is used.
                if (core_.coverage) coverageCall = [f = core_.coverage, l = core_.selectedLicense()] { return f(l); };
                await<Coverage>(this, coverageCall, {}, [this](Coverage cov) {
                    coverage_ = std::move(cov);
                    scheduleRebuild();
                    await<Badges>(this, core_.unlockedBadges, {}, [this](Badges b) {
                        // Asks for no rebuild of its own; the count appears with the one requested
                        // after the history count.
                        badgeCount_ = std::int32_t(b.size());
                        await<std::int32_t>(this, core_.historyCount, 0, [this](std::int32_t n) {
                            historyCount_ = n;
                            loaded_ = true;
                            scheduleRebuild();
                            finishLoad();
                        });
                    });
                });
            });
        });
    });
}

void StatisticsView::finishLoad() {
    using Rows = std::vector<SubjectAverageRow>;
    // Cleared before the averages are requested, so a slow answer to them doesn't hold up the next
    // load().
    loading_ = false;
    // A request still out answers for this load too: no second one.
    if (!core_.subjectStatsAverage || averagesPending_) return;
    // Set before await(), whose callback clears it and can run at once when the call throws or
    // gives an invalid future. In the other order the flag would stay set and no averages would be
    // requested again.
    averagesPending_ = true;
    await<Rows>(this, core_.subjectStatsAverage, {}, [this](Rows rows) {
        averagesPending_ = false;
        // A failure arrives as an empty list too. In both cases the comparison made by load()
        // stays as it is, and no rebuild is needed.
        if (rows.empty()) return;
        const auto map = StatisticsModel::cohortMap(rows);
        // Rows can be present and still give an empty map, when none of their subject ids is
        // known.
        if (map.empty()) return;
        // Joins with bySubject_ as it is now. If another load ran while the request was out, these
        // are the newer values, not those of the load that asked.
        comparison_ = StatsSeries::subjectComparison(bySubject_, map);
        scheduleRebuild();
    });
}

void StatisticsView::rebuild() {
    // A direct call also serves a rebuild that was scheduled earlier; leaving the timer running
    // would build all the cards twice.
    rebuildSoon_.stop();
    const int scrollY = scroll_->verticalScrollBar()->value();
    // Painting is held back until the new cards are in place, so the half-filled column doesn't
    // flash up.
    content_->setUpdatesEnabled(false);
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() keeps the old card alive until control is back in the event loop, so
            // events still under way don't meet a deleted widget. Until then it remains a child of
            // content_, and hide() keeps it from showing among the new cards.
            w->hide();
            w->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller. Deleting the item doesn't
        // delete its widget, so both are needed.
        delete item;
    }
    // Cleared together with empty_ because the deferred deletion would leave these pointers
    // dangling.
    cards_.clear();
    empty_ = nullptr;
    if (showsEmptyState()) {
        empty_ = buildEmptyState();
        contentLayout_->addWidget(empty_);
    } else {
        // This order is both the order on the screen and the order in which cards() returns them.
        QWidget* cards[] = {overviewCard(), thisWeekCard(),  activityCard(),   streakCard(), subjectMixCard(),
                            coverageCard(), comparisonCard(), rhythmCard(), rankCard(),   dailyGoalCard()};
        for (QWidget* c : cards) {
            contentLayout_->addWidget(c);
            // Each builder in the array returns a QVWidgetCard through a QWidget pointer, and the
            // unchecked cast depends on it. A new builder has to do the same.
            cards_.push_back(static_cast<QVWidgetCard*>(c));
        }
    }
    content_->setUpdatesEnabled(true);
    // The size is settled before the position is put back, because a scroll bar clamps its value
    // to its range. With a range that is still too short, the list would jump upwards. If the new
    // content really is shorter, the view ends up at its end.
    content_->adjustSize();
    scroll_->verticalScrollBar()->setValue(scrollY);
}

QWidget* StatisticsView::buildEmptyState() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("emptyState"));
    auto* v = pu::vbox(w, 10, QMargins(32, 80 - 16, 32, 0));
    // The chart symbol, 40 points, softText at half opacity.
    class Icon : public QWidget {
    public:
        Icon() { setFixedSize(48, 48); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setOpacity(0.5);
            ProgressSymbols::paint(p, "chart.xyaxis.line", QRectF(4, 4, 40, 40),
                                   Color(palomirTheme(this).tokens.softText));
        }
    };
    v->addWidget(new Icon, 0, Qt::AlignHCenter);
    auto* t = new WrapText(pt::ui(lang_, "stats.empty"), pt::subheadline(), softRole(), Qt::AlignHCenter);
    t->setObjectName(QStringLiteral("emptyText"));
    v->addWidget(t);
    return w;
}

// ---- summary cards ----

QWidget* StatisticsView::overviewCard() {
    // Without a state the content stays null, and the card is made with its title and scope alone.
    QWidget* content = nullptr;
    if (const auto& s = observer_->state()) {
        // The third argument of a tile is the change against an earlier period, as in
        // thisWeekCard(). Totals have none, hence nullopt.
        content = new QVStatRow({new QVStatTile(pt::q(FlightTime::label(s->totalXp)), pt::ui(lang_, "stats.flightTime"),
                                                std::nullopt),
                                 new QVStatTile(QString::number(s->totalAnswered), pt::ui(lang_, "stats.questions"),
                                                std::nullopt),
                                 new QVStatTile(pt::percentText(s->overallAccuracy()), pt::ui(lang_, "stats.accuracy"),
                                                std::nullopt)});
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.overview"), pt::ui(lang_, "stats.scopeAccount"), content);
    card->setObjectName(QStringLiteral("overviewCard"));
    return card;
}

QWidget* StatisticsView::thisWeekCard() {
    const auto cur = StatisticsModel::thisWeek(activity_);
    const auto prev = StatisticsModel::previousWeek(activity_);
    auto* content = new QWidget;
    auto* v = pu::vbox(content, 12);
    // Each tile shows the current value and its difference to the seven points before: 40 answers
    // after 55 give -15. The counts become double before the subtraction, so a drop comes out
    // negative whatever their integer type.
    v->addWidget(new QVStatRow(
        {new QVStatTile(QString::number(cur.answered), pt::ui(lang_, "stats.questions"),
                        double(cur.answered) - double(prev.answered)),
         new QVStatTile(pt::percentText(cur.accuracy()), pt::ui(lang_, "stats.accuracy"),
                        double(cur.accuracy() - prev.accuracy())),
         new QVStatTile(QString::number(cur.activeDays), pt::ui(lang_, "stats.activeDays"),
                        double(cur.activeDays) - double(prev.activeDays))}));
    const auto spark = StatisticsModel::sparkline(activity_);
    // Without any answer in the series there is nothing to draw, and the line is left out rather
    // than drawn flat.
    if (!spark.empty()) {
        auto* line = new QVSparkline(spark, 28);
        line->setObjectName(QStringLiteral("sparkline"));
        line->setFixedHeight(28);
        v->addWidget(line);
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.thisWeek"), pt::ui(lang_, "stats.scopeDevice"), content);
    card->setObjectName(QStringLiteral("thisWeekCard"));
    return card;
}

QWidget* StatisticsView::streakCard() {
    const auto& s = observer_->state();
    // This card mixes two sources: the streaks in the first row come from the game state, the
    // longest run from the loaded activity. The run can't be longer than the series that was
    // loaded, so it may fall short of the best streak.
    const auto info = StatsSeries::streaks(activity_);
    const auto since = StatisticsModel::daysSinceLastFlight(s, core_.today ? core_.today() : std::string());
    auto* content = new QWidget;
    auto* v = pu::vbox(content, 12);
    v->addWidget(new QVStatRow({new QVStatTile(QString::number(s ? s->dailyStreak : 0), pt::ui(lang_, "stats.dayStreak"),
                                               std::nullopt),
                                new QVStatTile(QString::number(s ? s->bestStreak : 0), pt::ui(lang_, "stats.bestStreak"),
                                               std::nullopt)}));
    // A `since` of 0 is a real value and is shown as 0; the dash appears only when the optional is
    // empty.
    v->addWidget(new QVStatRow(
        {new QVStatTile(QString::number(info.longest), pt::ui(lang_, "stats.longestRun"), std::nullopt),
         new QVStatTile(since ? QString::number(*since) : QStringLiteral("\u2014"), pt::ui(lang_, "stats.lastFlight"),
                        std::nullopt)}));
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.streaks"), pt::ui(lang_, "stats.scopeDevice"), content);
    card->setObjectName(QStringLiteral("streakCard"));
    return card;
}

QWidget* StatisticsView::coverageCard() {
    QWidget* content;
    // The list is also empty before the coverage has arrived and after a failed request, so the
    // text covers these cases too.
    if (coverage_.empty()) {
        content = emptyText(lang_);
    } else {
        content = new QWidget;
        auto* v = pu::vbox(content, 9);
        // Loops over a sorted copy, which lives until the loop ends; coverage_ itself keeps its
        // order.
        for (const auto& p : StatisticsModel::sortedCoverage(coverage_)) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("coverageRow"));
            auto* rv = pu::vbox(row, 4);
            auto* h = pu::hbox(6);
            h->addWidget(pu::text(pt::q(SubjectStrings::shortName(lang_, p.subject)), pt::caption(), textRole()), 1);
            h->addStretch();
            h->addWidget(pu::text(QString::number(p.answered) + QStringLiteral(" / ") + QString::number(p.total),
                                  QVFont::mono(10, QFont::DemiBold), softRole()));
            rv->addLayout(h);
            auto* meter = new QVMeter(p.fraction(), 5);
            meter->setFixedHeight(5);
            rv->addWidget(meter);
            v->addWidget(row);
        }
        auto* hint = new WrapText(pt::ui(lang_, "stats.coverageHint"), pt::caption2(), softRole());
        v->addSpacing(2);
        v->addWidget(hint);
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.coverage"), pt::ui(lang_, "stats.scopeDevice"), content);
    card->setObjectName(QStringLiteral("coverageCard"));
    return card;
}

QWidget* StatisticsView::dailyGoalCard() {
    QWidget* content = nullptr;
    if (const auto& s = observer_->state()) {
        // At least 1, because the goal is the divisor below. A stored goal of 0 with 5 flown today
        // therefore reads "5 / 1 min".
        const std::int32_t goal = std::max<std::int32_t>(s->dailyGoalXp, 1);
        content = new QWidget;
        auto* v = pu::vbox(content, 9);
        // The ratio isn't capped here: 45 of 30 passes 1.5 to the meter.
        auto* meter = new QVMeter(double(s->todayXp) / double(goal), 8);
        meter->setFixedHeight(8);
        meter->setObjectName(QStringLiteral("goalMeter"));
        v->addWidget(meter);
        auto* goalText = pu::text(QString::number(s->todayXp) + QStringLiteral(" / ") + QString::number(goal) +
                                      QStringLiteral(" min"),
                                  QVFont::mono(12, QFont::DemiBold), textRole());
        goalText->setObjectName(QStringLiteral("goalText"));
        v->addWidget(goalText);
        v->addWidget(new WrapText(pt::ui(lang_, "settings.studyTimeHint"), pt::caption2(), softRole()));
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.dailyGoal"), std::nullopt, content);
    card->setObjectName(QStringLiteral("dailyGoalCard"));
    return card;
}

// ---- chart cards ----

QWidget* StatisticsView::activityCard() {
    QWidget* content;
    // In table form the trend and the legend fall away together with the chart.
    if (asTable_) {
        content = table(StatisticsModel::activityTable(activity_));
    } else {
        content = new QWidget;
        auto* v = pu::vbox(content, 8);
        // load() fills activity_ and rolling_ from the same answer, so bars and trend describe the
        // same days.
        auto* chart = new QVBarLineChart(activity_, rolling_, 140);
        chart->setFixedHeight(140);
        chart->setObjectName(QStringLiteral("activityChart"));
        // Gives assistive tools the totals in words, since the bars are only painted.
        chart->setAccessibleName(StatisticsModel::activitySummary(lang_, activity_));
        v->addWidget(chart);
        auto* legend = pu::hbox(12);
        auto* bars = pu::hbox(5);
        bars->addWidget(new Swatch(QSizeF(9, 9), Swatch::Shape::rounded,
                                   [](const PalomirThemeColors& t) { return Color(t.tokens.accent); }, 1, 1));
        bars->addWidget(pu::text(pt::ui(lang_, "stats.questions"), pt::caption2(), softRole()));
        legend->addLayout(bars);
        auto* line = pu::hbox(5);
        line->addWidget(new Swatch(QSizeF(12, 2), Swatch::Shape::rect, textRole(), 0.55));
        line->addWidget(pu::text(pt::ui(lang_, "stats.accuracyTrend"), pt::caption2(), softRole(), 0, false, 0.7), 1);
        legend->addLayout(line, 1);
        legend->addStretch(0);
        v->addLayout(legend);
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.activity30"), std::nullopt, content);
    card->setObjectName(QStringLiteral("activityCard"));
    return card;
}

QWidget* StatisticsView::subjectMixCard() {
    const auto rows = StatsSeries::subjectMix(bySubject_);
    QWidget* content;
    // Tested before asTable_, so both forms show the same text when there is nothing to list.
    if (rows.empty()) {
        content = emptyText(lang_);
    } else if (asTable_) {
        content = table(StatisticsModel::subjectMixTable(lang_, rows));
    } else {
        // Summed as double so that the shares below keep their fractions: 30 of 120 answers give a
        // slice of 0.25.
        double total = 0;
        for (const auto& r : rows) total += r.answered;
        std::vector<QVDonut::Slice> slices;
        for (const auto& r : rows) {
            slices.push_back({double(r.answered) / total, Color(BrandTokens::paletteFor(r.subject).accent),
                              pt::q(SubjectStrings::shortName(lang_, r.subject))});
        }
        content = new QWidget;
        auto* h = pu::hbox(content, 16);
        auto* donut = new QVDonut(slices, 132, 22);
        donut->setObjectName(QStringLiteral("donut"));
        h->addWidget(donut, 0, Qt::AlignVCenter);
        auto* legend = pu::vbox(5);
        // The legend ends after five subjects while the donut gets a slice for each. `slices` was
        // filled in the order of `rows`, so one index serves both.
        for (std::size_t i = 0; i < rows.size() && i < 5; ++i) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("legendRow"));
            auto* rh = pu::hbox(row, 6);
            rh->addWidget(new Swatch(QSizeF(8, 8), Swatch::Shape::circle,
                                     Color(BrandTokens::paletteFor(rows[i].subject).accent)));
            rh->addWidget(pu::text(slices[i].label, pt::caption(), textRole()), 1);
            rh->addSpacing(4);
            rh->addWidget(pu::text(QString::number(rows[i].answered), QVFont::mono(10, QFont::DemiBold), softRole()));
            legend->addWidget(row);
        }
        h->addLayout(legend, 1);
        QStringList spoken;
        // The spoken name lists all subjects, including those the legend has no room for.
        for (const auto& s : slices) spoken << s.label;
        content->setAccessibleName(spoken.join(QStringLiteral(", ")));
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.subjectMix"), std::nullopt, content);
    card->setObjectName(QStringLiteral("subjectMixCard"));
    return card;
}

QWidget* StatisticsView::comparisonCard() {
    std::vector<QVPairedBars::Row> rows;
    bool anyCohort = false;
    for (const auto& p : comparison_) {
        // The average is passed on as an optional, so a subject without one still gets its row
        // with the player's own accuracy.
        rows.push_back({pt::q(SubjectStrings::shortName(lang_, p.subject)), p.accuracy(), p.cohortAccuracy});
        // One subject with an average is enough for the legend. Until finishLoad() has joined the
        // averages there is none, and the legend would explain a mark that isn't drawn.
        anyCohort = anyCohort || p.cohortAccuracy.has_value();
    }
    auto* content = new QWidget;
    auto* v = pu::vbox(content, 10);
    auto* bars = new QVPairedBars(rows);
    bars->setObjectName(QStringLiteral("pairedBars"));
    v->addWidget(bars);
    if (anyCohort) {
        auto* legend = new QWidget;
        legend->setObjectName(QStringLiteral("cohortLegend"));
        auto* h = pu::hbox(legend, 6);
        h->addWidget(new Swatch(QSizeF(2, 10), Swatch::Shape::rect, textRole(), 0.55));
        h->addWidget(pu::text(pt::ui(lang_, "stats.cohortAverage"), pt::caption2(), softRole()), 1);
        v->addWidget(legend);
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.vsCohort"), std::nullopt, content);
    card->setObjectName(QStringLiteral("comparisonCard"));
    return card;
}

QWidget* StatisticsView::rhythmCard() {
    // The grid and the best time share this list, so both name a day in the same way.
    const QStringList labels = StatisticsModel::weekdayLabels(lang_);
    auto* grid = new QVRhythmGrid(rhythm_, StatsSeries::rhythmPeak(rhythm_), labels);
    grid->setObjectName(QStringLiteral("rhythmGrid"));
    grid->setAccessibleName(pt::ui(lang_, "stats.rhythm"));
    // Stays null when bestTime() finds no peak; the card is then made without the corner text.
    QWidget* accessory = nullptr;
    if (const auto best = StatisticsModel::bestTime(rhythm_, labels)) {
        accessory = new QWidget;
        accessory->setObjectName(QStringLiteral("bestTime"));
        auto* v = pu::vbox(accessory, 1);
        auto* caption = pu::text(pt::ui(lang_, "stats.bestTime"), QVFont::mono(8, QFont::DemiBold), softRole(), 1.6, true);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->addWidget(caption, 0, Qt::AlignRight);
        auto* value = pu::text(*best, QVFont::mono(11, QFont::DemiBold), textRole());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(QStringLiteral("bestTimeValue"));
        v->addWidget(value, 0, Qt::AlignRight);
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.rhythm"), pt::ui(lang_, "stats.scopeDevice"), grid, accessory);
    card->setObjectName(QStringLiteral("rhythmCard"));
    return card;
}

QWidget* StatisticsView::rankCard() {
    QWidget* content = nullptr;
    if (const auto& s = observer_->state()) {
        content = new QWidget;
        auto* v = pu::vbox(content, 12);
        // At the top rank `next` is empty: nextName then stays empty as well, and the tile for the
        // missing flight time shows a dash.
        const auto next = s->nextRating();
        std::optional<QString> nextName;
        if (next) nextName = pt::q(RatingStrings::name(lang_, *next));
        auto* progress = new QVRankProgress(StatsSeries::rankProgress(s->totalXp, s->rating(), next),
                                            pt::q(RatingStrings::name(lang_, s->rating())), nextName);
        progress->setObjectName(QStringLiteral("rankProgress"));
        v->addWidget(progress);
        // The badge count comes from load() and the rank from the observed state, so the two tiles
        // can change in different rebuilds.
        v->addWidget(new QVStatRow(
            {new QVStatTile(StatisticsModel::toNextRank(*s), pt::ui(lang_, "stats.toNextRank"), std::nullopt),
             new QVStatTile(StatisticsModel::badgesText(badgeCount_), pt::ui(lang_, "stats.badges"), std::nullopt)}));
    }
    auto* card = new QVWidgetCard(pt::ui(lang_, "stats.rankProgress"), std::nullopt, content);
    card->setObjectName(QStringLiteral("rankCard"));
    return card;
}

}  // namespace brevanto::app
