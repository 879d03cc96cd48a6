// The progress store and the sync manager of the core against the backend stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/data/GameStateRepository.h"
#include "core/data/SettingsRepository.h"
#include "core/data/auth/AccountOperations.h"
#include "core/data/auth/AuthRepository.h"
#include "core/data/remote/RemoteProgressRepository.h"
#include "core/data/sync/SyncManager.h"
#include "core/util/async/WorkerPool.h"
#include "tests/backend/client/ClientSupport.h"
#include "tests/core/db/TestDb.h"

namespace palomir::trainer::data::auth {
namespace {

using namespace testing;
using brevanto::testing::BackendInstance;
using domain::GameState;
using domain::Subject;
using remote::RemoteProgressRepository;
using sync::AnswerEvent;
using sync::SyncManager;

// Polls every 20 ms until done() holds or the limit runs out. The extra call after the loop gives
// a condition that turned true during the last sleep, or during a slow last try, one more chance.
// done runs on the calling thread and often blocks on a future itself, so the whole wait can last
// longer than the limit.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Passes requests to the network and, once armed, drops the reply of one
// request to `path` after the server has handled it. While `down`, requests
// to `downPath` fail before they leave, as with no network.
class LosingHttp final : public http::HttpClient {
public:
    // Both paths are matched as substrings of the URL. The default downPath covers the answer
    // upload alone, so sign-in and the totals still work while `down` is set.
    explicit LosingHttp(std::string path, std::string downPath = "/rest/v1/rpc/batch_record_answers")
        : path_(std::move(path)), downPath_(std::move(downPath)) {}
    http::HttpResponse send(const http::HttpRequest& r) override {
        // Checked before the real send, so the server never sees the request. The caller gets the
        // same exception type as for a lost reply and cannot tell by type whether the server
        // acted.
        if (down && r.url.find(downPath_) != std::string::npos)
            throw http::TransportError(http::describeRequest(r) + ": Network is unreachable");
        auto reply = real_->send(r);
        // The path is compared first, so requests to other paths do not use up the armed drop.
        // exchange lets exactly one of several concurrent requests take it.
        if (r.url.find(path_) != std::string::npos && armed.exchange(false))
            throw http::TransportError(http::describeRequest(r) + ": Connection reset by peer");
        return reply;
    }
    // Atomic because the test sets the flags while requests may be sent from worker threads.
    std::atomic<bool> armed{false};
    std::atomic<bool> down{false};

private:
    std::string path_, downPath_;
    std::shared_ptr<http::HttpClient> real_ = http::makeCurlHttpClient();
};

// Each call registers a new account, so tests sharing the one backend do not count each other's
// rows. The check is an EXPECT because ASSERT macros need a function that returns void.
std::shared_ptr<SupabaseBackendClient> signedUpClient(std::shared_ptr<http::HttpClient> http = nullptr) {
    BackendClientOptions o;
    o.http = std::move(http);
    auto c = clientAt(BackendInstance::shared().url, nullptr, o);
    auto up = AccountOperations(c).signUpEmail(freshEmail(), "long-enough-pw-1", std::nullopt);
    EXPECT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up));
    return c;
}

// Asks the database directly instead of going through the client under test, so a fault in the
// client's own reading cannot hide a wrong count.
long long storedAnswers(const std::string& uid) {
    return BackendInstance::shared().sql()->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1",
                                                  {uid});
}

// The question ids the server holds for the account, in order, one per stored event.
std::string storedQuestions(const std::string& uid) {
    // string_agg over no rows is null, which coalesce turns into "", so an account without events
    // compares equal to the empty string. An event stored twice would show as "Q1,Q1". The order
    // is that of the text, not of arrival.
    return BackendInstance::shared().sql()->value(
        "SELECT coalesce(string_agg(question_id, ',' ORDER BY question_id), '') FROM public.answer_events "
        "WHERE user_id = $1",
        {uid});
}

// Only the question differs between these events; the day is fixed, so nothing here may depend on
// them counting as answered today.
AnswerEvent answerNow(const std::string& q) { return AnswerEvent(q, true, 7.5f, 2, "2026-03-07T10:00:00Z"); }


