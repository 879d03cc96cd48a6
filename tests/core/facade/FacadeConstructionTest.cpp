/*
 * Tests what the app object builds at start and how it behaves when parts of its surroundings are
 * absent or broken. Without a usable backend configuration the remote parts are null while the
 * local database keeps working. With one, the parts are connected to each other, and a guest
 * manager can be added once. Other tests prepare a database file first and then construct the app
 * on it, to check consent, pruning of old history, and the handling of unreadable or damaged
 * files, which must keep their bytes.
 */
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/db/SqlError.h"
#include "core/util/IsoTime.h"
#include "tests/core/facade/FacadeFixture.h"

namespace facade_test {
namespace {

class FacadeConstruction : public FacadeFixture {};

// Reads in binary mode so that comparing two results compares the exact file contents.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(FacadeConstruction, WithoutBackendEveryBackendPartIsAbsentAndTheCoreStillWorks) {
    struct Case {
        const char* name;
        std::optional<auth::SupabaseConfig> config;
    };
    const std::vector<Case> cases = {
        {"no configuration", std::nullopt},
        {"empty configuration", auth::SupabaseConfig{"", ""}},
        {"address without key", auth::SupabaseConfig{"http://127.0.0.1:1", ""}},
        // A configuration that cannot be used starts offline instead of failing the start.
        {"address with a service path", auth::SupabaseConfig{"http://127.0.0.1:1/rest/v1", "anon-key"}},
        {"key with a line break", auth::SupabaseConfig{"http://127.0.0.1:1", "anon-key\r\nX-Injected: 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = offline(c.config);
        EXPECT_EQ(app->authRepository(), nullptr);
        EXPECT_EQ(app->remoteProgressRepository(), nullptr);
        EXPECT_EQ(app->communityRepository(), nullptr);
        EXPECT_EQ(app->catalogInfoRepository(), nullptr);
        EXPECT_EQ(app->fetchRemoteQuestions(), nullptr);
        EXPECT_EQ(app->syncManager(), nullptr);
        // Installing a store has no effect without a backend; the manager stays null instead of
        // being created in a half-working state.
        app->installGuestCredentialStore(std::make_shared<MemoryStore>());
        EXPECT_EQ(app->guestAccountManager(), nullptr);
        ASSERT_NE(app->profilFeed(), nullptr);
        EXPECT_EQ(app->profilFeed()->community(), nullptr);

        // The pointers have different types, so they are cast to const void* to fit into one list.
        for (auto* p : {static_cast<const void*>(app->database().get()), static_cast<const void*>(app->loadQuestions().get()),
                        static_cast<const void*>(app->startRound().get()), static_cast<const void*>(app->radioAreas().get()),
                        static_cast<const void*>(app->endRound().get()), static_cast<const void*>(app->buyTheme().get()),
                        static_cast<const void*>(app->settingsRepository().get())})
            EXPECT_NE(p, nullptr);

        EXPECT_EQ(app->anzeigeName().value(), std::nullopt);
        // The refresh must still complete, otherwise get() would block here.
        app->refreshMyProfile().get();
        EXPECT_EQ(app->myProfile().value(), std::nullopt);
        EXPECT_EQ(app->ensureCommunityAccount().get(),
                  auth::GuestAccountResult{auth::guest::Failed{"guest_accounts_unavailable"}});
        // The local database works: the seed loads.
        EXPECT_EQ(app->loadQuestions()->invoke(false).get(), 9);
        EXPECT_EQ(app->questionRepository()->count().get(), 9);
        // The app is released before its file is deleted, so the next case starts with a new
        // database and not with one still in use.
        app.reset();
        std::filesystem::remove(dbPath());
    }
}

TEST_F(FacadeConstruction, DefaultLanguageComesFromTheDevice) {
    auto app = offline();
    EXPECT_EQ(app->settingsRepository()->load().get().displayLanguage, "DE");
}

TEST_F(FacadeConstruction, ConsentIsOnOnlyForTheExactTextTrue) {
    struct Case {
        std::optional<std::string> stored;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"true", true}, {"True", false}, {"1", false}, {"false", false}, {std::nullopt, false}, {" true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(no row)"));
        // Each case needs its own file, and the row has to be stored before construction because
        // the consent is read during start-up.
        std::filesystem::remove(dbPath());
        if (c.stored) storeSetting("analytics_consent", *c.stored);
        analytics = std::make_shared<RecordingAnalytics>();
        auto app = offline();
        EXPECT_EQ(app->analyticsConsent().value(), c.expected);
        std::lock_guard lock(analytics->mutex);
        // Exactly one call is expected, also when consent is off, so analytics is told the state
        // explicitly in both cases.
        EXPECT_EQ(analytics->enabledCalls, std::vector<bool>{c.expected});
    }
}

TEST_F(FacadeConstruction, StartUpPrunesHistoryOlderThan400Days) {
    using namespace std::chrono;
    const auto now = clock->now();
    {
        // The inner scope releases this driver and database before the app opens the same file.
        auto driver = factory().createDriver();
        auto database = db::PalomirDatabase::invoke(driver);
        auto& q = database->palomirDatabaseQueries();
        // 401 and 399 days lie on either side of the limit, so the test doesn't depend on how
        // exactly 400 days is treated.
        q.recordAnswer("old", 1, formatIsoInstant(floor<seconds>(now - days{401})));
        q.recordAnswer("edge-in", 1, formatIsoInstant(floor<seconds>(now - days{399})));
        q.recordAnswer("fresh", 0, formatIsoInstant(floor<seconds>(now - hours{1})));
    }
    auto app = offline();
    // The count is polled because pruning may finish after the constructor has returned.
    ASSERT_TRUE(eventually([&] { return app->statsRepository()->historyCount().get() == 2; }));
    auto ids = app->gameStateRepository()->recentlyAnsweredIds(10).get();
    // Sorting keeps the check independent of the order in which the ids are returned.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"edge-in", "fresh"}));
}

TEST_F(FacadeConstruction, BadDatabaseFileFailsWithOneClearErrorAndStaysUntouched) {
    struct Case {
        const char* name;
        // The function returns void because ASSERT macros need that; a failed one leaves only this
        // function, not the test.
        std::function<void(const std::string&)> make;
        const char* reason;  // part of SQLite's or the version check's message
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [](const std::string& path) {
             std::ofstream out(path, std::ios::binary);
             // The bytes follow a fixed pattern, starting 11, 48, 85, so each run gets the same
             // file, and it lacks the SQLite header text.
             for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 37 + 11) & 0xff));
         },
         "not a database"},
        {"newer schema version",
         [](const std::string& path) {
             sqlite3* h = nullptr;
             ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
             // The table makes SQLite write a real, valid file, so only the version number can be
             // the cause of the refusal.
             ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE Later(x); PRAGMA user_version = 7;", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(h);
         },
         "newer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the whole directory also removes side files that the previous case could have
        // left next to the database.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        c.make(dbPath());
        const std::string before = readBytes(dbPath());
        try {
            offline();
            ADD_FAILURE() << "construction succeeded";
        } catch (const db::DatabaseOpenError& e) {
            const std::string what = e.what();
            // The message must name the file as well as the reason, so that a user can find what
            // failed to open.
            EXPECT_NE(what.find(dbPath()), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
        EXPECT_EQ(readBytes(dbPath()), before);
        {
            std::lock_guard lock(analytics->mutex);
            // No call may have been recorded, which shows that the failed start never got as far
            // as setting the analytics state.
            EXPECT_TRUE(analytics->enabledCalls.empty());
        }
    }
}

TEST_F(FacadeConstruction, WithBackendEveryPartIsWiredAndTheSyncManagerRuns) {
    Backend b;
    auto app = online(b);
    ASSERT_NE(app->authRepository(), nullptr);
    EXPECT_NE(app->remoteProgressRepository(), nullptr);
    EXPECT_EQ(app->communityRepository(), b.community);
    EXPECT_NE(app->catalogInfoRepository(), nullptr);
    EXPECT_NE(app->fetchRemoteQuestions(), nullptr);
    ASSERT_NE(app->syncManager(), nullptr);
    // Started: its account watcher has settled the signed-out state.
    EXPECT_TRUE(eventually([&] { return !app->syncManager()->initialPullPending(); }));
    EXPECT_EQ(app->profilFeed()->community(), b.community);
    // The listener can be read only on the concrete type, so the interface pointer is cast down
    // first.
    auto supa = std::dynamic_pointer_cast<auth::SupabaseAuthRepository>(app->authRepository());
    ASSERT_NE(supa, nullptr);
    EXPECT_EQ(supa->signOutListener(), app->syncManager());
    EXPECT_EQ(app->guestAccountManager(), nullptr);
}

TEST_F(FacadeConstruction, GuestManagerInstallsOnceAndIsWiredOnce) {
    Backend b;
    auto app = online(b);
    auto supa = std::dynamic_pointer_cast<auth::SupabaseAuthRepository>(app->authRepository());
    app->installGuestCredentialStore(std::make_shared<MemoryStore>());
    app->installGuestCredentialStore(std::make_shared<MemoryStore>());
    ASSERT_EQ(b.managers.size(), 2u);  // the second is built and dropped
    EXPECT_EQ(app->guestAccountManager(), b.managers[0]);

    // Calling the listener directly stands in for a deleted account and shows which manager it is
    // connected to.
    supa->accountDeletedListener()("user-1", std::nullopt);
    EXPECT_EQ(b.managers[0]->deletedCalls.load(), 1);
    EXPECT_EQ(b.managers[1]->deletedCalls.load(), 0);
    ASSERT_TRUE(eventually([&] { return b.managers[0]->observeCalls.load() == 1; }));
    // After the first call the test waits a little longer, so that a second, late call would be
    // counted and fail the next line.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(b.managers[0]->observeCalls.load(), 1);
    EXPECT_EQ(b.managers[1]->observeCalls.load(), 0);

    // The owner query reads who owns local progress.
    EXPECT_EQ(b.managers[0]->owner()().get(), std::nullopt);
    app->gameStateRepository()->claimOwner("user-9").get();
    EXPECT_EQ(b.managers[0]->owner()().get(), std::optional<std::string>("user-9"));
}

TEST_F(FacadeConstruction, ConcurrentInstallsKeepExactlyOneManager) {
    Backend b;
    auto app = online(b);
    std::vector<std::thread> threads;
    std::mutex m;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { app->installGuestCredentialStore(std::make_shared<MemoryStore>()); });
    // The managers may be read only after the joins, since the threads can still be adding to the
    // list before that.
    for (auto& t : threads) t.join();
    auto installed = app->guestAccountManager();
    ASSERT_NE(installed, nullptr);
    ASSERT_TRUE(eventually([&] {
        int observed = 0;
        for (auto& mgr : b.managers) observed += mgr->observeCalls.load();
        return observed == 1;
    }));
    // The total could also be 1 if a dropped manager were the one observing, so each manager is
    // checked against the installed one.
    for (auto& mgr : b.managers) EXPECT_EQ(mgr->observeCalls.load(), mgr == installed ? 1 : 0);
}

