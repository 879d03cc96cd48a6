/*
 * Presents the outcome of a finished round: title, accuracy, daily goal, figures, new badges and
 * two buttons. The screen is thrown away and built anew by rebuild() each time the results holder
 * reports a change, and shows only a short text while the holder has no result. The daily goal
 * runs separately: a timer fetches the game state and updateGoal() switches between two prepared
 * forms without a rebuild. Backdrop and burst overlay live outside the rebuilt content and survive
 * it. Return is handled by the view itself, which presses a button on release only if the key also
 * went down here.
 */
#include "app/round/ResultView.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include <utility>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"
#include "app/progress/MilitaryBadgeView.h"
#include "app/round/RoundAsync.h"
#include "app/round/RoundWidgets.h"
#include "core/domain/FlightTime.h"
#include "core/i18n/BadgeStrings.h"

namespace brevanto::app {

using namespace palomir::trainer;
using domain::RoundMode;
using domain::RoundResult;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A capsule with a text (verdict, goal reached, buttons).
class Pill : public QVButton {
public:
    Pill(QString text, QFont font, ColorRole fill, ColorRole ink, ColorRole border, QMarginsF pad, QWidget* parent)
        : QVButton(parent), text_(std::move(text)), font_(font), fill_(std::move(fill)), ink_(std::move(ink)),
          border_(std::move(border)), pad_(pad) {
        setAccessibleName(text_);
        // paintLabel() draws the focus ring for this class.
        setOwnFocusRing(true);
    }
    QString text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetricsF f(font_);
        // Rounded up so that fractional text widths are not cut: 60.3 of text with 16 on each side
        // needs 92.3 and gets 93.
        return QSize(int(std::ceil(f.horizontalAdvance(text_) + pad_.left() + pad_.right())),
                     int(std::ceil(f.height() + pad_.top() + pad_.bottom())));
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const QPainterPath shape = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        p.fillPath(shape, fill_(theme));
        // An empty border role means no outline.
        if (border_) {
            p.setPen(QPen(border_(theme), 1));
            p.drawPath(shape);
        }
        p.setFont(font_);
        p.setPen(ink_(theme));
        p.drawText(rect, Qt::AlignCenter, text_);
        // Where the keyboard is: a ring just outside the label's own edge.
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Color(theme.tokens.accentText), 2));
            // A 2-wide pen centred 1 inside the edge covers exactly the outer 2, so the ring stays
            // within the painted area.
            p.drawPath(capsule(rect.adjusted(1, 1, -1, -1)));
        }
    }

private:
    QString text_;
    QFont font_;
    ColorRole fill_, ink_, border_;
    QMarginsF pad_;
};

// Turns a theme field into a colour role. The field is read when the role is called, not here.
ColorRole token(Argb ThemeTokens::*field) {
    return [field](const PalomirThemeColors& t) { return Color(t.tokens.*field); };
}

// The stand-in badge art until the badge artwork lands: a medal with the
// badge's initial.
// Paints the cards of the widgets it is given behind them, shadows included.
// A card frame would keep room for its shadow inside its own layout, which
// insets the card from the column and spreads a list of cards apart.
class CardBackdrop : public QWidget {
public:
    explicit CardBackdrop(QWidget* parent = nullptr) : QWidget(parent) {}
    // The widget must end up somewhere inside this backdrop before painting, because its position
    // is mapped through the parents in between. It may be added first and placed in a layout
    // later, as rebuild() does.
    void addCard(QWidget* w) {
        cards_.push_back(w);
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The cards are painted by this widget, not by themselves, so a change in a card's
        // geometry or visibility has to trigger a repaint here. The event is only observed and
        // still reaches the card.
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide: update(); break;
            default: break;
        }
        return QWidget::eventFilter(o, e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const PalomirCardModifier card{18, false};
        for (const QPointer<QWidget>& w : cards_) {
            // A deleted card leaves a null pointer in the list and is skipped. The visibility test
            // is relative to this widget, so hidden cards leave no empty frame.
            if (!w || !w->isVisibleTo(this)) continue;
            card.paint(p, QRectF(QRect(w->mapTo(this, QPoint(0, 0)), w->size())), palomirTheme(this));
        }
    }

private:
    std::vector<QPointer<QWidget>> cards_;
};

