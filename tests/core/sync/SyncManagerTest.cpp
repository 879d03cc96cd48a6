/*
 * Exercises the sync manager from sign-in to sign-out on a fake device: which progress wins, how
 * pushes and answer batches are retried, and what is wiped or kept. A typical test prepares local
 * and server data, starts the manager, signs in, sets a failure and then advances the virtual
 * clock step by step. Background work is awaited by polling before the clock moves, because a
 * sleep that begins after an advance would not count it. Many tests stop the manager after the
 * sign-in, which ends its background tasks but leaves direct calls working, so that each upload
 * seen comes from the test's own call.
 */
#include <gtest/gtest.h>

#include "tests/core/sync/SyncFakes.h"

using namespace palomir::trainer;
using namespace palomir::trainer::synctest;
using data::sync::SyncFailed;
using data::sync::SyncIdle;
using data::sync::SyncStatus;
using domain::Subject;
using domain::SubjectStats;
using Push = SyncManager::Push;

namespace {

std::string statusText(const SyncManager& s) { return data::sync::toString(s.status().value()); }

// ---- merge rules ---------------------------------------------------------

TEST(CombinedBase, WhatTheServerShowsAsSentJoinsTheBaseFieldByField) {
    // The base is the last progress known to be on the server, and the in-flight state is a push
    // whose reply is unknown. A field takes the in-flight value where the server shows that same
    // value, and otherwise keeps the base's.
    GameState base = progress(100, 10, {"first"});
    base.perSubject.put(Subject::AIR_LAW, {5, 4});
    base.bestStreak = 3;
    GameState inFlight = progress(130, 13, {"first", "streak"});
    inFlight.perSubject.put(Subject::AIR_LAW, {8, 6});
    inFlight.perSubject.put(Subject::METEOROLOGY, {2, 1});
    inFlight.bestStreak = 5;
    inFlight.gems = 7;

    struct Case {
        const char* name;
        GameState server;
        GameState expected;
    };
    GameState arrived = inFlight;
    GameState arrivedExpect = base;
    arrivedExpect.totalXp = 130;
    arrivedExpect.totalAnswered = 13;
    arrivedExpect.gems = 7;
    arrivedExpect.perSubject.put(Subject::AIR_LAW, {8, 6});
    arrivedExpect.perSubject.put(Subject::METEOROLOGY, {2, 1});  // streaks and badges stay the base's

    // The server still shows the old values: 100 is not the 130 that was sent, so nothing moves
    // and the base comes back unchanged.
    GameState lost = base;  // the push never reached the server
    GameState partly = inFlight;
    // Fields are judged one by one. XP of 999 matches neither side and stays at the base's 100,
    // while the 13 answers and 7 gems match what was sent and are taken over.
    partly.totalXp = 999;                                   // someone else's change
    partly.perSubject = {{Subject::AIR_LAW, SubjectStats{8, 6}}};  // meteorology missing on the server
    GameState partlyExpect = arrivedExpect;
    partlyExpect.totalXp = 100;
    partlyExpect.perSubject = {{Subject::AIR_LAW, SubjectStats{8, 6}}};

    for (const auto& c : std::vector<Case>{{"arrived", arrived, arrivedExpect},
                                           {"lost", lost, base},
                                           {"partly", partly, partlyExpect}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncManager::combinedBase(base, inFlight, c.server), c.expected);
    }
}

TEST(Backoffs, PullPushAndBatchWaits) {
    std::vector<std::int64_t> pull, retry;
    // Both waits double from 2000 ms and are capped. The sixth pull wait would be 64000 and is cut
    // to 60000; the fifth retry wait would be 32000 and is cut to 30000.
    for (int n = 1; n <= 8; ++n) pull.push_back(SyncManager::defaultPullBackoff(n));
    for (int n = 1; n <= 5; ++n) retry.push_back(SyncManager::retryWaitMs(n));
    EXPECT_EQ(pull, (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    EXPECT_EQ(retry, (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 30000}));
}

// ---- sign-in pull ----------------------------------------------------------

TEST(SignIn, ServerProgressReplacesUnsyncedOfflineProgressOnTheFirstSignIn) {
    Device d;
    // Saved before the manager exists and without an owner, as if someone had practised before
    // ever signing in.
    d.local->save(progress(40, 4)).get();
    GameState onServer = progress(500, 50, {"first"});
    onServer.perSubject.put(Subject::NAVIGATION, {50, 40});
    d.remote->server = onServer;
    d.start();
    d.signIn();
    EXPECT_EQ(d.progress(), onServer);
    // The pulled state also becomes the base, so local progress and base are equal and there is
    // nothing to push.
    EXPECT_EQ(d.local->syncBase().get(), std::optional(onServer));
    EXPECT_EQ(d.local->syncOwner().get(), std::optional<std::string>("u1"));
    EXPECT_EQ(d.sync->status().value(), SyncStatus(SyncIdle{}));
    // Nothing to send afterwards.
    EXPECT_EQ(d.sync->pushStand(), Push::UNNOETIG);
    // Covers the background too: the pull's own write to local progress must not be sent back as a
    // push.
    EXPECT_TRUE(d.remote->pushList().empty());
}

TEST(SignIn, AccountWithoutServerProgressGetsTheLocalProgressWithTheDefaultAsPrevious) {
    Device d;
    // Left without an owner, so this progress may go to whichever account signs in first.
    GameState mine = progress(40, 4, {"first"});
    mine.perSubject.put(Subject::AIR_LAW, {4, 3});
    d.local->save(mine).get();
    d.start();
    d.signIn();
    ASSERT_TRUE(eventually([&] { return d.remote->serverState() == std::optional(mine); }));
    auto pushes = d.remote->pushList();
    ASSERT_FALSE(pushes.empty());
    // With nothing on the server, the previous state is the empty default, so all of the local
    // progress counts as new.
    EXPECT_EQ(pushes.front().previous, std::optional(GameState{}));
    EXPECT_EQ(d.progress(), mine);
}

TEST(SignIn, AnotherAccountsProgressAndSettingsAreWipedBeforeThePull) {
    Device d;
    d.local->save(progress(300, 30)).get();
    // Marks the 300 XP as belonging to another account. This owner is what separates a wipe from
    // the hand-over of progress without an owner.
    d.local->claimOwner("someone-else").get();
    d.settings->setSelectedTheme("stealth").get();
    d.start();
    d.signIn("u2");
    // The server has no progress for this account, so the empty state can only come from the wipe.
    EXPECT_EQ(d.progress(), GameState{});
    EXPECT_EQ(d.settings->state().value().selectedTheme, "cirrus");
    // The account had no settings on the server: the (reset) local ones go up once.
    ASSERT_TRUE(eventually([&] { std::lock_guard l(d.remote->mutex); return !d.remote->settingsPushes.empty(); }));
}

// The reset of the other account's settings failing once (a write error)
// holds the sign-in until it succeeds, as a failing claim does: once the
// account is the owner, nothing would reset them any more.
TEST(SignIn, AFailedResetOfTheOtherAccountsSettingsHoldsThePullUntilItSucceeds) {
    Device d;
    d.local->save(progress(300, 30)).get();
    d.local->claimOwner("someone-else").get();
    d.settings->setSelectedTheme("stealth").get();
    // SQLite's RAISE(ABORT) makes the write of this one key fail while other writes go through.
    // The trigger comes after the theme was set above, as it would have blocked that write too.
    d.db.exec("CREATE TRIGGER fail_theme BEFORE INSERT ON SettingEntity WHEN NEW.key = 'selected_theme' "
              "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    d.start();
    // Signs in through the account layer, because the device's own helper would wait for a pull
    // that is being held back.
    d.auth->signIn("u2");
    // One logged wait shows that the reset has failed once and is backing off. At this point
    // neither a pull nor a settings push may have happened.
    ASSERT_TRUE(eventually([&] { return d.clock->waits().size() == 1; }));
    {
        std::lock_guard l(d.remote->mutex);
        EXPECT_EQ(d.remote->pullCalls, 0);
        EXPECT_TRUE(d.remote->settingsPushes.empty());
    }
    // The write has to work again before the clock moves, or the retry would fail a second time.
    d.db.exec("DROP TRIGGER fail_theme");
    d.clock->advance(60000);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard l(d.remote->mutex);
        return d.remote->pullCalls > 0;
    }));
    ASSERT_TRUE(eventually([&] { return !d.sync->initialPullPending(); }));
    EXPECT_EQ(d.progress(), GameState{});
    EXPECT_EQ(d.settings->state().value().selectedTheme, "cirrus");
}