TEST(SyncRemoteStore, GameStateRoundTripsAndRepeatedBadgesDoNotFailThePush) {
    auto c = signedUpClient();
    RemoteProgressRepository store(c);
    // An account that has never pushed reads as nullopt, not as a state of zeros.
    EXPECT_EQ(store.pullGameState().get(), std::nullopt);

    GameState s;
    s.totalXp = 320;
    s.totalAnswered = 40;
    s.totalCorrect = 31;
    s.gems = 12;
    s.perSubject.put(Subject::AIR_LAW, {20, 15});
    s.perSubject.put(Subject::METEOROLOGY, {20, 16});
    s.unlockedBadgeIds.insert("first_flight");
    s.unlockedBadgeIds.insert("theme-stealth");
    // nullopt as the second argument says that nothing is known of the server's state, so the
    // whole state is sent.
    store.pushGameState(s, std::nullopt).get();
    EXPECT_EQ(store.pullGameState().get(), std::optional(s));

    // Everything again with nothing known: the badges are refused as repeats, the push still succeeds.
    GameState later = s;
    // `later` keeps both badges of `s`, so the second push repeats rows the server already holds,
    // next to changed totals and a changed AIR_LAW row.
    later.totalXp = 400;
    later.lastPlayedDay = std::chrono::year{2026} / 3 / 7;
    later.perSubject.put(Subject::AIR_LAW, {25, 19});
    store.pushGameState(later, std::nullopt).get();
    EXPECT_EQ(store.pullGameState().get(), std::optional(later));
}

TEST(SyncRemoteStore, SettingsPushAndPullAndSignedOutCalls) {
    auto c = signedUpClient();
    RemoteProgressRepository store(c);
    EXPECT_EQ(store.pullSettings().get(), std::nullopt);
    AppSettings mine;
    mine.selectedTheme = "stealth";
    mine.selectedLicense = "SPL";
    mine.examMode = true;
    mine.studyTimeMinute = 390;
    mine.backgroundMotion = "lively";  // stays on the device
    store.pushSettings(mine).get();
    AppSettings expected = mine;
    // The only field expected to differ: it is not sent, so the pulled settings carry the default
    // "off" in place of "lively".
    expected.backgroundMotion = "off";
    EXPECT_EQ(store.pullSettings().get(), std::optional(expected));

    // Back to the defaults: every key is sent, so the server's row takes them.
    store.pushSettings(AppSettings{}).get();
    EXPECT_EQ(store.pullSettings().get(), std::optional(AppSettings{}));

    // Without a session, settings, study time and recommendations answer with an empty result,
    // while pulling the game state throws. A caller can therefore tell "signed out" from "no
    // progress stored yet", which is nullopt.
    AccountOperations(c).signOut(nullptr);
    EXPECT_EQ(store.pullSettings().get(), std::nullopt);
    EXPECT_EQ(store.studySecondsToday().get(), 0);
    EXPECT_TRUE(store.recommendForUser(5).get().empty());
    EXPECT_THROW(store.pullGameState().get(), std::logic_error);
}

TEST(SyncRemoteStore, AnswerBatchSentAgainAfterALostReplyIsStoredOnce) {
    auto http = std::make_shared<LosingHttp>("/rest/v1/rpc/batch_record_answers");
    auto c = signedUpClient(http);
    RemoteProgressRepository store(c);
    // Built once and used for both sends, so the second send carries the identical events. That is
    // what makes it a repeat and not three further answers.
    std::vector<AnswerEvent> batch = {answerNow("Q1"), answerNow("Q2"), answerNow("Q3")};
    http->armed = true;
    const std::string uid = c->currentUser()->id;
    // The transport failure reaches the caller as a BackendError. The count of 3 on the next line
    // shows that the server had stored the batch before its reply was dropped.
    EXPECT_THROW(store.pushAnswerBatch(batch, uid).get(), BackendError);
    EXPECT_EQ(storedAnswers(c->currentUser()->id), 3);
    store.pushAnswerBatch(batch, uid).get();
    EXPECT_EQ(storedAnswers(c->currentUser()->id), 3);
    // The study time counts what was stored today (the events carry a fixed day).
    EXPECT_GE(store.studySecondsToday().get(), 0);
}

