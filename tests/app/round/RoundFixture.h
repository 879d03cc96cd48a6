/*
 * Gives the round screen tests a working app core over a temporary directory, filled with
 * generated questions. SetUp makes the directory, opens the app on it, loads the seed and only
 * then builds the core from the app; TearDown releases them in the reverse order. Views run on the
 * Qt event loop, so tests wait with `eventually`, which keeps that loop turning, and can save
 * pictures with `shot`. The core records queued answers in memory and lets a test replace the
 * power-up call.
 */
#pragma once
#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "app/design/Theme.h"
#include "app/round/PalomirAppRoundCore.h"
#include "app/round/RoundResults.h"
#include "core/analytics/AnalyticsPort.h"
#include "core/data/PalomirApp.h"
#include "core/data/catalog/QuestionSeedSource.h"
#include "core/domain/Question.h"

namespace roundtest {

using namespace palomir::trainer;
using namespace brevanto::app;

// The real core over a throwaway database, with an upload queue that counts.
class CountingCore : public PalomirAppRoundCore {
public:
    using PalomirAppRoundCore::PalomirAppRoundCore;
    // Read on each hasSyncManager call, so a test can switch it at any time.
    bool syncOn = false;
    // Guards `events`, which may be filled from another thread than the one that counts; code that
    // reads `events` directly has to hold it too.
    std::mutex mutex;
    std::vector<RoundAnswerEvent> events;
    // Empty by default, which leaves power-ups to the real core. A test that sets it decides both
    // the resulting state and when the future completes.
    std::function<Future<RoundState>(const RoundState&, domain::PowerUpKind)> powerOverride;

    bool hasSyncManager() const override { return syncOn; }
    // Stores the event and reports success at once. The base class is not called, so nothing goes
    // further than `events`.
    Future<void> enqueueAnswer(RoundAnswerEvent e) override {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
        return async::readyFuture();
    }
    Future<RoundState> usePowerUp(const RoundState& r, domain::PowerUpKind k) override {
        if (powerOverride) return powerOverride(r, k);
        return PalomirAppRoundCore::usePowerUp(r, k);
    }
    std::size_t eventCount() {
        std::lock_guard lock(mutex);
        return events.size();
    }
};

// Varies with `i` so that a run of questions covers several cases: the third argument cycles
// through 0 to 3 (i = 5 gives 1), odd numbers carry a text with spaces and line breaks at both
// ends, and even ones an empty text. With `english` false only the German text exists.
inline domain::Question pilotQuestion(int i, bool english = true) {
    domain::Translations t;
    t.put("DE", domain::QuestionText{"Frage " + std::to_string(i) + " <b>fett</b>?",
                                        {"Antwort A", "Antwort B", "Antwort C", "Antwort D"}});
    if (english)
        t.put("EN", domain::QuestionText{"Question " + std::to_string(i) + "?", {"One", "Two", "Three", "Four"}});
    return domain::Question("law-" + std::to_string(i), domain::Subject::AIR_LAW, i % 4, t, {"PPL_A"}, std::nullopt,
                            1, true, i % 2 ? "  \nWeil es so ist.\nZweite Zeile.\n " : "");
}

inline domain::Question radioQuestion(const std::string& id, const std::string& license) {
    domain::Translations t;
    t.put("DE", domain::QuestionText{"Funk " + id, {"A", "B", "C", "D"}});
    return domain::Question(id, domain::Subject::COMMUNICATION, 0, t, {license});
}

// Gives 17 questions: ten for PPL_A with ids law-1 to law-10, five for BZF_I and two for AZF.
// Tests that count questions depend on these numbers.
inline std::string seedJson() {
    Json arr = Json::array();
    for (int i = 1; i <= 10; ++i) arr.push_back(domain::Question::toJson(pilotQuestion(i)));
    for (auto id : {"900001", "900002", "900003", "900025", "900026"})
        arr.push_back(domain::Question::toJson(radioQuestion(id, "BZF_I")));
    for (auto id : {"910001", "910018"}) arr.push_back(domain::Question::toJson(radioQuestion(id, "AZF")));
    return arr.dump();
}

// Polls `f` on the calling thread and handles Qt events before each check, so queued slots can
// make the condition true. `f` runs many times and must bear repetition.
template <class F>
bool eventually(F f, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last check after the deadline, so a condition that came true during the final sleep
    // still counts.
    return f();
}

class RoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel processes out of each
        // other's database.
        dir = std::filesystem::temp_directory_path() /
              ("brevanto-round-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same name may have left behind, so the test starts
        // from an empty directory.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        app = std::make_unique<PalomirApp>(data::DriverFactory("palomir.db", dir.string()),
                                           std::make_shared<data::InMemorySeedSource>(seedJson()), std::nullopt,
                                           "desktop", "test-host", "de-DE", analytics::NoopAnalytics::shared());
        // Waits for the seed to load, so that a view opened by the test finds its questions.
        app->loadQuestions()->invoke(true).get();
        core = std::make_unique<CountingCore>(*app);
    }
    void TearDown() override {
        // Pending events are handled while core and app still exist. The directory goes last,
        // after the app that works in it.
        QCoreApplication::processEvents();
        core.reset();
        app.reset();
        std::filesystem::remove_all(dir);
    }
    domain::GameState state() { return app->gameStateRepository()->snapshot().get(); }
    std::size_t historyRows() { return app->gameStateRepository()->recentlyAnsweredIds(1000).get().size(); }

    std::filesystem::path dir;
    std::unique_ptr<PalomirApp> app;
    std::unique_ptr<CountingCore> core;
    MemoryRoundResults results;
};

// Saves what `w` shows under <build>/shots/<name>.png.
inline void shot(QWidget& w, const QString& name) {
    QDir().mkpath(QStringLiteral(BREVANTO_BINARY_DIR "/shots"));
    // Lets outstanding layout and paint events finish, so the picture shows the settled widget.
    QCoreApplication::processEvents();
    w.grab().save(QStringLiteral(BREVANTO_BINARY_DIR "/shots/") + name + ".png");
}

}  // namespace roundtest