TEST(SignIn, ServerSettingsReplaceTheSyncedOnesAndLaterChangesArePushed) {
    Device d;
    AppSettings server;
    server.selectedLicense = "SPL";
    server.selectedTheme = "stealth";
    server.studyTimeMinute = 420;
    d.remote->settings = server;
    // A setting that belongs to the device. The server's copy must not overwrite it.
    d.settings->setBackgroundMotion("lively").get();
    d.start();
    d.signIn();
    // Polled, because the settings may be applied after the progress pull has settled.
    ASSERT_TRUE(eventually([&] { return d.settings->state().value().selectedLicense == "SPL"; }));
    auto now = d.settings->state().value();
    EXPECT_EQ(now.selectedLicense, "SPL");
    EXPECT_EQ(now.studyTimeMinute, 420);
    EXPECT_EQ(now.backgroundMotion, "lively");  // stays on the device
    // The first observed value differs in a device field: sent once.
    ASSERT_TRUE(eventually([&] { std::lock_guard l(d.remote->mutex); return d.remote->settingsPushes.size() == 1; }));
    // A change made after the sign-in has to go up by itself as a second push.
    d.settings->setExamMode(true).get();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard l(d.remote->mutex);
        return d.remote->settingsPushes.size() == 2 && d.remote->settingsPushes.back().examMode;
    }));
}

