// Content rules of the shipped seed catalogue resources/questions.json: it must
// load through the same decoder the first start uses, every licence must be
// playable in every one of its subjects, and the catalogue must not be
// guessable (no answer-length cue, no near-duplicate questions).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/JsonModule.h"
#include "core/domain/LicenseCatalog.h"
#include "core/domain/Question.h"
#include "core/domain/Subject.h"
#include "core/usecase/RadioAreas.h"
#include "core/util/Json.h"

using namespace palomir::trainer;
using namespace palomir::trainer::domain;

namespace {

// Questions per pilot licence × subject and per radio area; an area whose
// certificate table has fewer numbers than that must be full.
constexpr int kMinPerPilotSubject = 70;
constexpr int kMinPerRadioArea = 15;
// Share (percent) of questions of one subject or radio area in which the
// correct option is strictly the longest, and in which exactly one option is
// longer than it ("pick the second-longest"), per language.
constexpr int kMaxLengthCuePercent = 25;
constexpr int kMaxSecondLongestPercent = 35;
// Nor may the correct option almost never be the longest in a pilot subject,
// or "never pick the longest" pays off instead.
constexpr int kMinLengthCuePercent = 10;
// Share (percent) of the options carrying an absolute word ("nur", "immer",
// "kein" ...) that are correct: with no cue about one in four; outside this
// band "strike the absolute options" or "pick them" pays off.
constexpr int kMinAbsoluteKeyPercent = 17;
constexpr int kMaxAbsoluteKeyPercent = 40;
// Share (percent) of the questions of a computing subject that need a
// computation, and the least number of BZF I questions on English procedure.
constexpr int kMinComputationPercent = 20;
constexpr int kMinEnglishProcedureQuestions = 40;
// Least share (percent) of each difficulty within a subject or certificate.
constexpr int kMinDifficultyPercent = 10;
// Two questions of one licence and subject whose words (question plus correct
// option) overlap this much ask the same thing.
constexpr double kNearDuplicateOverlap = 0.8;
// Ids from 900000 up are the radio certificates' numbering (BZF base 900000,
// AZF base 910000); pilot questions must stay below them.
constexpr long kRadioIdFloor = 900000;

std::string readSource(const std::string& relative) {
    std::ifstream in(BREVANTO_SOURCE_DIR "/" + relative, std::ios::binary);
    if (!in) throw std::runtime_error(relative + " is missing");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readSeed() { return readSource("resources/questions.json"); }

// Decoded once; a decoding error fails every test that needs the questions.
const std::vector<Question>& seed() {
    static const std::vector<Question> questions = data::JsonModule::json().decodeQuestions(readSeed());
    return questions;
}

// The picture questions the backend's full catalogue adds to the seed.
const std::vector<Question>& pictureQuestions() {
    static const std::vector<Question> questions =
        data::JsonModule::json().decodeQuestions(readSource("backend/catalog/questions.json"));
    return questions;
}

// The distances an option states, km turned into m, sorted: "1500 m, 300 m
// (1000 ft)" and "1.5 km, 1000 ft (300 m)" state the same thing. Digit groups
// may be split by a space, a no-break space or a narrow no-break space.
std::vector<std::pair<double, std::string>> distancesIn(const std::string& text) {
    std::vector<std::pair<double, std::string>> out;
    auto digit = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    auto groupGap = [&](std::size_t i) -> std::size_t {
        for (std::string_view gap : {" ", "\u00a0", "\u202f"})
            if (text.compare(i, gap.size(), gap) == 0 && digit(i + gap.size()) && digit(i + gap.size() + 2) &&
                digit(i + gap.size() + 1) && !digit(i + gap.size() + 3))
                return gap.size();
        return 0;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (!digit(i) || (i > 0 && (digit(i - 1) || text[i - 1] == '.' || text[i - 1] == ','))) {
            ++i;
            continue;
        }
        std::string number;
        while (digit(i) || groupGap(i)) {
            if (const std::size_t gap = groupGap(i)) i += gap;
            number += text[i++];
        }
        if ((text[i] == '.' || text[i] == ',') && digit(i + 1)) {
            number += '.';
            ++i;
            while (digit(i)) number += text[i++];
        }
        std::size_t u = i;
        while (u < text.size() && text[u] == ' ') ++u;
        std::size_t end = u;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        const std::string unit = text.substr(u, end - u);
        double value = std::stod(number);
        if (unit == "km") out.emplace_back(value * 1000, "m");
        else if (unit == "m") out.emplace_back(value, "m");
        else if (unit == "ft" || unit == "fet") out.emplace_back(value, "ft");
        i = end > i ? end : i + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// "0,5 km", "500 m", "1 000 ft": a number and its unit, nothing else.
bool onlyADistance(const std::string& text) {
    static const std::regex distance(R"(^\s*[0-9][0-9 .,\xC2\xA0\xE2\x80\xAF]*\s*(km|m|ft|fet)\s*$)");
    return std::regex_match(text, distance);
}

// A translation's question and options, one per line.
std::string wording(const QuestionText& text) {
    std::string all = text.q;
    for (const std::string& o : text.options) all += "\n" + o;
    return all;
}

bool isRadioQuestion(const Question& q) {
    return std::any_of(q.licenses().begin(), q.licenses().end(),
                       [](const std::string& l) { return LicenseCatalog::isRadio(l); });
}

bool isDecimal(const std::string& id) {
    return !id.empty() && id.size() <= 9 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Length in characters (UTF-8 code points), so umlauts count once.
std::size_t characters(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool correctIsStrictlyLongest(const Question& q, const QuestionText& text) {
    const auto correct = static_cast<std::size_t>(q.correctIndex());
    if (correct >= text.options.size()) return false;
    for (std::size_t i = 0; i < text.options.size(); ++i)
        if (i != correct && characters(text.options[i]) >= characters(text.options[correct])) return false;
    return true;
}

// Exactly one option is longer than the correct one.
bool correctIsSecondLongest(const Question& q, const QuestionText& text) {
    const auto correct = static_cast<std::size_t>(q.correctIndex());
    if (correct >= text.options.size()) return false;
    int longer = 0;
    for (std::size_t i = 0; i < text.options.size(); ++i)
        longer += i != correct && characters(text.options[i]) > characters(text.options[correct]) ? 1 : 0;
    return longer == 1;
}

// The German and the English paragraph of an explanation.
std::pair<std::string, std::string> explanationParagraphs(const Question& q) {
    const std::string& e = q.explanation();
    const auto gap = e.find("\n\n");
    if (gap == std::string::npos) return {e, {}};
    return {e.substr(0, gap), e.substr(gap + 2)};
}

// A computation question shows its working: three steps or more with "=" in
// the German paragraph and in the English one.
bool showsAComputation(const Question& q) {
    const auto [de, en] = explanationParagraphs(q);
    return std::count(de.begin(), de.end(), '=') >= 3 && std::count(en.begin(), en.end(), '=') >= 3;
}

bool isComputingSubject(Subject s) {
    return s == Subject::NAVIGATION || s == Subject::FLIGHT_PLANNING || s == Subject::METEOROLOGY ||
           s == Subject::PRINCIPLES_OF_FLIGHT || s == Subject::AIRCRAFT_GENERAL_KNOWLEDGE;
}

// The raw entries, for what decoding fills in with a default.
const Json& seedJson() {
    static const Json entries = Json::parse(readSeed());
    return entries;
}

// Lower case for ASCII, whitespace folded; enough to see two stems are one.
std::string folded(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += static_cast<char>(std::tolower(u));
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The catalogues a student meets as one: a pilot subject (all pilot
// licences), or one area of one radio certificate.
std::map<std::string, std::vector<const Question*>> catalogues() {
    std::map<std::string, std::vector<const Question*>> out;
    for (const Question& q : seed()) {
        if (!isRadioQuestion(q)) {
            out[std::string(storageId(q.subject()))].push_back(&q);
            continue;
        }
        const auto area = RadioAreas::areaOf(q.id());
        for (const std::string& l : q.licenses()) out[l + " " + area.value_or("?")].push_back(&q);
    }
    return out;
}

// Words of a text, lower case; any byte that is not an ASCII letter or digit
// and not part of a UTF-8 letter splits words.
std::set<std::string> wordsOf(const std::string& all) {
    std::set<std::string> out;
    std::string current;
    for (char c : all) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u)) {
            current += static_cast<char>(std::tolower(u));
        } else if (!current.empty()) {
            out.insert(current);
            current.clear();
        }
    }
    if (!current.empty()) out.insert(current);
    return out;
}

// Words of the question and its correct option.
std::set<std::string> words(const Question& q, const QuestionText& text) {
    return wordsOf(text.q + " " + text.options.at(static_cast<std::size_t>(q.correctIndex())));
}

double overlap(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::size_t common = 0;
    for (const std::string& w : a) common += b.count(w);
    const std::size_t either = a.size() + b.size() - common;
    return either == 0 ? 1.0 : static_cast<double>(common) / static_cast<double>(either);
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
        if (!isRadioQuestion(q)) {
            EXPECT_LT(std::stol(q.id()), kRadioIdFloor) << "pilot question in the radio range: " << q.id();
        }
    }
}

TEST(SeedCatalogue, everyTranslationHasTextAndFourDistinctOptions) {
    for (const Question& q : seed()) {
        for (const char* lang : {"DE", "EN"})
            EXPECT_NE(q.translations().find(lang), nullptr) << q.id() << " has no " << lang << " text";
        for (const auto& [lang, text] : q.translations()) {
            EXPECT_TRUE(std::find(Question::SUPPORTED_LANGUAGES.begin(), Question::SUPPORTED_LANGUAGES.end(),
                                  lang) != Question::SUPPORTED_LANGUAGES.end())
                << q.id() << " has a text in unknown language " << lang;
            EXPECT_NE(text.q.find_first_not_of(" \n\t"), std::string::npos) << q.id() << " " << lang;
            ASSERT_EQ(text.options.size(), 4u) << q.id() << " " << lang;
            std::set<std::string> distinct;
            for (const std::string& o : text.options) {
                EXPECT_NE(o.find_first_not_of(" \n\t"), std::string::npos)
                    << q.id() << " " << lang << " has a blank option";
                distinct.insert(o);
            }
            EXPECT_EQ(distinct.size(), 4u) << q.id() << " " << lang << " repeats an option";
            for (std::size_t i = 0; i < text.options.size(); ++i) {
                const auto stated = distancesIn(text.options[i]);
                // One figure alone may differ by a word ("rises", "falls"),
                // unless the option is nothing but that figure.
                if (stated.size() < 2 && !(stated.size() == 1 && onlyADistance(text.options[i]))) continue;
                for (std::size_t j = i + 1; j < text.options.size(); ++j) {
                    if (stated.size() >= 2 || onlyADistance(text.options[j])) {
                        EXPECT_NE(stated, distancesIn(text.options[j]))
                            << q.id() << " " << lang << ": options " << i << " and " << j << " state the same distances";
                    }
                }
            }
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
        if (isRadioQuestion(q)) {
            EXPECT_EQ(q.subject(), Subject::COMMUNICATION) << "radio question " << q.id();
        }
    }
}

TEST(SeedCatalogue, correctAnswerPositionsAreSpread) {
    // A catalogue whose right answer sits mostly in one place teaches the place.
    std::array<int, 4> at{};
    for (const Question& q : seed()) ++at.at(static_cast<std::size_t>(q.correctIndex()));
    const auto total = static_cast<int>(seed().size());
    for (int i = 0; i < 4; ++i) EXPECT_GE(at[i] * 100, total * 15) << "position " << i << ": " << at[i];
}

TEST(SeedCatalogue, everyPilotLicenceHasEnoughQuestionsInEverySubject) {
    std::map<std::pair<std::string, Subject>, int> count;
    for (const Question& q : seed())
        for (const std::string& l : q.licenses()) ++count[{l, q.subject()}];
    for (std::string_view licence : LicenseCatalog::PILOT)
        for (Subject s : subjectEntries()) {
            const int n = count[{std::string(licence), s}];
            std::printf("%-6.*s %-28s %3d\n", static_cast<int>(licence.size()), licence.data(),
                        std::string(storageId(s)).c_str(), n);
            EXPECT_GE(n, kMinPerPilotSubject)
                << licence << " × " << storageId(s);
        }
}

TEST(SeedCatalogue, everyRadioAreaHasEnoughQuestions) {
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
        for (const RadioAreas::Entry& e : *table->entries) {
            int numbers = 0;
            for (const RadioAreas::Range& r : e.ranges) numbers += r.last - r.first + 1;
            std::printf("%-6.*s %-12.*s %3d of %3d numbers\n", static_cast<int>(licence.size()), licence.data(),
                        static_cast<int>(e.id.size()), e.id.data(), perArea[std::string(e.id)], numbers);
            EXPECT_GE(perArea[std::string(e.id)], std::min(kMinPerRadioArea, numbers))
                << licence << " area " << e.id << " (" << numbers << " numbers)";
        }
    }
}

TEST(SeedCatalogue, theCorrectOptionIsRarelyTheLongest) {
    // A student who always picks the longest option must not pass.
    for (const auto& [name, questions] : catalogues()) {
        for (std::string_view lang : Question::SUPPORTED_LANGUAGES) {
            int with = 0, cued = 0, second = 0;
            for (const Question* q : questions) {
                const QuestionText* text = q->translations().find(std::string(lang));
                if (!text) continue;
                ++with;
                cued += correctIsStrictlyLongest(*q, *text) ? 1 : 0;
                second += correctIsSecondLongest(*q, *text) ? 1 : 0;
            }
            if (with == 0) continue;
            std::printf("length cue %-34s %.*s longest %3d, second-longest %3d of %3d\n", name.c_str(),
                        static_cast<int>(lang.size()), lang.data(), cued, second, with);
            EXPECT_LE(cued * 100, with * kMaxLengthCuePercent)
                << name << " " << lang << ": the correct option is the longest in " << cued << " of " << with;
            // Nor may the second-longest be the safe guess.
            EXPECT_LE(second * 100, with * kMaxSecondLongestPercent)
                << name << " " << lang << ": exactly one option is longer than the correct one in " << second
                << " of " << with;
        }
    }
}

TEST(SeedCatalogue, theCorrectOptionIsTheLongestOftenEnoughInEveryPilotSubject) {
    std::map<Subject, std::vector<const Question*>> bySubject;
    for (const Question& q : seed())
        if (!isRadioQuestion(q)) bySubject[q.subject()].push_back(&q);
    ASSERT_FALSE(bySubject.empty());
    for (const auto& [subject, questions] : bySubject) {
        for (std::string_view lang : Question::SUPPORTED_LANGUAGES) {
            int with = 0, cued = 0;
            for (const Question* q : questions) {
                const QuestionText* text = q->translations().find(std::string(lang));
                if (!text) continue;
                ++with;
                cued += correctIsStrictlyLongest(*q, *text) ? 1 : 0;
            }
            if (with == 0) continue;
            EXPECT_GE(cued * 100, with * kMinLengthCuePercent)
                << storageId(subject) << " " << lang << ": the correct option is the longest in only " << cued
                << " of " << with;
        }
    }
}

TEST(SeedCatalogue, absoluteWordsStandInKeysAsOftenAsInDistractors) {
    struct Case {
        const char* lang;
        std::set<std::string> absolute;
    };
    const Case cases[] = {
        {"DE", {"nur", "immer", "nie", "niemals", "stets", "ausschließlich", "alle", "allen", "aller", "alles", "kein",
                "keine", "keinen", "keiner", "keinem", "keines"}},
        {"EN", {"only", "always", "never", "exclusively", "all", "every", "none"}},
    };
    for (const Case& c : cases) {
        int keys = 0, distractors = 0;
        for (const Question& q : seed()) {
            const QuestionText* text = q.translations().find(c.lang);
            if (!text) continue;
            for (std::size_t i = 0; i < text->options.size(); ++i) {
                const std::set<std::string> ws = wordsOf(text->options[i]);
                const bool absolute = std::any_of(ws.begin(), ws.end(), [&](const std::string& w) {
                    return c.absolute.count(w) > 0;
                });
                if (!absolute) continue;
                (static_cast<int>(i) == q.correctIndex() ? keys : distractors) += 1;
            }
        }
        const int all = keys + distractors;
        ASSERT_GT(all, 0) << c.lang;
        std::printf("absolute words %s: %d keys, %d distractors\n", c.lang, keys, distractors);
        EXPECT_GE(keys * 100, all * kMinAbsoluteKeyPercent)
            << c.lang << ": only " << keys << " of " << all << " options with an absolute word are correct";
        EXPECT_LE(keys * 100, all * kMaxAbsoluteKeyPercent)
            << c.lang << ": " << keys << " of " << all << " options with an absolute word are correct";
    }
}

TEST(SeedCatalogue, noTwoQuestionsOfOneLicenceAskTheSameThing) {
    const auto& all = seed();
    // The same stem twice in one licence and subject is one question asked
    // twice, whatever the options.
    std::map<std::tuple<std::string, Subject, std::string, std::string>, std::string> stems;
    for (const Question& q : all)
        for (const char* lang : {"DE", "EN"}) {
            const QuestionText* t = q.translations().find(lang);
            if (!t) continue;
            for (const std::string& l : q.licenses()) {
                const auto [it, fresh] = stems.try_emplace({l, q.subject(), lang, folded(t->q)}, q.id());
                EXPECT_TRUE(fresh) << q.id() << " and " << it->second << " (" << l << ", " << lang
                                   << ") have the same question: \"" << t->q << "\"";
            }
        }
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const Question& a = all[i];
            const Question& b = all[j];
            if (a.subject() != b.subject()) continue;
            const bool shareLicence = std::any_of(a.licenses().begin(), a.licenses().end(), [&](const std::string& l) {
                return std::find(b.licenses().begin(), b.licenses().end(), l) != b.licenses().end();
            });
            if (!shareLicence) continue;
            for (const char* lang : {"DE", "EN"}) {
                const QuestionText* ta = a.translations().find(lang);
                const QuestionText* tb = b.translations().find(lang);
                if (!ta || !tb) continue;
                EXPECT_LT(overlap(words(a, *ta), words(b, *tb)), kNearDuplicateOverlap)
                    << a.id() << " and " << b.id() << " (" << lang << "): \"" << ta->q << "\" / \"" << tb->q << "\"";
            }
        }
    }
}

TEST(SeedCatalogue, pilotQuestionsComeInTheExamLanguagesAndRadioQuestionsInGermanAndEnglish) {
    std::map<std::string, int> pilotWith;
    int pilot = 0;
    for (const Question& q : seed()) {
        if (isRadioQuestion(q)) {
            // Radio questions belong to German certificates.
            EXPECT_EQ(q.availableLanguages(), (std::vector<std::string>{"DE", "EN"})) << q.id();
            continue;
        }
        ++pilot;
        for (const std::string& lang : q.availableLanguages()) ++pilotWith[lang];
    }
    ASSERT_GT(pilot, 0);
    for (std::string_view lang : Question::SUPPORTED_LANGUAGES) {
        const int with = pilotWith[std::string(lang)];
        std::printf("pilot questions in %.*s: %d of %d\n", static_cast<int>(lang.size()), lang.data(), with, pilot);
        // Every pilot question comes in every exam language.
        EXPECT_EQ(with, pilot) << lang << ": " << with << " of " << pilot << " pilot questions";
    }
}

TEST(SeedCatalogue, computingSubjectsAskForComputations) {
    // Navigation, planning, weather, flight principles and aircraft knowledge
    // are examined with numbers; a catalogue of recall alone does not train them.
    std::map<Subject, std::pair<int, int>> share;  // computations, all
    for (const Question& q : seed()) {
        if (isRadioQuestion(q) || !isComputingSubject(q.subject())) continue;
        auto& [computed, all] = share[q.subject()];
        ++all;
        computed += showsAComputation(q) ? 1 : 0;
    }
    for (Subject s : subjectEntries()) {
        if (!isComputingSubject(s)) continue;
        const auto [computed, all] = share[s];
        std::printf("computations %-28s %3d of %3d\n", std::string(storageId(s)).c_str(), computed, all);
        EXPECT_GE(computed * 100, all * kMinComputationPercent) << storageId(s) << ": " << computed << " of " << all;
    }
}

TEST(SeedCatalogue, everyQuestionHasADifficultyAndEachSubjectMixesThem) {
    std::map<std::string, std::array<int, 3>> levels;  // subject or certificate
    for (const Json& entry : seedJson()) {
        const std::string id = entry.value("id", std::string("?"));
        ASSERT_TRUE(entry.contains("difficulty") && entry["difficulty"].is_number_integer())
            << id << " has no difficulty";
        const int d = entry["difficulty"].get<int>();
        ASSERT_TRUE(d >= 1 && d <= 3) << id << " difficulty " << d;
        const bool radio = std::stol(id) >= kRadioIdFloor;
        if (radio) {
            for (const Json& l : entry["licenses"]) ++levels[l.get<std::string>()][static_cast<std::size_t>(d - 1)];
        } else {
            ++levels[entry["subject"].get<std::string>()][static_cast<std::size_t>(d - 1)];
        }
    }
    for (const auto& [name, n] : levels) {
        const int all = n[0] + n[1] + n[2];
        for (int d = 0; d < 3; ++d)
            EXPECT_GE(n[static_cast<std::size_t>(d)] * 100, all * kMinDifficultyPercent)
                << name << ": difficulty " << d + 1 << " in " << n[static_cast<std::size_t>(d)] << " of " << all;
    }
}

TEST(SeedCatalogue, bzfOneHasItsEnglishProcedureQuestions) {
    // BZF I is examined in English as well: it needs questions of its own.
    int own = 0;
    for (const Question& q : seed())
        own += q.licenses() == std::vector<std::string>{"BZF_I"} ? 1 : 0;
    EXPECT_GE(own, kMinEnglishProcedureQuestions);
}

TEST(SeedCatalogue, optionsAreOfOneKindAndPossible) {
    // A reason only one option gives, and a time no clock shows, give the key
    // away without any knowledge.
    struct Reason {
        const char* lang;
        const char* word;
    };
    const std::vector<Reason> reasons = {{"DE", " weil "}, {"EN", " because "}, {"FR", " parce qu"},
                                         {"NL", " omdat "}, {"SL", " ker "},     {"RO", " deoarece "}};
    static const std::regex clock(R"((^|[^0-9:])([0-9]{1,2}):([0-9]{2})\s*(UTC|Z|LT)?([^0-9:]|$))");
    for (const Question& q : seed()) {
        for (const auto& [lang, text] : q.translations()) {
            for (const Reason& r : reasons) {
                if (lang != r.lang) continue;
                const auto with = std::count_if(text.options.begin(), text.options.end(), [&](const std::string& o) {
                    return o.find(r.word) != std::string::npos;
                });
                EXPECT_TRUE(with == 0 || with == static_cast<long>(text.options.size()))
                    << q.id() << " " << lang << ": " << with << " of the options give a reason (\"" << r.word << "\")";
            }
            for (const std::string& o : text.options)
                for (std::sregex_iterator m(o.begin(), o.end(), clock), end; m != end; ++m) {
                    const int hours = std::stoi((*m)[2]);
                    const int minutes = std::stoi((*m)[3]);
                    EXPECT_TRUE(hours <= 24 && minutes < 60) << q.id() << " " << lang << ": \"" << o << "\"";
                }
        }
    }
}

TEST(SeedCatalogue, eachLanguageUsesOneTermForOneThing) {
    // Terms a translation once used beside the one the catalogue keeps.
    struct Term {
        const char* lang;
        const char* avoid;
        const char* use;
    };
    const std::vector<Term> terms = {
        {"NL", "hulle", "omhulsel"},
        {"NL", "“", "„"},
        {"NL", "\"", "„"},
        {"IC", "eðlisþyngd", "eðlismassi"},
        {"IC", "Eðlisþyngd", "Eðlismassi"},
        {"IC", "segulaáttavit", "seguláttaviti"},
        {"IC", "spíraldýf", "spíralsteypa"},
        {"IC", "trimm", "snyrting"},
        {"IC", "hæðarbreytingamæl", "klifurmælir"},
        {"IC", "Hæðarbreytingamæl", "Klifurmælir"},
        {"IC", "tilliflöt", "snyrtiflipi"},
        {"IC", "tillifle", "snyrtiflipar"},
        {"IC", "lóðréttrar ferðar", "klifurmælir"},
        {"IC", "jarðhrað", "hraði yfir jörð"},
        {"IC", "km/h", "km/klst."},
        {"IC", "fet/m", "ft/min"},
        {"IC", "staðalloftslag", "staðalloftshjúpur"},
        {"IC", "með heitu lofti", "heitaloftsbelgur"},
        {"IC", "framkallað", "spanviðnám, spanstreymi"},
        {"IC", "fylliháls", "fyllingarháls"},
        {"IC", "rifbót", "rifuspjald"},
        {"IC", "própanhylk", "própankútur"},
        {"IC", "ofthem", "loftbremsur"},
        {"IC", "móttakar", "viðtæki"},
        {"IC", "Própanhylk", "Própankútur"},
        {"IC", "segulkompás", "seguláttaviti"},
        {"IC", "rifband", "rifuspjald"},
        {"IC", "kveikjulog", "kveikilogi"},
        {"IC", "fyllingarrör", "fyllingarháls"},
        {"IC", "fallhlífarventil", "fallhlífarloki"},
        {"NL", "parachuteklep", "parachuteventiel"},
        {"NL", "prallhoogte", "drukhoogte"},
        {"IC", "áfyllingarháls", "fyllingarháls"},
        {"IC", "”", "“"},
        {"SL", "kurz", "smer letenja"},
        {"SL", "prevleč", "prevlek"},
        {"SL", "Prevleč", "Prevlek"},
        {"SL", " sloma", "prevlek"},
        {"SL", "zadnji oddaj", "zadnja oddaja"},
        {"SL", "vzdolžnik", "vzdolnik"},
        {"SL", "vzgornjik", "vzgornik"},
        {"SL", " vidnost", "vidljivost"},
        {"SL", "fines", "drsno število"},
        {"SL", "končno drsenje", "končni dolet"},
        {"SL", "praktičnem pravilu", "pravilo palca"},
        {"SL", "polnilni vrat", "polnilni rokav"},
        {"SL", "polnilnega vrat", "polnilni rokav"},
        {"SL", "polnilnem vrat", "polnilni rokav"},
        {"SL", "polnilnim vrat", "polnilni rokav"},
        {"SL", "višini napetosti", "tlačna višina"},
        {"SL", "višino napetosti", "tlačna višina"},
        {"SL", "peresa", "na nož"},
        {"SL", "jadralnik", "motorno jadralno letalo"},
        {"SL", "Vidnost", "Vidljivost"},
        {"SL", " vija", "vrij"},
        {"SL", " viju", "vrij"},
        {"SL", "civilnega mraka", "civilni somrak"},
        {"SL", "civilni mrak", "civilni somrak"},
        {"SL", "raztrgaln", "trgalni panel"},
        {"SL", "”", "“"},
        {"SL", "1 : 500 000", "1:500 000"},
        {"SL", "1 : 200 000", "1:200 000"},
        {"SL", "za določanje položaja", "oddajnik v sili"},
        {"EN", "\"", "“"},
        {"DE", "\"", "„"},
        {"DE", "”", "“"},
        {"EN", "1:500,000", "1:500 000"},
        {"EN", "1:200,000", "1:200 000"},
        {"EN", "emergency beacon", "emergency locator transmitter"},
        {"EN", "emergency transmitter", "emergency locator transmitter"},
        {"DE", "Notfunkbake", "persönliches Notsignalgerät"},
        {"DE", "Spreizung", "Spread"},
        {"DE", "Eisregen", "gefrierender Regen"},
        {"FR", "émetteur de localisation", "balise de détresse"},
        {"FR", "guide-rope", "guiderope"},
        {"FR", "vent traversier", "vent de travers"},
        {"FR", "plafond de plénitude", "altitude de plénitude"},
        {"FR", "hauteur de plénitude", "altitude de plénitude"},
        {"NL", "noodbaken (ELT)", "noodzender (ELT)"},
        {"NL", "noodbakens", "noodzenders"},
        {"RO", "far de urgență", "emițător de urgență"},
        {"RO", "localizare de urgență", "localizare în caz de urgență"},
        {"NL", "1:500.000", "1:500 000"},
        {"NL", "1:200.000", "1:200 000"},
        {"RO", "compasul", "busola"},
        {"RO", "laps compensator", "compensator"},
        {"RO", "lapsul compensator", "compensatorul"},
        {"RO", "viteza față de sol", "viteza la sol"},
        {"RO", "crepuscul", "amurg"},
        {"RO", "coș", "nacelă"},
        {"RO", "plafonul de plin", "înălțimea de presiune"},
        {"RO", "ghidrop", "frânghia de ghidare"},
        {"RO", "ecartament", "spațiere"},
        {"RO", "viteză față de sol", "viteză la sol"},
        {"RO", "furtună", "oraj"},
        {"RO", "furtuna", "orajul"},
        {"RO", "furtuni", "oraje"},
        {"RO", "vril", "vrie"},
    };
    std::vector<const Question*> questions;
    for (const Question& q : seed()) questions.push_back(&q);
    for (const Question& q : pictureQuestions()) questions.push_back(&q);
    for (const Question* question : questions)
        for (const Term& t : terms) {
            const Question& q = *question;
            const QuestionText* text = q.translations().find(t.lang);
            if (!text) continue;
            EXPECT_EQ(wording(*text).find(t.avoid), std::string::npos)
                << q.id() << " " << t.lang << " says \"" << t.avoid << "\" where the catalogue says \"" << t.use << "\"";
        }
    // The explanations quote as the questions do.
    for (const Question* q : questions) {
        const auto [de, en] = explanationParagraphs(*q);
        EXPECT_EQ(de.find('"'), std::string::npos) << q->id() << " DE explanation quotes with \" where the catalogue says „…“";
        EXPECT_EQ(en.find('"'), std::string::npos) << q->id() << " EN explanation quotes with \" where the catalogue says “…”";
    }
    // After a figure a unit is its symbol, as m, km, kt and hPa are; French
    // groups the thousands of a quantity but not of a pressure setting.
    const std::vector<Term> afterAFigure = {
        {"IC", "[0-9]( |\xC2\xA0|\xE2\x80\xAF)?fet", "1000 ft"},
        {"IC", "[0-9]( |\xC2\xA0|\xE2\x80\xAF)?hnút", "20 kt"},
        {"FR", "(^|[^0-9A-Za-z.,:/])[0-9]{4,}(,[0-9]+)? ?(ft|km|kg|m|NM|Nm|N|Pa|tr/min|l|L|USG)\\b", "3 000 ft"},
        {"FR", "[0-9] [0-9]{3}(,[0-9]+)? hPa", "1013 hPa"},
    };
    for (const Term& t : afterAFigure) {
        const std::regex avoid(t.avoid);
        for (const Question* q : questions) {
            const QuestionText* text = q->translations().find(t.lang);
            if (!text) continue;
            EXPECT_FALSE(std::regex_search(wording(*text), avoid))
                << q->id() << " " << t.lang << " writes a figure unlike the catalogue's \"" << t.use << "\" ("
                << t.avoid << ")";
        }
    }
}

// The German catalogue speaks to the student as "Sie", as exam papers do; a
// question in the "du" of the topic articles reads as from another paper.
TEST(SeedCatalogue, theGermanCatalogueAddressesTheStudentAsSie) {
    const std::regex du(R"(\b(du|Du|dir|Dir|dich|Dich|dein|Dein|deine|Deine|deiner|deinen|deinem|deines)\b)");
    std::vector<const Question*> questions;
    for (const Question& q : seed()) questions.push_back(&q);
    for (const Question& q : pictureQuestions()) questions.push_back(&q);
    for (const Question* q : questions) {
        const QuestionText* text = q->translations().find("DE");
        if (!text) continue;
        std::string all = text->q + "\n" + explanationParagraphs(*q).first;
        for (const std::string& o : text->options) all += "\n" + o;
        std::smatch m;
        if (std::regex_search(all, m, du)) ADD_FAILURE() << q->id() << " says \"" << m.str() << "\" to the student";
    }
}

// The backend's full catalogue adds the picture questions to the seed; they
// are played in the same rounds and must hold to the same rules.
TEST(FullCatalogue, addsItsPictureQuestionsWithoutACue) {
    std::ifstream in(BREVANTO_SOURCE_DIR "/backend/catalog/questions.json", std::ios::binary);
    ASSERT_TRUE(in) << "backend/catalog/questions.json is missing";
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<Question> extra;
    ASSERT_NO_THROW(extra = data::JsonModule::json().decodeQuestions(text.str()));
    const Json raw = Json::parse(text.str());
    std::set<std::string> seedIds;
    for (const Question& q : seed()) seedIds.insert(q.id());
    int pictures = 0;
    for (const Question& q : extra) {
        EXPECT_EQ(seedIds.count(q.id()), 0u) << q.id() << " is a seed question's id too";
        pictures += q.imageRef() && !q.imageRef()->empty() ? 1 : 0;
    }
    for (const Json& entry : raw) EXPECT_TRUE(entry.contains("difficulty")) << entry.value("id", std::string("?"));
    EXPECT_GE(pictures, 80);
    for (std::string_view lang : Question::SUPPORTED_LANGUAGES) {
        int with = 0, cued = 0, second = 0;
        for (const Question& q : extra) {
            const QuestionText* t = q.translations().find(std::string(lang));
            if (!t) continue;
            ++with;
            cued += correctIsStrictlyLongest(q, *t) ? 1 : 0;
            second += correctIsSecondLongest(q, *t) ? 1 : 0;
        }
        EXPECT_LE(cued * 100, with * kMaxLengthCuePercent) << lang << ": longest in " << cued << " of " << with;
        EXPECT_LE(second * 100, with * kMaxSecondLongestPercent) << lang << ": second-longest in " << second << " of " << with;
    }
}
