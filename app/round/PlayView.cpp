/*
 * Runs the screen of one round, from loading to leaving, as a view over PlayViewModel. The
 * constructor builds the pages once, and refresh then copies the model's state into them on each
 * change signal, while onTick updates just the time displays. Clicks go to the model, whose next
 * change signal brings the result back to the widgets. A stacked layout picks the page: empty,
 * loading, error or round. The members that outlive a refresh, such as the card index, the last
 * answered state and the leaving flag, serve to notice transitions, so their update order in
 * refresh matters.
 */
#include "app/round/PlayView.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "app/design/PadLayout.h"
#include "app/design/QVPressStyle.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"
#include "app/round/AnswerOptions.h"
#include "app/round/CockpitClock.h"
#include "app/round/ExplanationPanel.h"
#include "app/round/LanguageFlagRow.h"
#include "app/round/MascotBubble.h"
#include "app/round/PlayViewModel.h"
#include "app/round/PowerUpRow.h"
#include "app/round/QuestionCard.h"
#include "app/round/RoundHud.h"
#include "app/round/RoundMotion.h"
#include "app/round/RoundWidgets.h"
#include "app/design/QVText.h"

namespace brevanto::app {

using namespace palomir::trainer::domain;

namespace {

// Plain text button of the loading and error states.
QAbstractButton* makeBackButton(QWidget* parent, std::function<void()> onExit) {
    auto* b = new QPushButton(roundText("common.back"), parent);
    b->setFlat(true);
    b->setFont(rstyle::subheadline(QFont::DemiBold));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    // The parent is the context object, so the connection ends with the page. The callback is
    // copied into the lambda and may be empty.
    QObject::connect(b, &QPushButton::clicked, parent, [onExit] {
        if (onExit) onExit();
    });
    return b;
}

class RetryButton : public QVButton {
public:
    explicit RetryButton(QWidget* parent) : QVButton(parent) { setAccessibleName(roundText("common.retry")); }
    QSize sizeHint() const override {
        const QFontMetricsF f(rstyle::headline(QFont::Bold));
        // Leaves 32 pixels left and right of the label and 14 above and below it, which paintLabel
        // fills by centring the text in the capsule.
        return QSize(int(f.horizontalAdvance(roundText("common.retry")) + 64), int(std::ceil(f.height() + 28)));
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        p.fillPath(capsule(rect), Color(theme.tokens.accent));
        p.setFont(rstyle::headline(QFont::Bold));
        p.setPen(Color(theme.tokens.onAccent));
        p.drawText(rect, Qt::AlignCenter, roundText("common.retry"));
    }
};

// A layer that passes the mouse through (the burst overlay).
class Overlay : public QWidget {
public:
    using QWidget::QWidget;
};

// Wraps a widget in a box that carries its margins. Callers show and hide the box, not the widget,
// so a hidden row takes its margins with it and leaves no gap.
QWidget* padded(QWidget* w, int l, int t, int r, int b, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(l, t, r, b);
    lay->setSpacing(0);
    lay->addWidget(w);
    return box;
}

}  // namespace

PlayView::PlayView(RoundCore& core, RoundResults& results, std::optional<Subject> subject,
                   std::function<void()> onFinished, std::function<void()> onExit,
                   std::optional<std::string> radioLicense, std::optional<std::string> radioArea, QWidget* parent)
    : QWidget(parent), onFinished_(std::move(onFinished)), onExit_(std::move(onExit)) {
    // Created before the pages, since their callbacks and the refresh at the end of the
    // constructor use it.
    vm_ = new PlayViewModel(core, results, subject, std::move(radioLicense), std::move(radioArea), this);

    // May be null; paintEvent then paints a plain sky itself. When there is one, it has to lie
    // beneath the pages.
    backdrop_ = RoundEnvironment::makeBackdrop(this);
    if (backdrop_) backdrop_->lower();

    auto* host = new QWidget(this);
    stack_ = new QStackedLayout(host);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(host);

    // The first page added to a stacked layout becomes the current one, so the screen starts with
    // just the backdrop until refresh chooses.
    empty_ = new QWidget(host);
    stack_->addWidget(empty_);

    // Loading
    loadingView_ = new QWidget(host);
    {
        auto* col = new QVBoxLayout(loadingView_);
        col->setSpacing(16);
        col->addStretch(1);
        auto* text = new WrapText(roundText("play.loading"), rstyle::body(), role::text, loadingView_);
        text->setAlignment(Qt::AlignHCenter);
        col->addWidget(text);
        loadingBack_ = makeBackButton(loadingView_, [this] {
            if (onExit_) onExit_();
        });
        col->addWidget(loadingBack_, 0, Qt::AlignHCenter);
        col->addStretch(1);
    }
    stack_->addWidget(loadingView_);

    // Error
    errorView_ = new QWidget(host);
    {
        auto* col = new QVBoxLayout(errorView_);
        col->setSpacing(16);
        col->addStretch(1);
        auto* text = new WrapText(roundText("play.loadError"), rstyle::body(), role::text, errorView_);
        text->setAlignment(Qt::AlignHCenter);
        col->addWidget(text);
        retry_ = new RetryButton(errorView_);
        // Does not switch the page itself; that happens in refresh when the model reports a
        // change.
        connect(retry_, &QAbstractButton::clicked, this, [this] { vm_->retry(); });
        col->addWidget(retry_, 0, Qt::AlignHCenter);
        errorBack_ = makeBackButton(errorView_, [this] {
            if (onExit_) onExit_();
        });
        col->addWidget(errorBack_, 0, Qt::AlignHCenter);
        col->addStretch(1);
    }
    stack_->addWidget(errorView_);

    buildRoundView();
    stack_->addWidget(roundView_);

    // Covers the whole screen above the pages, so it must let the mouse through or the answers
    // under it could not be clicked.
    burstOverlay_ = new Overlay(this);
    burstOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    burst_ = RoundEnvironment::makeBurst(burstOverlay_);

    // Two signals keep the frequent one cheap: a tick of the clock moves two widgets, any other
    // change runs the full refresh.
    connect(vm_, &PlayViewModel::changed, this, &PlayView::refresh);
    connect(vm_, &PlayViewModel::timeLeftChanged, this, &PlayView::onTick);
    // Shows the state the model already has, as signals sent before the connections were made
    // would be missed.
    refresh();
}

PlayView::~PlayView() = default;

// Builds the round page once with placeholder values that refresh replaces. Rows are added from
// top to bottom in the order they appear, and the optional ones start hidden.
void PlayView::buildRoundView() {
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    hud_ = new PlayHud(0, 0, 0, 0, 0, [this] {
        // Answers kept from failed writes are stored before the screen goes;
        // when they still cannot be, it stays and its notice says so.
        const bool kept = vm_->saveFailed();
        // The flag above is read before this call because exit may change it. If writes had failed
        // and the model is now committed, onExit_ is put off: leaving_ makes refresh call it once
        // finished() is true.
        vm_->exit();
        if (kept && vm_->committed()) {
            leaving_ = true;
            return;
        }
        if (onExit_) onExit_();
    }, column);
    col->addWidget(hud_);

    auto* timerRow = new QWidget(column);
    auto* tr = new QHBoxLayout(timerRow);
    tr->setContentsMargins(16, 4, 16, 0);
    tr->setSpacing(10);
    timer_ = new TimerBar(0, 0, timerRow);
    // The stretch lets the bar take the full width while the clock is hidden.
    tr->addWidget(timer_, 1, Qt::AlignVCenter);
    clock_ = new CockpitClock("today", 0, 0, 0, false, [this] { vm_->toggleClockMode(); }, timerRow);
    clock_->hide();
    tr->addWidget(clock_, 0, Qt::AlignVCenter);
    col->addWidget(timerRow);

    mascotRow_ = new QWidget(column);
    auto* mr = new QHBoxLayout(mascotRow_);
    mr->setContentsMargins(16, 8, 16, 0);
    mascot_ = new MascotBubble(std::nullopt, mascotRow_);
    // The row comes and goes scaling from 0.94 with a fade, on the bubble's spring.
    mascot_->setEntryScale(0.94);
    mr->addWidget(mascot_, 0, Qt::AlignHCenter);
    mascotRow_->hide();
    // The row stays while the bubble plays its exit, then closes up.
    connect(mascot_, &MascotBubble::gone, mascotRow_, [this] {
        // In learn rounds the row is reserved and stays even when empty. Elsewhere it closes,
        // unless a new message is already set.
        if (!mascot_->message() && !notesReserved_) mascotRow_->hide();
    });
    col->addWidget(mascotRow_);

    // The language and theme here are placeholders; refresh sets the real ones before it shows the
    // row.
    flags_ = new LanguageFlagRow({}, "DE", PalomirThemeColors::cirrus(), [this](const std::string& code) {
        vm_->setDisplayLang(code);
    }, column);
    flagsRow_ = padded(flags_, 16, 6, 16, 0, column);
    flagsRow_->hide();
    col->addWidget(flagsRow_);

    scroll_ = new QScrollArea(column);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scrollBody_ = new QWidget;
    scrollBody_->setAutoFillBackground(false);
    scrollCol_ = new QVBoxLayout(scrollBody_);
    scrollCol_->setContentsMargins(16, 16, 16, 0);
    scrollCol_->setSpacing(12);
    cardSlot_ = new CardSlot(scrollBody_);
    scrollCol_->addWidget(cardSlot_);
    // An invisible marker right below the card and its feedback, which scrollToFeedback brings
    // into view. The spacing of 12 and its height of 8 leave 20 pixels under the feedback. The
    // stretch after it takes the spare height, so the marker stays close to the content.
    feedbackEnd_ = new QWidget(scrollBody_);
    feedbackEnd_->setFixedHeight(8);
    feedbackEnd_->setObjectName("feedback-end");
    scrollCol_->addWidget(feedbackEnd_);
    scrollCol_->addStretch(1);
    scroll_->setWidget(scrollBody_);
    scrollBody_->setAutoFillBackground(false);  // setWidget turns it on
    // At most 640 high and right under the HUD: on a tall window the spare
    // height goes below the buttons, not above the card.
    scroll_->setMaximumHeight(640);
    col->addWidget(scroll_, 1);
    scrollAnim_ = new QVariantAnimation(this);
    scrollAnim_->setDuration(300);
    {
        // An ease-out curve: the scroll sets off fast and slows down towards its target.
        QEasingCurve ease(QEasingCurve::BezierSpline);
        ease.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        scrollAnim_->setEasingCurve(ease);
    }
    connect(scrollAnim_, &QVariantAnimation::valueChanged, scroll_, [this](const QVariant& v) {
        scroll_->verticalScrollBar()->setValue(v.toInt());
    });

    // Fills the middle of the column when the round has no current question, so the rows below do
    // not move up while the scroll area is hidden.
    noQuestion_ = new QWidget(column);
    noQuestion_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    noQuestion_->hide();
    col->addWidget(noQuestion_, 1);

    saveNotice_ = new WrapText(roundText("play.saveFailed"), rstyle::body(), role::text, column);
    saveNotice_->setObjectName("save-failed");
    saveNoticeRow_ = padded(saveNotice_, 16, 8, 16, 0, column);
    saveNoticeRow_->hide();
    col->addWidget(saveNoticeRow_);

    // This row and the power-up row below are not shown together: refresh shows this one after an
    // answer, and the other before it in learn rounds. An unanswered exam question has neither.
    next_ = new NextButton([this] { vm_->next(); }, column);
    nextRow_ = padded(next_, 16, 8, 16, 0, column);
    nextRow_->hide();
    col->addWidget(nextRow_);

    powers_ = new PowerUpRow(0, 0, false, true, [this](PowerUpKind k) { vm_->usePower(k); }, column);
    powersRow_ = padded(powers_, 16, 0, 16, 0, column);
    powersRow_->hide();
    col->addWidget(powersRow_);

    col->addStretch(0);
    auto* bottom = new QWidget(column);
    bottom->setFixedHeight(20);
    col->addWidget(bottom);

    roundView_ = padColumn(column, 840);
}

// Tries the chosen language, then EN, then the question's first one. With DE and FR available and
// NL chosen the result is DE; with FR and EN it is EN. An empty list gives DE.
std::string PlayView::questionLanguage(const std::vector<std::string>& langs, const std::string& displayLang) {
    if (std::find(langs.begin(), langs.end(), displayLang) != langs.end()) return displayLang;
    if (std::find(langs.begin(), langs.end(), "EN") != langs.end()) return "EN";
    if (!langs.empty()) return langs.front();
    return "DE";
}

// Names one right answer in a learn round, so the burst can tell a new one from a repeated
// refresh. Index 4 with 3 correct gives "4-3"; a wrong pick, no pick or reduced motion gives no
// key.
std::optional<QString> PlayView::burstKey(const RoundState& round, bool reduceMotion) {
    if (round.status != RoundStatus::ANSWERED || !round.pickedIndex || round.mode != RoundMode::LEARN || reduceMotion)
        return std::nullopt;
    const Question* q = round.currentQuestion();
    // Without a question the value is -1, which no option index matches, so there is no burst.
    const int correct = q ? q->correctIndex() : -1;
    if (*round.pickedIndex != correct) return std::nullopt;
    return QString::number(round.index) + "-" + QString::number(round.correct);
}

PlayView::Shown PlayView::shown() const {
    // Anything but the three named pages counts as the backdrop, which covers the empty page.
    QWidget* w = stack_->currentWidget();
    if (w == loadingView_) return Shown::loading;
    if (w == errorView_) return Shown::failed;
    if (w == roundView_) return Shown::round;
    return Shown::backdrop;
}

QAbstractButton* PlayView::retryButton() const { return retry_; }
QAbstractButton* PlayView::loadingBackButton() const { return loadingBack_; }
QAbstractButton* PlayView::errorBackButton() const { return errorBack_; }

void PlayView::onTick() {
    // A tick can arrive while no round is loaded, and then there is no total time to show.
    const auto& round = vm_->round();
    if (!round) return;
    // Only the two time displays follow the ticker.
    timer_->setTime(vm_->timeLeft(), round->timeTotal);
    // Asks whether the clock is hidden within this screen, not whether the screen itself is
    // visible, so a clock in a covered or unshown window still gets its values.
    if (clock_->isVisibleTo(this))
        clock_->setValues(vm_->clockMode(), vm_->studyTodaySeconds(), vm_->timeLeft(), round->timeTotal,
                          round->status == RoundStatus::ACTIVE);
}

// Brings all widgets in line with the model and may run any number of times for the same state.
// One-time effects, such as a new card, the scroll to the feedback and the finish callback,
// therefore compare with what an earlier run stored.
void PlayView::refresh() {
    const auto& round = vm_->round();
    if (!round) {
        // Loading goes first, so a retry shows the loading page even if the earlier failure were
        // still flagged.
        if (vm_->loading()) stack_->setCurrentWidget(loadingView_);
        else if (vm_->loadFailed()) stack_->setCurrentWidget(errorView_);
        else stack_->setCurrentWidget(empty_);
    } else {
        if (stack_->currentWidget() != roundView_) stack_->setCurrentWidget(roundView_);
        const bool exam = round->mode == RoundMode::EXAM;
        const bool answered = round->status == RoundStatus::ANSWERED;
        const Question* q = round->currentQuestion();

        // Exam rounds keep their feedback for the result screen.
        hud_->setFeedbackHidden(exam);
        hud_->setValues(round->lives, round->streak, round->flightSecondsGained, round->index,
                        round->totalQuestions());
        timer_->setTime(vm_->timeLeft(), round->timeTotal);
        clock_->setVisible(vm_->clockEnabled());
        clock_->setValues(vm_->clockMode(), vm_->studyTodaySeconds(), vm_->timeLeft(), round->timeTotal,
                          round->status == RoundStatus::ACTIVE);

        // Learn rounds speak: their row keeps the room of the tallest note
        // from the start, so a note coming or going never moves the options
        // under the pointer.
        notesReserved_ = !exam;
        // The row must be visible even without a note, since a hidden widget gives up its minimum
        // height in the layout.
        if (notesReserved_) {
            mascotRow_->setMinimumHeight(noteRoom());
            mascotRow_->show();
        } else {
            mascotRow_->setMinimumHeight(0);
        }
        if (round->mascotMessage) {
            // The row first, so the bubble comes in on screen.
            mascotRow_->show();
            mascot_->setMessage(roundText(round->mascotMessage->c_str()));
        } else {
            mascot_->setMessage(std::nullopt);
            // In an exam round the row closes here if the bubble is already hidden. If it is still
            // leaving, the handler of its gone signal closes the row later.
            if (!mascot_->isVisibleTo(mascotRow_) && !notesReserved_) mascotRow_->hide();
        }

        std::set<int> eliminated(round->eliminated.begin(), round->eliminated.end());
        if (q) {
            const auto langs = q->availableLanguages();
            const std::string lang = questionLanguage(langs, vm_->displayLang());
            // A question in one language offers nothing to switch to, so its flags stay hidden.
            const bool showFlags = vm_->languageSwitchEnabled() && langs.size() > 1;
            if (showFlags) flags_->setValues(langs, lang, palomirTheme(this));
            flagsRow_->setVisible(showFlags);
            scroll_->show();
            noQuestion_->hide();

            std::optional<int> picked;
            if (round->pickedIndex) picked = *round->pickedIndex;
            // The round's index decides whether this is a new question. An answer, a language
            // change or a power-up keeps the index, so the card is updated in place and the scroll
            // position stays.
            if (!card_ || cardIndex_ != round->index) {
                // A new question gets a new card; the old one leaves by the
                // swap of the motion level, and its explanation panel with it.
                panel_ = nullptr;
                // Has to be read before card_ is assigned below; the very first card has nothing
                // to replace and appears without a transition.
                const bool first = card_ == nullptr;
                // Card and explanation share one page, so the swap moves them out together.
                page_ = new QWidget(cardSlot_);
                auto* pageCol = new QVBoxLayout(page_);
                pageCol->setContentsMargins(0, 0, 0, 0);
                pageCol->setSpacing(12);
                card_ = new QuestionCard(*q, lang, picked, answered, !exam, eliminated, round->doubleXpArmed,
                                         [this](int i) { vm_->answer(i); }, page_);
                pageCol->addWidget(card_);
                cardIndex_ = round->index;
                const RoundMotionLevel level = roundMotionLevel();
                const CardSlot::Swap swap = first || level == RoundMotionLevel::none ? CardSlot::Swap::instant
                                            : level == RoundMotionLevel::reduced ? CardSlot::Swap::fade
                                                                                 : CardSlot::Swap::slideFade;
                cardSlot_->setCard(page_, swap, level == RoundMotionLevel::reduced ? 0.12 : 0.38);
                // A scroll still running for the old question would otherwise go on moving the new
                // one away from its top.
                scrollAnim_->stop();
                scroll_->verticalScrollBar()->setValue(0);
            } else {
                card_->setValues(lang, picked, answered, !exam, eliminated, round->doubleXpArmed);
            }
            const bool wantPanel = answered && !exam;
            // Built once per answered question. Later refreshes find panel_ set and leave it
            // alone, so a sheet opened from it is not lost.
            if (wantPanel && !panel_) {
                panel_ = new ExplanationPanel(*q, picked, page_);
                page_->layout()->addWidget(panel_);
                panel_->show();
            } else if (!wantPanel && panel_) {
                // Reached when the same question is no longer answered; a new question has already
                // dropped its panel above.
                delete panel_;
                panel_ = nullptr;
            }
        } else {
            flagsRow_->hide();
            scroll_->hide();
            noQuestion_->show();
        }

        nextRow_->setVisible(answered);
        saveNoticeRow_->setVisible(vm_->saveFailed());
        const bool showPowers = !answered && !exam;
        if (showPowers)
            powers_->setValues(round->roundPowerUps.fifty, round->roundPowerUps.doubleXp, round->doubleXpArmed,
                               round->eliminated.empty());
        powersRow_->setVisible(showPowers);

        // Runs only on the step from unanswered to answered, as a later refresh would pull the
        // reader back down. wasAnswered_ is therefore updated after the test.
        if (answered && !wasAnswered_ && !exam) scrollToFeedback();
        wasAnswered_ = answered;

        const auto key = burstKey(*round, ReduceMotion::enabled());
        if (key && key != lastBurst_) lastBurst_ = key;
        // The burst function gets the present key on every refresh with a round, and an empty one
        // when there is nothing to celebrate.
        if (burst_) burst_(RoundEnvironment::BurstParams{key, {}, 28, 1100});
    }

    // The close button asked to leave and the model has now finished, so the exit callback runs in
    // place of the finish callback. Both flags are set first, so a refresh during the callback
    // would not run either of them again.
    if (leaving_ && vm_->finished()) {
        leaving_ = false;
        finishedSeen_ = true;
        if (onExit_) onExit_();
        return;
    }
    if (leaving_ && !vm_->committed()) leaving_ = false;  // not saved: the notice stays
    // Reports the finish once, however many refreshes follow. The flag is reset when the model is
    // no longer finished, so a later finish is reported too.
    if (vm_->finished() && !finishedSeen_) {
        finishedSeen_ = true;
        if (onFinished_) onFinished_();
    } else if (!vm_->finished()) {
        finishedSeen_ = false;
    }
}

// Measures each note in the current language, because a longer translation may wrap to more lines.
// A tallest bubble of 40 pixels gives 48 with the row's top margin of 8. A new note text has to
// join this list, or a taller one would push the options down.
int PlayView::noteRoom() const {
    int tallest = 0;
    for (const char* key : {"mascot.combo3", "mascot.streak5", "mascot.onFire", "mascot.timeUp", "mascot.fifty",
                            "mascot.doubleXp"})
        tallest = std::max(tallest, MascotBubble::sizeFor(roundText(key)).height());
    const QMargins m = mascotRow_->layout()->contentsMargins();
    return tallest + m.top() + m.bottom();
}

void PlayView::scrollToFeedback() {
    QPointer<PlayView> self = this;
    // Waits 80 ms so the new panel can enter the layout. The panel's address is captured as a
    // token for the question being answered, and up to 50 further layout passes are allowed.
    QTimer::singleShot(80, this, [self, panel = panel_] {
        if (self) self->scrollToFeedbackOnceLaidOut(panel, 50);
    });
}

// The panel pointer is only compared and not followed, since the panel may have been deleted by
// the time a delayed call arrives.
void PlayView::scrollToFeedbackOnceLaidOut(const ExplanationPanel* panel, int passesLeft) {
    // Gone already: the next question came in the meantime.
    if (!panel_ || panel_ != panel) return;
    // The feedback's room comes with layout passes of its own: until the
    // scroll body has the height it asks for, the end sits short of where it
    // ends up, and the scroll would stop there however slow the machine.
    const int needed = scrollBody_->hasHeightForWidth() ? scrollBody_->heightForWidth(scrollBody_->width())
                                                         : scrollBody_->minimumSizeHint().height();
    // A timer of 0 ms returns to the event loop, where pending layout work is done, and then looks
    // again. The counter ends the wait if the body does not reach its height; the scroll then uses
    // the size it has.
    if (scrollBody_->height() < needed && passesLeft > 0) {
        QTimer::singleShot(0, this, [self = QPointer<PlayView>(this), panel, passesLeft] {
            if (self) self->scrollToFeedbackOnceLaidOut(panel, passesLeft - 1);
        });
        return;
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The feedback end's bottom edge at the bottom of the visible area.
    const QWidget* end = feedbackEnd_;
    const int bottom = end->mapTo(scrollBody_, QPoint(0, end->height())).y();
    // With the marker's bottom at 700 and a viewport 500 high the target is 200. Content shorter
    // than the viewport gives a negative number, which the clamp raises to the bar's minimum.
    const int target = std::clamp(bottom - scroll_->viewport()->height(), bar->minimum(), bar->maximum());
    scrollAnim_->stop();
    if (target == bar->value()) return;
    // Any level below full motion jumps straight to the target.
    if (roundMotionLevel() != RoundMotionLevel::full) {
        bar->setValue(target);
        return;
    }
    scrollAnim_->setStartValue(bar->value());
    scrollAnim_->setEndValue(target);
    scrollAnim_->start();
}

void PlayView::resizeEvent(QResizeEvent*) {
    // Backdrop and overlay belong to no layout, so they have to follow the window's size by hand.
    if (backdrop_) backdrop_->setGeometry(rect());
    burstOverlay_->setGeometry(rect());
    // Keeps the burst above the pages after each resize.
    burstOverlay_->raise();
}

void PlayView::paintEvent(QPaintEvent* e) {
    // The backdrop widget does the painting when there is one; the plain sky is the fallback for
    // when makeBackdrop returned none.
    if (backdrop_) return;
    paintPlainSky(this, e->rect());
}

}  // namespace brevanto::app