TEST(SignIn, PullGivesUpAfterEightAttemptsLeavesLocalProgressAloneAndTheForegroundStartsAgain) {
    Device d;
    d.local->save(progress(40, 4)).get();
    d.remote->failPulls = -1;
    d.start();
    d.auth->signIn("u1");
    // Each round waits until the next back-off is logged, checks the status while the manager
    // sleeps, and then advances by the longest back-off, which ends a wait of any length.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(eventually([&] { return int(d.clock->waits().size()) == i + 1; })) << i;
        EXPECT_EQ(statusText(*d.sync), "Failed(reason=server unreachable)");
        d.clock->advance(60000);
    }
    // The eighth failure is followed by a wait as well. The pull stops being pending only after
    // that last advance.
    ASSERT_TRUE(eventually([&] { return !d.sync->initialPullPending(); }));
    EXPECT_EQ(d.clock->waits(), (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    // The status now says that the pull gave up after 8 attempts, in place of the last network
    // error.
    EXPECT_EQ(statusText(*d.sync), "Failed(reason=pull: aufgegeben nach 8 Versuchen)");
    // True means that the pull has settled, not that it succeeded. The clock stands still here, so
    // the answer cannot come from the 1 ms limit.
    EXPECT_TRUE(d.sync->awaitInitialPull(1).get());
    EXPECT_EQ(d.progress(), progress(40, 4));
    // The push is held back: without a completed pull the manager does not know the server's
    // progress and must not overwrite it with the local 40 XP.
    EXPECT_EQ(d.sync->pushStand(), Push::ZURUECKGEHALTEN);
    EXPECT_TRUE(d.remote->pushList().empty());

    // Back online: the foreground hook pulls again from attempt one.
    {
        std::lock_guard l(d.remote->mutex);
        // Changed under the lock, since the manager may call the server from another thread.
        d.remote->failPulls = 0;
        d.remote->server = progress(700, 70);
    }
    d.sync->onAppForeground();
    // The server's 700 XP replace the 40 local XP, just as on a first sign-in that works.
    ASSERT_TRUE(eventually([&] { return d.progress() == progress(700, 70); }));
}

TEST(SignIn, AwaitInitialPullTimesOutWhileThePullWaits) {
    Device d;
    d.remote->failPulls = -1;
    d.start();
    d.auth->signIn("u1");
    ASSERT_TRUE(eventually([&] { return d.clock->waits().size() == 1; }));
    // Not waited for here: the timeout runs on the virtual clock, so a get before the advance
    // would block.
    auto waited = d.sync->awaitInitialPull(500);
    ASSERT_TRUE(eventually([&] { return d.clock->sleepers() >= 3; }));  // flush loop, back-off, this wait
    // 500 ms ends the timed wait but not the first back-off of 2000 ms, so the pull is still
    // pending when the answer comes.
    d.clock->advance(500);
    EXPECT_FALSE(waited.get());
}

// ---- push ---------------------------------------------------------------

TEST(Push, SuccessRecordsTheBaseAndALostReplyIsNotCountedTwice) {
    Device d;
    // The sign-in pull makes these 100 XP both the local progress and the base.
    d.remote->server = progress(100, 10);
    d.start();
    d.signIn();
    d.sync->stop();  // only the test pushes from here on

    d.local->save(progress(130, 13)).get();
    {
        std::lock_guard l(d.remote->mutex);
        d.remote->losePushReply = true;  // stored on the server, answer lost
    }
    // The push reports an error although the server already has the 130 XP. The state stays
    // recorded as in flight, because the manager cannot tell whether it arrived.
    EXPECT_EQ(d.sync->pushStand(), Push::FEHLER);
    EXPECT_EQ(d.local->syncInflight().get(), std::optional(progress(130, 13)));
    EXPECT_EQ(statusText(*d.sync), "Failed(reason=server unreachable)");

    // Another round meanwhile, then the next attempt settles the first.
    d.local->save(progress(150, 15)).get();
    // The open push is settled first: the server shows 130, so that becomes the base, and only the
    // 20 XP since then are new. With the base left at 100, the first 30 would count twice.
    EXPECT_EQ(d.sync->pushStand(), Push::GEPUSHT);
    EXPECT_EQ(d.remote->serverState(), std::optional(progress(150, 15)));
    EXPECT_EQ(d.progress(), progress(150, 15));
    // Both are settled by the successful push: nothing is in flight any more, and the base equals
    // what was sent, so the last call finds nothing to do.
    EXPECT_FALSE(d.local->syncInflight().get());
    EXPECT_EQ(d.local->syncBase().get(), std::optional(progress(150, 15)));
    EXPECT_EQ(d.sync->pushStand(), Push::UNNOETIG);
}

TEST(Push, APushThatNeverArrivedIsSentAgainAfterTheSettlingPull) {
    Device d;
    d.remote->server = progress(100, 10);
    d.start();
    d.signIn();
    d.sync->stop();
    d.local->save(progress(130, 13)).get();
    {
        std::lock_guard l(d.remote->mutex);
        // Fails once before storing, so here the server really does not have the push.
        d.remote->failPushes = 1;
    }
    EXPECT_EQ(d.sync->pushStand(), Push::FEHLER);
    EXPECT_EQ(d.remote->serverState(), std::optional(progress(100, 10)));
    // The settling pull shows 100 XP, not the 130 in flight. The base therefore stays at 100, and
    // the same progress goes out again.
    EXPECT_EQ(d.sync->pushStand(), Push::GEPUSHT);
    EXPECT_EQ(d.remote->serverState(), std::optional(progress(130, 13)));
    EXPECT_EQ(d.progress(), progress(130, 13));
}

TEST(Push, RetriesFiveTimesWithGrowingWaitsThenGivesUp) {
    Device d;
    d.remote->server = progress(100, 10);
    d.start();
    d.signIn();
    d.sync->stop();
    d.local->save(progress(130, 13)).get();
    {
        std::lock_guard l(d.remote->mutex);
        // Pushes and pulls both fail, so neither the first push nor the pull that should settle it
        // can get through.
        d.remote->failPushes = -1;
        d.remote->failPulls = -1;
    }
    std::atomic<bool> done{false};
    Push result = Push::GEPUSHT;
    // The call sleeps on the virtual clock between attempts, so it needs its own thread while this
    // one advances the time. The result is read only after the join.
    std::thread t([&] {
        result = d.sync->pushMitWiederholung();
        done = true;
    });
    const auto before = d.clock->waits().size();
    // Five attempts have four waits between them. After the fifth the call returns at once, so the
    // 30000 ms step does not appear in the list.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(eventually([&] { return d.clock->waits().size() == before + i + 1; })) << i;
        d.clock->advance(30000);
    }
    t.join();
    EXPECT_EQ(result, Push::FEHLER);
    auto waits = d.clock->waits();
    EXPECT_EQ(std::vector<std::int64_t>(waits.begin() + before, waits.end()),
              (std::vector<std::int64_t>{2000, 4000, 8000, 16000}));
    EXPECT_EQ(d.remote->pushList().size(), 1u);  // later attempts stop at the settling pull
    EXPECT_EQ(statusText(*d.sync), "Failed(reason=server unreachable)");
    EXPECT_EQ(d.progress(), progress(130, 13));
}