// Room beside the cards for their shadows; text lines up with the cards.
constexpr int kShadowRoom = 16;

// Wraps a widget with shadow room on the left and right. Without an alignment the widget fills the
// width, while AlignHCenter keeps it at its preferred width. The layout makes the widget a child
// of the box, and the box has no parent until the caller places it in a layout.
QWidget* inset(QWidget* w, Qt::Alignment align = {}) {
    auto* box = new QWidget;
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(kShadowRoom, 0, kShadowRoom, 0);
    lay->setSpacing(0);
    lay->addWidget(w, 0, align);
    return box;
}

}  // namespace

ResultView::ResultView(RoundCore& core, RoundResults& holder, std::function<void()> onMenu,
                       std::function<void(std::optional<Subject>)> onReplay, QWidget* parent)
    : QWidget(parent), core_(core), holder_(&holder), onMenu_(std::move(onMenu)), onReplay_(std::move(onReplay)) {
    // The drifting sky, as behind the round.
    backdrop_ = RoundEnvironment::makeBackdrop(this);
    if (backdrop_) backdrop_->lower();
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    overlay_ = new QWidget(this);
    // The overlay lies on top of the whole screen, so it has to let clicks through to the buttons.
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    burst_ = RoundEnvironment::makeBurst(overlay_);
    // Each change of the holder leads to a full rebuild. The direct call at the end of the
    // constructor covers the state that exists already, and must come after overlay and burst are
    // set up because rebuild() uses both.
    connect(&holder, &RoundResults::lastChanged, this, &ResultView::rebuild);
    poller_.setInterval(500);
    connect(&poller_, &QTimer::timeout, this, &ResultView::poll);
    poller_.start();
    poll();
    rebuild();
}

int ResultView::accuracy(const RoundResult& r) {
    // A round without answers counts as 0 and avoids the division by zero.
    if (r.answered == 0) return 0;
    // The cast drops the fraction instead of rounding: 2 of 3 correct shows 66.
    return int(double(r.correct) / double(r.answered) * 100.0);
}

bool ResultView::celebrate(const RoundResult& r) {
    // An exam without a recorded verdict counts as not passed. New badges are enough in any mode,
    // even after a failed exam.
    return (r.mode == RoundMode::EXAM && r.passed.value_or(false)) || !r.newBadges.empty();
}

const char* ResultView::titleKey(const RoundResult& r) {
    // The exam test comes first, so an exam that ended without lives is still titled as an exam.
    if (r.mode == RoundMode::EXAM) return "result.examScore";
    if (r.livesRemaining < 1) return "result.gameOver";
    return "result.roundFlown";
}

const char* ResultView::primaryKey(const RoundResult& r) {
    // Unlike the title, this looks at the lives alone, so it also offers the retry text after an
    // exam that used them up.
    return r.livesRemaining < 1 ? "result.retry" : "result.keepFlying";
}

void ResultView::poll() {
    round_async::onGui(this, core_.gameStateSnapshot(), [this](const async::Outcome<domain::GameState>& o) {
        // A failed fetch keeps the last known state on screen, and the next timer tick tries
        // again.
        if (!o.ok()) return;
        // Unchanged states end here, so the twice-a-second poll touches the widgets only when
        // there is something new.
        if (gameState_ && *gameState_ == o.value()) return;
        gameState_ = o.value();
        updateGoal();
    });
}

void ResultView::updateGoal() {
    // Null before the first build and on the screen without a round, where polls still arrive.
    if (!goalBox_) return;
    // Until a first state is known the goal stays hidden altogether.
    if (!gameState_) {
        goalBox_->hide();
        return;
    }
    // Reaching the goal exactly counts as done. With 12 of 20 the text form shows "12/20"; at 20
    // of 20 the pill takes its place.
    const bool done = gameState_->todayXp >= gameState_->dailyGoalXp;
    if (!done)
        static_cast<WrapText*>(goalText_)->setText(roundText("result.dailyGoal") + ": " +
                                                   QString::number(gameState_->todayXp) + "/" +
                                                   QString::number(gameState_->dailyGoalXp) + " min");
    // The parent is the box made by inset(), not goalBox_: adding the widget to the box's layout
    // moved it there. Hiding the box takes the whole entry out of the layout.
    goalText_->parentWidget()->setVisible(!done);
    goalPill_->parentWidget()->setVisible(done);
    goalBox_->show();
}