// One device: its own database (a data folder it may share with a later
// run of the app), repositories, account layer and sync manager.
struct Device {
    // Members are built in this order: the database comes first because the repositories and the
    // queue path are made from it. They are destroyed in reverse, so logMutex and logLines go
    // before sync, whose log callback uses them. The manager therefore has to be stopped in the
    // destructor's body and not left to its own destruction.
    std::shared_ptr<storetest::TestDb> db;
    // Once armed, this loses the reply to a totals push. The upload of answers is affected only by
    // `down`.
    std::shared_ptr<LosingHttp> http = std::make_shared<LosingHttp>("/rest/v1/rpc/upsert_game_state");
    std::shared_ptr<SupabaseBackendClient> client;
    std::shared_ptr<SupabaseAuthRepository> auth;
    std::shared_ptr<GameStateRepository> local;
    std::shared_ptr<SettingsRepository> settings;
    std::shared_ptr<RemoteProgressRepository> remote;
    std::shared_ptr<SyncManager> sync;
    std::string queueFile;
    std::mutex logMutex;
    std::vector<std::string> logLines;

    // By default each device gets a database of its own. Passing the folder of an earlier Device
    // gives this one the same database and the same answer queue file, as after a restart.
    explicit Device(std::shared_ptr<storetest::TestDb> folder = std::make_shared<storetest::TestDb>())
        : db(std::move(folder)), local(std::make_shared<GameStateRepository>(db->database)),
          settings(std::make_shared<SettingsRepository>(db->database, "DE")),
          queueFile(db->dir.file(sync::AnswerQueueFile::kFileName)) {
        BackendClientOptions o;
        o.http = http;
        client = clientAt(BackendInstance::shared().url, nullptr, o);
        auth = std::make_shared<SupabaseAuthRepository>(client);
        remote = std::make_shared<RemoteProgressRepository>(client);
        // Waited for here, so the manager is not started while the settings are still loading.
        settings->load().get();
        SyncManager::Options so;
        so.answerQueueFile = queueFile;
        // The manager may log from its own threads while the test reads, so writing here and
        // counting in logsWith take the same mutex.
        so.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            logLines.emplace_back(line);
        };
        sync = std::make_shared<SyncManager>(auth, local, remote, settings, &SyncManager::defaultPullBackoff,
                                             std::move(so));
        // Set before start(), so that any sign-out passes through the manager; the tests rely on
        // this for the upload of queued answers.
        auth->setSignOutListener(sync);
        sync->start();
    }
    // The app quits: the manager's tasks end, then what they started on the
    // worker pool, before the database goes.
    ~Device() {
        // Detached first, so that the account layer no longer calls into a manager that is being
        // stopped.
        auth->setSignOutListener(nullptr);
        sync->stopAndWait();
        async::WorkerPool::shared().drain(std::chrono::seconds(10));
    }
    void signIn(const std::string& email) {
        auto r = auth->signInEmail(email, "long-enough-pw-1").get();
        ASSERT_TRUE(std::holds_alternative<domain::Success<domain::UserProfile>>(r));
        const std::string id = client->currentUser()->id;
        // Waits for all four conditions together. An idle status alone could be left over from
        // before the sign-in; the sync owner ties it to this account, which matters when a second
        // account signs in on the same device. A failed ASSERT here ends only signIn, and the test
        // that called it runs on.
        ASSERT_TRUE(eventually([&] {
            return auth->state().value().index() == 2 && !sync->initialPullPending() &&
                   std::holds_alternative<sync::SyncIdle>(sync->status().value()) &&
                   local->syncOwner().get() == std::optional(id);
        }));
    }
    // Needs a signed-in user. A test that signs out or switches accounts has to keep a copy first,
    // since afterwards the old id cannot be read here.
    std::string uid() { return client->currentUser()->id; }
    GameState progress() { return local->dbSnapshot().get(); }
    int logsWith(const std::string& text) {
        std::lock_guard lock(logMutex);
        int n = 0;
        // The comparison adds 0 or 1, so this counts matching lines, not occurrences within a
        // line.
        for (const auto& l : logLines) n += l.find(text) != std::string::npos;
        return n;
    }
};

