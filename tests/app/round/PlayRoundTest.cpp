// Whole rounds played through the real widgets over the real core.
#include <QRegularExpression>

#include "app/design/FocusRing.h"
#include "app/round/AnswerOptions.h"
#include "app/round/ExplanationPanel.h"
#include "app/round/MascotBubble.h"
#include "app/round/PlayView.h"
#include "app/round/PlayViewModel.h"
#include "app/round/PowerUpRow.h"
#include "app/round/QuestionCard.h"
#include "app/round/RadioView.h"
#include "app/round/ResultView.h"
#include "app/round/RoundHud.h"
#include "RoundFixture.h"

using namespace roundtest;
using domain::RoundMode;
using domain::RoundStatus;

namespace {

// Holds the view and counts its two callbacks. The counters live outside the view, so they can
// still be read after a test destroys the view to imitate the shell closing the screen.
struct Screen {
    std::unique_ptr<PlayView> view;
    int finished = 0;
    int exits = 0;
};

// Builds a play screen and returns it once its round has loaded, so callers may dereference
// round() at once. The callbacks capture the raw Screen pointer; returning the unique_ptr moves
// only the pointer, so that address stays valid.
std::unique_ptr<Screen> open(RoundFixture*, CountingCore& core, MemoryRoundResults& results,
                             std::optional<domain::Subject> subject = domain::Subject::AIR_LAW,
                             std::optional<std::string> radio = std::nullopt,
                             std::optional<std::string> area = std::nullopt) {
    auto s = std::make_unique<Screen>();
    Screen* raw = s.get();
    s->view = std::make_unique<PlayView>(core, results, subject, [raw] { ++raw->finished; }, [raw] { ++raw->exits; },
                                         radio, area);
    // With manual ticks the clock moves only when a test calls tick(), which is what makes exact
    // values for the time left possible.
    s->view->viewModel().setManualTicks(true);
    setPalomirTheme(s->view.get(), PalomirThemeColors::cirrus());
    s->view->resize(900, 820);
    s->view->show();
    // Keyboard focus needs an active window, and the tests below drive the round with keys.
    QApplication::setActiveWindow(s->view.get());
    s->view->activateWindow();
    // Loading is asynchronous, so the event loop has to run here. EXPECT is used because ASSERT
    // returns without a value and works only in void functions.
    EXPECT_TRUE(eventually([&] { return s->view->viewModel().round().has_value(); }));
    return s;
}

// Indexed by option, so kKeys[pick] is the key that chooses option pick.
const Qt::Key kKeys[4] = {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D};

}  // namespace

class PlayRoundTest : public RoundFixture {};

