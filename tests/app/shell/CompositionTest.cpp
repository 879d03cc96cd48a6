/*
 * Tests the pieces put together at application start: log lines, backend configuration, facade
 * arguments, the shared holder, the language lookup and the bundled questions. Configuration,
 * arguments and questions are run from tables of cases, with inputs set up afresh for each case
 * and a log capture showing whether a fallback was reported. The holder and language tests use one
 * fake core that lives as long as the process, so a test that changes it has to put it back.
 */
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

#include "FakeCore.h"
#include "app/platform/AppLog.h"
#include "app/platform/BackendConfig.h"
#include "app/shell/BundleSeedSource.h"
#include "core/data/catalog/FallbackQuestions.h"
#include "app/shell/L.h"
#include "app/shell/PalomirAppHolder.h"

using namespace brevanto::app;
using brevanto::app::testing::sharedFake;

namespace {

// Collects log lines while in scope. The sink holds this, so a capture must not be copied or
// moved. Leaving the scope clears the sink instead of restoring an earlier one, so captures cannot
// be nested.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() { setLogSink({}); }
};

// Binary mode keeps the bytes exact, which the invalid UTF-8 cases need. The stream is a temporary
// and closes at the end of the statement, so the file is complete on return.
void write(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

}  // namespace

TEST(AppLog, failureLineFormat) {
    LogCapture log;
    logFailure("PlayViewModel", "startRound", "Question pool is empty");
    // Stops the test here on a wrong count, since the next line indexes the first entry.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "[PlayViewModel] startRound failed: Question pool is empty");
}

