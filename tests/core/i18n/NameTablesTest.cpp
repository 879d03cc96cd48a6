/*
 * Checks how the names of badges, ratings, subjects and radio areas are found by language code and
 * id. The asked language's table answers first, and a code that is not known, such as "XX", gets
 * the English text. Where no table holds the key, the record's own text comes back, or the bare id
 * if there is no record. Small types defined here take the place of the domain's, with built-in
 * texts that show which source answered. The tests only read the shared tables, so they need no
 * set-up and no fixed order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "core/i18n/BadgeStrings.h"
#include "core/i18n/RadioAreaStrings.h"
#include "core/i18n/RatingStrings.h"
#include "core/i18n/SubjectStrings.h"
#include "core/i18n/UiStrings.h"

namespace palomir::trainer::i18n {
namespace {

// Records shaped like the domain's Badge and Rating.
struct FakeBadge {
    // The last two are the built-in texts, returned when no table holds the id.
    std::string id, name, description;
};
struct FakeRating {
    std::string id, name;
};

// A subject type reached by argument-dependent lookup, like the domain's enum.
namespace fake {
// `Unknown` has a storage id that is in no table, which forces the lookup back to the built-in
// texts.
enum class Subj { Meteo, Unknown };
// This and the three functions below must stay in the namespace of the enum, because
// argument-dependent lookup searches there. The returned id becomes the middle of the key, as in
// "subject.METEOROLOGY.name".
std::string_view storageId(Subj s) { return s == Subj::Meteo ? "METEOROLOGY" : "NOT_A_SUBJECT"; }
std::string_view displayName(Subj) { return "Eigener Name"; }
std::string_view shortName(Subj) { return "Eigen"; }
std::string_view tagline(Subj) { return "Eigen · Eigen · Eigen"; }
}  // namespace fake

TEST(BadgeStrings, NamesAndDescriptionsByLanguage) {
    const FakeBadge firstFlight{"first-flight", "Erster Flug", "Beantworte 1 Frage"};
    const FakeBadge ppl{"ppl-rating", "PPL erreicht", "5 h Flugzeit geloggt"};
    EXPECT_EQ(BadgeStrings::name("FR", firstFlight), "Premier vol");
    // Language codes are case-sensitive: "fr" is not French but an unknown code, and so gives
    // English.
    EXPECT_EQ(BadgeStrings::name("fr", firstFlight), "First Flight");
    EXPECT_EQ(BadgeStrings::name("DE", firstFlight), "Erster Flug");
    EXPECT_EQ(BadgeStrings::description("EN", ppl), "5 h flight time logged");
    EXPECT_EQ(BadgeStrings::description("XX", ppl), "5 h flight time logged");

    EXPECT_EQ(BadgeStrings::nameById("DE", "century"), "Hundert");
    EXPECT_EQ(BadgeStrings::nameById("EN", "all-subjects"), "All-Rounder");
    // Ids are case-sensitive too. With no record to take a text from, `nameById` hands back the id
    // it was given.
    EXPECT_EQ(BadgeStrings::nameById("DE", "Century"), "Century");
    EXPECT_EQ(BadgeStrings::nameById("DE", "theme-stealth"), "theme-stealth");

    // An id in no table keeps its built-in texts in every language.
    const FakeBadge unknown{"moon-landing", "Mondlandung", "Lande auf dem Mond"};
    for (const char* lang : {"DE", "EN", "ZH", "XX"}) {
        EXPECT_EQ(BadgeStrings::name(lang, unknown), "Mondlandung");
        EXPECT_EQ(BadgeStrings::description(lang, unknown), "Lande auf dem Mond");
    }
}

TEST(BadgeStrings, EveryLanguageHoldsEveryKey) {
    const auto& m = BadgeStrings::shared().tables();
    // 28 languages with 20 keys each: ten badges, every one with a name and a description. A new
    // badge or language changes these numbers and the loop bounds below.
    ASSERT_EQ(m.codes().size(), 28u);
    ASSERT_EQ(m.keys().size(), 20u);
    for (int l = 0; l < 28; ++l) {
        EXPECT_EQ(m.table(l).size(), 20u) << m.codes()[l];
        std::set<std::string_view> names;
        // Steps over every second key, 0 to 18, to take one text per badge. This relies on the two
        // keys of a badge standing side by side. Ten texts that shrink to nine in the set mean
        // that two are the same.
        for (int k = 0; k < 20; k += 2) names.insert(m.cell(l, k));
        EXPECT_EQ(names.size(), 10u) << m.codes()[l] << ": two badges share a name";
    }
    // The German texts are the badges' built-in texts.
    EXPECT_EQ(BadgeStrings::lookup("DE", "badge.daily-7.name", "-"), "Wochenpilot");
    // The "-" is the fallback and would show up here if the key were missing.
    EXPECT_EQ(BadgeStrings::lookup("DE", "badge.daily-7.desc", "-"), "7 Tage in Folge");
}

TEST(RatingStrings, NamesByLanguage) {
    const FakeRating student{"student", "Student Pilot"};
    EXPECT_EQ(RatingStrings::name("DE", student), "Flugschüler");
    EXPECT_EQ(RatingStrings::name("XX", student), "Student Pilot");
    EXPECT_EQ(RatingStrings::name("ZH", student), "飞行学员");
    EXPECT_EQ(RatingStrings::nameById("IC", "solo"), "Einflug");
    EXPECT_EQ(RatingStrings::nameById("FR", "atpl"), "Commandant ATPL");
    EXPECT_EQ(RatingStrings::nameById("AR", "night"), "الطيران الليلي");
    EXPECT_EQ(RatingStrings::nameById("DE", "Solo"), "Solo");
    EXPECT_EQ(RatingStrings::nameById("DE", "astronaut"), "astronaut");
    EXPECT_EQ(RatingStrings::name("HU", FakeRating{"astronaut", "Astronaut"}), "Astronaut");

    const auto& m = RatingStrings::shared().tables();
    // Seven ratings with one key each, since a rating has a name but no description.
    for (int l = 0; l < 28; ++l) EXPECT_EQ(m.table(l).size(), 7u) << m.codes()[l];
}

TEST(NameTables, AreIndependentOfEachOther) {
    // Compares addresses, not contents: each class must hold a table set of its own. The next two
    // checks make sure that badge and rating keys have not slipped into the UI texts.
    EXPECT_NE(&BadgeStrings::shared().tables(), &RatingStrings::shared().tables());
    EXPECT_FALSE(UiStrings::shared().table("DE")->contains("badge.century.name"));
    EXPECT_FALSE(UiStrings::shared().table("DE")->contains("rank.ppl.name"));
}

TEST(SubjectStrings, NamesFromTheUiTexts) {
    EXPECT_EQ(SubjectStrings::name("DE", "METEOROLOGY"), "Meteorologie");
    EXPECT_EQ(SubjectStrings::shortName("DE", "METEOROLOGY"), "Wetter");
    EXPECT_EQ(SubjectStrings::shortName("DE", "PRINCIPLES_OF_FLIGHT"), "Aerodyn.");
    EXPECT_EQ(SubjectStrings::shortName("EN", "PRINCIPLES_OF_FLIGHT"), "Aerodyn.");
    EXPECT_EQ(SubjectStrings::shortName("FR", "AIR_LAW"), "Régl.");
    // The unknown code falls back to English here as well.
    EXPECT_EQ(SubjectStrings::name("XX", "NAVIGATION"), "Navigation");
    EXPECT_EQ(SubjectStrings::name("FR", "COMMUNICATION"), "Communications");
    EXPECT_EQ(SubjectStrings::tagline("EN", "COMMUNICATION"), "ATC · Phraseology · R/T");
    // Storage ids compare exactly; an unknown one has no text anywhere.
    EXPECT_EQ(SubjectStrings::name("DE", "meteorology"), "meteorology");
}

TEST(SubjectStrings, BuiltInTextsOnlyWhenNoTableHoldsTheKey) {
    // The table's text wins over the record's own.
    EXPECT_EQ(SubjectStrings::name("DE", fake::Subj::Meteo), "Meteorologie");
    // The record would say "Eigen", so this text can only come from the table.
    EXPECT_EQ(SubjectStrings::shortName("EN", fake::Subj::Meteo), "Weather");
    EXPECT_EQ(SubjectStrings::tagline("DE", fake::Subj::Meteo), "Atmosphäre · Wetter · Vorhersage");
    // A key no table holds gives the record's built-in text.
    EXPECT_EQ(SubjectStrings::name("DE", fake::Subj::Unknown), "Eigener Name");
    // No table has a key for "NOT_A_SUBJECT", whatever the language, so the enum's own function
    // supplies the text.
    EXPECT_EQ(SubjectStrings::shortName("EN", fake::Subj::Unknown), "Eigen");
    EXPECT_EQ(SubjectStrings::tagline("ZH", fake::Subj::Unknown), "Eigen · Eigen · Eigen");
}

TEST(SubjectStrings, GermanUiTextsEqualTheBuiltInTexts) {
    // Nine subjects with three fields each, 27 keys in all.
    const char* ids[] = {"AIR_LAW",    "AIRCRAFT_GENERAL_KNOWLEDGE", "FLIGHT_PLANNING",
                         "HUMAN_PERFORMANCE", "METEOROLOGY",          "NAVIGATION",
                         "OPERATIONAL_PROCEDURES", "PRINCIPLES_OF_FLIGHT", "COMMUNICATION"};
    for (const char* id : ids)
        for (const char* field : {"name", "short", "tagline"}) {
            std::string key = std::string("subject.") + id + "." + field;
            // A fallback that differs from every table text shows whether the
            // table answered.
            EXPECT_NE(SubjectStrings::lookup("DE", id, field, "<none>"), "<none>") << key;
            // The same text is fetched in two ways, once by id and field and once by the full key,
            // such as "subject.AIR_LAW.name". Both must end at the same entry.
            EXPECT_EQ(SubjectStrings::lookup("DE", id, field, "<none>"), UiStrings::get("DE", std::string_view(key)));
        }
}

TEST(RadioAreaStrings, NamesFromTheUiTextsThenGermanThenTheId) {
    EXPECT_EQ(RadioAreaStrings::name("DE", "rules"), "Maßeinheiten & Luftverkehrsregeln");
    EXPECT_EQ(RadioAreaStrings::name("EN", "atsUnits"), "Air traffic services");
    // Lower-case "fr" is an unknown code once more, hence the English name.
    EXPECT_EQ(RadioAreaStrings::name("fr", "flightplan"), "Flight plan & equipment");
    for (const char* lang : {"DE", "EN", "XX"}) {
        EXPECT_EQ(RadioAreaStrings::name(lang, "Basics"), "Basics");
        EXPECT_EQ(RadioAreaStrings::name(lang, "moon"), "moon");
        EXPECT_EQ(RadioAreaStrings::name(lang, ""), "");
    }
    const auto& fallbacks = RadioAreaStrings::shared().fallbackNames();
    // Each of the 16 built-in German names must equal what the lookup gives for "DE", so a German
    // name that changes has to change in both places.
    ASSERT_EQ(fallbacks.size(), 16u);
    for (const auto& [id, german] : fallbacks)
        EXPECT_EQ(RadioAreaStrings::name("DE", id), german) << id;
}

}  // namespace
}  // namespace palomir::trainer::i18n