void ResultView::rebuild() {
    // A rebuild keeps the keyboard on the button it was on.
    const bool menuFocused = menu_ && menu_->hasFocus();
    // The proxy is the old replay button, which is about to be deleted with the content.
    setFocusProxy(nullptr);
    delete content_;
    // These pointed into the deleted content. Clearing them lets updateGoal(), the key handlers
    // and showEvent() see that there is nothing to work on until new widgets exist.
    goalBox_ = goalText_ = goalPill_ = nullptr;
    content_ = new QWidget(this);
    menu_ = replay_ = nullptr;
    root_->addWidget(content_);
    auto* outer = new QVBoxLayout(content_);
    outer->setContentsMargins(0, 0, 0, 0);
    const RoundResults::Result r = holder_ ? holder_->last() : nullptr;
    if (!r) {
        auto* t = new WrapText(roundText("result.noRound"), rstyle::body(), role::text, content_);
        t->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        outer->addWidget(t);
        // Without a result there is nothing to celebrate; the burst is told so with an empty key.
        burstKey_.reset();
        if (burst_) burst_(RoundEnvironment::BurstParams{std::nullopt, {}, 28, 1100});
        return;
    }
    const std::string lang = RoundEnvironment::lang();
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    // Margin and shadow room add up to the intended 24: 24 - 16 = 8 here, and inset() adds the
    // other 16 around the items.
    col->setContentsMargins(24 - kShadowRoom, 24, 24 - kShadowRoom, 24);
    col->setSpacing(0);

    auto* scroll = new QScrollArea(column);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from button to button
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new CardBackdrop;
    auto* items = new QVBoxLayout(body);
    items->setSpacing(12);
    items->setContentsMargins(0, 0, 0, 0);
    items->addSpacing(24);
    auto centred = [&](QWidget* w) { items->addWidget(inset(w, Qt::AlignHCenter)); };
    auto text = [&](const QString& s, QFont f, ColorRole c) {
        auto* t = new WrapText(s, f, std::move(c));
        t->setAlignment(Qt::AlignHCenter);
        items->addWidget(inset(t));
        return t;
    };
    text(roundText(titleKey(*r)), rstyle::largeTitle(), role::text);
    text(roundText("result.accuracyLabel") + ": " + QString::number(accuracy(*r)) + "%", rstyle::title3(),
         role::softText);
    // Daily goal: both forms are built once and the game state picks one,
    // so a poll never rebuilds the screen under the reader.
    {
        goalBox_ = new QWidget;
        auto* g = new QVBoxLayout(goalBox_);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(0);
        auto* t = new WrapText(QString(), rstyle::subheadline(), role::softText, goalBox_);
        t->setAlignment(Qt::AlignHCenter);
        goalText_ = t;
        g->addWidget(inset(t));
        auto* pill = new Pill(QString::fromUtf8("\u2713 ") + roundText("result.dailyGoalDone"),
                              rstyle::subheadline(QFont::Bold), token(&ThemeTokens::accent),
                              token(&ThemeTokens::onAccent), {}, QMarginsF(16, 6, 16, 6), nullptr);
        // Disabled because it is only a label: it takes neither clicks nor keyboard focus.
        pill->setEnabled(false);
        goalPill_ = pill;
        g->addWidget(inset(pill, Qt::AlignHCenter));
        items->addWidget(goalBox_);
        // Must follow addWidget(), which gives goalBox_ its parent. updateGoal() may call show(),
        // and on a widget without a parent that would open a separate window.
        updateGoal();
    }
    if (r->mode == RoundMode::EXAM) {
        // A missing verdict is shown as failed, in line with celebrate().
        const bool passed = r->passed.value_or(false);
        auto* pill = new Pill(roundText(passed ? "result.passed" : "result.failed"), rstyle::headline(QFont::Bold),
                              token(passed ? &ThemeTokens::correctBg : &ThemeTokens::wrongBg),
                              token(&ThemeTokens::onState), {}, QMarginsF(20, 8, 20, 8), nullptr);
        pill->setEnabled(false);
        centred(pill);
    }
    // Stats card
    {
        auto* stats = new QWidget;
        auto* row = new QHBoxLayout(stats);
        row->setContentsMargins(20, 20, 20, 20);
        // Builds one figure with its caption below. The stretches added between the tiles push
        // them apart across the card.
        auto tile = [&](const QString& value, const char* key, ColorRole c) {
            auto* t = new QWidget(stats);
            auto* v = new QVBoxLayout(t);
            v->setSpacing(0);
            v->setContentsMargins(0, 0, 0, 0);
            auto* a = new QVText(value, rstyle::title(), std::move(c), t);
            a->setAlignment(Qt::AlignCenter);
            auto* b = new QVText(roundText(key), rstyle::caption(), role::softText, t);
            b->setAlignment(Qt::AlignCenter);
            v->addWidget(a);
            v->addWidget(b);
            return t;
        };
        row->addWidget(tile(qs(domain::FlightTime::deltaSeconds(r->flightSecondsGained, true)), "stats.flightTime",
                            role::accentText));
        row->addStretch(1);
        row->addWidget(tile("+" + QString::number(r->gemsGained), "result.avgas", role::text));
        row->addStretch(1);
        row->addWidget(tile(QString::number(r->bestStreak), "result.bestRun", token(&ThemeTokens::warningBg)));
        stats->setObjectName(QStringLiteral("StatsCard"));
        // The card is only registered here; body paints its frame behind it. The inner margins of
        // 20 keep the figures off that frame.
        body->addCard(stats);
        items->addWidget(inset(stats));
    }
    if (!r->newBadges.empty()) {
        auto* h = new WrapText(roundText("result.newBadges"), rstyle::headline(), role::text);
        items->addWidget(inset(h));
        auto* list = new QScrollArea(body);
        list->setObjectName(QStringLiteral("NewBadgesList"));
        list->setFocusPolicy(Qt::NoFocus);
        list->setFrameShape(QFrame::NoFrame);
        list->setWidgetResizable(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->viewport()->setAutoFillBackground(false);
        // The badge list needs a backdrop of its own, because its cards scroll inside a nested
        // viewport and must be painted along with it.
        auto* inner = new CardBackdrop;
        auto* rows = new QVBoxLayout(inner);
        rows->setSpacing(8);
        // Shadow room beside and below the rows; the list itself spans the column.
        rows->setContentsMargins(kShadowRoom, 0, kShadowRoom, kShadowRoom);
        for (const auto& badge : r->newBadges) {
            auto* rowW = new QWidget;
            auto* hb = new QHBoxLayout(rowW);
            hb->setContentsMargins(14, 14, 14, 14);
            const QString name = qs(i18n::BadgeStrings::name(lang, badge));
            hb->addWidget(new MilitaryBadgeView(badge.id, 48, rowW), 0, Qt::AlignVCenter);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            // Stretch above and below centres name and description next to the badge, also when
            // the description wraps.
            texts->addStretch(1);
            texts->addWidget(new WrapText(name, rstyle::subheadline(QFont::Bold), role::text, rowW));
            texts->addWidget(new WrapText(qs(i18n::BadgeStrings::description(lang, badge)), rstyle::caption(),
                                          role::softText, rowW));
            texts->addStretch(1);
            hb->addLayout(texts, 1);
            inner->addCard(rowW);
            rows->addWidget(rowW);
        }
        rows->addStretch(1);
        list->setWidget(inner);
        // Only takes effect after setWidget(), which switches the automatic fill on. The same
        // order is used for the outer scroll area.
        inner->setAutoFillBackground(false);
        // As high as the rows need, at most 200 points; more rows scroll.
        list->setFixedHeight(std::min(200, inner->sizeHint().height()));
        items->addWidget(list);
    }
    items->addStretch(1);
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    col->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(kShadowRoom, 0, kShadowRoom, 0);
    buttons->setSpacing(12);
    menu_ = new Pill(roundText("result.menu"), rstyle::headline(QFont::DemiBold), token(&ThemeTokens::cardBg),
                     role::text, token(&ThemeTokens::lineHi), QMarginsF(16, 14, 16, 14), column);
    replay_ = new Pill(roundText(primaryKey(*r)), rstyle::headline(QFont::Bold), token(&ThemeTokens::accent),
                       token(&ThemeTokens::onAccent), {}, QMarginsF(16, 14, 16, 14), column);
    menu_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    replay_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(menu_, &QAbstractButton::clicked, this, [this] {
        if (onMenu_) onMenu_();
    });
    // Copied out of the result so that the handler still has it once the holder has been cleared.
    const std::optional<Subject> subject = r->subject;
    connect(replay_, &QAbstractButton::clicked, this, [this, subject] {
        // The store is emptied before the next round is asked for.
        auto onReplay = onReplay_;
        if (holder_) holder_->clear();
        if (onReplay) onReplay(subject);
    });
    buttons->addWidget(menu_, 1);
    buttons->addWidget(replay_, 1);
    col->addLayout(buttons);
    // Tab reaches both, menu first; the round on is the default (Return).
    menu_->setFocusPolicy(Qt::StrongFocus);
    replay_->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(menu_, replay_);
    // Focus given to the view as a whole goes to the replay button.
    setFocusProxy(replay_);
    // The new buttons show with the next turn of the event loop; focus then.
    if (isVisible())
        QMetaObject::invokeMethod(this, [b = QPointer<QAbstractButton>(menuFocused ? menu_ : replay_)] {
            if (b) b->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);

    outer->addWidget(padColumn(column, 840));
    // With reduced motion the key stays empty, even for a result worth celebrating.
    burstKey_ = celebrate(*r) && !ReduceMotion::enabled() ? std::optional<QString>("result-celebration") : std::nullopt;
    if (burst_) burst_(RoundEnvironment::BurstParams{burstKey_, {}, 28, 1100});
    overlay_->setGeometry(rect());
    // Newly created content is stacked above its older siblings, so the overlay has to be raised
    // again after each rebuild.
    overlay_->raise();
}

QStringList ResultView::shownTexts() const {
    QStringList out;
    if (!content_) return out;
    for (QWidget* w : content_->findChildren<QWidget*>()) {
        // Visibility is judged relative to the content, so the texts are also found while the view
        // itself is not on screen. The daily goal form that is not in use is left out.
        if (!w->isVisibleTo(content_)) continue;
        if (auto* t = qobject_cast<WrapText*>(w)) out << t->text();
        else if (auto* v = qobject_cast<QVText*>(w)) out << v->text();
        else if (auto* b = qobject_cast<QVButton*>(w)) out << b->accessibleName();
    }
    return out;
}

void ResultView::resizeEvent(QResizeEvent*) {
    if (backdrop_) backdrop_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

void ResultView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A menu button that already has the focus keeps it; otherwise the replay button gets it. On
    // the screen without a round there is no button to focus.
    if (replay_ && !(menu_ && menu_->hasFocus())) replay_->setFocus();
}

namespace {
bool isReturn(const QKeyEvent* e) {
    // Enter on the number pad carries the keypad modifier, which is ignored here. Combinations
    // such as Ctrl+Return do not count.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
}
}  // namespace

// Return or Enter press the button that has the focus, else the default one,
// when let go after going down here: the Return that ended the round went
// down on the play screen, and its repeats and release must not skip this one.
void ResultView::keyPressEvent(QKeyEvent* e) {
    if (isReturn(e) && replay_) {
        e->accept();
        // Repeats are accepted but do not arm the release, so a key held down since the previous
        // screen has no effect.
        if (!e->isAutoRepeat()) returnDown_ = true;
        return;
    }
    QWidget::keyPressEvent(e);
}

void ResultView::keyReleaseEvent(QKeyEvent* e) {
    if (isReturn(e) && replay_) {
        e->accept();
        // The exchange reads and clears the flag in one step, so one press leads to at most one
        // click. A release without a press seen here, or one that belongs to auto-repeat, does
        // nothing.
        if (e->isAutoRepeat() || !std::exchange(returnDown_, false)) return;
        (menu_ && menu_->hasFocus() ? menu_ : replay_)->click();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void ResultView::hideEvent(QHideEvent* e) {
    // If the view is hidden while the key is down, the release may go elsewhere. Clearing the flag
    // keeps that old press from counting when the view is shown again.
    returnDown_ = false;
    QWidget::hideEvent(e);
}

void ResultView::paintEvent(QPaintEvent* e) {
    // The backdrop widget covers the whole view, see resizeEvent(), so the plain sky is painted
    // only when there is none.
    if (backdrop_) return;
    paintPlainSky(this, e->rect());
}

}  // namespace brevanto::app