TEST(Push, ARoundFinishedAfterTheSignInIsPushedByTheObserver) {
    Device d;
    d.remote->server = progress(100, 10, {"first"});
    d.start();
    d.signIn();
    GameState next = progress(140, 14, {"first", "streak"});
    // The save alone has to trigger the push; the test makes no sync call of its own.
    d.local->save(next).get();
    ASSERT_TRUE(eventually([&] { return d.remote->serverState() == std::optional(next); }));
    // The previous state sent along is the base from the sign-in pull, so the server can tell what
    // this round added.
    EXPECT_EQ(d.remote->pushList().back().previous, std::optional(progress(100, 10, {"first"})));
}

// ---- answer queue -------------------------------------------------------------

TEST(AnswerQueue, NineteenWaitForTheTickAndTheTwentiethUploadsAllAtOnce) {
    Device d;
    d.start();
    d.signIn();
    // Each of these completes without an upload, as the queue is still below the twenty that
    // trigger one.
    for (int i = 0; i < 19; ++i) d.sync->enqueueAnswer(answer(i)).get();
    EXPECT_TRUE(d.remote->batches().empty());
    d.sync->enqueueAnswer(answer(19)).get();  // completes after the upload
    ASSERT_EQ(d.remote->batches().size(), 1u);
    EXPECT_EQ(d.remote->batches()[0].size(), 20u);
    // The batch keeps the order in which the answers were given.
    EXPECT_EQ(d.remote->batches()[0][0], answer(0));
    EXPECT_TRUE(d.sync->queuedAnswers().empty());

    // The loop sends what came since on its next tick.
    d.sync->enqueueAnswer(answer(20)).get();
    // One answer is far below twenty, so the passing of the interval is what sends it.
    d.clock->advance(SyncManager::FLUSH_INTERVAL_MS);
    ASSERT_TRUE(eventually([&] { return d.remote->batches().size() == 2; }));
    EXPECT_EQ(d.remote->batches()[1], std::vector<AnswerEvent>{answer(20)});
}