TEST(BackendConfig, sourcesByStrengthPerKey) {
    QTemporaryDir dir;
    const QString user = dir.filePath("user.json"), beside = dir.filePath("beside.json");
    struct Case {
        const char* name;
        std::string userFile;    // empty: no file
        std::string besideFile;  // empty: no file
        std::optional<std::string> envUrl, envKey;
        BackendConfig expected;
        // True when one log line is expected, either for a file that cannot be read as an object
        // or for a value that cannot be used.
        bool logsBroken;
    };
    const std::vector<Case> cases = {
        {"nothing anywhere: build defaults", "", "", std::nullopt, std::nullopt, {"https://def", "defkey"}, false},
        {"user file wins over the file beside the resources",
         R"({"SupabaseURL":"https://user","SupabaseAnonKey":"ukey"})",
         R"({"SupabaseURL":"https://beside","SupabaseAnonKey":"bkey"})", std::nullopt, std::nullopt,
         {"https://user", "ukey"}, false},
        {"empty text falls through per key", R"({"SupabaseURL":"","SupabaseAnonKey":"ukey"})",
         R"({"SupabaseURL":"https://beside"})", std::nullopt, std::nullopt, {"https://beside", "ukey"}, false},
        {"a number is not text", R"({"SupabaseURL":42})", "", std::nullopt, std::nullopt, {"https://def", "defkey"},
         false},
        {"spaces count and are kept", R"({"SupabaseURL":"  ","SupabaseAnonKey":" k "})", "", std::nullopt,
         std::nullopt, {"  ", " k "}, false},
        {"environment overrides files", R"({"SupabaseURL":"https://user","SupabaseAnonKey":"ukey"})", "",
         std::string("https://env"), std::string(""), {"https://env", "ukey"}, false},
        {"broken file is logged and skipped", "{not json", R"({"SupabaseURL":"https://beside"})", std::nullopt,
         std::nullopt, {"https://beside", "defkey"}, true},
        {"array document is skipped", "[1,2]", "", std::nullopt, std::nullopt, {"https://def", "defkey"}, true},
        // Values that cannot be used: one line, and no backend.
        {"service path in the address", R"({"SupabaseURL":"https://user/rest/v1","SupabaseAnonKey":"ukey"})", "",
         std::nullopt, std::nullopt, {"", ""}, true},
        {"line break in the key", R"({"SupabaseURL":"https://user","SupabaseAnonKey":"ukey\r\nX-Injected: 1"})", "",
         std::nullopt, std::nullopt, {"", ""}, true},
        {"control character in the address from the environment", "", "", std::string("https://env\x01"),
         std::nullopt, {"", ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The paths are reused, so a file left from the previous case would otherwise be read
        // where this case means to have none.
        QFile::remove(user);
        QFile::remove(beside);
        if (!c.userFile.empty()) write(user, c.userFile);
        if (!c.besideFile.empty()) write(beside, c.besideFile);
        BackendConfig::Sources s;
        s.envUrl = c.envUrl;
        s.envAnonKey = c.envKey;
        // The order is the precedence: the user file is asked before the one beside the resources.
        s.files = {user.toStdString(), beside.toStdString()};
        s.defaultUrl = "https://def";
        s.defaultAnonKey = "defkey";
        LogCapture log;
        EXPECT_EQ(BackendConfig::read(s), c.expected);
        EXPECT_EQ(!log.lines.empty(), c.logsBroken);
        // Together with the check above: exactly one line when one is expected, otherwise none.
        EXPECT_LE(log.lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        for (const auto& l : log.lines) EXPECT_EQ(l.rfind("[BackendConfig] read ", 0), 0u) << l;
    }
}

// Both values are needed: an address without a key still counts as offline.
TEST(BackendConfig, emptyMeansOffline) {
    EXPECT_FALSE((BackendConfig{"", ""}).isConfigured());
    EXPECT_FALSE((BackendConfig{"https://x", ""}).isConfigured());
    EXPECT_TRUE((BackendConfig{"https://x", "k"}).isConfigured());
}

// A missing and an empty host name both become "Linux". The first preferred language is taken, so
// "de-AT" before "en" gives "de-AT", and an empty list gives none. The backend is passed on only
// when it has both address and key.
TEST(PalomirAppHolder, facadeArgumentsFromTheMachine) {
    struct Case {
        const char* name;
        std::optional<std::string> host;
        std::vector<std::string> langs;
        BackendConfig backend;
        std::string deviceName;
        std::optional<std::string> deviceLanguage;
        bool online;
    };
    const std::vector<Case> cases = {
        {"all present", "cockpit-pc", {"de-AT", "en"}, {"https://b", "k"}, "cockpit-pc", "de-AT", true},
        {"no host name", std::nullopt, {"fr"}, {"", ""}, "Linux", "fr", false},
        {"empty host name", std::string(), {}, {"https://b", ""}, "Linux", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PalomirAppHolder::Environment env;
        // The lambdas refer to the loop's case, which works because env ends with the same
        // iteration.
        env.hostName = [&] { return c.host; };
        env.preferredLanguages = [&] { return c.langs; };
        FacadeArgs args = PalomirAppHolder::facadeArgs(env, c.backend);
        EXPECT_EQ(args.platform, "desktop");
        EXPECT_EQ(args.deviceName, c.deviceName);
        EXPECT_EQ(args.deviceLanguage, c.deviceLanguage);
        EXPECT_EQ(args.supabaseConfig.has_value(), c.online);
        // The checks below dereference the seed source, so a null one has to end the test here.
        ASSERT_TRUE(args.seedSource);
        EXPECT_EQ(args.seedSource->resourceName(), "questions");
        EXPECT_EQ(args.seedSource->resourceExtension(), "json");
        EXPECT_TRUE(args.analytics);
    }
}

TEST(PalomirAppHolder, oneInstanceBuiltOnceWithGuestStoreInstalled) {
    PalomirAppHolder& a = PalomirAppHolder::shared();
    PalomirAppHolder& b = PalomirAppHolder::shared();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(&a.app(), &b.app());
    const auto& calls = sharedFake().calls;
    // Counts over the fake's whole life, so it holds whichever test touched the holder first; a
    // test that cleared the calls would break it.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "installGuestStore"), 1);
    EXPECT_FALSE(a.roundResults().last());
    EXPECT_EQ(a.supabaseUrl(), "");  // this process runs offline
}

TEST(L, langFollowsTheSettingsStateAndFallsBackToDE) {
    auto& fake = sharedFake();
    // A copy of the whole optional, taken before the language is changed, so putting it back
    // restores both the value and its presence.
    auto saved = fake.settings;
    fake.settings->displayLanguage = "IC";
    EXPECT_EQ(L::lang(), "IC");
    fake.settings.reset();
    EXPECT_EQ(L::lang(), "DE");
    fake.settings = saved;
}

// A defect anywhere rejects the whole file: for the cut-off sequence the readable "ok" is dropped
// as well and the built-in questions are returned.
TEST(BundleSeedSource, readsTextOrFallsBackWithOneLogLine) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
        bool fallsBack;
    };
    const std::vector<Case> cases = {
        {"valid UTF-8", std::string("[{\"id\":\"Ä\"}]"), false},
        {"missing file", std::nullopt, true},
        {"invalid UTF-8", std::string("[\"\xC3\x28\"]"), true},
        {"overlong encoding", std::string("\xC0\xAF"), true},
        {"cut-off sequence", std::string("ok\xE2\x82"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("questions.json");
        // The path is the same for each case, so the missing-file case depends on this removal.
        QFile::remove(path);
        if (c.bytes) write(path, *c.bytes);
        BundleSeedSource source("questions", "json", dir.path().toStdString());
        // The copied read and the mapped one check and fall back alike.
        for (const bool mapped : {false, true}) {
            SCOPED_TRACE(mapped ? "mapped" : "copied");
            // A new capture for each way of reading, so the single fallback line is required of
            // both and not of the two together.
            LogCapture log;
            std::string text;
            if (mapped) {
                const palomir::trainer::data::SeedText seed = source.readText().get();
                // Copied while seed is still alive, so the comparisons below do not depend on its
                // lifetime.
                text = std::string(seed.text);
            } else {
                text = source.readJson().get();
            }
            if (c.fallsBack) {
                ASSERT_EQ(log.lines.size(), 1u);
                EXPECT_EQ(log.lines[0], "[BundleSeedSource] Falling back to in-source FallbackQuestions.JSON");
                EXPECT_EQ(text, palomir::trainer::data::FallbackQuestions::JSON);
            } else {
                EXPECT_TRUE(log.lines.empty());
                EXPECT_EQ(text, *c.bytes);
            }
        }
    }
}