TEST_F(PlayRoundTest, LearnRoundWithKeysStoresEveryAnswer) {
    // With this on, each answer also reaches the core as an event; the exam test below leaves it
    // off and expects none.
    core->syncOn = true;
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    ASSERT_EQ(vm.round()->mode, RoundMode::LEARN);
    ASSERT_EQ(vm.round()->totalQuestions(), 8);
    int right = 0;
    for (int n = 0; n < 8; ++n) {
        ASSERT_EQ(vm.round()->status, RoundStatus::ACTIVE);
        EXPECT_EQ(s->view->hud()->positionText(), QString("%1/8").arg(n + 1));
        EXPECT_TRUE(s->view->powerUpRow()->isVisibleTo(s->view.get()));
        // The right index is read from the live question and not assumed, so the test does not
        // depend on how questions or options are ordered.
        const int correct = vm.round()->currentQuestion()->correctIndex();
        // Two wrong answers (2 lives lost), the rest right.
        const int pick = (n == 2 || n == 5) ? (correct + 1) % 4 : correct;
        QTest::keyClick(s->view.get(), kKeys[pick]);
        ASSERT_EQ(vm.round()->status, RoundStatus::ANSWERED) << "key did not answer question " << n;
        right += pick == correct;
        if (n == 0) shot(*s->view, "round-learn-answered-correct");
        if (n == 2) shot(*s->view, "round-learn-answered-wrong");
        ASSERT_NE(s->view->explanationPanel(), nullptr);
        EXPECT_EQ(s->view->explanationPanel()->correct(), pick == correct);
        EXPECT_TRUE(s->view->nextButton()->isVisibleTo(s->view.get()));
        // A second key on the answered question changes nothing.
        QTest::keyClick(s->view.get(), kKeys[(pick + 1) % 4]);
        EXPECT_EQ(*vm.round()->pickedIndex, pick);
        // Return acts as Next. On the eighth question it ends the round instead, which is stored
        // asynchronously, hence the wait after the loop.
        QTest::keyClick(s->view.get(), Qt::Key_Return);
    }
    ASSERT_TRUE(eventually([&] { return s->finished == 1; }));
    ASSERT_TRUE(results.last());
    EXPECT_EQ(results.last()->answered, 8);
    EXPECT_EQ(results.last()->correct, right);
    // A round starts with 3 lives; the wrong answers at n = 2 and n = 5 leave 1, so the round
    // still runs to its last question.
    EXPECT_EQ(results.last()->livesRemaining, 1);
    EXPECT_EQ(results.last()->mode, RoundMode::LEARN);
    const auto g = state();
    EXPECT_EQ(g.totalAnswered, 8);
    EXPECT_EQ(g.totalCorrect, right);
    EXPECT_EQ(historyRows(), 8u);
    ASSERT_TRUE(eventually([&] { return core->eventCount() == 8; }));
    // The identifier must be lower-case hex in 8-4-4-4-12 groups, and the time must be UTC in
    // whole seconds with a trailing Z.
    const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$");
    for (const auto& e : core->events) {
        EXPECT_TRUE(uuid.match(QString::fromStdString(e.clientUuid)).hasMatch()) << e.clientUuid;
        EXPECT_TRUE(iso.match(QString::fromStdString(e.answeredAt)).hasMatch()) << e.answeredAt;
        EXPECT_TRUE(e.chosenIndex.has_value());
        // No tick was sent in this round, so every answer still has the full 30 seconds left.
        EXPECT_EQ(e.secondsLeft, 30.0f);
    }

    // The result screen shows the stored figures.
    ResultView rv(*core, results, [] {}, [](auto) {});
    setPalomirTheme(&rv, PalomirThemeColors::cirrus());
    rv.resize(900, 820);
    rv.show();
    ASSERT_TRUE(eventually([&] { return rv.gameState().has_value(); }));
    const QStringList texts = rv.shownTexts();
    EXPECT_TRUE(texts.contains(roundText("result.roundFlown")));
    // Six right answers of eight give 6 * 100 / 8 = 75 %.
    EXPECT_TRUE(texts.contains(roundText("result.accuracyLabel") + ": " + QString::number(right * 100 / 8) + "%"));
    EXPECT_TRUE(texts.contains(QString::number(results.last()->bestStreak)));
    EXPECT_TRUE(texts.contains(roundText("result.keepFlying")));
    shot(rv, "round-result-learn");
}

