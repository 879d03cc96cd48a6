/*
 * Runs one quiz round behind a screen: it loads settings, starts the round through the core,
 * counts the question down in ticks, passes answers on and stores the end result. Control goes
 * from the settings reply to the start reply to the ticker; an answer or a timeout stops the
 * ticker, and moving on starts it again. The current state sits in round_ and is replaced by what
 * the core returns. Setting committed_ closes the round to further steps while its end is being
 * stored, and a failed store clears it again. Stores still under way can outlive the object and
 * are waited for when the application quits.
 */
#include "app/round/PlayViewModel.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "app/platform/AppLog.h"
#include "app/round/RoundAsync.h"
#include "core/usecase/Chain.h"
#include "core/util/IsoTime.h"

namespace brevanto::app {

using namespace palomir::trainer;
using domain::RoundMode;
using domain::RoundStatus;

namespace {

// Rounds ended by a screen that closed; the quit path waits for them.
struct PendingEnds {
    std::mutex mutex;
    std::vector<async::Future<domain::RoundResult>> futures;
    bool hooked = false;

    // Ready futures are dropped on each add, so the list doesn't grow with every round played;
    // what remains is the unfinished ones plus the new one.
    void add(async::Future<domain::RoundResult> f) {
        std::lock_guard lock(mutex);
        futures.erase(std::remove_if(futures.begin(), futures.end(), [](const auto& x) { return x.ready(); }),
                      futures.end());
        futures.push_back(std::move(f));
    }
    // Empties the list under the lock and hands it over, so the caller can wait without holding
    // the mutex and no future is waited for twice.
    std::vector<async::Future<domain::RoundResult>> take() {
        std::lock_guard lock(mutex);
        return std::exchange(futures, {});
    }
};

PendingEnds& pendingEnds() {
    static PendingEnds p;
    return p;
}

// Connects once per process. Without an application object hooked stays false, so the next view
// model built tries again.
void hookQuit() {
    auto& p = pendingEnds();
    if (p.hooked) return;
    if (auto* app = QCoreApplication::instance()) {
        p.hooked = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { PlayViewModel::waitForPendingEnds(); });
    }
}

std::string isoNowWholeSeconds(std::chrono::system_clock::time_point now) {
    return formatIsoInstant(std::chrono::floor<std::chrono::seconds>(now));
}

// Tenths of a second, rounded to the nearest: 29.96 gives 300 and 0.04 gives 0. Zero and negative
// times give 0, which makes the next tick a timeout.
int ticksOf(float seconds) { return seconds > 0 ? int(std::lround(double(seconds) * 10.0)) : 0; }

}  // namespace

PlayViewModel::PlayViewModel(RoundCore& core, RoundResults& results, std::optional<Subject> subject,
                             std::optional<std::string> radioLicense, std::optional<std::string> radioArea,
                             QObject* parent)
    : QObject(parent),
      core_(core),
      results_(&results),
      subject_(subject),
      config_{kTimerSeconds, kRoundLength, kInitialLives, RoundMode::LEARN},
      radioLicense_(std::move(radioLicense)),
      radioArea_(std::move(radioArea)) {
    hookQuit();
    ticker_.setInterval(kTickMs);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &PlayViewModel::tick);

    loadSettingsThenStart();

    // Study time of today, independent of the start.
    if (core_.hasRemoteProgress()) {
        // Added to the total rather than assigned, because answers given before this reply arrives
        // have already been counted in it. A failed reply leaves the count of this round alone.
        round_async::onGui(this, core_.studySecondsToday(), [this](const async::Outcome<std::int64_t>& o) {
            if (!o.ok()) return;
            studyTodaySeconds_ += o.value();
            emit changed();
        });
    }
}

// A round that is already committed, never loaded or has no answers leaves nothing to store.
PlayViewModel::~PlayViewModel() {
    ticker_.stop();
    if (committed_ || !round_ || round_->answerLog.empty()) return;
    // The screen went away mid-round (window closed, application quitting):
    // the answers given so far still count.
    committed_ = true;
    storeRound(round_->withStatus(RoundStatus::FINISHED), /*closing=*/true);
}

