/*
 * Checks that signing in fills the local question table from the server. The fixture gives each
 * test an empty directory, and open() starts the app on a database there with only the seed
 * questions loaded. The test then signs up, polls the row count until the fetch has caught up, and
 * compares every question with the built-in JSON.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <unistd.h>

#include "core/analytics/AnalyticsPort.h"
#include "core/data/PalomirApp.h"
#include "core/data/catalog/QuestionSeedSource.h"
#include "core/domain/Question.h"
#include "tests/backend/client/ClientSupport.h"

namespace palomir::trainer {
namespace {

using brevanto::testing::BackendInstance;
using namespace std::chrono_literals;

template <class F>
bool eventually(F ready, std::chrono::milliseconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return ready();
}

class CatalogueFetch : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and suffix keep runs at the same time out of each other's database.
        dir = std::filesystem::temp_directory_path() /
              ("brevanto-fetch-" + std::to_string(::getpid()) + "-" + brevanto::testing::uniqueSuffix());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The app goes first, since its database lies in the directory removed next.
        app.reset();
        std::filesystem::remove_all(dir);
    }
    void open() {
        auto& b = BackendInstance::shared();
        app = std::make_unique<PalomirApp>(data::DriverFactory("palomir.db", dir.string()),
                                           std::make_shared<data::FallbackQuestionSeedSource>(),
                                           data::auth::SupabaseConfig{b.url, b.anonKey}, "desktop", "test-host",
                                           "de-DE", std::make_shared<analytics::NoopAnalytics>());
        ASSERT_NE(app->fetchRemoteQuestions(), nullptr);
        // Waits for the seed to load; otherwise the count of 9 could be read too early.
        app->loadQuestions()->invoke(false).get();
    }

    std::filesystem::path dir;
    std::unique_ptr<PalomirApp> app;
};

// The stand-in serves the app's own built-in catalogue: after a sign-in the
// local table holds every one of its questions, with the server's texts.
TEST_F(CatalogueFetch, SignInFetchesTheFullCatalogue) {
    auto builtIn = nlohmann::json::parse(
        brevanto::testing::readFile(std::string(BREVANTO_SOURCE_DIR) + "/resources/questions.json"));
    ASSERT_GT(builtIn.size(), 100u);
    open();
    EXPECT_EQ(app->questionRepository()->count().get(), 9);  // only the sample before signing in

    auto email = data::auth::testing::freshEmail();
    auto up = app->authRepository()->signUpEmail(email, "long-enough-pw-1", std::nullopt).get();
    ASSERT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up));
    ASSERT_TRUE(eventually([&] {
        return app->questionRepository()->count().get() >= static_cast<std::int64_t>(builtIn.size());
    }));
    // The count alone does not show which rows arrived, so each id is looked up. Text is compared
    // in one language, the first listed.
    for (const auto& q : builtIn) {
        auto stored = app->questionRepository()->byId(q["id"].get<std::string>()).get();
        ASSERT_TRUE(stored) << q["id"];
        const auto& [lang, text] = *q["translations"].items().begin();
        EXPECT_EQ(stored->textFor(lang), text["q"].get<std::string>()) << q["id"];
        EXPECT_EQ(stored->correctIndex(), q["correctIndex"].get<int>()) << q["id"];
    }
}

}  // namespace
}  // namespace palomir::trainer