TEST_F(PlayRoundTest, ExamRoundWithTimeoutAndNoSyncManager) {
    // The setting has to be stored before the screen opens, because the round takes its mode when
    // it starts; get() waits for the write.
    app->settingsRepository()->setExamMode(true).get();
    auto s = open(this, *core, results, std::nullopt);  // mixed flight
    auto& vm = s->view->viewModel();
    ASSERT_EQ(vm.round()->mode, RoundMode::EXAM);
    EXPECT_FALSE(s->view->powerUpRow()->isVisibleTo(s->view.get()));
    shot(*s->view, "round-exam-open");
    // First question: no answer, 299 ticks leave it open, the 300th times out.
    for (int i = 0; i < 299; ++i) vm.tick();
    EXPECT_EQ(vm.round()->status, RoundStatus::ACTIVE);
    // A tick is 0.1 s, so 299 of them leave 0.1 s of the 30. The tolerance takes up float error
    // from the repeated steps; after the last tick the value must be exactly 0.
    EXPECT_NEAR(vm.timeLeft(), 0.1f, 1e-5);
    vm.tick();
    EXPECT_EQ(vm.round()->status, RoundStatus::ANSWERED);
    EXPECT_EQ(vm.timeLeft(), 0.0f);
    // A question that times out adds its full 30 s to the study time, although nothing was picked.
    EXPECT_EQ(vm.studyTodaySeconds(), 30);
    EXPECT_EQ(vm.round()->lives, 3);  // exam rounds cost no life
    EXPECT_EQ(s->view->explanationPanel(), nullptr);
    EXPECT_TRUE(s->view->nextButton()->isVisibleTo(s->view.get()));
    shot(*s->view, "round-exam-timeout");
    QTest::keyClick(s->view.get(), Qt::Key_Return);
    int right = 0;
    for (int n = 1; n < 8; ++n) {
        const int correct = vm.round()->currentQuestion()->correctIndex();
        QTest::keyClick(s->view.get(), kKeys[correct]);
        ++right;
        // Exam: the pick is only marked, never revealed.
        auto opts = s->view->card()->options();
        // The state says only which option was picked. These picks are all right, so a mark that
        // gave the answer away would show up here.
        EXPECT_EQ(opts[correct]->state(), OptionButton::State::pickedExam);
        EXPECT_FALSE(opts[correct]->correctMark());
        QTest::keyClick(s->view.get(), Qt::Key_Return);
    }
    ASSERT_TRUE(eventually([&] { return s->finished == 1; }));
    // The timed-out question counts as answered but not as correct: 1 + 7 answered, 7 right.
    EXPECT_EQ(results.last()->answered, 8);
    EXPECT_EQ(results.last()->correct, right);
    EXPECT_EQ(results.last()->passed, std::optional<bool>(true));  // 7/8 = 87 %
    EXPECT_EQ(historyRows(), 8u);
    // The history has all eight rows although no event was sent, so local storage does not depend
    // on syncing.
    EXPECT_EQ(core->eventCount(), 0u);
    EXPECT_EQ(state().totalAnswered, 8);

    ResultView rv(*core, results, [] {}, [](auto) {});
    setPalomirTheme(&rv, PalomirThemeColors::cirrus());
    rv.resize(900, 820);
    rv.show();
    ASSERT_TRUE(eventually([&] { return rv.gameState().has_value(); }));
    EXPECT_TRUE(rv.shownTexts().contains(roundText("result.examScore")));
    EXPECT_TRUE(rv.shownTexts().contains(roundText("result.passed")));
    EXPECT_EQ(rv.burstKey(), std::optional<QString>("result-celebration"));
    shot(rv, "round-result-exam");
}

// In a learn round a timeout is treated as a wrong answer: it costs a life, shows the wrong
// headline and marks the right option, but fires no burst.
TEST_F(PlayRoundTest, LearnTimeoutCostsALifeAndRecordsNoChoice) {
    core->syncOn = true;
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    for (int i = 0; i < 300; ++i) vm.tick();
    ASSERT_EQ(vm.round()->status, RoundStatus::ANSWERED);
    EXPECT_EQ(vm.round()->lives, 2);
    EXPECT_EQ(s->view->mascot()->message(), std::optional<QString>(roundText("mascot.timeUp")));
    ASSERT_NE(s->view->explanationPanel(), nullptr);
    EXPECT_EQ(s->view->explanationPanel()->headline(), roundText("play.wrong"));
    const int correct = vm.round()->currentQuestion()->correctIndex();
    EXPECT_TRUE(s->view->card()->options()[correct]->correctMark());
    EXPECT_EQ(s->view->lastBurstKey(), std::nullopt);
    shot(*s->view, "round-learn-timeout");
    ASSERT_TRUE(eventually([&] { return core->eventCount() == 1; }));
    // The missing choice is kept as nullopt, which tells a timeout apart from a wrong pick in the
    // event.
    EXPECT_EQ(core->events[0].chosenIndex, std::nullopt);
    EXPECT_EQ(core->events[0].secondsLeft, 0.0f);
}

TEST_F(PlayRoundTest, QuitAfterOneAnswerSavesAfterTheScreenIsGone) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    vm.answer(vm.round()->currentQuestion()->correctIndex());
    s->view->hud()->quitButton()->click();
    EXPECT_EQ(s->exits, 1);
    // From here on vm refers to a destroyed object, so the checks below read only the result store
    // and the database.
    s->view.reset();  // the shell pops the screen at once
    ASSERT_TRUE(eventually([&] { return results.last() != nullptr; }));
    EXPECT_EQ(results.last()->answered, 1);
    EXPECT_EQ(state().totalAnswered, 1);
}

