/*
 * Covers the table of subjects and the license lists that filter it. A subject travels through
 * storage and JSON by its storage id, so the tests require an exact round trip and refuse near
 * misses. The license tests then show that a radio license narrows the subjects to COMMUNICATION,
 * while other, unknown or absent licenses leave them as they are.
 */
#include "core/domain/LicenseCatalog.h"
#include "core/domain/Subject.h"

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer;
using namespace palomir::trainer::domain;

TEST(Subject, entriesAreInDeclarationOrderAndRoundTripTheirStorageIds) {
    const auto& e = subjectEntries();
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e.front(), Subject::AIR_LAW);
    EXPECT_EQ(e.back(), Subject::COMMUNICATION);
    // The position must equal the list index, so inserting or reordering subjects in one place
    // only would fail here.
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(position(e[i]), static_cast<int>(i));
        EXPECT_EQ(subjectFromStorageId(storageId(e[i])), e[i]);
        EXPECT_EQ(toString(e[i]), storageId(e[i]));
    }
}

TEST(Subject, fieldsOfTheTable) {
    EXPECT_EQ(shortName(Subject::PRINCIPLES_OF_FLIGHT), "Aerodyn.");
    EXPECT_EQ(displayName(Subject::HUMAN_PERFORMANCE), "Menschliches Leistungsvermögen");
    EXPECT_EQ(icao(Subject::AIRCRAFT_GENERAL_KNOWLEDGE), "AGK");
    EXPECT_EQ(tagline(Subject::AIR_LAW), "Vorschriften · Lizenzen · ATC");
    EXPECT_EQ(storageId(Subject::OPERATIONAL_PROCEDURES), "OPERATIONAL_PROCEDURES");
}

TEST(Subject, fromStorageIdIsExact) {
    EXPECT_EQ(subjectFromStorageId("AIR_LAW"), Subject::AIR_LAW);
    // There is no trimming, case folding or lookup by a short or displayed name.
    for (const char* id : {"air_law", "LAW", "Luftrecht", " AIR_LAW", "AIR_LAW ", ""}) {
        EXPECT_EQ(subjectFromStorageId(id), std::nullopt) << id;
    }
}

TEST(Subject, jsonFormIsTheStorageId) {
    EXPECT_EQ(subjectFromJson(parseJson("\"NAVIGATION\"")), Subject::NAVIGATION);
    EXPECT_EQ(dumpJson(subjectToJson(Subject::METEOROLOGY)), "\"METEOROLOGY\"");
    // Unknown names and values that aren't strings raise the same error type, although each text
    // is valid JSON.
    for (const char* bad : {"\"navigation\"", "\"NAV\"", "3", "null"}) {
        EXPECT_THROW(subjectFromJson(parseJson(bad)), JsonError) << bad;
    }
}

TEST(LicenseCatalog, listsAndRadioTest) {
    EXPECT_EQ(LicenseCatalog::PILOT.front(), "PPL_A");
    EXPECT_EQ(LicenseCatalog::PILOT.back(), "GPL");
    EXPECT_EQ(LicenseCatalog::RADIO[1], "BZF_I");
    struct Case { std::optional<std::string> license; bool radio; };
    // The license codes are case-sensitive, and no license at all counts as not radio.
    const Case cases[] = {
        {std::nullopt, false}, {"BZF_I", true}, {"bzf_i", false},
        {"PPL_A", false},      {"AZF", true},   {"XYZ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LicenseCatalog::isRadio(c.license), c.radio) << c.license.value_or("none");
}

TEST(LicenseCatalog, supportsOnlyCommunicationForRadio) {
    EXPECT_FALSE(LicenseCatalog::supports("AZF", Subject::METEOROLOGY));
    EXPECT_TRUE(LicenseCatalog::supports("AZF", Subject::COMMUNICATION));
    EXPECT_TRUE(LicenseCatalog::supports("PPL_A", Subject::COMMUNICATION));
    for (Subject s : subjectEntries()) {
        EXPECT_TRUE(LicenseCatalog::supports(std::nullopt, s));
        // An unrecognised license hides nothing; only the known radio licenses restrict the
        // choice.
        EXPECT_TRUE(LicenseCatalog::supports("UNKNOWN", s));
    }
}

TEST(LicenseCatalog, subjectsForKeepsOrderAndRepeats) {
    const std::vector<Subject> order{Subject::METEOROLOGY, Subject::COMMUNICATION, Subject::AIR_LAW,
                                     Subject::COMMUNICATION};
    // The given list is filtered in place of being rebuilt from the subject table, so its order
    // and its repeated COMMUNICATION entry survive.
    EXPECT_EQ(LicenseCatalog::subjectsFor("BZF_II", order),
              (std::vector<Subject>{Subject::COMMUNICATION, Subject::COMMUNICATION}));
    EXPECT_TRUE(LicenseCatalog::subjectsFor("BZF_II", {Subject::AIR_LAW, Subject::NAVIGATION}).empty());
    EXPECT_EQ(LicenseCatalog::subjectsFor("SPL", order), order);
    EXPECT_EQ(LicenseCatalog::subjectsFor(std::nullopt, order), order);
    EXPECT_TRUE(LicenseCatalog::subjectsFor("SPL", {}).empty());
}