// Waits for each answer before adding the next, so the answers are queued in the order given and
// all are accepted when this returns.
void answerAll(Device& d, std::initializer_list<const char*> questions) {
    for (auto q : questions) d.sync->enqueueAnswer(answerNow(q)).get();
}

// Registers through a client that belongs to no Device and signs out again, so a device meets the
// account only through its own signIn.
std::string newAccount() {
    auto c = client();
    std::string email = freshEmail();
    auto up = AccountOperations(c).signUpEmail(email, "long-enough-pw-1", std::nullopt);
    EXPECT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up));
    AccountOperations(c).signOut(nullptr);
    return email;
}

TEST(SyncDevices, ProgressMadeOnOneDeviceArrivesOnAFreshOneAndSettingsTravel) {
    const std::string email = newAccount();
    Device a;
    GameState mine;
    mine.totalXp = 90;
    mine.totalAnswered = 10;
    mine.perSubject.put(Subject::NAVIGATION, {10, 8});
    // Saved before any sign-in, so this progress belongs to no account yet; the sign-in has to
    // carry it up to the empty account.
    a.local->save(mine).get();
    a.signIn(email);
    ASSERT_TRUE(eventually([&] { return a.remote->pullGameState().get() == std::optional(mine); }));

    Device b;
    b.signIn(email);
    ASSERT_TRUE(eventually([&] { return b.progress() == mine; }));
    // The settings pulled at sign-in land after the progress; change them afterwards.
    ASSERT_TRUE(eventually([&] { return b.local->syncBase().get() == std::optional(mine); }));
    ASSERT_TRUE(eventually([&] { return !b.sync->signInSyncPending(); }));
    b.settings->setSelectedLicense("GPL").get();

    // A round on the first device reaches the server with only its changed rows.
    a.local->update([](GameState s) {
        s.totalXp += 10;
        s.totalAnswered += 1;
        s.unlockedBadgeIds.insert("first_flight");
        return s;
    }).get();
    ASSERT_TRUE(eventually([&] {
        auto state = a.remote->pullGameState().get();
        return state && state->totalXp == 100;
    }));
    auto server = a.remote->pullGameState().get();
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->unlockedBadgeIds.contains("first_flight"));
    ASSERT_TRUE(server->perSubject.contains(Subject::NAVIGATION));
    // The round did not touch this subject, so finding 10 answered and 8 correct still there shows
    // that a push of changed rows leaves the others as they were.
    EXPECT_EQ(*server->perSubject.find(Subject::NAVIGATION), (domain::SubjectStats{10, 8}));
    // The licence was set on device b and is read through device a's connection, so it can only
    // have come by way of the server.
    ASSERT_TRUE(eventually([&] {
        auto settings = a.remote->pullSettings().get();
        return settings && settings->selectedLicense == "GPL";
    }));
}

