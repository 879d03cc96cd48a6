// Content rules of the shipped seed catalogue resources/questions.json: it must
// load through the same decoder the first start uses, and every licence must
// be playable in every one of its subjects.
#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/JsonModule.h"
#include "core/domain/LicenseCatalog.h"
#include "core/domain/Question.h"
#include "core/domain/Subject.h"
#include "core/usecase/RadioAreas.h"

using namespace palomir::trainer;
using namespace palomir::trainer::domain;

namespace {

constexpr int kMinPerPilotSubject = 16;
constexpr int kMinPerRadioArea = 8;
// Ids from 900000 up are the radio certificates' numbering (BZF base 900000,
// AZF base 910000); pilot questions must stay below them.
constexpr long kRadioIdFloor = 900000;

std::string readSeed() {
    std::ifstream in(BREVANTO_SOURCE_DIR "/resources/questions.json", std::ios::binary);
    if (!in) throw std::runtime_error("resources/questions.json is missing");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Decoded once; a decoding error fails every test that needs the questions.
const std::vector<Question>& seed() {
    static const std::vector<Question> questions = data::JsonModule::json().decodeQuestions(readSeed());
    return questions;
}

bool isRadioQuestion(const Question& q) {
    return std::any_of(q.licenses().begin(), q.licenses().end(),
                       [](const std::string& l) { return LicenseCatalog::isRadio(l); });
}

bool isDecimal(const std::string& id) {
    return !id.empty() && id.size() <= 9 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TEST(SeedCatalogue, decodesWithTheCatalogueDecoder) {
    std::vector<Question> questions;
    ASSERT_NO_THROW(questions = data::JsonModule::json().decodeQuestions(readSeed()));
    EXPECT_FALSE(questions.empty());
}

TEST(SeedCatalogue, idsAreUniqueAndPilotIdsStayOutOfTheRadioNumbering) {
    std::set<std::string> seen;
    for (const Question& q : seed()) {
        EXPECT_TRUE(seen.insert(q.id()).second) << "duplicate id " << q.id();
        ASSERT_TRUE(isDecimal(q.id())) << "id is not a decimal number: \"" << q.id() << "\"";
        if (!isRadioQuestion(q))
            EXPECT_LT(std::stol(q.id()), kRadioIdFloor) << "pilot question in the radio range: " << q.id();
    }
}

TEST(SeedCatalogue, everyQuestionHasGermanAndEnglishWithFourDistinctOptions) {
    for (const Question& q : seed()) {
        for (const char* lang : {"DE", "EN"}) {
            const QuestionText* text = q.translations().find(lang);
            ASSERT_NE(text, nullptr) << q.id() << " has no " << lang << " text";
            EXPECT_NE(text->q.find_first_not_of(" \n\t"), std::string::npos) << q.id() << " " << lang;
            ASSERT_EQ(text->options.size(), 4u) << q.id() << " " << lang;
            std::set<std::string> distinct;
            for (const std::string& o : text->options) {
                EXPECT_NE(o.find_first_not_of(" \n\t"), std::string::npos)
                    << q.id() << " " << lang << " has a blank option";
                distinct.insert(o);
            }
            EXPECT_EQ(distinct.size(), 4u) << q.id() << " " << lang << " repeats an option";
        }
        EXPECT_NE(q.explanation().find_first_not_of(" \n\t"), std::string::npos)
            << q.id() << " has no explanation";
    }
}

TEST(SeedCatalogue, everyQuestionNamesKnownLicencesOnly) {
    for (const Question& q : seed()) {
        EXPECT_FALSE(q.licenses().empty()) << q.id() << " belongs to no licence";
        for (const std::string& l : q.licenses()) {
            const bool pilot = std::find(LicenseCatalog::PILOT.begin(), LicenseCatalog::PILOT.end(), l) !=
                               LicenseCatalog::PILOT.end();
            EXPECT_TRUE(pilot || LicenseCatalog::isRadio(l)) << q.id() << " names unknown licence " << l;
        }
        if (isRadioQuestion(q))
            EXPECT_EQ(q.subject(), Subject::COMMUNICATION) << "radio question " << q.id();
    }
}

TEST(SeedCatalogue, correctAnswerPositionsAreSpread) {
    // A catalogue whose right answer sits mostly in one place teaches the place.
    std::array<int, 4> at{};
    for (const Question& q : seed()) ++at.at(static_cast<std::size_t>(q.correctIndex()));
    const auto total = static_cast<int>(seed().size());
    for (int i = 0; i < 4; ++i) EXPECT_GE(at[i] * 100, total * 15) << "position " << i << ": " << at[i];
}

TEST(SeedCatalogue, everyPilotLicenceHasSixteenQuestionsInEverySubject) {
    std::map<std::pair<std::string, Subject>, int> count;
    for (const Question& q : seed())
        for (const std::string& l : q.licenses()) ++count[{l, q.subject()}];
    for (std::string_view licence : LicenseCatalog::PILOT)
        for (Subject s : subjectEntries())
            EXPECT_GE((count[{std::string(licence), s}]), kMinPerPilotSubject)
                << licence << " × " << storageId(s);
}

TEST(SeedCatalogue, everyRadioAreaHasEightQuestions) {
    std::vector<const Question*> radio;
    for (const Question& q : seed())
        if (isRadioQuestion(q)) radio.push_back(&q);
    if (radio.empty()) GTEST_SKIP() << "the catalogue holds no radio questions yet";

    for (std::string_view licence : LicenseCatalog::RADIO) {
        std::vector<std::string> ids;
        for (const Question* q : radio) {
            if (std::find(q->licenses().begin(), q->licenses().end(), licence) == q->licenses().end())
                continue;
            EXPECT_TRUE(RadioAreas::areaOf(q->id()).has_value())
                << licence << " question " << q->id() << " lies in no area";
            ids.push_back(q->id());
        }
        std::map<std::string, int> perArea;
        int counted = 0;
        for (const RadioAreas::Area& a : RadioAreas::areasFor(licence, ids)) {
            perArea[a.id] = a.count;
            counted += a.count;
        }
        EXPECT_EQ(counted, static_cast<int>(std::set<std::string>(ids.begin(), ids.end()).size()))
            << licence << " lists questions numbered for another certificate";
        const auto table = RadioAreas::tableFor(licence);
        ASSERT_TRUE(table.has_value()) << licence;
        for (const RadioAreas::Entry& e : *table->entries)
            EXPECT_GE(perArea[std::string(e.id)], kMinPerRadioArea) << licence << " area " << e.id;
    }
}