// The shell may keep the screen a while after ✕ (its page goes later): the
// stored end of the round must not bring up the result screen then.
TEST_F(PlayRoundTest, QuitWithTheScreenStillAliveNeverShowsTheResult) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    vm.answer(vm.round()->currentQuestion()->correctIndex());
    s->view->hud()->quitButton()->click();
    EXPECT_EQ(s->exits, 1);
    // The store is told in the same delivery that would have ended the round.
    ASSERT_TRUE(eventually([&] { return results.last() != nullptr; }));
    // Delivers whatever is still queued, so a late finish would be counted before the checks below
    // look for it.
    QCoreApplication::processEvents();
    EXPECT_EQ(results.last()->answered, 1);
    EXPECT_FALSE(vm.finished());
    EXPECT_EQ(s->finished, 0);
}

TEST_F(PlayRoundTest, QuitBeforeAnyAnswerStoresNothing) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    s->view->hud()->quitButton()->click();
    // Quitting closes the round even with nothing to store. The calls to next() and usePower()
    // that follow must then do nothing.
    EXPECT_TRUE(vm.committed());
    vm.next();
    vm.usePower(domain::PowerUpKind::FIFTY);
    EXPECT_FALSE(vm.usingPower());
    // There is no event to wait for when nothing should happen, so the loop is run several times
    // to give an unwanted store the chance to appear.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(results.last(), nullptr);
    EXPECT_EQ(state().totalAnswered, 0);
}

TEST_F(PlayRoundTest, ClosingTheWindowMidRoundSavesTheAnswers) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    // Whether options 0 and 1 are right does not matter here; only the number of stored answers is
    // checked.
    vm.answer(0);
    vm.next();
    vm.answer(1);
    s->view.reset();  // window closed without quitting the round
    // The store outlives the view that started it. This static wait lets it finish before the
    // database is read; vm can no longer be used.
    PlayViewModel::waitForPendingEnds();
    EXPECT_EQ(state().totalAnswered, 2);
}

// A full disk as the database sees it: every write of the history and the
// totals fails.
struct FullDisk {
    // The trigger's name, used to create it and later to drop it.
    const char* name;
    // The statement and table that the trigger blocks, pasted into the SQL as they stand.
    const char* event;
};
// The totals need two triggers, because their row may be written by an insert or by an update.
constexpr FullDisk kFullDisk[] = {{"full_history", "INSERT ON AnswerHistoryEntity"},
                                  {"full_state_insert", "INSERT ON GameStateEntity"},
                                  {"full_state_update", "UPDATE ON GameStateEntity"}};

// RAISE(ABORT) in a BEFORE trigger makes the statement fail and undoes its changes. Reads still
// work, so the tests can check that nothing was stored while the disk counts as full.
void fillDisk(db::SqliteDriver& driver) {
    for (const auto& t : kFullDisk)
        driver.executeScript(std::string("CREATE TRIGGER ") + t.name + " BEFORE " + t.event +
                             " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
}

// Drops the same triggers by name, after which the next write goes through.
void freeDisk(db::SqliteDriver& driver) {
    for (const auto& t : kFullDisk) driver.executeScript(std::string("DROP TRIGGER ") + t.name);
}

TEST_F(PlayRoundTest, FullDiskDuringARoundKeepsTheAnswersUntilSpaceReturns) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    const int total = vm.round()->totalQuestions();
    auto& driver = app->database()->driver();
    fillDisk(driver);
    for (int n = 0; n < total; ++n) {
        vm.answer(vm.round()->currentQuestion()->correctIndex());
        // Next is left out after the last answer, since there it would end the round; that step is
        // tested on its own below.
        if (n + 1 < total) vm.next();
    }
    // The student is told at once, and the answers are kept.
    ASSERT_TRUE(eventually([&] { return vm.unsavedAnswers() == std::size_t(total); }));
    EXPECT_TRUE(vm.saveFailed());
    QWidget* notice = s->view->findChild<QWidget*>("save-failed");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(s->view.get()));
    // Next on the last card: the end fails, and the screen stays usable.
    vm.next();
    // next() commits the round first, and the failed store takes that back. Without this, the same
    // button could not try again.
    ASSERT_TRUE(eventually([&] { return !vm.committed(); }));
    EXPECT_FALSE(vm.finished());
    EXPECT_TRUE(s->view->nextButton()->isVisibleTo(s->view.get()));
    EXPECT_EQ(state().totalAnswered, 0);
    EXPECT_EQ(historyRows(), 0u);
    shot(*s->view, "round-save-failed");

    freeDisk(driver);
    vm.next();
    ASSERT_TRUE(eventually([&] { return s->finished == 1; }));
    EXPECT_FALSE(vm.saveFailed());
    EXPECT_EQ(vm.unsavedAnswers(), 0u);
    // The failed attempts must not leave duplicates: after the retry, the totals and the history
    // hold each answer exactly once.
    EXPECT_EQ(state().totalAnswered, total);
    EXPECT_EQ(historyRows(), std::size_t(total));
}