TEST(AnswerQueue, AFailingBatchRetriesReturnsToTheHeadOfTheQueueAndPausesFlushing) {
    Device d;
    d.start();
    d.signIn();
    d.sync->stop();  // no loop ticks: the enqueue's own flush is observed
    {
        std::lock_guard l(d.remote->mutex);
        d.remote->failBatches = -1;
    }
    std::vector<AnswerEvent> first;
    for (int i = 0; i < 19; ++i) {
        first.push_back(answer(i));
        d.sync->enqueueAnswer(answer(i)).get();
    }
    first.push_back(answer(19));
    // The twentieth answer starts the upload, and its future stays open during the retries.
    // Waiting for it here would block, as only this thread moves the clock.
    auto flushing = d.sync->enqueueAnswer(answer(19));
    std::vector<std::string> reasons;
    // Unlike the progress push, a batch also waits after its fifth failure, so there are five
    // waits for five attempts.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(eventually([&] { return int(d.clock->waits().size()) == i + 1; }));
        // Read while the manager sleeps, before the advance lets the next attempt change the
        // status.
        reasons.push_back(statusText(*d.sync));
        // An answer given meanwhile queues behind the batch.
        if (i == 2) d.sync->enqueueAnswer(answer(99)).get();
        d.clock->advance(30000);
    }
    flushing.get();
    EXPECT_EQ(reasons[0], "Failed(reason=answer-batch attempt 1: server unreachable)");
    EXPECT_EQ(reasons[4], "Failed(reason=answer-batch attempt 5: server unreachable)");
    EXPECT_EQ(d.clock->waits(), (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 30000}));
    auto queued = d.sync->queuedAnswers();
    // The 20 answers of the failed batch plus number 99. The batch goes back in front of the later
    // answer, so the order stays that of answering.
    ASSERT_EQ(queued.size(), 21u);
    EXPECT_EQ(std::vector<AnswerEvent>(queued.begin(), queued.begin() + 20), first);
    EXPECT_EQ(queued.back(), answer(99));
    EXPECT_TRUE(d.sync->inFlightAnswers().empty());

    // Paused for five minutes, even past twenty queued answers.
    {
        std::lock_guard l(d.remote->mutex);
        d.remote->failBatches = 0;
    }
    // Neither an explicit flush nor another answer sends anything during the pause, although the
    // server would accept it again. The count stays at the five failed attempts.
    d.sync->flushAnswerQueue();
    d.sync->enqueueAnswer(answer(100)).get();
    EXPECT_EQ(d.remote->batches().size(), 5u);
    // 300000 ms, the whole pause.
    d.clock->advance(5 * 60 * 1000);
    d.sync->flushAnswerQueue();
    ASSERT_EQ(d.remote->batches().size(), 6u);
    // All that is waiting goes out in one batch: the 20 returned answers, then 99 and 100. Twenty
    // triggers an upload but does not limit its size.
    EXPECT_EQ(d.remote->batches()[5].size(), 22u);
    EXPECT_EQ(d.sync->status().value(), SyncStatus(SyncIdle{}));
}