TEST_F(FacadeConstruction, DefaultBackendServicesBuildAndAnswerWithoutANetwork) {
    // Only the clock is set, so the app builds its own backend services. The configured address is
    // on the local machine, so the test needs no network.
    PalomirAppOptions options;
    options.clock = clock;
    PalomirApp app(factory(), std::make_shared<data::FallbackQuestionSeedSource>(),
                   auth::SupabaseConfig{"http://127.0.0.1:1", "anon-key"}, "desktop", "host", std::nullopt, analytics,
                   options);
    ASSERT_NE(app.syncManager(), nullptr);
    EXPECT_EQ(app.ensureCommunityAccount().get(),
              auth::GuestAccountResult{auth::guest::Failed{"guest_accounts_unavailable"}});
    app.installGuestCredentialStore(std::make_shared<MemoryStore>());
    ASSERT_NE(app.guestAccountManager(), nullptr);
    // With a manager the guest creation is tried, and an unreachable server is a network failure.
    EXPECT_EQ(app.ensureCommunityAccount().get(), auth::GuestAccountResult{auth::guest::Failed{"network"}});
    app.refreshMyProfile().get();
    EXPECT_EQ(app.myProfile().value(), std::nullopt);
    // A failed fetch shows up as an empty result, not as an exception.
    EXPECT_EQ(app.fetchRemoteQuestions()->invoke().get(), std::nullopt);
}

