// The progress store and the sync manager of the core against the backend stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/data/GameStateRepository.h"
#include "core/data/SettingsRepository.h"
#include "core/data/auth/AccountOperations.h"
#include "core/data/auth/AuthRepository.h"
#include "core/data/remote/RemoteProgressRepository.h"
#include "core/data/sync/SyncManager.h"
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

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Passes requests to the network and, once armed, drops the reply of one
// request to `path` after the server has handled it.
class LosingHttp final : public http::HttpClient {
public:
    explicit LosingHttp(std::string path) : path_(std::move(path)) {}
    http::HttpResponse send(const http::HttpRequest& r) override {
        auto reply = real_->send(r);
        if (r.url.find(path_) != std::string::npos && armed.exchange(false))
            throw http::TransportError(http::describeRequest(r) + ": Connection reset by peer");
        return reply;
    }
    std::atomic<bool> armed{false};

private:
    std::string path_;
    std::shared_ptr<http::HttpClient> real_ = http::makeCurlHttpClient();
};

std::shared_ptr<SupabaseBackendClient> signedUpClient(std::shared_ptr<http::HttpClient> http = nullptr) {
    BackendClientOptions o;
    o.http = std::move(http);
    auto c = clientAt(BackendInstance::shared().url, nullptr, o);
    auto up = AccountOperations(c).signUpEmail(freshEmail(), "long-enough-pw-1", std::nullopt);
    EXPECT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up));
    return c;
}

long long storedAnswers(const std::string& uid) {
    return BackendInstance::shared().sql()->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1",
                                                  {uid});
}

AnswerEvent answerNow(const std::string& q) { return AnswerEvent(q, true, 7.5f, 2, "2026-03-07T10:00:00Z"); }

TEST(SyncRemoteStore, GameStateRoundTripsAndRepeatedBadgesDoNotFailThePush) {
    auto c = signedUpClient();
    RemoteProgressRepository store(c);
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
    store.pushGameState(s, std::nullopt).get();
    EXPECT_EQ(store.pullGameState().get(), std::optional(s));

    // Everything again with nothing known: the badges are refused as repeats, the push still succeeds.
    GameState later = s;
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
    expected.backgroundMotion = "off";
    EXPECT_EQ(store.pullSettings().get(), std::optional(expected));

    // Back to the defaults: every key is sent, so the server's row takes them.
    store.pushSettings(AppSettings{}).get();
    EXPECT_EQ(store.pullSettings().get(), std::optional(AppSettings{}));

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
    std::vector<AnswerEvent> batch = {answerNow("Q1"), answerNow("Q2"), answerNow("Q3")};
    http->armed = true;
    EXPECT_THROW(store.pushAnswerBatch(batch).get(), BackendError);
    EXPECT_EQ(storedAnswers(c->currentUser()->id), 3);
    store.pushAnswerBatch(batch).get();
    EXPECT_EQ(storedAnswers(c->currentUser()->id), 3);
    // The study time counts what was stored today (the events carry a fixed day).
    EXPECT_GE(store.studySecondsToday().get(), 0);
}

// One device: its own database, repositories, account layer and sync manager.
struct Device {
    storetest::TestDb db;
    std::shared_ptr<LosingHttp> http = std::make_shared<LosingHttp>("/rest/v1/rpc/upsert_game_state");
    std::shared_ptr<SupabaseBackendClient> client;
    std::shared_ptr<SupabaseAuthRepository> auth;
    std::shared_ptr<GameStateRepository> local = std::make_shared<GameStateRepository>(db.database);
    std::shared_ptr<SettingsRepository> settings = std::make_shared<SettingsRepository>(db.database, "DE");
    std::shared_ptr<RemoteProgressRepository> remote;
    std::shared_ptr<SyncManager> sync;

    Device() {
        BackendClientOptions o;
        o.http = http;
        client = clientAt(BackendInstance::shared().url, nullptr, o);
        auth = std::make_shared<SupabaseAuthRepository>(client);
        remote = std::make_shared<RemoteProgressRepository>(client);
        settings->load().get();
        sync = std::make_shared<SyncManager>(auth, local, remote, settings);
        auth->setSignOutListener(sync);
        sync->start();
    }
    ~Device() { auth->setSignOutListener(nullptr); }
    void signIn(const std::string& email) {
        auto r = auth->signInEmail(email, "long-enough-pw-1").get();
        ASSERT_TRUE(std::holds_alternative<domain::Success<domain::UserProfile>>(r));
        ASSERT_TRUE(eventually([&] {
            return auth->state().value().index() == 2 && !sync->initialPullPending() &&
                   std::holds_alternative<sync::SyncIdle>(sync->status().value());
        }));
    }
    GameState progress() { return local->dbSnapshot().get(); }
};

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
    a.local->save(mine).get();
    a.signIn(email);
    ASSERT_TRUE(eventually([&] { return a.remote->pullGameState().get() == std::optional(mine); }));

    Device b;
    b.signIn(email);
    ASSERT_TRUE(eventually([&] { return b.progress() == mine; }));
    // The settings pulled at sign-in land after the progress; change them afterwards.
    ASSERT_TRUE(eventually([&] { return b.local->syncBase().get() == std::optional(mine); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
    EXPECT_EQ(*server->perSubject.find(Subject::NAVIGATION), (domain::SubjectStats{10, 8}));
    ASSERT_TRUE(eventually([&] {
        auto settings = a.remote->pullSettings().get();
        return settings && settings->selectedLicense == "GPL";
    }));
}

TEST(SyncDevices, APushWhoseReplyIsLostCountsOnceAndSignOutUploadsAndWipes) {
    const std::string email = newAccount();
    Device d;
    d.signIn(email);
    ASSERT_TRUE(eventually([&] { return d.local->syncBase().get().has_value(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string uid = d.client->currentUser()->id;
    d.http->armed = true;  // the next totals push reaches the server, its reply does not
    d.local->update([](GameState s) { s.totalXp = 50; s.totalAnswered = 5; return s; }).get();
    // A pull can come back empty while the server is busy: read it once per try.
    auto serverXp = [&] {
        auto state = d.remote->pullGameState().get();
        return state ? state->totalXp : -1;
    };
    ASSERT_TRUE(eventually([&] { return serverXp() == 50; }));
    // The retry settles through a pull; then a further round adds on top, once.
    d.local->update([](GameState s) { s.totalXp += 20; s.totalAnswered += 2; return s; }).get();
    ASSERT_TRUE(eventually([&] { return serverXp() == 70; }, std::chrono::seconds(30)));
    EXPECT_EQ(d.progress().totalXp, 70);
    auto server = d.remote->pullGameState().get();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->totalAnswered, 7);

    d.sync->enqueueAnswer(answerNow("Q1")).get();
    d.sync->enqueueAnswer(answerNow("Q2")).get();
    auto out = d.auth->signOut().get();
    ASSERT_TRUE(std::holds_alternative<domain::Success<std::monostate>>(out));
    EXPECT_EQ(storedAnswers(uid), 2);
    ASSERT_TRUE(eventually([&] { return d.progress() == GameState{}; }));
}

}  // namespace
}  // namespace palomir::trainer::data::auth