TEST(AnswerQueue, SigningOutDuringTheBackOffDropsTheBatch) {
    Device d;
    d.start();
    d.signIn();
    d.sync->stop();
    {
        std::lock_guard l(d.remote->mutex);
        // Only the first attempt would fail. A resend after the sign-out would therefore succeed
        // and show up as a second batch.
        d.remote->failBatches = 1;
    }
    for (int i = 0; i < 19; ++i) d.sync->enqueueAnswer(answer(i)).get();
    auto flushing = d.sync->enqueueAnswer(answer(19));
    ASSERT_TRUE(eventually([&] { return d.remote->batches().size() == 1 && d.clock->waits().size() == 1; }));
    // Signs out while the batch is waiting for its second attempt.
    d.auth->signOutNow();
    ASSERT_TRUE(eventually([&] { return d.sync->queuedAnswers().empty(); }));
    // Lets the 2000 ms back-off run out, so that a retry would have had its chance before the
    // batches are counted.
    d.clock->advance(2000);
    flushing.get();
    EXPECT_EQ(d.remote->batches().size(), 1u);
    EXPECT_TRUE(d.sync->queuedAnswers().empty());
    EXPECT_TRUE(d.sync->inFlightAnswers().empty());
}

TEST(AnswerQueue, AnswersGivenSignedOutAreNotQueuedAndNeverReachTheNextAccount) {
    Device d;
    d.start();
    // Nobody is signed in, so the answer has no account to belong to and is dropped at once.
    d.sync->enqueueAnswer(answer(1)).get();
    EXPECT_TRUE(d.sync->queuedAnswers().empty());
    d.signIn("u1");
    // An explicit flush after the sign-in proves that nothing was kept back for the new account.
    d.sync->flushAnswerQueue();
    EXPECT_TRUE(d.remote->batches().empty());
    EXPECT_TRUE(d.remote->storedAnswers("u1").empty());
}

TEST(AnswerQueue, ALostBatchReplyResendsTheSameEventsWhichTheServerStoresOnce) {
    Device d;
    d.start();
    d.signIn();
    d.sync->stop();
    {
        std::lock_guard l(d.remote->mutex);
        // The server stores the first batch and then reports a failure, so the manager has to send
        // it again.
        d.remote->loseBatchReply = true;
    }
    for (int i = 0; i < 19; ++i) d.sync->enqueueAnswer(answer(i)).get();
    auto flushing = d.sync->enqueueAnswer(answer(19));
    ASSERT_TRUE(eventually([&] { return d.remote->batches().size() == 1 && d.clock->waits().size() == 1; }));
    d.clock->advance(2000);
    flushing.get();
    ASSERT_EQ(d.remote->batches().size(), 2u);
    // The resend must carry the same client ids, since the server recognises duplicates by them.
    // With new ids it would hold 40 answers instead of 20.
    EXPECT_EQ(d.remote->batches()[0], d.remote->batches()[1]);
    EXPECT_EQ(d.remote->storedAnswers().size(), 20u);
}

// ---- sign-out -------------------------------------------------------------------

