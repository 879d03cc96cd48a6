// The facade destroyed while its background jobs still run: every future
// started before completes, with the value a living facade gives, and the
// writes among them are stored.
#include <functional>
#include <future>

#include "core/design/BrandTokens.h"
#include "core/usecase/Chain.h"
#include "tests/core/facade/FacadeFixture.h"

namespace facade_test {
namespace {

// The expected counts in the tests come from this number and the next. All 6000 radio questions
// share one subject and one licence, while the 2000 pilot questions spread over eight subjects,
// 250 each.
constexpr int kRadioQuestions = 6000;
constexpr int kPilotQuestions = 2000;

// The texts copy `id` before the last line moves it into the question, so the order has to stay:
// text built after the move could lack the id. Each language map gets the same four answers, of
// which only the first carries the id.
domain::Question teardownQuestion(std::string id, domain::Subject subject, std::string license) {
    domain::Translations t;
    t.put("DE", domain::QuestionText{"Frage " + id, {"A " + id, "B", "C", "D"}});
    t.put("EN", domain::QuestionText{"Question " + id, {"A " + id, "B", "C", "D"}});
    return domain::Question(std::move(id), subject, 1, std::move(t), {std::move(license)});
}

// Radio ids are numbers counted up from `BZF_BASE` + 1 and pilot ids run from "p-0" to "p-1999",
// so the two groups cannot collide. The "answer" case further down relies on "p-1" being among
// them.
std::vector<domain::Question> largeCatalogue() {
    std::vector<domain::Question> qs;
    for (int i = 1; i <= kRadioQuestions; ++i)
        qs.push_back(teardownQuestion(std::to_string(domain::RadioAreas::BZF_BASE + i),
                                      domain::Subject::COMMUNICATION, "BZF_I"));
    // `i % 8` walks through the enum values 0 to 7. COMMUNICATION must not be one of them, because
    // the "subject count" case expects that subject to hold the radio questions alone.
    for (int i = 0; i < kPilotQuestions; ++i)
        qs.push_back(teardownQuestion("p-" + std::to_string(i), static_cast<domain::Subject>(i % 8), "PPL_A"));
    return qs;
}

// Waits for `f` up to `limit`; false when it never completed.
template <class T>
bool completes(const async::Future<T>& f, std::chrono::milliseconds limit = 60s) {
    // The callback owns the promise together with this function. After a timeout this function has
    // returned, and a job that completes later still sets a promise that exists; one on the stack
    // would be gone by then.
    auto done = std::make_shared<std::promise<void>>();
    auto ready = done->get_future();
    f.onComplete([done](const async::Outcome<T>&) { done->set_value(); });
    // A failed job counts as completed too, since the callback ignores the outcome. Whether the
    // value is right shows only in the `get()` that callers do afterwards.
    return ready.wait_for(limit) == std::future_status::ready;
}

// The outcome of a job as text: what `show` makes of the value, or the failure.
template <class T, class F>
async::Future<std::string> described(const async::Future<T>& f, F show) {
    // Turning each outcome into text gives jobs with different result types one future type, so
    // they fit into one vector. A failure becomes a readable mismatch instead of an exception that
    // ends the test.
    return usecase::chain::always(f, [show](const async::Outcome<T>& o) -> std::string {
        try {
            if constexpr (std::is_void_v<T>) {
                // There is no value to show here; the call is made so that a failed outcome throws
                // into the catch below.
                o.value();
                return show();
            } else {
                return show(o.value());
            }
        } catch (const std::exception& e) {
            return std::string("failed: ") + e.what();
        }
    });
}

// One seeded database for the whole program: seeding thousands of questions
// per test would dwarf the jobs under test.
class FacadeTeardown : public ::testing::Test {
protected:
    static const std::filesystem::path& seededDir() {
        // Built once, on the first call, and shared by the tests of this fixture. The process id
        // in the name keeps parallel runs apart, and the directory is emptied first in case an
        // earlier process with the same id left one behind.
        static const std::filesystem::path dir = [] {
            auto d = std::filesystem::temp_directory_path() / ("brevanto-teardown-" + std::to_string(::getpid()));
            std::filesystem::remove_all(d);
            std::filesystem::create_directories(d);
            PalomirApp app(data::DriverFactory("palomir.db", d.string()),
                           std::make_shared<data::FallbackQuestionSeedSource>(), std::nullopt, "desktop", "test-host",
                           "de-DE", nullptr);
            // The `get()` holds the lambda until the catalogue is written; only then does the
            // seeding facade go out of scope and the path get handed out.
            app.questionRepository()->replaceAll(largeCatalogue()).get();
            return d;
        }();
        // Declared after `dir` on purpose: statics are destroyed in reverse order, so the path
        // still exists when this destructor removes the directory at program end.
        static const struct Cleanup {
            ~Cleanup() { std::filesystem::remove_all(dir); }
        } cleanup;
        return dir;
    }