// The last page cut off, as a crash on a full disk can leave it; the page
// count in the header agrees with the shorter file, so it still opens.
void cutLastPage(const std::string& path) {
    // A page is 4096 bytes here. A file of 40960 bytes shrinks to 36864, and the count becomes 9.
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size - 4096);
    const auto pages = static_cast<std::uint32_t>((size - 4096) / 4096);
    // SQLite keeps the page count in its header as four bytes, highest first, starting at byte 28.
    // 9 pages are written as 0, 0, 0, 9.
    const char count[4] = {char(pages >> 24), char(pages >> 16), char(pages >> 8), char(pages)};
    // Opening for both reading and writing keeps the existing contents; output mode alone would
    // empty the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(28);
    f.write(count, 4);
}

TEST_F(FacadeConstruction, DamagedFileFoundByTheCheckStopsEveryWriteAndStaysAsItIs) {
    // Once as the app leaves its file (WAL), once as a copy in the rollback
    // journal mode, whose header the switch to WAL would rewrite.
    for (bool rollbackJournal : {false, true}) {
        SCOPED_TRACE(rollbackJournal ? "rollback journal" : "WAL");
        // The side files go too, because a log left from the previous round doesn't belong to the
        // new database.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dbPath() + suffix);
        {
            // The app must be gone before the file is changed from outside, so it lives only in
            // this scope.
            auto app = offline();
            app->loadQuestions()->invoke(false).get();
            // 400 answers make the file grow over several pages, so cutting the last one removes
            // real content.
            for (int i = 0; i < 400; ++i) app->gameStateRepository()->recordAnswer("q" + std::to_string(i), i % 2 == 0).get();
            EXPECT_EQ(app->checkDatabase().get(), std::nullopt) << "a sound file passes";
        }
        if (rollbackJournal) {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(dbPath().c_str(), &raw), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        cutLastPage(dbPath());
        const std::string before = readBytes(dbPath());
        // Byte 18 of the SQLite header is 1 for a rollback journal and 2 for WAL. Checking it
        // confirms that each round really starts in the mode it is meant to test.
        ASSERT_EQ(before[18], rollbackJournal ? 1 : 2);
        auto app = offline();
        // The check has to run before the writes below, as its finding is what makes them fail.
        auto problem = app->checkDatabase().get();
        ASSERT_TRUE(problem);
        EXPECT_FALSE(problem->empty());
        EXPECT_THROW(app->gameStateRepository()->recordAnswer("late", true).get(), db::DatabaseCorruptError);
        EXPECT_THROW(app->gameStateRepository()->save(domain::GameState{}).get(), db::DatabaseCorruptError);
        // What is still readable can be read.
        EXPECT_NO_THROW(app->gameStateRepository()->snapshot().get());
        // Closing comes before the comparison, so anything written during shutdown would be
        // noticed as well.
        app.reset();
        const std::string after = readBytes(dbPath());
        ASSERT_EQ(after.size(), before.size());
        // The 100 header bytes are compared singly to name the one that changed. The rest is
        // compared as one bool, which keeps a failure from printing the whole file.
        for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(after[i], before[i]) << "header byte " << i;
        EXPECT_TRUE(after == before);
    }
}

}  // namespace
}  // namespace facade_test
