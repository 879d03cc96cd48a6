/*
 * Looks up user interface texts by language code and key and checks what comes back, including
 * when one of the two is unknown. UiStrings::get is tested against exact texts. The tables behind
 * UiStrings::shared() are then walked entry by entry and must agree with get, so both ways of
 * reading give one answer. UiStrings::deviceDefault turns a device's language tag into a code that
 * has a table. The last test builds a small TextMatrix by hand to reach a fallback step that the
 * real tables cannot show.
 */
#include "core/i18n/UiStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace palomir::trainer::i18n {
namespace {

// One row of a lookup test. In the exact-text test, text is the language's own translation; in the
// fallback test it is whatever get must return after falling back, which can be the English text
// or the key itself.
struct Sample {
    const char* lang;
    const char* key;
    const char* text;
};

// Exact texts in every language, as the language files give them.
TEST(UiStrings, ReturnsEachLanguagesOwnText) {
    // The first 28 rows take a single key through all the language codes, so a swapped or missing
    // column shows up at once. Later rows pick texts with accents, emoji, long lines and
    // placeholders. Placeholders such as {n} and {date} must come back unfilled, because get only
    // looks up and the caller puts in the numbers.
    const Sample samples[] = {
        {"DE", "calendar.eventTitle", "Brevanto · Lernzeit"},
        {"EN", "calendar.eventTitle", "Brevanto · study time"},
        {"FR", "calendar.eventTitle", "Brevanto · temps d'étude"},
        {"NL", "calendar.eventTitle", "Brevanto · leertijd"},
        {"SL", "calendar.eventTitle", "Brevanto · učni čas"},
        {"IC", "calendar.eventTitle", "Brevanto · námstími"},
        {"RO", "calendar.eventTitle", "Brevanto · timp de studiu"},
        {"ES", "calendar.eventTitle", "Brevanto · tiempo de estudio"},
        {"IT", "calendar.eventTitle", "Brevanto · tempo di studio"},
        {"PT", "calendar.eventTitle", "Brevanto · tempo de estudo"},
        {"PL", "calendar.eventTitle", "Brevanto · czas nauki"},
        {"CS", "calendar.eventTitle", "Brevanto · čas na učení"},
        {"SK", "calendar.eventTitle", "Brevanto · čas na učenie"},
        {"HU", "calendar.eventTitle", "Brevanto · tanulási idő"},
        {"SV", "calendar.eventTitle", "Brevanto · studietid"},
        {"DA", "calendar.eventTitle", "Brevanto · studietid"},
        {"FI", "calendar.eventTitle", "Brevanto · opiskeluaika"},
        {"ET", "calendar.eventTitle", "Brevanto · õppeaeg"},
        {"LV", "calendar.eventTitle", "Brevanto · mācību laiks"},
        {"LT", "calendar.eventTitle", "Brevanto · mokymosi laikas"},
        {"EL", "calendar.eventTitle", "Brevanto · χρόνος μελέτης"},
        {"BG", "calendar.eventTitle", "Brevanto · време за учене"},
        {"HR", "calendar.eventTitle", "Brevanto · vrijeme učenja"},
        {"GA", "calendar.eventTitle", "Brevanto · am staidéir"},
        {"MT", "calendar.eventTitle", "Brevanto · ħin ta' studju"},
        {"RU", "calendar.eventTitle", "Brevanto · время занятий"},
        {"AR", "calendar.eventTitle", "Brevanto · وقت الدراسة"},
        {"ZH", "calendar.eventTitle", "Brevanto · 学习时间"},
        // Rows the text tables quote.
        {"DE", "common.back", "Zurück"},
        {"EN", "common.back", "Back"},
        {"DE", "common.loading", "Lädt …"},
        {"DE", "schools.hits", "{n} Treffer"},
        {"DE", "schools.more", "Weitere {n} anzeigen"},
        {"EN", "schools.sourceNote",
         "Sources: registers of the national aviation authorities (including LBA, Austro Control, BAZL, AESA, ENAC, "
         "UK CAA, DGAC) as well as publicly available directories. Data set as of: {date}."},
        {"DE", "play.livesA11y", "{n} von 3 Leben"},
        {"FR", "play.livesA11y", "Vies : {n} sur 3"},
        {"ES", "play.livesA11y", "{n} de 3 vidas"},
        {"DE", "result.gameOver", "Game Over"},
        {"IC", "result.gameOver", "Leik lokið"},
        {"FR", "stats.cohortAverage", "Ø des pilotes"},
        {"RO", "stats.cohortAverage", "Media piloților"},
        {"IC", "community.comments.empty", "Engar athugasemdir enn. Vertu fyrst/ur!"},
        {"SL", "schools.communityMatch", "· piloti tukaj"},
        {"DE", "mascot.streak5", "Lauf läuft! 🔥"},
        {"GA", "mascot.streak5", "Ag imeacht leat! 🔥"},
        {"ZH", "mascot.streak5", "势头正旺！🔥"},
        {"AR", "mascot.doubleXp", "×٢ زمن الطيران جاهز!"},
        {"BG", "shop.powerup.doubleXp.name", "×2 полетно време"},
        {"RU", "common.loading", "Загрузка …"},
        {"ZH", "settings.permissionDenied", "Brevanto 的通知已关闭。"},
        {"MT", "community.username.field", "Isem tal-utent (3–20 karattru)"},
        {"MT", "schools.hitsOne", "riżultat wieħed"},
        {"HR", "settings.studyTimeHint",
         "Jedan točan odgovor vrijedi 30 sekundi leta — 30 min su dakle 60 točnih odgovora."},
        {"DE", "paywall.signInCta", "Jetzt anmelden"},
        {"EN", "redeem.error.rateLimited", "Too many attempts. Please try again in an hour."},
        {"BG", "redeem.error.rateLimited", "Твърде много опити. Моля, опитай отново след час."},
    };
    // EXPECT lets the loop go on after a wrong row, and the streamed language and key tell which
    // row it was.
    for (const auto& s : samples) EXPECT_EQ(UiStrings::get(s.lang, s.key), s.text) << s.lang << " " << s.key;
}

TEST(UiStrings, FallsBackToEnglishThenTheKey) {
    // The expected text shows where the chain stopped. For "XX" with "common.back" there is no
    // table, so English answers with "Back"; for "XX" with "radio.area.nowhere" English has
    // nothing either, so the key is returned. Keys are case-sensitive just like codes, as
    // "Common.back" shows, and an empty key gives an empty text.
    const Sample cases[] = {
        // A code without a table gets the English text; codes are
        // case-sensitive: "fr" has no table.
        {"fr", "unit.days", "Days"},
        {"XX", "common.back", "Back"},
        {"IS", "unit.days", "Days"},
        {"", "common.back", "Back"},
        {"FRA", "common.back", "Back"},
        // A key that no table holds comes back as itself.
        {"DE", "no.such.key", "no.such.key"},
        {"XX", "radio.area.nowhere", "radio.area.nowhere"},
        {"DE", "Common.back", "Common.back"},
        {"DE", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UiStrings::get(c.lang, c.key), c.text) << c.lang << " " << c.key;
    // Counterpart to the "fr" row above: with the right case the same key has a French text, so
    // "Days" there came from the code and not from a gap in the French table.
    EXPECT_EQ(UiStrings::get("FR", "unit.days"), "Jours");
}

TEST(UiStrings, EqualTextsAreSeparateEntries) {
    // Three keys share one German text but are used in different places. English has "Continue"
    // for the last of them, so keys must not be merged because their German texts happen to match.
    for (const char* key : {"common.next", "play.next", "result.continue"}) EXPECT_EQ(UiStrings::get("DE", key), "Weiter");
    EXPECT_EQ(UiStrings::get("EN", "result.continue"), "Continue");
    // Comparing two lookups leaves the wording free to change as long as both change together. If
    // both keys were missing, get would return two different keys and the check would fail.
    EXPECT_EQ(UiStrings::get("DE", "settings.deleteAccountCancel"), UiStrings::get("DE", "common.cancel"));
}

TEST(DeviceDefault, MapsTagsToCodesWithTables) {
    struct Case {
        // Empty when the device reports no tag at all, which is kept apart from an empty string
        // although both lead to English.
        std::optional<std::string_view> tag;
        std::string_view code;
    };
    // Only the part before the first '-' or '_' counts, with outer whitespace removed and case
    // ignored: "Sv_se" gives "sv" and then SV. "-de" has nothing before the separator and "deu" is
    // not shortened to "de", so both end at EN. The tag "is" is mapped to the table code IC.
    // Arabic tags give EN although an AR table exists, so AR is never picked from these device
    // tags.
    const Case cases[] = {
        {"de-DE", "DE"},  {"en_US", "EN"}, {"zh-Hans-CN", "ZH"}, {"pt_BR", "PT"},   {"is-IS", "IC"},
        {"IS", "IC"},     {"ic", "IC"},    {"ar-SA", "EN"},      {"ar", "EN"},      {"nb-NO", "EN"},
        {std::nullopt, "EN"}, {"", "EN"},  {"   ", "EN"},        {"-de", "EN"},     {"_de", "EN"},
        {" fr ", "FR"},   {"FR", "FR"},    {"Sv_se", "SV"},      {"ga-IE", "GA"},   {"deu", "EN"},
        {"de_AT-x", "DE"}, {"\tel\n", "EL"},
    };
    for (const auto& c : cases) {
        // Reading an empty optional is undefined, so the message has to test the tag before using
        // it.
        EXPECT_EQ(UiStrings::deviceDefault(c.tag), c.code) << (c.tag ? std::string(*c.tag) : "null");
        // Whatever the tag was, the returned code must own a table. Callers can then use it
        // without ending up in the fallback for unknown languages.
        EXPECT_NE(UiStrings::shared().table(UiStrings::deviceDefault(c.tag)), nullptr);
    }
}

TEST(Tables, HoldTheTwentyEightLanguagesInTableOrder) {
    // Comparing vectors checks the order as well as the members, so a new language has to be added
    // here at the same position as in the tables.
    const std::vector<std::string_view> order{"DE", "EN", "FR", "NL", "SL", "IC", "RO", "ES", "IT", "PT",
                                              "PL", "CS", "SK", "HU", "SV", "DA", "FI", "ET", "LV", "LT",
                                              "EL", "BG", "HR", "GA", "MT", "RU", "AR", "ZH"};
    std::vector<std::string_view> codes;
    for (const auto& entry : UiStrings::shared().tables()) codes.push_back(entry.code);
    EXPECT_EQ(codes, order);
    // table() does not fall back as get does: an unknown code or one in the wrong case yields a
    // null pointer, which callers have to test.
    EXPECT_EQ(UiStrings::shared().table("IS"), nullptr);
    EXPECT_EQ(UiStrings::shared().table("de"), nullptr);

    std::vector<std::string_view> pack;
    for (const auto& entry : UiStringsPack2::shared().tables()) pack.push_back(entry.code);
    // The second pack has its own shared object. Its seven languages follow each other in the same
    // order as in the full list above, from SV to EL.
    EXPECT_EQ(pack, (std::vector<std::string_view>{"SV", "DA", "FI", "ET", "LV", "LT", "EL"}));
}

TEST(Tables, SupportedLanguagesAreSortedByCharacterCode) {
    auto langs = UiStrings::supportedLanguages();
    // ASSERT ends the test here if the count is wrong, since front() and back() on an empty list
    // would be undefined.
    ASSERT_EQ(langs.size(), 28u);
    EXPECT_EQ(langs.front(), "AR");
    EXPECT_EQ(langs.back(), "ZH");
    EXPECT_TRUE(std::is_sorted(langs.begin(), langs.end()));
    auto ic = std::find(langs.begin(), langs.end(), "IC");
    // The neighbours on both sides are read next, which is only valid if "IC" was found.
    ASSERT_NE(ic, langs.end());
    EXPECT_EQ(*(ic - 1), "HU");
    EXPECT_EQ(*(ic + 1), "IT");
}

TEST(Tables, GermanAndEnglishHoldTheSameCompleteKeySet) {
    const auto* de = UiStrings::shared().table("DE");
    const auto* en = UiStrings::shared().table("EN");
    // Both pointers are dereferenced below, so a missing table has to stop the test.
    ASSERT_TRUE(de && en);
    std::set<std::string_view> deKeys, enKeys;
    for (const auto& [key, text] : de->entries()) deKeys.insert(key);
    for (const auto& [key, text] : en->entries()) enKeys.insert(key);
    // The comparison works in both directions. A key added to just one of the two languages fails
    // here, and this equality is why a lookup in the real tables never has to go on from English
    // to German.
    EXPECT_EQ(deKeys, enKeys);
    // Keys every screen relies on, including those added beside the base table.
    for (const char* key : {"subject.AIR_LAW.name", "subject.COMMUNICATION.tagline", "radio.area.flightplan",
                            "shop.powerup.doubleXp.desc", "paywall.moreOptions", "paywall.privacy", "paywall.terms",
                            "login.emailOptIn", "guest.signOut.bodyIos", "mac.menu.fly", "mac.menu.view", "mac.menu.help",
                            "mac.menu.toggleSidebar", "mac.menu.quit", "unit.minutes"})
        EXPECT_TRUE(enKeys.count(key)) << key;
    // Other languages may have fewer keys, because get fills their gaps from English, but none may
    // hold more than English does.
    for (const auto& entry : UiStrings::shared().tables()) EXPECT_LE(entry.table.size(), en->size()) << entry.code;
}

TEST(Tables, TableEntriesMatchLookups) {
    for (const auto& entry : UiStrings::shared().tables())
        for (const auto& [key, text] : entry.table.entries()) {
            // Goes through get and through find for each stored entry. A key stored twice with
            // different texts would fail, since a lookup can return only one of them. ASSERT stops
            // at the first mismatch so that a broken table does not flood the output.
            ASSERT_EQ(UiStrings::get(entry.code, key), text) << entry.code << " " << key;
            ASSERT_EQ(entry.table.find(key), text);
        }
}

TEST(Tables, FirstUseFromManyThreadsBuildsOneTable) {
    // Both vectors get their full size before the threads start. Each thread then writes only its
    // own element, so no lock is needed and nothing is reallocated under another thread.
    std::vector<const UiStrings*> seen(8);
    std::vector<std::string_view> texts(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads are already
    // running; the vectors are captured by reference so that the results arrive here.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            seen[i] = &UiStrings::shared();
            texts[i] = UiStrings::get("SV", "calendar.eventTitle");
        });
    // Joining makes the threads' writes visible to the checks below. A std::thread destroyed while
    // still joinable would also end the whole program.
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(texts[i], "Brevanto · studietid");
    }
}