// Quitting with answers kept from a full disk stores them all, history and
// totals, even when the screen goes at once; while the disk is still full
// the screen stays and says they could not be saved.
TEST_F(PlayRoundTest, QuittingStoresTheKeptAnswersOrSaysItCouldNot) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    auto& driver = app->database()->driver();
    fillDisk(driver);
    for (int n = 0; n < 3; ++n) {
        // Moving on before each answer but the first leaves the third question answered and still
        // on screen, so quitting meets three kept answers.
        if (n > 0) vm.next();
        vm.answer(vm.round()->currentQuestion()->correctIndex());
    }
    ASSERT_TRUE(eventually([&] { return vm.unsavedAnswers() == 3u; }));
    QAbstractButton* quit = s->view->hud()->quitButton();

    quit->click();
    // Waits until the failed store has released the round again; only then does an unchanged exit
    // count show that the screen really stayed.
    ASSERT_TRUE(eventually([&] { return !vm.committed(); }));
    EXPECT_EQ(s->exits, 0) << "left with the answers unsaved";
    EXPECT_TRUE(vm.saveFailed());
    QWidget* notice = s->view->findChild<QWidget*>("save-failed");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(s->view.get()));
    EXPECT_EQ(vm.unsavedAnswers(), 3u);
    EXPECT_EQ(historyRows(), 0u);

    freeDisk(driver);
    quit->click();
    // The view goes while the store may still be running, so the kept answers must not depend on
    // it. The wait below lets the store finish before the rows are counted.
    s->view.reset();  // the shell may take the screen away at once
    PlayViewModel::waitForPendingEnds();
    EXPECT_EQ(historyRows(), 3u);
    EXPECT_EQ(state().totalAnswered, 3);
}

TEST_F(PlayRoundTest, LatePowerUpResultIsIgnored) {
    // The test holds the promise, so it decides when the power-up result arrives, here after the
    // answer.
    async::Promise<domain::RoundState> pending;
    core->powerOverride = [&](const domain::RoundState&, domain::PowerUpKind) { return pending.future(); };
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    const auto asked = *vm.round();
    vm.usePower(domain::PowerUpKind::FIFTY);
    EXPECT_TRUE(vm.usingPower());
    vm.answer(asked.currentQuestion()->correctIndex());
    // Built from the copy taken before the answer, so it is still an open round, now with two
    // options removed. Taking it over would reopen the question and lose the logged answer.
    auto reopened = asked;
    reopened.eliminated = {0, 1};
    pending.setValue(reopened);  // computed from the open question
    // The busy flag must clear even though the result is thrown away, or no further power-up could
    // be used.
    ASSERT_TRUE(eventually([&] { return !vm.usingPower(); }));
    EXPECT_EQ(vm.round()->status, RoundStatus::ANSWERED);
    EXPECT_TRUE(vm.round()->eliminated.empty());
    EXPECT_EQ(vm.round()->answerLog.size(), 1u);
}

TEST_F(PlayRoundTest, FiftyFiftyThroughTheRow) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    ASSERT_GT(vm.round()->roundPowerUps.fifty, 0);
    s->view->powerUpRow()->fiftyButton()->click();
    ASSERT_TRUE(eventually([&] { return !vm.round()->eliminated.empty(); }));
    EXPECT_FALSE(s->view->powerUpRow()->fiftyButton()->isEnabled());
    int gone = 0;
    for (auto* o : s->view->card()->options()) {
        if (o->state() == OptionButton::State::eliminated) {
            ++gone;
            EXPECT_FALSE(o->isEnabled());
        }
    }
    // Two of the four options go, which leaves the right one and one wrong one.
    EXPECT_EQ(gone, 2);
    shot(*s->view, "round-learn-fifty");
}

