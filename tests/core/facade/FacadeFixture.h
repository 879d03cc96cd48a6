/*
 * Builds an app facade on a temporary database file, with a fixed clock and fakes for analytics
 * and the backend, so tests can drive it without a network. A test calls offline() for a facade
 * without a backend configuration, or online() with a Backend whose pointers are filled in as the
 * facade asks the factories for its services. The test then sets state on those fakes, calls the
 * facade and reads the counters or recorded calls. Facades of one test share the directory, clock
 * and current analytics recorder, so a second facade sees what the first one stored.
 */
#pragma once
#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/data/PalomirApp.h"
#include "core/data/catalog/QuestionSeedSource.h"

namespace facade_test {

using namespace palomir::trainer;
namespace auth = data::auth;
namespace community = data::community;
using namespace std::chrono_literals;

// Polls until `done` holds; the minute only ends a wait for a state that
// never comes.
inline bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last check, because the state may have been reached during the final sleep.
    return done();
}

class RecordingAnalytics final : public analytics::AnalyticsPort {
public:
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params) override {
        std::lock_guard lock(mutex);
        events.emplace_back(name, params);
    }
    void setCollectionEnabled(bool enabled) override {
        std::lock_guard lock(mutex);
        enabledCalls.push_back(enabled);
    }
    // Guards both vectors. Tests hold it while reading them and must not call the facade under it:
    // the port methods take the same non-recursive lock.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
    std::vector<bool> enabledCalls;
};

// A client whose backend calls all fail, while session status and user are whatever the test sets.
class FakeClient final : public auth::SupabaseClient {
public:
    explicit FakeClient(auth::SupabaseConfig c) : status(auth::SessionStatus::NotAuthenticated), config_(std::move(c)) {}
    const auth::SupabaseConfig& config() const override { return config_; }
    const async::StateValue<auth::SessionStatus>& sessionStatus() const override { return status; }
    std::optional<auth::SessionUser> currentUser() const override {
        std::lock_guard lock(mutex);
        return user;
    }
    // The name is recorded before the call fails, so rpcCount also sees calls that gave no result.
    async::Future<Json> rpc(std::string name, Json) override {
        {
            std::lock_guard lock(mutex);
            rpcNames.push_back(name);
        }
        return fail();
    }
    int rpcCount(const std::string& name) const {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(rpcNames.begin(), rpcNames.end(), name));
    }
    async::Future<Json> select(std::string, QueryParams) override { return fail(); }

    // The user is stored before the status changes, so whoever reacts to Authenticated already
    // finds it through currentUser(). The lock is released first, because such a reaction may take
    // the same mutex.
    void signIn(std::string id, std::optional<std::string> email) {
        {
            std::lock_guard lock(mutex);
            user = auth::SessionUser{std::move(id), std::move(email)};
        }
        status.set(auth::SessionStatus::Authenticated);
    }

    async::StateValue<auth::SessionStatus> status;
    // Mutable because the const readers currentUser() and rpcCount() lock it too.
    mutable std::mutex mutex;
    std::optional<auth::SessionUser> user;
    std::vector<std::string> rpcNames;

private:
    // Returns a future that already holds the error, so the caller meets the BackendError on get()
    // and not at the call itself.
    static async::Future<Json> fail() {
        async::Promise<Json> p;
        p.setError(std::make_exception_ptr(auth::BackendError("offline")));
        return p.future();
    }
    auth::SupabaseConfig config_;
};

// An account layer whose state the test sets.
class FakeAuth final : public auth::AuthRepository {
public:
    const async::StateValue<domain::AuthState>& state() const override {
        // Counts reads of the state, which online() uses to tell how far the facade's start has
        // come.
        ++stateCalls;
        return state_;
    }
    async::Future<std::optional<domain::UserProfile>> currentProfile() override {
        return async::readyFuture(std::optional<domain::UserProfile>{});
    }
    async::StateValue<domain::AuthState> state_{domain::Unauthenticated{}};
    mutable std::atomic<int> stateCalls{0};
};

// Serves one stored profile and can be told to fail either call. The counters go up before the
// failure check, so failed calls count as well.
class FakeCommunity final : public community::CommunityRepository {
public:
    explicit FakeCommunity(std::shared_ptr<auth::SupabaseClient> c) : CommunityRepository(std::move(c)) {}
    async::Future<std::optional<community::MyProfile>> getMyProfile() override {
        ++profileCalls;
        std::lock_guard lock(mutex);
        if (failProfile) {
            async::Promise<std::optional<community::MyProfile>> p;
            p.setError(std::make_exception_ptr(std::runtime_error("boom")));
            return p.future();
        }
        return async::readyFuture(profile);
    }
    async::Future<std::optional<std::string>> ensureMyPilotName() override {
        ++pilotNameCalls;
        std::lock_guard lock(mutex);
        if (failPilotName) {
            async::Promise<std::optional<std::string>> p;
            p.setError(std::make_exception_ptr(std::runtime_error("boom")));
            return p.future();
        }
        // The name also goes into the stored profile, so the next getMyProfile() returns it.
        // Without a stored profile the name is returned but nothing is kept.
        if (profile) profile->username = "Pilot-4711";
        return async::readyFuture(std::optional<std::string>("Pilot-4711"));
    }
    void setProfile(std::optional<community::MyProfile> p) {
        std::lock_guard lock(mutex);
        profile = std::move(p);
    }

    std::mutex mutex;
    std::optional<community::MyProfile> profile;
    bool failProfile = false;
    bool failPilotName = false;
    std::atomic<int> profileCalls{0};
    std::atomic<int> pilotNameCalls{0};
};