// The fallback chain on a grid of its own, where a key can be missing from
// English but present in German (the shipped tables never allow that).
TEST(TextMatrix, ResolvesLanguageThenEnglishThenGerman) {
    // Each language is a row and each key a column. An empty text marks a gap, so French has only
    // the first key and English lacks the third.
    const std::string_view codes[] = {"DE", "EN", "FR"};
    const std::string_view keys[] = {"a.all", "a.deEn", "a.deOnly"};
    const std::string_view de[] = {"de-all", "de-deEn", "de-only"};
    const std::string_view en[] = {"en-all", "en-deEn", {}};
    const std::string_view fr[] = {"fr-all", {}, {}};
    // The rows are bare pointers that carry no length, so each array needs exactly as many texts
    // as there are keys.
    const std::string_view* rows[] = {de, en, fr};
    TextMatrix m(codes, keys, rows);

    EXPECT_EQ(m.resolve("FR", "a.all"), "fr-all");
    EXPECT_EQ(m.resolve("FR", "a.deEn"), "en-deEn");
    // French is empty here and so is English, which leaves the German text as the last step.
    EXPECT_EQ(m.resolve("FR", "a.deOnly"), "de-only");
    EXPECT_EQ(m.resolve("EN", "a.deOnly"), "de-only");
    // An unknown code starts at English, not at German, although German is the first row.
    EXPECT_EQ(m.resolve("XX", "a.all"), "en-all");
    // A key without a column gives no value at all. Returning the key itself is something get
    // does, not the matrix.
    EXPECT_EQ(m.resolve("FR", "a.none"), std::nullopt);
    // Index 2 is the French row. Its table counts just the text it holds itself; "a.deEn" resolves
    // through English but is not part of it.
    EXPECT_EQ(m.table(2).size(), 1u);
    EXPECT_FALSE(m.table(2).contains("a.deEn"));
}

}  // namespace
}  // namespace palomir::trainer::i18n