TEST(SyncDevices, APushWhoseReplyIsLostCountsOnceAndSignOutUploadsAndWipes) {
    const std::string email = newAccount();
    Device d;
    d.signIn(email);
    // Waits until a common base with the server is recorded, so that the update below is pushed as
    // a change against it and is not mixed up with the first sync.
    ASSERT_TRUE(eventually([&] { return d.local->syncBase().get().has_value(); }));
    ASSERT_TRUE(eventually([&] { return !d.sync->signInSyncPending(); }));
    const std::string uid = d.client->currentUser()->id;
    d.http->armed = true;  // the next totals push reaches the server, its reply does not
    d.local->update([](GameState s) { s.totalXp = 50; s.totalAnswered = 5; return s; }).get();
    // A pull can come back empty while the server is busy: read it once per try.
    auto serverXp = [&] {
        // -1 stands for "no state" and equals none of the totals waited for, so an empty pull just
        // leads to another try.
        auto state = d.remote->pullGameState().get();
        return state ? state->totalXp : -1;
    };
    // Holds as soon as the server has applied the push, possibly before the device has found that
    // out. The next update may therefore arrive while the retry is still being settled.
    ASSERT_TRUE(eventually([&] { return serverXp() == 50; }));
    // The retry settles through a pull; then a further round adds on top, once.
    d.local->update([](GameState s) { s.totalXp += 20; s.totalAnswered += 2; return s; }).get();
    // 50 + 20 = 70 on the server and on the device. Had the push with the lost reply been counted
    // again, the totals would be higher; answered questions likewise end at 5 + 2 = 7.
    ASSERT_TRUE(eventually([&] { return serverXp() == 70; }));
    EXPECT_EQ(d.progress().totalXp, 70);
    auto server = d.remote->pullGameState().get();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->totalAnswered, 7);

    d.sync->enqueueAnswer(answerNow("Q1")).get();
    d.sync->enqueueAnswer(answerNow("Q2")).get();
    auto out = d.auth->signOut().get();
    ASSERT_TRUE(std::holds_alternative<domain::Success<std::monostate>>(out));
    // Checked without waiting: the queued answers must be uploaded by the time the sign-out's
    // future completes. The wipe of local progress is polled for instead.
    EXPECT_EQ(storedAnswers(uid), 2);
    ASSERT_TRUE(eventually([&] { return d.progress() == GameState{}; }));
}

// ---- answers and failures, end to end ----------------------------------------

TEST(SyncIntegrity, TwoAccountsSwitchingOnOneDeviceEachGetExactlyTheirOwnAnswers) {
    const std::string a = newAccount(), b = newAccount();
    Device d;
    d.signIn(a);
    // Taken while A is signed in, because d.uid() gives B's id after the switch.
    const std::string uidA = d.uid();
    answerAll(d, {"A1", "A2", "A3"});
    // Another account signs in on the device with A's answers still queued.
    d.signIn(b);
    const std::string uidB = d.uid();
    answerAll(d, {"B1", "B2"});
    d.sync->onAppBackground();
    ASSERT_TRUE(eventually([&] { return storedQuestions(uidB) == "B1,B2"; }));
    // The background flush ran in B's session. A's answers must neither be sent under B nor show
    // up for A yet.
    EXPECT_EQ(storedQuestions(uidA), "");
    auto out = d.auth->signOut().get();
    ASSERT_TRUE(std::holds_alternative<domain::Success<std::monostate>>(out));
    // Five answers were queued and B's two were sent, so three remain even after B's sign-out.
    EXPECT_EQ(d.sync->pendingAnswers().size(), 3u);  // A's wait for A

    d.signIn(a);
    d.sync->onAppBackground();
    ASSERT_TRUE(eventually([&] { return storedQuestions(uidA) == "A1,A2,A3"; }));
    EXPECT_EQ(storedQuestions(uidB), "B1,B2");
    // Polled, because the server can hold the answers a moment before the device takes them off
    // its queue.
    EXPECT_TRUE(eventually([&] { return d.sync->pendingAnswers().empty(); }));
}

TEST(SyncIntegrity, AQuitWithTheServerUnreachableSendsTheAnswersAtTheNextStart) {
    const std::string email = newAccount();
    // Held outside the inner block, so the database and the queue file outlive the first Device
    // and are there for the second.
    auto folder = std::make_shared<storetest::TestDb>();
    std::string uid;
    {
        Device d(folder);
        d.signIn(email);
        uid = d.uid();
        // Set only after the sign-in has settled, so the answers below are the first thing to
        // fail.
        d.http->down = true;
        answerAll(d, {"Q1", "Q2", "Q3"});
        d.sync->onAppBackground();  // what a quit runs, then the grace ends
        // Waits for the status to name a failed first attempt. Without this the block could end
        // before any upload was tried, and the test would show only that unsent answers are kept.
        ASSERT_TRUE(eventually([&] {
            return sync::toString(d.sync->status().value()).find("answer-batch attempt 1") != std::string::npos;
        }));
    }
    EXPECT_EQ(storedAnswers(uid), 0);
    Device next(folder);  // the next start, the server reachable again
    // Read before anyone signs in, so the three answers can only come from what the first run left
    // in the shared folder.
    EXPECT_EQ(next.sync->pendingAnswers().size(), 3u);
    next.signIn(email);
    // The flush loop's first tick comes ten seconds after the start.
    ASSERT_TRUE(eventually([&] { return storedQuestions(uid) == "Q1,Q2,Q3"; }));
    // An emptied queue leaves no file behind. It is removed after the server has stored the
    // answers, hence the wait.
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(next.queueFile); }));
}