TEST(SignOut, WithANetworkTheFinalSyncUploadsAndTheLocalProgressGoes) {
    Device d;
    d.remote->server = progress(100, 10);
    d.start();
    d.signIn();
    // With the background tasks gone, the uploads below can only come from the sign-out itself.
    d.sync->stop();
    d.local->save(progress(120, 12)).get();
    d.sync->enqueueAnswer(answer(1)).get();
    d.sync->enqueueAnswer(answer(2)).get();
    // False means an ordinary sign-out and true a deleted account.
    d.sync->beforeSignOut(false).get();
    // The flag records whether the final sync got everything to the server. A later sign-out
    // relies on it to decide whether local progress may be wiped.
    EXPECT_EQ(d.sync->preparedSignOut(), std::optional(data::sync::Abmeldung{"u1", true}));
    // Two answers are enough here: the final sync does not wait for a full queue.
    ASSERT_EQ(d.remote->batches().size(), 1u);
    EXPECT_EQ(d.remote->batches()[0], (std::vector<AnswerEvent>{answer(1), answer(2)}));
    EXPECT_EQ(d.remote->serverState(), std::optional(progress(120, 12)));
}

TEST(SignOut, OfflineTheSignOutKeepsTheProgressAndDropsTheQueue) {
    Device d;
    d.remote->server = progress(100, 10);
    d.start();
    d.signIn();
    d.local->save(progress(120, 12)).get();
    {
        std::lock_guard l(d.remote->mutex);
        d.remote->failBatches = -1;
        d.remote->failPushes = -1;
        d.remote->failPulls = -1;
    }
    d.sync->enqueueAnswer(answer(1)).get();
    // Returns although the clock does not move, so the final sync must not go through the usual
    // back-off waits.
    d.sync->beforeSignOut(false).get();
    // Prepared, but marked as not uploaded. The local copy may be the only one, so the sign-out
    // that follows keeps it.
    EXPECT_EQ(d.sync->preparedSignOut(), std::optional(data::sync::Abmeldung{"u1", false}));
    d.auth->signOutNow();
    // The queue is dropped even so, because its answers belong to the account that is leaving.
    ASSERT_TRUE(eventually([&] { return d.sync->queuedAnswers().empty(); }));
    EXPECT_EQ(d.progress(), progress(120, 12));
}

TEST(SignOut, AFinalSyncThatHangsIsCutAtEightSeconds) {
    Device d;
    d.remote->server = progress(100, 10);
    d.start();
    d.signIn();
    d.sync->stop();
    d.local->save(progress(120, 12)).get();
    // The server takes the push and never answers.
    {
        std::lock_guard l(d.remote->mutex);
        d.remote->hangPushes = true;
    }
    auto signingOut = d.sync->beforeSignOut(false);
    // The clock may move only once the push is hanging, or the time limit would not be tested
    // against a call in progress.
    ASSERT_TRUE(eventually([&] { std::lock_guard l(d.remote->mutex); return !d.remote->hung.empty(); }));
    EXPECT_FALSE(signingOut.ready());
    d.clock->advance(SyncManager::ABMELDE_ABGLEICH_MS);
    signingOut.get();
    // A final sync that was cut off counts as not uploaded, just like one that failed.
    EXPECT_EQ(d.sync->preparedSignOut(), std::optional(data::sync::Abmeldung{"u1", false}));
}

TEST(SignOut, ConfirmedSignOutWipesProgressAndSyncedSettings) {
    struct Case {
        const char* name;
        bool deleted;
        bool aborted;
        bool wiped;
    };
    // The third row prepares a sign-out, aborts it and then loses the session. Without a confirmed
    // sign-out nothing may be wiped.
    for (const auto& c : std::vector<Case>{{"signed out", false, false, true},
                                           {"account deleted", true, false, true},
                                           {"aborted, then lost session", false, true, false}}) {
        SCOPED_TRACE(c.name);
        Device d;
        d.remote->server = progress(100, 10);
        d.start();
        d.signIn();
        // Differs from the default PPL_A, so a reset of the synced settings becomes visible.
        d.settings->setSelectedLicense("SPL").get();
        d.sync->enqueueAnswer(answer(1)).get();
        d.sync->beforeSignOut(c.deleted).get();
        if (c.deleted) {
            // The account is gone, so there is nowhere to send the answer; progress and settings
            // are still wiped.
            EXPECT_TRUE(d.remote->batches().empty());  // no final upload
        }
        // Discards the prepared sign-out, so the state change below is no longer taken as its
        // confirmation.
        if (c.aborted) d.sync->signOutAborted();
        d.auth->signOutNow();
        ASSERT_TRUE(eventually([&] { return (d.progress() == GameState{}) == c.wiped; }));
        ASSERT_TRUE(eventually([&] { return (d.settings->state().value().selectedLicense == "PPL_A") == c.wiped; }));
        EXPECT_TRUE(d.sync->queuedAnswers().empty());
        // The owner goes together with the progress. Where the progress stays, the owner has to
        // stay too, so that another account's sign-in still recognises it as foreign.
        EXPECT_EQ(d.local->syncOwner().get().has_value(), !c.wiped);
    }
}