void PlayViewModel::waitForPendingEnds(int timeoutMs) {
    // One deadline for the whole list, not one per future: with 3000 ms and two pending ends the
    // wait is about 3000 ms in total. Ends not ready by then are left behind.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (auto& f : pendingEnds().take()) {
        while (!f.ready() && std::chrono::steady_clock::now() < deadline) QThread::msleep(5);
    }
}

void PlayViewModel::setDisplayLang(std::string lang) {
    if (lang == displayLang_) return;
    displayLang_ = std::move(lang);
    emit changed();
}

// Switching manual mode off doesn't restart the timer by itself; it runs again from the next
// startTicker() call.
void PlayViewModel::setManualTicks(bool manual) {
    manualTicks_ = manual;
    if (manual) ticker_.stop();
}

void PlayViewModel::loadSettingsThenStart() {
    round_async::onGui(this, core_.loadSettings(), [this](const async::Outcome<data::AppSettings>& o) {
        if (o.ok()) {
            const auto& s = o.value();
            displayLang_ = s.displayLanguage;
            languageSwitchEnabled_ = s.languageSwitchEnabled;
            selectedLicense_ = s.selectedLicense;
            examMode_ = s.examMode;
            clockEnabled_ = s.cockpitClockEnabled;
            clockMode_ = s.cockpitClockMode;
            emit changed();
        }
        // Runs after a failed settings load too; the round then starts with the values the members
        // already hold.
        startRound();
    });
}

void PlayViewModel::startRound() {
    // Works on a copy, so config_ keeps its own mode. A radio license takes precedence: the
    // subject and the selected license are then not passed on.
    auto cfg = config_;
    cfg.mode = examMode_ ? RoundMode::EXAM : RoundMode::LEARN;
    auto future = radioLicense_ ? core_.startRadioRound(radioArea_, *radioLicense_, cfg)
                                : core_.startRound(subject_, cfg, selectedLicense_);
    round_async::onGui(this, future, [this](const async::Outcome<RoundState>& o) {
        if (o.ok()) {
            round_ = o.value();
            setTimeLeftTicks(ticksOf(round_->timeLeft));
            // Puts back the exact time after the tick rounding: for 29.96 the tick count is 300
            // and would show 30.0, while timeLeft_ stays 29.96 until the first tick.
            timeLeft_ = round_->timeLeft;
            loading_ = false;
            emit changed();
            startTicker();
        } else {
            logLine("[PlayViewModel] startRound failed: " + round_async::errorText(o));
            loading_ = false;
            loadFailed_ = true;
            emit changed();
        }
    });
}

void PlayViewModel::setTimeLeftTicks(int ticks) {
    ticksLeft_ = ticks;
    timeLeft_ = float(ticks) / 10.0f;
}

void PlayViewModel::startTicker() {
    // Stops first in either mode, so in manual mode a timer still running ends here.
    ticker_.stop();
    if (!manualTicks_) ticker_.start();
}

void PlayViewModel::stopTicker() { ticker_.stop(); }

void PlayViewModel::tick() {
    if (!round_ || round_->status != RoundStatus::ACTIVE || committed_) {
        ticker_.stop();
        return;
    }
    // Counted in whole ticks, so a 30 s question times out on exactly the
    // three-hundredth tick whatever the float rounding.
    const int next = std::max(ticksLeft_ - 1, 0);
    // The step from 1 to 0 is the timeout itself, so timeLeftChanged isn't sent for it; timeout()
    // sends changed instead.
    if (next <= 0) {
        ticker_.stop();
        timeout();
        return;
    }
    setTimeLeftTicks(next);
    emit timeLeftChanged();
}

void PlayViewModel::timeout() {
    ticksLeft_ = 0;
    timeLeft_ = 0;
    // With nothing left on the clock, the full question time counts as study time.
    addStudySpent(0);
    const domain::Question* q = round_->currentQuestion();
    std::optional<std::string> id = q ? std::optional<std::string>(q->id()) : std::nullopt;
    if (!q) {
        // The core refuses a round without an open question.
        emit changed();
        return;
    }
    auto outcome = core_.answer(round_->withTimeLeft(0), std::nullopt);
    round_ = outcome.updatedRound;
    emit changed();
    recordAndSync(*id, outcome.wasCorrect, 0, std::nullopt);
}