TEST(SyncIntegrity, ADatabaseThatFailsOnceMidPushIsRetriedAndNothingCountsTwice) {
    const std::string email = newAccount();
    Device d;
    d.signIn(email);
    const std::string uid = d.uid();
    ASSERT_TRUE(eventually([&] { return d.local->syncBase().get().has_value(); }));
    auto serverXp = [&] {
        auto state = d.remote->pullGameState().get();
        return state ? state->totalXp : -1;
    };
    // Makes SQLite refuse inserts of this one key, which the push writes locally. Other settings
    // rows still go in, so the push fails while the rest of the device works.
    d.db->exec(
        "CREATE TRIGGER fail_inflight BEFORE INSERT ON SettingEntity WHEN NEW.key = 'sync_inflight_state' "
        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    d.local->update([](GameState s) { s.totalXp = 50; s.totalAnswered = 5; return s; }).get();
    answerAll(d, {"Q1", "Q2"});
    ASSERT_TRUE(eventually([&] { return d.logsWith("[Sync] push: local database failed: disk I/O error") == 1; }));
    // Dropped as soon as the first failure is logged. It has to be gone before the retry, or a
    // second failure would be logged and the count of 1 at the end would not hold.
    d.db->exec("DROP TRIGGER fail_inflight");
    ASSERT_TRUE(eventually([&] { return serverXp() == 50; }));
    // The observer still runs: the next round arrives on top, once.
    d.local->update([](GameState s) { s.totalXp += 20; s.totalAnswered += 2; return s; }).get();
    ASSERT_TRUE(eventually([&] { return serverXp() == 70; }));
    auto out = d.auth->signOut().get();
    ASSERT_TRUE(std::holds_alternative<domain::Success<std::monostate>>(out));
    EXPECT_EQ(storedQuestions(uid), "Q1,Q2");
    // 5 + 2 = 7, read from the table itself: neither the failed push nor its retry added anything
    // twice.
    EXPECT_EQ(BackendInstance::shared().sql()->value(
                  "SELECT total_answered::text FROM public.user_game_state WHERE user_id = $1", {uid}),
              "7");
    EXPECT_EQ(d.logsWith("[Sync] push: local database failed"), 1);
}

TEST(SyncIntegrity, AMalformedAnswerInABatchOfTwentyIsDroppedAndTheOthersAreStored) {
    const std::string email = newAccount();
    Device d;
    d.signIn(email);
    const std::string uid = d.uid();
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        // The zero keeps text order equal to number order. Without it "Q10" would sort before "Q2"
        // in storedQuestions and the comparison below would fail.
        const std::string q = "Q" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        if (i == 7) {
            // Not a date the server takes: it refuses the whole batch for it.
            d.sync->enqueueAnswer(AnswerEvent(q, true, 7.5f, 2, "yesterday")).get();
            continue;
        }
        // Q07 never gets here, so the list runs from Q00 to Q06 and from Q08 to Q19: nineteen ids.
        expected += (expected.empty() ? "" : ",") + q;
        d.sync->enqueueAnswer(answerNow(q)).get();  // the twentieth completes after the upload
    }
    // No wait is needed, since the last enqueueAnswer returned only after the upload. By then the
    // malformed answer has been singled out and the other nineteen stored.
    EXPECT_EQ(storedQuestions(uid), expected);
    EXPECT_TRUE(d.sync->pendingAnswers().empty());
    EXPECT_EQ(d.logsWith("[Sync] answer dropped, the server refused it: AnswerEvent(questionId=Q07"), 1);
}

}  // namespace
}  // namespace palomir::trainer::data::auth