    // Each call builds a new facade over the same database file, so what one facade stores is
    // there for the next, also across tests.
    std::unique_ptr<PalomirApp> open() {
        PalomirAppOptions options;
        options.clock = clock;
        return std::make_unique<PalomirApp>(data::DriverFactory("palomir.db", seededDir().string()),
                                            std::make_shared<data::FallbackQuestionSeedSource>(), std::nullopt,
                                            "desktop", "test-host", "de-DE", nullptr, options);
    }

    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} + 10h);
};

TEST_F(FacadeTeardown, RadioAreasOfALargeCatalogueOutliveTheFacade) {
    // The temporary facade lives until the end of this statement, so this reference value comes
    // from a job whose facade was there throughout.
    const auto expected = open()->radioAreas()->invoke("BZF_I").get();
    ASSERT_EQ(expected.total, kRadioQuestions);
    // How far the job has come when the facade goes differs from run to run; ten rounds give the
    // teardown a chance to meet it queued, running or finished.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto app = open();
        auto katalog = app->radioAreas()->invoke("BZF_I");
        app.reset();
        // Checked before `get()`, so a job that was lost fails the test after the limit instead of
        // blocking it forever.
        ASSERT_TRUE(completes(katalog));
        EXPECT_EQ(katalog.get(), expected);
    }
}

