// Failures the manager rides out by itself: a local database that fails for
// a while, and a batch the server refuses for one bad answer.
#include <gtest/gtest.h>

#include "tests/core/sync/SyncFakes.h"

using namespace palomir::trainer;
using namespace palomir::trainer::synctest;

namespace {

std::string statusText(const SyncManager& s) { return data::sync::toString(s.status().value()); }

// Makes every write of one settings key fail until the test lifts it.
void failWritesOf(Device& d, const std::string& key) {
    // SQLite runs the trigger before each insert of this key, and ABORT undoes the statement with
    // the given text as its error, which the tests look for in the status and the logs. The key is
    // pasted into the trigger's name and the SQL, so it must be a plain identifier. Other keys can
    // still be written.
    d.db.exec("CREATE TRIGGER fail_" + key + " BEFORE INSERT ON SettingEntity WHEN NEW.key = '" + key +
              "' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
}
void liftFailure(Device& d, const std::string& key) { d.db.exec("DROP TRIGGER fail_" + key); }

// Counts lines, not hits: a line with the text twice adds 1.
int linesWith(Device& d, const std::string& text) {
    int n = 0;
    for (const auto& l : d.logs()) n += l.find(text) != std::string::npos;
    return n;
}

// ---- the local database ------------------------------------------------------

TEST(LocalFailures, AFailingWriteMidPushIsRetriedWithBackOffAndTheObserverGoesOn) {
    // The two keys are written at different points of a push, so each gets a run of its own on a
    // fresh device.
    for (const std::string key : {"sync_inflight_state", "sync_base_state"}) {
        SCOPED_TRACE(key);
        Device d;
        d.remote->server = progress(100, 10);
        d.start();
        d.signIn();
        // Set after the sign-in, so the first sync is through and the failure hits the push of the
        // save below.
        failWritesOf(d, key);
        d.local->save(progress(130, 13)).get();
        // The whole list is compared: exactly one wait, of 2000 ms, so the push failed once and
        // did not spin.
        ASSERT_TRUE(eventually([&] { return d.clock->waits() == std::vector<std::int64_t>{2000}; }));
        EXPECT_EQ(statusText(*d.sync), "Failed(reason=disk I/O error)");
        EXPECT_EQ(linesWith(d, "[Sync] push: local database failed: disk I/O error"), 1);
        liftFailure(d, key);
        // The failure is lifted before the clock moves, or the retry would fail too and begin
        // another wait.
        d.clock->advance(2000);
        ASSERT_TRUE(eventually([&] { return d.remote->serverState() == std::optional(progress(130, 13)); }));
        ASSERT_TRUE(eventually([&] { return d.local->syncBase().get() == std::optional(progress(130, 13)); }));
        // Once the base matches the server, no record of a push under way may be left.
        EXPECT_FALSE(d.local->syncInflight().get());
        // The observer still runs: the next round goes up as well.
        d.local->save(progress(150, 15)).get();
        ASSERT_TRUE(eventually([&] { return d.remote->serverState() == std::optional(progress(150, 15)); }));
        EXPECT_EQ(d.progress(), progress(150, 15));
    }
}

TEST(LocalFailures, AFailedOwnerCheckAtSignInIsRetriedAndTheAccountSyncs) {
    Device d;
    d.remote->server = progress(100, 10);
    // In place before the start, so the very first owner check at sign-in runs into it.
    failWritesOf(d, "sync_owner_uid");
    d.start();
    d.auth->signIn("u1");
    ASSERT_TRUE(eventually([&] { return d.clock->waits().size() == 1; }));
    EXPECT_EQ(statusText(*d.sync), "Failed(reason=owner)");
    EXPECT_EQ(linesWith(d, "[Sync] sign-in owner check failed"), 1);
    // Nothing is pulled until the owner check has gone through; otherwise the account's progress
    // could be merged into data whose owner is not settled.
    EXPECT_EQ(d.remote->pullCalls, 0);
    liftFailure(d, "sync_owner_uid");
    d.clock->advance(2000);
    ASSERT_TRUE(eventually([&] { return d.progress() == progress(100, 10); }));
    // A local save reaching the server shows that the retry also started the observer, not just
    // the pull.
    d.local->save(progress(120, 12)).get();
    ASSERT_TRUE(eventually([&] { return d.remote->serverState() == std::optional(progress(120, 12)); }));
}

TEST(LocalFailures, PulledSettingsThatFailToApplyAreRetriedAndTheObserversStart) {
    Device d;
    d.remote->server = progress(100, 10);
    AppSettings server;
    server.selectedTheme = "stealth";
    d.remote->settings = server;
    // Only the theme's write fails, so the progress tables and the other settings are not held up
    // by it.
    failWritesOf(d, "selected_theme");
    d.start();
    d.signIn();
    ASSERT_TRUE(eventually([&] { return d.clock->waits().size() == 1; }));
    EXPECT_EQ(linesWith(d, "[Sync] applying the account's settings failed"), 1);
    // The progress does not wait for the settings.
    d.local->save(progress(120, 12)).get();
    ASSERT_TRUE(eventually([&] { return d.remote->serverState() == std::optional(progress(120, 12)); }));
    liftFailure(d, "selected_theme");
    d.clock->advance(2000);
    ASSERT_TRUE(eventually([&] { return d.settings->state().value().selectedTheme == "stealth"; }));
    // A change made after the retry must be pushed, which shows that the settings observer runs by
    // now.
    d.settings->setExamMode(true).get();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard l(d.remote->mutex);
        // Earlier pushes may be in the list as well, so just the latest is looked at.
        return !d.remote->settingsPushes.empty() && d.remote->settingsPushes.back().examMode;
    }));
}

