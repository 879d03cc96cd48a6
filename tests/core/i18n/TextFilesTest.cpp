// Checks the language files in resources/i18n the way a reviewer would: the
// English file defines the key set; every file holds only those keys, with
// non-empty texts and the same placeholders as English. Then checks that the
// compiled tables hold exactly what the files say.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/i18n/UiStrings.h"

namespace palomir::trainer::i18n {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The 28 codes are also the file names without their extension. A new language needs its file and
// an entry here, or the first test fails.
const std::vector<std::string> kCodes{"DE", "EN", "FR", "NL", "SL", "IC", "RO", "ES", "IT", "PT",
                                      "PL", "CS", "SK", "HU", "SV", "DA", "FI", "ET", "LV", "LT",
                                      "EL", "BG", "HR", "GA", "MT", "RU", "AR", "ZH"};

fs::path dir() { return fs::path(BREVANTO_SOURCE_DIR) / "resources" / "i18n"; }

// A file that is missing or is not valid JSON makes `parse` throw, which fails the calling test.
Json load(const std::string& code) {
    std::ifstream in(dir() / (code + ".json"));
    return Json::parse(in);
}

// A multiset ignores the order, so a translation may move its placeholders, but it counts repeats:
// "{n}" used twice does not match "{n}" used once.
std::multiset<std::string> placeholders(const std::string& text) {
    // Matches lower-case letters only; "{N}" would not be found as a placeholder.
    static const std::regex token(R"(\{[a-z]+\})");
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

TEST(TextFiles, OneFilePerLanguageCode) {
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir()))
        if (e.path().extension() == ".json") files.insert(e.path().stem().string());
    // Comparing whole sets catches both a code without a file and a file without a code.
    EXPECT_EQ(files, std::set<std::string>(kCodes.begin(), kCodes.end()));
}

TEST(TextFiles, EveryLanguageKeepsToTheEnglishKeysAndPlaceholders) {
    const Json en = load("EN");
    ASSERT_TRUE(en.is_object());
    for (const auto& code : kCodes) {
        SCOPED_TRACE(code);
        const Json lang = load(code);
        ASSERT_TRUE(lang.is_object());
        for (const auto& [key, value] : lang.items()) {
            ASSERT_TRUE(value.is_string()) << key;
            const auto text = value.get<std::string>();
            EXPECT_TRUE(en.contains(key)) << "unknown key " << key;
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_EQ(text.find_first_of("\n\t"), std::string::npos) << key;
            // The empty check comes first because `front()` and `back()` must not be called on an
            // empty string.
            EXPECT_TRUE(text.empty() || (text.front() != ' ' && text.back() != ' ')) << key;
            // `en` is const, and reading a key it lacks with `[]` is undefined. An unknown key has
            // been reported above and is skipped here.
            if (en.contains(key)) {
                EXPECT_EQ(placeholders(text), placeholders(en[key].get<std::string>())) << key << ": " << text;
            }
        }
    }
}

TEST(TextFiles, EveryLanguageHoldsExactlyTheEnglishKeys) {
    const Json en = load("EN");
    for (const auto& code : kCodes) {
        SCOPED_TRACE(code);
        const Json lang = load(code);
        for (const auto& [key, value] : en.items()) EXPECT_TRUE(lang.contains(key)) << key;
        // With every English key present, equal sizes leave no room for an extra one, so the key
        // sets are the same.
        EXPECT_EQ(lang.size(), en.size());
    }
}

TEST(TextFiles, PlaceholdersStandInTheirKeysOnly) {
    // Lists each English key that may have a placeholder, with the single one it has. A new text
    // with a placeholder needs an entry here; keys not listed must have none.
    const std::map<std::string, std::string> expected{
        {"schools.onlyContact", "{n}"},        {"schools.hits", "{n}"},
        {"schools.more", "{n}"},               {"play.livesA11y", "{n}"},
        {"schools.sourceNote", "{date}"},      {"schools.sampleNote", "{date}"},
        {"login.confirmEmailSent", "{email}"},
        {"guest.secure.done", "{email}"},      {"guest.secure.confirmPending", "{email}"},
        {"login.webAccountHintNeutral", "{site}"}, {"login.forgotOpensWeb", "{site}"},
        {"login.browserMissing", "{site}"},
    };
    const Json en = load("EN");
    for (const auto& [key, value] : en.items()) {
        auto found = placeholders(value.get<std::string>());
        auto it = expected.find(key);
        if (it == expected.end())
            EXPECT_TRUE(found.empty()) << key;
        else
            EXPECT_EQ(found, std::multiset<std::string>{it->second}) << key;
    }
}

// The host the build put in place of "{site}", read back from one text.
std::string compiledHost() {
    // Cuts the host out by what surrounds it. With the pattern "Open {site} now" and the text
    // "Open example.org now", `at` is 5 and `tail` is 15 - 5 - 6 = 4, so 20 - 5 - 4 = 11
    // characters from position 5 give "example.org".
    const std::string pattern = load("EN")["login.forgotOpensWeb"].get<std::string>();
    const std::string text(UiStrings::get("EN", "login.forgotOpensWeb"));
    const auto at = pattern.find("{site}");
    const auto tail = pattern.size() - at - 6;
    // If the pattern has no "{site}", `tail` is meaningless, so `at` is tested before the sum is
    // used. The empty result stops the caller at its assertion.
    if (at == std::string::npos || text.size() < at + tail) return {};
    return text.substr(at, text.size() - at - tail);
}

TEST(TextFiles, CompiledTablesHoldExactlyTheFiles) {
    const std::string host = compiledHost();
    ASSERT_FALSE(host.empty());
    // A brace or blank would mean that the placeholder was left in or that the cut took in
    // surrounding words.
    EXPECT_EQ(host.find_first_of("{} "), std::string::npos) << host;
    for (const auto& code : kCodes) {
        const auto* table = UiStrings::shared().table(code);
        ASSERT_NE(table, nullptr) << code;
        const Json lang = load(code);
        // Equal sizes, together with the lookup of each file key below, rule out extra entries in
        // the compiled table.
        EXPECT_EQ(table->size(), lang.size()) << code;
        for (const auto& [key, value] : lang.items()) {
            std::string text = value.get<std::string>();
            // Replaces one occurrence, 6 being the length of "{site}". That is enough because the
            // tests above allow it at most once per text.
            if (auto p = text.find("{site}"); p != std::string::npos) text.replace(p, 6, host);
            ASSERT_EQ(table->find(key), text) << code << " " << key;
        }
    }
    EXPECT_NE(std::string(UiStrings::get("DE", "login.browserMissing")).find(host + "/cockpit"), std::string::npos);
}

}  // namespace
}  // namespace palomir::trainer::i18n