void PlayViewModel::answer(std::optional<std::int32_t> chosenIndex) {
    if (!round_ || round_->status != RoundStatus::ACTIVE) return;
    const domain::Question* q = round_->currentQuestion();
    if (!q) return;
    // An empty choice passes and goes to the core as no pick; a given one must be 0 to 3.
    if (chosenIndex && (*chosenIndex < 0 || *chosenIndex > 3)) return;
    stopTicker();
    // The id is copied now because q comes from round_, which is replaced below.
    const std::string id = q->id();
    const float secondsLeft = timeLeft_;
    addStudySpent(secondsLeft);
    auto outcome = core_.answer(*round_, chosenIndex);
    round_ = outcome.updatedRound;
    emit changed();
    recordAndSync(id, outcome.wasCorrect, secondsLeft, chosenIndex);
}

void PlayViewModel::recordAndSync(const std::string& questionId, bool wasCorrect, float secondsLeft,
                                  std::optional<std::int32_t> chosenIndex) {
    RoundAnswerEvent event;
    event.questionId = questionId;
    event.wasCorrect = wasCorrect;
    event.secondsLeft = secondsLeft;
    event.chosenIndex = chosenIndex;
    // Fractions of a second are cut off, not rounded: 12:00:05.9 is recorded as 12:00:05.
    event.answeredAt = isoNowWholeSeconds(core_.now());
    event.clientUuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();

    // History row first, then the upload queue; neither waits on the screen
    // and neither failure stops the other.
    RoundCore* core = &core_;
    // The write may complete after the screen has gone, so self is tested inside the queued call,
    // on the application object's thread.
    QPointer<PlayViewModel> self(this);
    core_.recordAnswer(questionId, wasCorrect).onComplete([core, event, self](const async::Outcome<void>& o) {
        if (!o.ok()) {
            // Kept in memory: the end of the round stores it before the totals.
            if (auto* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [self, event] {
                        if (self) self->keepUnsaved(event.questionId, event.wasCorrect);
                    },
                    Qt::QueuedConnection);
            }
        }
        // The core is held by plain pointer here, so it has to outlive writes still under way.
        if (core->hasSyncManager()) core->enqueueAnswer(event);
    });
}

void PlayViewModel::addStudySpent(float secondsLeft) {
    const double total = config_.timerSeconds;
    double spent = std::min(total - double(secondsLeft), total);
    spent = std::max(spent, 0.0);
    // Whole seconds only. The small addition keeps a value just under a whole second from losing
    // it: 11.99995 counts as 12, while 11.9 counts as 11. More time left than the timer started
    // with counts as 0.
    studyTodaySeconds_ += std::int64_t(std::trunc(spent + 1e-4));
}

void PlayViewModel::next() {
    if (committed_ || !round_) return;
    auto state = core_.advance(*round_);
    // round_ keeps its last state here instead of taking the finished one, so after a failed store
    // another next() advances from the same point and tries to save again.
    if (state.status == RoundStatus::FINISHED) {
        finishRound(state);
        return;
    }
    round_ = state;
    setTimeLeftTicks(ticksOf(state.timeLeft));
    emit changed();
    startTicker();
}

void PlayViewModel::exit() {
    if (committed_ || !round_) return;
    // Left, not finished: the stored end must not bring up the result screen
    // should this screen still be around when it arrives.
    left_ = true;
    if (!round_->answerLog.empty()) {
        finishRound(round_->withStatus(RoundStatus::FINISHED));
        return;
    }
    committed_ = true;
    stopTicker();
}

void PlayViewModel::keepUnsaved(const std::string& questionId, bool wasCorrect) {
    logLine("[PlayViewModel] recordAnswer failed, kept for the next try");
    // Once the round is stored no later store would pick up a kept row, so it is written directly
    // and a second failure is only logged.
    if (finished_) {
        // The round was saved meanwhile: one more try for its history row.
        core_.recordAnswer(questionId, wasCorrect).onComplete([](const async::Outcome<void>& o) {
            if (!o.ok()) logLine("[PlayViewModel] recordAnswer failed: " + round_async::errorText(o));
        });
        return;
    }
    unsaved_.push_back({questionId, wasCorrect});
    markSaveFailed();
}

void PlayViewModel::markSaveFailed() {
    saveFailed_ = true;
    emit changed();
}