TEST_F(FacadeTeardown, EveryJobStartedBeforeTheTeardownCompletesAndKeepsItsWrites) {
    const domain::RoundConfig config{30, 10, 3, domain::RoundMode::LEARN};
    const auto count = [](const auto& v) { return std::to_string(v.size()); };
    // Takes any arguments or none, so it serves jobs with and without a value. It proves only that
    // the job did not fail, not what it returned.
    const auto ok = [](const auto&...) { return std::string("ok"); };

    auto app = open();
    // Earlier tests may have written to the shared database, so the checks at the end compare
    // against these counts instead of fixed numbers.
    const auto before = app->gameStateRepository()->snapshot().get();
    const auto historyBefore = app->statsRepository()->historyCount().get();
    // A played round of three answers over stored questions, with a fifty-fifty left.
    domain::RoundState played = app->startRound()->invoke(domain::Subject::NAVIGATION, config, "PPL_A").get();
    // Index, score and log are set by hand and have to agree: three questions passed, three log
    // entries, two of them true. The "end round" case reads the 3 back as `answered`.
    played.index = 3;
    played.correct = 2;
    played.answerLog = {true, false, true};
    played.roundPowerUps = played.roundPowerUps.adjusted(domain::PowerUpKind::FIFTY, 1);
    // Copied after the power-up was added, so it owns a fifty-fifty as well. Going back to index 0
    // with an empty log makes its first question an open one to use it on.
    domain::RoundState fresh = played;
    fresh.index = 0;
    fresh.answerLog.clear();
    app.reset();

    struct Case {
        const char* name;
        // The facade is passed in, not captured, so the table can be built while none is open. The
        // lambdas do capture `config`, `played`, `fresh` and the helpers by reference; these
        // locals must outlive the jobs, whose results are turned into text after the teardown.
        std::function<async::Future<std::string>(PalomirApp&)> start;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"radio areas BZF", [&](PalomirApp& a) {
             return described(a.radioAreas()->invoke("BZF_I"), [](const auto& k) { return std::to_string(k.total); });
         }, std::to_string(kRadioQuestions)},
        {"radio areas AZF (none stored)", [&](PalomirApp& a) {
             return described(a.radioAreas()->invoke("AZF"), [](const auto& k) { return std::to_string(k.total); });
         }, "0"},
        {"subject round", [&](PalomirApp& a) {
             return described(a.startRound()->invoke(domain::Subject::METEOROLOGY, config, "PPL_A"),
                              [&](const auto& r) { return count(r.questions); });
         }, "10"},
        {"mixed flight", [&](PalomirApp& a) {
             return described(a.startRound()->invoke(std::nullopt, config, "PPL_A"),
                              [&](const auto& r) { return count(r.questions); });
         }, "10"},
        {"radio round", [&](PalomirApp& a) {
             return described(a.startRound()->forRadioArea("basics", "BZF_I", config),
                              [&](const auto& r) { return count(r.questions); });
         }, "10"},
        {"catalogue check", [&](PalomirApp& a) {
             return described(a.loadQuestions()->invoke(false), [](std::int32_t n) { return std::to_string(n); });
         }, std::to_string(kRadioQuestions + kPilotQuestions)},
        {"end round", [&](PalomirApp& a) {
             return described(a.endRound()->invoke(played), [](const auto& r) { return std::to_string(r.answered); });
         }, "3"},
        {"fifty-fifty", [&](PalomirApp& a) {
             return described(a.usePowerUp()->invoke(fresh, domain::PowerUpKind::FIFTY),
                              [&](const auto& r) { return count(r.eliminated); });
         }, "2"},
        {"buy power-up", [&](PalomirApp& a) { return described(a.buyPowerUp()->invoke(domain::PowerUpKind::FIFTY), ok); },
         "ok"},
        {"buy theme", [&](PalomirApp& a) { return described(a.buyTheme()->invoke(design::BrandTokens::Themes::Stealth().id), ok); }, "ok"},
        {"streak", [&](PalomirApp& a) { return described(a.touchDailyStreakNow(), ok); }, "ok"},
        {"answer", [&](PalomirApp& a) {
             return described(a.gameStateRepository()->recordAnswer("p-1", false), ok);
         }, "ok"},
        {"activity", [&](PalomirApp& a) { return described(a.statsRepository()->activity(30), ok); }, "ok"},
        {"coverage", [&](PalomirApp& a) {
             return described(a.statsRepository()->coverage(std::string("PPL_A")), ok);
         }, "ok"},
        {"subject count", [&](PalomirApp& a) {
             return described(a.questionRepository()->bySubject(domain::Subject::COMMUNICATION), count);
         }, std::to_string(kRadioQuestions)},
        {"settings", [&](PalomirApp& a) { return described(a.settingsRepository()->load(), ok); }, "ok"},
    };

    app = open();
    std::vector<async::Future<std::string>> started;
    // Every job is started before any is waited for, so the reset below meets many of them
    // unfinished. `started[i]` belongs to `cases[i]`, which the loop after it depends on.
    for (const auto& c : cases) started.push_back(c.start(*app));
    app.reset();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(completes(started[i]));
        EXPECT_EQ(started[i].get(), cases[i].expected);
    }

    // A new facade has to read the file, so these checks see what was stored and not what the old
    // one held in memory. The answer total rises by the three of the played round, and the history
    // by that one round.
    auto reopened = open();
    EXPECT_EQ(reopened->gameStateRepository()->snapshot().get().totalAnswered, before.totalAnswered + 3);
    EXPECT_EQ(reopened->statsRepository()->historyCount().get(), historyBefore + 1);
}

// Quitting right after launch finds the key warm-up queued or reading; the
// teardown stops it, and a warm-up never changes what a start gives.
TEST_F(FacadeTeardown, AKeyWarmUpInProgressEndsWithTheFacade) {
    const domain::RoundConfig config{30, 10, 3, domain::RoundMode::LEARN};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto app = open();
        // Only a weak pointer is kept. A shared one would itself keep the database alive, and
        // `expired()` could not tell whether the facade let go of it.
        std::weak_ptr<db::PalomirDatabase> database = app->database();
        app->warmRoundStartKeys();
        app.reset();
        // Kept only when a job outlasted the teardown's wait.
        EXPECT_TRUE(database.expired());
    }
    auto app = open();
    app->warmRoundStartKeys();
    // Asked for right behind the warm-up, which may still be reading; the round must be as full as
    // without one.
    const auto round = app->startRound()->invoke(std::nullopt, config, "PPL_A").get();
    EXPECT_EQ(round.questions.size(), 10u);
}