// A note arriving over the round (a power-up, a timeout) must not move the
// options: a click aimed at one lands on that one.
TEST_F(PlayRoundTest, OptionsStayPutWhenANoteAppears) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    ASSERT_GT(vm.round()->roundPowerUps.doubleXp, 0);
    ASSERT_TRUE(eventually([&] { return s->view->card() != nullptr; }));
    QWidget* view = s->view.get();
    // Measures each option in the view's own coordinates. It is called again after the note has
    // appeared, so the two lists compare directly.
    const auto before = [&] {
        std::vector<QRect> at;
        for (auto* o : s->view->card()->options()) at.push_back(QRect(o->mapTo(view, QPoint(0, 0)), o->size()));
        return at;
    };
    const std::vector<QRect> aimed = before();
    s->view->powerUpRow()->doubleXpButton()->click();
    ASSERT_TRUE(eventually([&] { return s->view->mascot()->message().has_value(); }));
    // Lets pending layout work run first; otherwise a shift caused by the note could come after
    // the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(before(), aimed);
    // Aimed at B where B was before the note.
    const QPoint target = aimed[1].center();
    // childAt finds the widget that is really on top at that point. If the note covered the
    // option, the click would go to the note and the question would stay open.
    QWidget* hit = view->childAt(target);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(view, target));
    ASSERT_EQ(vm.round()->status, RoundStatus::ANSWERED);
    EXPECT_EQ(vm.round()->pickedIndex, std::optional<int>(1));
    shot(*s->view, "round-note-over-card");
}

// The Return that ends the round goes down on the play screen; what follows
// of it (its repeats, its release) must not start the next round.
TEST_F(PlayRoundTest, AKeyBegunOnThePlayScreenDoesNotActOnTheResult) {
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    const int total = vm.round()->totalQuestions();
    for (int n = 0; n < total; ++n) {
        QTest::keyClick(s->view.get(), kKeys[vm.round()->currentQuestion()->correctIndex()]);
        if (n + 1 < total) QTest::keyClick(s->view.get(), Qt::Key_Return);
    }
    // Only the press is sent. The release is left for the result screen, as when a user holds the
    // key while the screens change.
    QTest::keyPress(s->view.get(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return s->finished == 1; }));
    s->view->hide();

    int replays = 0, menus = 0;
    ResultView rv(*core, results, [&] { ++menus; }, [&](auto) { ++replays; });
    setPalomirTheme(&rv, PalomirThemeColors::cirrus());
    rv.resize(900, 820);
    rv.show();
    QApplication::setActiveWindow(&rv);
    // The key events below are sent straight to the focus widget, so the test waits until there is
    // one.
    ASSERT_TRUE(eventually([&] { return rv.gameState().has_value() && QApplication::focusWidget(); }));
    QWidget* focus = QApplication::focusWidget();
    // The held key repeats, then lets go.
    {
        // The last argument marks the event as an auto-repeat, not a fresh press.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), true);
        QApplication::sendEvent(focus, &repeat);
        // A release without a press on this screen; a button that acted on any release would start
        // a new round here.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString("\r"));
        QApplication::sendEvent(focus, &release);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(replays, 0);
    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(rv.isVisible());
    // A Return pressed on the result screen itself acts when it is let go, once.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
    // The press alone does nothing yet. Acting on release is what lets the screen ignore a key
    // that went down elsewhere.
    EXPECT_EQ(replays, 0);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(menus, 0);
}

// A clicked power-up goes disabled and the focus moves on by itself: no ring
// may then sit on an answer, where it would read as a choice.
TEST_F(PlayRoundTest, AClickedPowerUpLeavesNoRingOnTheAnswers) {
    FocusRing::install();
    auto s = open(this, *core, results);
    auto& vm = s->view->viewModel();
    // The ring is tied to keyboard use, so without this Tab the test could pass merely because no
    // ring was due.
    QTest::keyClick(s->view.get(), Qt::Key_Tab);  // the keyboard was in use before
    QVButton* power = s->view->powerUpRow()->doubleXpButton();
    QTest::mouseClick(power, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return vm.round()->doubleXpArmed; }));
    QCoreApplication::processEvents();
    for (auto* o : s->view->card()->options()) EXPECT_FALSE(o->showsFocusRing()) << o->index();
    EXPECT_EQ(FocusRing::target(), nullptr);
}