// ---- refused batches -------------------------------------------------------------

TEST(RefusedBatches, InvalidIsSplitAndOnlyTheBadAnswerIsDroppedWhileOtherRefusalsAreRetried) {
    struct Case {
        int status;
        bool invalid;
    };
    // 400 and 422 say that the content is wrong, so sending it again cannot help. 401, 429 and 503
    // may pass later, so no answer may be dropped for them.
    for (const auto& c : std::vector<Case>{{400, true}, {422, true}, {401, false}, {429, false}, {503, false}}) {
        SCOPED_TRACE(c.status);
        Device d;
        d.start();
        d.signIn();
        d.sync->stop();  // no ticks: the enqueue's own flush is observed
        AnswerEvent bad("Q-bad", true, 1.0f, 0, "yesterday", "00000000-0000-4000-8000-999999999999");
        {
            std::lock_guard l(d.remote->mutex);
            // The fake refuses any batch holding the bad answer, so the good ones get through only
            // in batches without it.
            d.remote->refuse = [bad](const AnswerEvent& e) { return e == bad; };
            d.remote->refuseStatus = c.status;
        }
        // The expected result is the 19 others in their first order, with the gap at 7, so
        // splitting must not reorder them.
        std::vector<AnswerEvent> good;
        for (int i = 0; i < 20; ++i) {
            if (i == 7) continue;
            good.push_back(answer(i));
        }
        for (int i = 0; i < 19; ++i) d.sync->enqueueAnswer(i == 7 ? bad : answer(i)).get();
        // The twentieth answer starts the flush. Its future is read only in the invalid case, as
        // in the other it stays open in the back-off.
        auto flushing = d.sync->enqueueAnswer(answer(19));
        if (c.invalid) {
            flushing.get();
            EXPECT_EQ(d.remote->storedAnswers("u1"), good);
            EXPECT_TRUE(d.sync->pendingAnswers().empty());
            EXPECT_EQ(linesWith(d, "[Sync] answer dropped, the server refused it: AnswerEvent(questionId=Q-bad"), 1);
            // That one line is all: the splitting itself logs nothing, waits for nothing and
            // leaves the status idle.
            EXPECT_EQ(d.logs().size(), 1u);
            EXPECT_TRUE(d.clock->waits().empty());
            EXPECT_EQ(d.sync->status().value(), data::sync::SyncStatus(data::sync::SyncIdle{}));
        } else {
            // Retried whole, as a failing network is.
            ASSERT_TRUE(eventually([&] { return d.clock->waits().size() == 1; }));
            d.clock->advance(2000);
            ASSERT_TRUE(eventually([&] { return d.remote->batches().size() == 2; }));
            // Both attempts carry all 20, the bad one included, so these refusals lead to no
            // split.
            for (const auto& b : d.remote->batches()) EXPECT_EQ(b.size(), 20u);
            EXPECT_TRUE(d.remote->storedAnswers("u1").empty());
            // The second attempt is refused too and would back off again. Stopping ends that wait,
            // and the answers must still be queued after it.
            d.sync->stopAndWait();
            EXPECT_EQ(d.sync->queuedAnswers().size(), 20u);
        }
    }
}

}  // namespace