// A catalogue written after the start has its keys read again within the
// write, so the next round start does not read every row itself.
TEST_F(FacadeTeardown, ACatalogueWriteLeavesTheRoundStartKeysCurrent) {
    auto app = open();
    // Both references point into objects reached through `app`, so it has to stay open for the
    // whole loop.
    const auto& keys = *app->questionKeys();
    auto& questions = *app->questionRepository();
    const domain::Question seeded = questions.all().get().front();
    const domain::Question extra("990001", seeded.subject(), seeded.correctIndex(), seeded.translations(),
                                 seeded.licenses(), std::nullopt, 1, false);
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    // The writes run in this order on one database. The last leaves two questions where 8000 were
    // seeded, so tests that count the catalogue must stand before this one.
    const std::vector<Case> cases{
        {"added", [&] { questions.addAll({extra}).get(); }},
        {"remote catalogue merged", [&] { questions.mergeRemoteCatalog({extra}).get(); }},
        {"non-free removed", [&] { questions.deleteNonFree().get(); }},
        {"replaced", [&] { questions.replaceAll({seeded, extra}).get(); }},
    };
    for (const auto& c : cases) {
        // Each `write` waits for its future, and no round is started in between, so current keys
        // can only come from the write itself.
        c.write();
        EXPECT_TRUE(keys.holdsCurrent()) << c.what;
    }
}

class FacadeClosing : public FacadeFixture {};

// The last connection to go takes the write-ahead log with it: its file is
// the sign that nothing of the facade still holds the database.
TEST_F(FacadeClosing, TheDatabaseIsClosedOnceTheFacadeIsGone) {
    struct Case {
        const char* name;
        bool backend;
    };
    for (const auto& c : {Case{"offline", false}, Case{"with the account layer and sync", true}}) {
        SCOPED_TRACE(c.name);
        // Declared before the facade that may use it, so it is destroyed after it.
        Backend b;
        auto app = c.backend ? online(b) : offline();
        app->gameStateRepository()->recordAnswer("q-1", true).get();
        // Without this check the test would also pass if no log file had ever been written, and
        // its absence after the reset would prove nothing.
        ASSERT_TRUE(std::filesystem::exists(dbPath() + "-wal"));
        app.reset();
        EXPECT_FALSE(std::filesystem::exists(dbPath() + "-wal"));
    }
}

TEST_F(FacadeClosing, PastTheTeardownWaitTheDatabaseIsKeptNotFreed) {
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "a job outlasts the wait" : "every job ends in time");
        PalomirAppOptions options;
        options.clock = clock;
        // Jobs that end get all the time they need; a stuck one never ends.
        options.teardownWait = stuck ? 100ms : PalomirAppOptions::TEARDOWN_WAIT;
        auto app = std::make_unique<PalomirApp>(factory(), std::make_shared<data::FallbackQuestionSeedSource>(),
                                                std::nullopt, "desktop", "test-host", "de-DE", analytics, options);
        std::weak_ptr<db::PalomirDatabase> database = app->database();
        std::promise<void> release;
        auto released = release.get_future().share();
        // Occupies a worker of the shared pool until the promise is set. The job holds its own
        // copy of the shared future and does not depend on this scope's variables.
        if (stuck) async::WorkerPool::shared().post([released] { released.wait(); });
        app.reset();
        // Ended jobs leave nothing that holds the database. With the stuck one the teardown gives
        // up after 100 ms and the database stays alive, so that a late job does not touch freed
        // memory.
        EXPECT_EQ(database.expired(), !stuck);
        // Has to come after the check, since a released job would no longer be stuck. It also
        // gives the worker back to the shared pool.
        release.set_value();
    }
}

}  // namespace
}  // namespace facade_test
