/*
 * Checks how radio question ids map to subject areas, first on the static tables and then on
 * stored questions. An id is turned into a number, the number is looked up in the table of its
 * certificate, and the hits are counted per area in table order. The parameterised tests store
 * questions through the fixture and run the same use case with and without the key reader, so both
 * ways of reading must give the same counts.
 */
#include <gtest/gtest.h>

#include "core/usecase/RadioAreasUseCase.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecasetest;
using domain::RadioAreas;
using usecase::RadioAreasUseCase;
using Area = RadioAreas::Area;

// The ids sit on the edges of both number blocks: 900261 and 910289 are the last with an area,
// while 900262, 910290 and the zero of each block have none. A leading plus is accepted, but a
// blank on either side is not, and 99999999999, too large for 32 bits, gives no area.
TEST(RadioAreas, AreaOfQuestionIds) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"900062", "atsUnits"}, {"900164", "atsUnits"}, {"900170", "rules"},     {"910206", "atsUnits"},
        {"900001", "basics"},   {"900261", "navigation"}, {"900262", {}},       {"909999", {}},
        {"900000", {}},         {"910000", {}},           {"910289", "navigation"}, {"910290", {}},
        {"920000", {}},         {"+900001", "basics"},    {" 900001", {}},       {"900001 ", {}},
        {"", {}},               {"abc", {}},              {"+", {}},             {"-900001", {}},
        {"99999999999", {}},    {"910215", "flightplan"}, {"900112", "reports"},
    };
    for (const auto& [id, area] : cases) EXPECT_EQ(RadioAreas::areaOf(id), area) << "'" << id << "'";
}

TEST(RadioAreas, TablesCoverTheirNumbersWithoutGaps) {
    for (auto [table, last] : {std::pair{&RadioAreas::bzfTable(), 261}, std::pair{&RadioAreas::azfTable(), 289}}) {
        // Two extra slots make hits[last + 1] a valid index, so a range running one number too far
        // shows up there. A count of 0 means a gap and 2 means overlapping ranges.
        std::vector<int> hits(last + 2, 0);
        for (const auto& e : *table)
            for (const auto& r : e.ranges)
                for (int n = r.first; n <= r.last; ++n) ++hits[n];
        for (int n = 1; n <= last; ++n) EXPECT_EQ(hits[n], 1) << n;
        EXPECT_EQ(hits[last + 1], 0);
    }
    EXPECT_EQ(RadioAreas::bzfTable().size(), 15u);
    EXPECT_EQ(RadioAreas::azfTable().size(), 13u);
}

TEST(RadioAreas, AreasForCountsEachIdOnceInTableOrder) {
    const std::vector<std::string> ids{"900001", "900001", "900030", "910001", "x"};
    // The repeated 900001 counts once, 900030 falls in qcodes, and 910001 belongs to the other
    // block, so it counts only for AZF below. The x is in no area.
    const std::vector<Area> expected{{"basics", 1}, {"qcodes", 1}};
    EXPECT_EQ(RadioAreas::areasFor("BZF_I", ids), expected);
    EXPECT_EQ(RadioAreas::areasFor("BZF_II", ids), expected);
    // 900112 between these two ids is in reports, so atsUnits has separate ranges that must add up
    // to one entry.
    EXPECT_EQ(RadioAreas::areasFor("BZF_I", {"900164", "900062"}), (std::vector<Area>{{"atsUnits", 2}}));
    EXPECT_EQ(RadioAreas::areasFor("AZF", ids), (std::vector<Area>{{"basics", 1}}));
    for (std::optional<std::string_view> l : {std::optional<std::string_view>{"PPL_A"}, std::optional<std::string_view>{},
                                              std::optional<std::string_view>{"azf"}})
        EXPECT_TRUE(RadioAreas::areasFor(l, ids).empty());
    EXPECT_EQ(domain::toString(expected), "[Area(id=basics, count=1), Area(id=qcodes, count=1)]");
}

TEST(RadioAreas, HasAreasOnlyForTheThreeCertificates) {
    for (auto l : {"BZF_II", "BZF_I", "AZF"}) EXPECT_TRUE(RadioAreas::hasAreas(l)) << l;
    for (auto l : {"bzf_i", "PPL_A", ""}) EXPECT_FALSE(RadioAreas::hasAreas(l)) << l;
    EXPECT_FALSE(RadioAreas::hasAreas(std::nullopt));
    EXPECT_EQ(RadioAreas::CATALOG_VERSION, "BNetzA 2024");
}

class RadioAreasCount : public ::testing::TestWithParam<bool> {
protected:
    Fixture f;
    // A null key reader selects the repository. The member f must stay declared first, because
    // this initialiser reads it.
    RadioAreasUseCase useCase{f.questions, GetParam() ? f.keys : nullptr};
};
INSTANTIATE_TEST_SUITE_P(Reads, RadioAreasCount, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Light" : "Repository"; });

TEST_P(RadioAreasCount, CountsTheLicencesStoredQuestions) {
    f.store({question("900001", Subject::COMMUNICATION, {"BZF_I", "BZF_II"}),
             question("900002", Subject::COMMUNICATION, {"BZF_I"}), question("900070", Subject::COMMUNICATION, {"BZF_I"}),
             question("900500", Subject::COMMUNICATION, {"BZF_I"}),   // in no area, still counted
             question("radio-x", Subject::COMMUNICATION, {"BZF_I"}),  // not numeric, still counted
             question("900003", Subject::AIR_LAW, {"BZF_I"}),         // another subject
             question("900004", Subject::COMMUNICATION, {"BZF_II"})});
    auto k = useCase.invoke("BZF_I").get();
    // 900001 and 900002 make basics 2 and 900070 makes phraseology 1. The total of 5 adds 900500
    // and radio-x, so it can exceed the sum of the areas.
    EXPECT_EQ(k.areas, (std::vector<Area>{{"basics", 2}, {"phraseology", 1}}));
    EXPECT_EQ(k.total, 5);
    EXPECT_EQ(useCase.invoke("BZF_II").get().areas, (std::vector<Area>{{"basics", 2}}));
    EXPECT_EQ(useCase.invoke("AZF").get(), RadioAreasUseCase::Katalog{});
    EXPECT_EQ(k.toString(), "Katalog(areas=[Area(id=basics, count=2), Area(id=phraseology, count=1)], total=5)");
}

TEST_P(RadioAreasCount, PilotLicenceReadsNothingAndBrokenRowsFail) {
    f.store({question("900001", Subject::COMMUNICATION, {"BZF_I"})});
    f.t.exec("UPDATE QuestionEntity SET subjectId = 'X'");
    EXPECT_EQ(useCase.invoke("PPL_A").get(), RadioAreasUseCase::Katalog{});
    f.t.exec("UPDATE QuestionEntity SET subjectId = 'COMMUNICATION', translations = 'not json'");
    // Only the repository read is required to fail on broken translations; nothing is asserted
    // here for the key reader.
    if (!GetParam()) {
        EXPECT_ANY_THROW(useCase.invoke("BZF_I").get());
    }
    f.t.exec("DROP TABLE QuestionEntity");
    // With the table gone any query would throw, so an empty result shows that a licence without
    // areas is answered before storage is read.
    EXPECT_EQ(useCase.invoke("PPL_A").get(), RadioAreasUseCase::Katalog{});
    EXPECT_ANY_THROW(useCase.invoke("BZF_I").get());
}