void PlayViewModel::finishRound(const RoundState& state) {
    if (committed_) return;
    committed_ = true;
    stopTicker();
    storeRound(state, /*closing=*/false);
}

void PlayViewModel::storeRound(const RoundState& state, bool closing) {
    // History rows kept from failed writes go first, then the totals: a
    // failure leaves the totals unwritten, so the two never disagree. The
    // steps follow one another on the core's side, not on this screen's: a
    // round closed with the quit button or a closing window is stored to
    // the end after the screen has gone.
    RoundCore* core = &core_;
    // Shared with the chained steps, which can run on after this function and the screen are gone.
    auto stored = std::make_shared<std::size_t>(0);
    // An already completed start: with no kept rows the chain goes straight to endRound.
    async::Future<void> rows = async::readyFuture();
    for (const auto& a : unsaved_) {
        rows = usecase::chain::then(rows, [core, a, stored] {
            return usecase::chain::then(core->recordAnswer(a.questionId, a.wasCorrect), [stored] { ++*stored; });
        });
    }
    auto ended = usecase::chain::then(rows, [core, state] { return core->endRound(state); });

    // A closing screen with an event loop still running takes the normal path below and doesn't
    // block.
    if (closing && QThread::currentThread()->loopLevel() == 0) {
        // No event loop left to take the result: just make sure it is saved.
        (void)ended.wait();
        return;
    }
    pendingEnds().add(ended);
    QPointer<PlayViewModel> self(this);
    QPointer<RoundResults> results = results_;
    // Delivered through the store, which outlives the screen.
    round_async::onGui(results.data(), ended,
                       [self, results, stored](const async::Outcome<domain::RoundResult>& o) {
                           if (self) {
                               // Rows are written in order, so the first *stored entries are the
                               // saved ones. With three kept and the third write failing, two are
                               // removed and the third stays for the next try. Rows added
                               // meanwhile sit behind them and are untouched.
                               auto& kept = self->unsaved_;
                               kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(std::min(*stored, kept.size())));
                           }
                           if (!o.ok()) {
                               logLine("[PlayViewModel] round not saved: " + round_async::errorText(o));
                               if (self) {
                                   // Reopens the round, so that next() or exit() can start the
                                   // store again.
                                   self->committed_ = false;
                                   self->markSaveFailed();
                               }
                               return;
                           }
                           if (results) results->setLast(std::make_shared<const domain::RoundResult>(o.value()));
                           if (self) {
                               self->saveFailed_ = false;
                               // Set before left_ is checked, because keepUnsaved() depends on it
                               // for a round that was left as well.
                               self->finished_ = true;
                               if (self->left_) return;
                               emit self->changed();
                               emit self->finishedChanged();
                           }
                       });
}

// Goes back through the settings load, so a retry also picks up settings that failed to load or
// have changed.
void PlayViewModel::retry() {
    loading_ = true;
    loadFailed_ = false;
    emit changed();
    loadSettingsThenStart();
}

void PlayViewModel::usePower(domain::PowerUpKind kind) {
    if (usingPower_ || committed_ || !round_) return;
    usingPower_ = true;
    // Snapshot to compare with when the reply comes: if the answer log has grown from 4 to 5
    // entries by then, the result is dropped.
    const RoundState asked = *round_;
    round_async::onGui(this, core_.usePowerUp(asked, kind), [this, asked](const async::Outcome<RoundState>& o) {
        // Cleared on failure too, otherwise one failed request would block power-ups for the rest
        // of the round.
        usingPower_ = false;
        if (!o.ok()) return;
        // A result computed for a question that has since been answered (or
        // left) would reopen or rescore it: drop it.
        if (committed_ || !round_ || round_->status != RoundStatus::ACTIVE || round_->index != asked.index ||
            round_->answerLog.size() != asked.answerLog.size() || round_->status != asked.status)
            return;
        round_ = o.value();
        emit changed();
    });
}

void PlayViewModel::toggleClockMode() {
    // Any value other than "countdown" switches to "countdown", so an unexpected stored mode is
    // put right by the first toggle.
    clockMode_ = clockMode_ == "countdown" ? "today" : "countdown";
    emit changed();
    core_.setCockpitClockMode(clockMode_);
}

}  // namespace brevanto::app