TEST_F(PlayRoundTest, FailedStartShowsRetryAndBackLeaves) {
    auto s = std::make_unique<Screen>();
    Screen* raw = s.get();
    // Built by hand because open() waits for a round, and the unknown area never yields one.
    s->view = std::make_unique<PlayView>(*core, results, std::nullopt, [raw] { ++raw->finished; },
                                         [raw] { ++raw->exits; }, std::string("BZF_I"), std::string("nowhere"));
    setPalomirTheme(s->view.get(), PalomirThemeColors::cirrus());
    s->view->resize(900, 700);
    s->view->show();
    ASSERT_TRUE(eventually([&] { return s->view->viewModel().loadFailed(); }));
    EXPECT_EQ(s->view->shown(), PlayView::Shown::failed);
    shot(*s->view, "round-load-failed");
    s->view->retryButton()->click();
    // Retry must go back to loading at once. This also ensures that the next wait sees the second
    // failure and not the first one still standing.
    EXPECT_TRUE(s->view->viewModel().loading());
    ASSERT_TRUE(eventually([&] { return s->view->viewModel().loadFailed(); }));
    s->view->errorBackButton()->click();
    EXPECT_EQ(s->exits, 1);
}

TEST_F(PlayRoundTest, RadioRoundUsesTheAreaNotTheLicence) {
    auto s = open(this, *core, results, domain::Subject::COMMUNICATION, std::string("BZF_I"), std::string("basics"));
    const auto& r = *s->view->viewModel().round();
    // The round has only the 3 questions of the area, fewer than the 8 of a normal round, and is
    // not filled up from the rest of the licence.
    EXPECT_EQ(r.totalQuestions(), 3);
    for (const auto& q : r.questions) EXPECT_EQ(domain::RadioAreas::areaOf(q.id()), std::optional<std::string>("basics"));
}

TEST_F(PlayRoundTest, RadioScreenListsBothCataloguesAndStartsAnArea) {
    std::vector<std::pair<std::string, std::optional<std::string>>> started;
    RadioView rv(*core, [] {}, [&](const std::string& l, const std::optional<std::string>& a) {
        started.emplace_back(l, a);
    });
    setPalomirTheme(&rv, PalomirThemeColors::cirrus());
    rv.resize(900, 820);
    rv.show();
    // Checked before the event loop has run, while the catalogue is still on its way.
    EXPECT_EQ(rv.listStateText(), roundText("common.loading"));
    ASSERT_TRUE(eventually([&] { return rv.geladen(); }));
    EXPECT_EQ(rv.license(), "BZF_I");
    EXPECT_EQ(rv.total(), 5);
    ASSERT_EQ(rv.areas().size(), 2u);
    EXPECT_EQ(rv.areas()[0], (domain::RadioAreas::Area{"basics", 3}));
    EXPECT_EQ(rv.areas()[1], (domain::RadioAreas::Area{"qcodes", 2}));
    shot(rv, "radio-bzf");
    auto rows = rv.rows();
    // The first row starts the whole licence and passes no area; the areas follow in order, so
    // rows[2] is areas()[1], qcodes.
    ASSERT_EQ(rows.size(), 3u);
    rows[0]->click();
    rows[2]->click();
    const int loads = rv.loads();
    // The load counter shows that a click on the active licence does not fetch again.
    rv.bzfPill()->click();  // already active: no reload
    EXPECT_EQ(rv.loads(), loads);
    rv.azfPill()->click();
    ASSERT_TRUE(eventually([&] { return rv.geladen(); }));
    EXPECT_EQ(rv.total(), 2);
    ASSERT_EQ(rv.areas().size(), 2u);
    shot(rv, "radio-azf");
    rv.rows()[1]->click();
    using P = std::pair<std::string, std::optional<std::string>>;
    EXPECT_EQ(started, (std::vector<P>{{"BZF_I", std::nullopt}, {"BZF_I", "qcodes"}, {"AZF", rv.areas()[0].id}}));
}

TEST_F(PlayRoundTest, RadioScreenOpensOnAzfForAnAzfStudent) {
    // Both calls are waited for, so the licence is stored before RadioView is built; azf() must
    // hold right after construction, before the catalogue has loaded.
    app->settingsRepository()->load().get();
    app->settingsRepository()->setSelectedLicense("AZF").get();
    RadioView rv(*core, [] {}, [](auto&, auto&) {});
    EXPECT_TRUE(rv.azf());
    ASSERT_TRUE(eventually([&] { return rv.geladen(); }));
    EXPECT_EQ(rv.total(), 2);
}