// Answers with a preset result and counts the calls. It leaves the session alone, so a test that
// wants a signed-in user must set one on the client.
class FakeGuestManager final : public auth::GuestAccountManager {
public:
    FakeGuestManager(std::shared_ptr<auth::SupabaseClient> c, std::shared_ptr<auth::GuestCredentialStore> s,
                     OwnerQuery owner)
        : GuestAccountManager(std::move(c), std::move(s), std::move(owner)) {}
    async::Future<auth::GuestAccountResult> ensureAccountFor(auth::AnlageZweck) override {
        ++ensureCalls;
        return async::readyFuture(result);
    }
    void anschliessen(const std::string&, const std::optional<std::string>&) override { ++deletedCalls; }
    async::Subscription beobachte(const async::StateValue<domain::AuthState>&) override {
        ++observeCalls;
        // The state is not observed, so cancelling this subscription has nothing to undo.
        return async::Subscription([] {});
    }
    OwnerQuery& owner() { return ownerQuery_; }

    // Returned by ensureAccountFor(); set it before the facade asks for an account.
    auth::GuestAccountResult result = auth::guest::CreatedGuest{};
    std::atomic<int> ensureCalls{0};
    std::atomic<int> deletedCalls{0};
    std::atomic<int> observeCalls{0};
};

// Accepts writes but keeps nothing: a read after a write still gives no value.
class MemoryStore final : public auth::GuestCredentialStore {
public:
    async::Future<void> clear() override { return async::readyFuture(); }
    async::Future<std::optional<std::string>> read() override {
        return async::readyFuture(std::optional<std::string>{});
    }
    async::Future<void> write(std::string) override { return async::readyFuture(); }
};

// The fakes one facade was built with.
struct Backend {
    // Null until online() has run the matching factory. The factories capture the Backend by
    // reference, so it has to be declared before the facade and outlive it.
    std::shared_ptr<FakeClient> client;
    std::shared_ptr<FakeAuth> auth;  // only with useFakeAuth
    std::shared_ptr<FakeCommunity> community;
    std::vector<std::shared_ptr<FakeGuestManager>> managers;
    std::mutex managersLock;  // installs may run on several threads at once
    // Read once while online() sets up the factories, so it must be set before that call.
    bool useFakeAuth = false;
};

class FacadeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel test processes apart. Removing the directory
        // first clears what an aborted run with the same id may have left.
        dir = std::filesystem::temp_directory_path() /
              ("brevanto-facade-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        clock = std::make_shared<FixedClock>(std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} + 10h);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    data::DriverFactory factory() const { return data::DriverFactory("palomir.db", dir.string()); }
    std::string dbPath() const { return (dir / "palomir.db").string(); }

    // Calling it again within a test opens the same database file, which is how a restart is
    // played through.
    std::unique_ptr<PalomirApp> offline(std::optional<auth::SupabaseConfig> config = std::nullopt) {
        PalomirAppOptions options;
        options.clock = clock;
        return std::make_unique<PalomirApp>(factory(), std::make_shared<data::FallbackQuestionSeedSource>(), config,
                                            "desktop", "test-host", "de-DE", analytics, options);
    }

    // A facade with a backend configuration whose services are fakes.
    std::unique_ptr<PalomirApp> online(Backend& b) {
        PalomirAppOptions options;
        options.clock = clock;
        options.backend.client = [&b](const auth::SupabaseConfig& c) {
            b.client = std::make_shared<FakeClient>(c);
            return b.client;
        };
        // Without the flag no factory is set here, and the facade uses its own account repository
        // on top of the fake client.
        if (b.useFakeAuth) {
            options.backend.authRepository = [&b](BackendFactories::Client) {
                b.auth = std::make_shared<FakeAuth>();
                return b.auth;
            };
        }
        options.backend.communityRepository = [&b](BackendFactories::Client c) {
            b.community = std::make_shared<FakeCommunity>(c);
            return b.community;
        };
        options.backend.guestAccountManager = [&b](BackendFactories::Client c,
                                                   std::shared_ptr<auth::GuestCredentialStore> s,
                                                   auth::GuestAccountManager::OwnerQuery o) {
            auto m = std::make_shared<FakeGuestManager>(c, s, o);
            std::lock_guard<std::mutex> lock(b.managersLock);
            b.managers.push_back(m);
            return m;
        };
        auto app = std::make_unique<PalomirApp>(factory(), std::make_shared<data::FallbackQuestionSeedSource>(),
                                                auth::SupabaseConfig{"http://127.0.0.1:1", "anon-key"}, "desktop",
                                                "test-host", "en-GB", analytics, options);
        if (b.auth) {
            // Let the sign-in watcher take its first state before the test
            // sets a profile of its own (once by the display name, once by it).
            EXPECT_TRUE(eventually([&] { return b.auth->stateCalls.load() >= 2; }));
            // The second read only shows that the state was fetched; the pause gives the watcher
            // time to act on it.
            std::this_thread::sleep_for(20ms);
        }
        return app;
    }

    // Writes a settings row before any facade opens the file.
    void storeSetting(const std::string& key, const std::string& value) {
        auto driver = factory().createDriver();
        auto database = db::PalomirDatabase::invoke(driver);
        database->palomirDatabaseQueries().upsertSetting(key, value);
    }

    std::filesystem::path dir;
    std::shared_ptr<FixedClock> clock;
    // Handed to a facade when it is built. Replacing it affects later facades only, so a test can
    // record a second one separately.
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};

}  // namespace facade_test