// A confirmed sign-out whose settings reset fails still wipes the progress,
// and the next account's sign-in resets what was left.
TEST(SignOut, SettingsTheSignOutCouldNotResetAreResetByTheNextAccountsSignIn) {
    Device d;
    d.remote->server = progress(100, 10);
    d.start();
    d.signIn("u1");
    d.settings->setSelectedTheme("stealth").get();
    d.sync->beforeSignOut(false).get();
    // Set only after the final sync has succeeded, so the sign-out is confirmed and just the reset
    // of the theme fails.
    d.db.exec("CREATE TRIGGER fail_theme BEFORE INSERT ON SettingEntity WHEN NEW.key = 'selected_theme' "
              "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    d.auth->signOutNow();
    // The failed settings write must not stop the progress from being wiped.
    ASSERT_TRUE(eventually([&] { return d.progress() == GameState{}; }));
    // Taken as a starting point, since the first account's sign-in has already pulled and the
    // sign-out may have logged waits.
    const std::size_t waits = d.clock->waits().size();
    int pulls;
    {
        std::lock_guard l(d.remote->mutex);
        pulls = d.remote->pullCalls;
    }
    d.auth->signIn("u2");
    // The sign-in's own reset fails too and waits; once the write works, it goes through.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard l(d.remote->mutex);
        // Either sign shows that the new sign-in is under way: a new wait if its reset failed, or
        // a pull if it got through.
        return d.clock->waits().size() > waits || d.remote->pullCalls > pulls;
    }));
    d.db.exec("DROP TRIGGER fail_theme");
    d.clock->advance(60000);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard l(d.remote->mutex);
        return d.remote->pullCalls > pulls;
    }));
    ASSERT_TRUE(eventually([&] { return !d.sync->initialPullPending(); }));
    // The second account must not end up with the first one's theme.
    EXPECT_EQ(d.settings->state().value().selectedTheme, "cirrus");
}

TEST(SignOut, BeforeTheSignInPullCompletedNothingIsUploadedOrWiped) {
    Device d;
    d.local->save(progress(40, 4)).get();
    // The sign-in pull cannot complete, so the manager never learns what the server holds for this
    // account.
    d.remote->failPulls = -1;
    d.start();
    d.auth->signIn("u1");
    ASSERT_TRUE(eventually([&] { return d.clock->waits().size() == 1; }));
    d.sync->enqueueAnswer(answer(1)).get();
    d.sync->beforeSignOut(false).get();
    // Nothing could be uploaded, so the sign-out is marked as not synced and the 40 XP stay on the
    // device.
    EXPECT_EQ(d.sync->preparedSignOut(), std::optional(data::sync::Abmeldung{"u1", false}));
    d.auth->signOutNow();
    ASSERT_TRUE(eventually([&] { return d.sync->queuedAnswers().empty(); }));
    // The answer was queued while the pull was still pending. It is dropped at sign-out and not
    // sent.
    EXPECT_TRUE(d.remote->batches().empty());
    EXPECT_EQ(d.progress(), progress(40, 4));
}

TEST(Lifecycle, AfterStopNoTaskRunsButAFullQueueStillFlushes) {
    Device d;
    d.start();
    d.signIn();
    d.sync->stop();
    d.sync->start();  // a stopped manager stays stopped
    d.sync->enqueueAnswer(answer(1)).get();
    // Three intervals would release the flush loop if it were still running.
    d.clock->advance(SyncManager::FLUSH_INTERVAL_MS * 3);
    // Real time, because polling cannot show that something does not happen. A leftover task gets
    // 30 ms to act before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(d.remote->batches().empty());
    // With the first answer these make twenty. The upload runs as part of the enqueue call, so it
    // does not need the stopped loop.
    for (int i = 2; i <= 20; ++i) d.sync->enqueueAnswer(answer(i)).get();
    EXPECT_EQ(d.remote->batches().size(), 1u);
}

}  // namespace
