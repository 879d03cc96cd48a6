// The round-start key reads and the statistics reads run on narrow covering
// indexes, and give exactly what the whole-row reads they replaced gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "core/data/StatsRepository.h"
#include "core/db/EmbeddedSql.h"
#include "core/usecase/StartRoundUseCase.h"
#include "core/util/IsoTime.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecase;
using namespace palomir::trainer::usecasetest;
using namespace std::chrono;

namespace {

const auto kNow = sys_days{year{2025} / March / 7} + hours{12};
const domain::RoundConfig kConfig{12, 8, 3, domain::RoundMode::LEARN};

std::string statement(const std::string& file) {
    auto text = db::embeddedSql(file);
    return text ? std::string(*text) : "missing " + file;
}

// Every row of a read as text, NULL as "∅".
using Rows = std::vector<std::vector<std::string>>;
Rows rowsOf(db::SqliteDriver& d, const std::string& sql, const db::SqlParams& params) {
    Rows out;
    d.query(db::SqliteDriver::kNoCache, "rows", sql, params, [&](const db::SqlRow& r) {
        std::vector<std::string> row;
        for (int c = 0; c < r.columnCount(); ++c) row.push_back(r.isNull(c) ? "∅" : r.text(c));
        out.push_back(std::move(row));
    });
    return out;
}
Rows sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A catalogue whose ids are stored out of order (so index order and table
// order differ), one question replaced after the others, and a history over
// sixty days at all hours with answers to questions no longer stored; with
// `oddRows` also rows only the statistics must cope with.
struct World : Fixture {
    explicit World(bool oddRows = false) {
        const std::vector<std::vector<std::string>> lic{{"PPL_A"}, {"PPL_A", "SPL"}, {}, {"SPL"}, {"BZF_I"}, {"LAPL_A", "PPL_A"}};
        std::vector<Question> qs;
        for (int i = 0; i < 240; ++i) {
            const int n = (i * 97) % 240;  // a permutation of 0..239
            qs.push_back(question(std::to_string(5000 - n * 7), domain::subjectEntries()[(n * 5) % 9], lic[n % 6], n % 4));
        }
        qs.push_back(question(qs[10].id(), Subject::METEOROLOGY, {"PPL_A"}, 1));
        store(qs);
        for (int i = 0; i < 3000; ++i) {
            const int n = (i * 31) % 260;  // some ids beyond the catalogue
            const auto at = kNow - minutes{static_cast<std::int64_t>(i) * 29 + i % 7};
            t.q.recordAnswer(std::to_string(5000 - n * 7), i % 3 != 0 ? 1 : 0,
                             formatIsoInstant(time_point_cast<Clock::Instant::duration>(at)));
        }
        if (!oddRows) return;
        // Ids longer than a short key, one only a prefix of a stored id, and
        // a row whose subject this build does not know.
        t.exec("INSERT INTO QuestionEntity(id, subjectId, translations, correctIndex, licenses) VALUES "
               "('meteo-fronts-occlusion-0001', 'METEOROLOGY', '{}', 0, 'PPL_A'), "
               "('navigation-vor-radial-0002', 'NAVIGATION', '{}', 0, ''), "
               "('4300-old', 'GLIDER_FUTURE_SUBJECT', '{}', 0, 'PPL_A')");
        for (const char* id : {"meteo-fronts-occlusion-0001", "navigation-vor-radial-0002", "4300-old", "500",
                               "meteo-fronts-occlusion-000", "5000"})
            for (int k = 0; k < 3; ++k)
                t.q.recordAnswer(id, k % 2, formatIsoInstant(time_point_cast<Clock::Instant::duration>(
                                                kNow - hours{k * 200})));
    }
};

// Answers per subject since `since`, counted row by row over the join: what
// every faster read must give.
std::vector<domain::SubjectPoint> countedBySubject(db::SqliteDriver& d, const std::string& since) {
    std::vector<domain::SubjectPoint> out;
    for (auto& r : rowsOf(d,
                          "SELECT q.subjectId, COUNT(*), SUM(h.wasCorrect) FROM AnswerHistoryEntity h "
                          "JOIN QuestionEntity q ON q.id = h.questionId WHERE h.answeredAt >= ? "
                          "GROUP BY q.subjectId ORDER BY q.subjectId",
                          {since}))
        if (auto s = domain::subjectFromStorageId(r[0]))
            out.push_back(domain::SubjectPoint{*s, std::stoi(r[1]), std::stoi(r[2]), std::nullopt});
    return out;
}

}  // namespace

TEST(CoveringIndexes, EachReadUsesOne) {
    World w;
    struct Case {
        const char* file;
        db::SqlParams params;
        std::vector<std::string> indexes;  // each named in the plan
        std::vector<std::string> ctes = {};  // scans of these read no table
        // A search on the table's own integer key reads the row itself, as
        // narrow as an index of it would be (the answer history).
        bool ownKey = false;
    };
    const std::vector<std::string> buckets{"edge", "counted"};
    const std::vector<Case> cases{
        {"QuestionKeys_all.sql", {}, {}},
        {"QuestionKeys_bySubject.sql", {"METEOROLOGY"}, {"QuestionEntity_subject_id_licenses"}},
        {"QuestionKeys_openSnapshot.sql", {}, {}},
        {"QuestionKeys_answersBefore.sql", {std::int64_t{1000}, std::int64_t{256}}, {}, {}, true},
        {"PalomirDatabase_answersByDay.sql", {"+60 minutes", "2025-02-05T12:00:00Z"},
         {"AnswerHistoryEntity_answeredAt_wasCorrect_questionId"}},
        {"PalomirDatabase_answersBySubjectSince.sql", {"2025-02-05T12:00:00Z"},
         {"AnswerHistoryEntity_answeredAt_wasCorrect_questionId", "QuestionEntity_id_subject_licenses"}},
        {"PalomirDatabase_answersByDowHourLocal.sql", {"+60 minutes", "2024-12-07T12:00:00Z"}, {}},
        {"PalomirDatabase_distinctAnsweredBySubject.sql", {}, {"AnswerHistoryEntity_question"}},
        {"PalomirDatabase_distinctAnsweredBySubjectForLicense.sql", {"PPL_A"}, {"AnswerHistoryEntity_question"}},
        {"PalomirDatabase_questionCountBySubject.sql", {}, {}},
        {"PalomirDatabase_questionCountBySubjectForLicense.sql", {"PPL_A"}, {}},
        {"PalomirDatabase_countQuestionsForLicense.sql", {"PPL_A"}, {}},
        {"PalomirDatabase_countAnswerHistory.sql", {}, {}},
        {"Stats_answersByDayBuckets.sql", {"2025-02-05T12:00:00Z", "2025-02-05T23:00", "2025-03-07T23:00", "+60 minutes"},
         {"AnswerHistoryEntity_answeredAt_wasCorrect_questionId"}, buckets},
        {"Stats_answersByDowHourBuckets.sql",
         {"2024-12-07T12:00:00Z", "2024-12-07T13:00", "2025-03-07T13:00", "+60 minutes"}, {}, buckets},
        {"Stats_questionSubjects.sql", {}, {"QuestionEntity_subject_id_licenses"}},
        {"Stats_answersSince.sql", {"2025-02-05T12:00:00Z"}, {"AnswerHistoryEntity_answeredAt_wasCorrect_questionId"}},
        {"Stats_coverageBySubject.sql", {"PPL_A"}, {"QuestionEntity_subject_id_licenses", "AnswerHistoryEntity_question"}},
        {"Stats_coverageBySubject.sql", {std::monostate{}},
         {"QuestionEntity_subject_id_licenses", "AnswerHistoryEntity_question"}},
        {"Stats_licenseQuestions.sql", {"PPL_A"}, {"QuestionEntity_id_subject_licenses"}},
        {"Stats_licenseQuestions.sql", {std::monostate{}}, {"QuestionEntity_id_subject_licenses"}},
    };
    for (const auto& c : cases) {
        std::string plan;
        int reads = 0;
        for (auto& row : rowsOf(*w.t.driver, "EXPLAIN QUERY PLAN " + statement(c.file), c.params)) {
            const std::string& detail = row.back();
            plan += detail + "\n";
            if (detail.rfind("SCAN ", 0) != 0 && detail.rfind("SEARCH ", 0) != 0) continue;
            if (detail == "SCAN CONSTANT ROW") continue;
            std::istringstream words(detail);
            std::string verb, name;
            words >> verb >> name;
            if (std::find(c.ctes.begin(), c.ctes.end(), name) != c.ctes.end()) continue;
            ++reads;
            const bool covered = detail.find("USING COVERING INDEX") != std::string::npos ||
                                 (c.ownKey && detail.find("USING INTEGER PRIMARY KEY") != std::string::npos);
            EXPECT_TRUE(covered) << c.file << ": " << detail;
        }
        EXPECT_GT(reads, 0) << c.file << "\n" << plan;
        for (const auto& index : c.indexes) EXPECT_NE(plan.find(index), std::string::npos) << c.file << "\n" << plan;
    }
}

TEST(CoveringIndexes, ReadsGiveWhatTheWholeRowReadsGave) {
    World w;
    auto& d = *w.t.driver;
    // The key reads in table order, as the repositories read.
    auto keysOf = [](const std::vector<QuestionKey>& keys) {
        Rows out;
        for (auto& k : keys) out.push_back({k.id, std::string(domain::storageId(k.subject)), k.licenses});
        return out;
    };
    EXPECT_EQ(keysOf(w.keys->all()), rowsOf(d, "SELECT id, subjectId, licenses FROM QuestionEntity NOT INDEXED", {}));
    for (auto subject : domain::subjectEntries()) {
        const std::string id(domain::storageId(subject));
        EXPECT_EQ(keysOf(w.keys->bySubject(subject)),
                  rowsOf(d, "SELECT id, subjectId, licenses FROM QuestionEntity INDEXED BY QuestionEntity_subject "
                            "WHERE subjectId = ?", {id}))
            << id;
    }

    // The statistics statements as they were, over whole question rows.
    const std::string bySubjectBefore =
        "SELECT q.subjectId, COUNT(*), CAST(SUM(h.wasCorrect) AS INTEGER) FROM AnswerHistoryEntity h "
        "JOIN QuestionEntity q ON q.id = h.questionId WHERE h.answeredAt >= ? GROUP BY q.subjectId";
    const std::string coverageBefore =
        "SELECT q.subjectId, COUNT(DISTINCT h.questionId) FROM AnswerHistoryEntity h "
        "JOIN QuestionEntity q ON q.id = h.questionId GROUP BY q.subjectId";
    const std::string coverageForLicenseBefore =
        "SELECT q.subjectId, COUNT(DISTINCT h.questionId) FROM AnswerHistoryEntity h "
        "JOIN QuestionEntity q ON q.id = h.questionId "
        "WHERE instr(',' || q.licenses || ',', ',' || ? || ',') > 0 GROUP BY q.subjectId";
    for (const char* since : {"2025-02-05T12:00:00Z", "2024-01-01T00:00:00Z", "2030-01-01T00:00:00Z"})
        EXPECT_EQ(sorted(rowsOf(d, statement("PalomirDatabase_answersBySubjectSince.sql"), {since})),
                  sorted(rowsOf(d, bySubjectBefore, {since})))
            << since;
    EXPECT_EQ(sorted(rowsOf(d, statement("PalomirDatabase_distinctAnsweredBySubject.sql"), {})),
              sorted(rowsOf(d, coverageBefore, {})));
    for (const char* license : {"PPL_A", "SPL", "BZF_I", "CPL_A", "PPL"})
        EXPECT_EQ(sorted(rowsOf(d, statement("PalomirDatabase_distinctAnsweredBySubjectForLicense.sql"), {license})),
                  sorted(rowsOf(d, coverageForLicenseBefore, {license})))
            << license;

    // Whole results through the store and the round start, with the indexes
    // and after they are dropped (the plain reads then run on the table).
    data::StatsRepository stats{w.t.database, w.t.driver, std::make_shared<FixedClock>(kNow, minutes{90})};
    struct Results {
        std::vector<domain::DayPoint> activity;
        std::vector<domain::RhythmCell> rhythm;
        std::vector<domain::CoveragePoint> coverage, coverageForLicense;
        std::int32_t count = 0;
        std::vector<std::vector<std::string>> rounds;
    };
    auto everything = [&] {
        Results r{stats.activityNow(30), stats.rhythmNow(90), stats.coverageNow(std::nullopt),
                  stats.coverageNow(std::string("PPL_A")), stats.historyCountNow(), {}};
        // A reader of its own, so the keys are read on the indexes there are now.
        auto keys = std::make_shared<QuestionKeyReader>(w.t.database, w.questions);
        for (std::uint64_t seed : {1u, 7u}) {
            StartRoundUseCase light{w.questions, w.state, std::make_shared<SeededRandomSource>(seed), keys};
            for (auto subject : {std::optional<Subject>{}, std::optional<Subject>{Subject::NAVIGATION}})
                for (auto license : {std::optional<std::string>{}, std::optional<std::string>{"SPL"}}) {
                    r.rounds.emplace_back();
                    for (auto& q : light.invoke(subject, kConfig, license).get().questions)
                        r.rounds.back().push_back(q.id());
                }
        }
        return r;
    };
    const auto withIndexes = everything();
    w.t.exec("DROP INDEX QuestionEntity_subject_id_licenses");
    w.t.exec("DROP INDEX QuestionEntity_id_subject_licenses");
    w.t.exec("DROP INDEX AnswerHistoryEntity_answeredAt_wasCorrect_questionId");
    const auto without = everything();
    EXPECT_EQ(without.activity, withIndexes.activity);
    EXPECT_EQ(without.rhythm, withIndexes.rhythm);
    EXPECT_EQ(without.coverage, withIndexes.coverage);
    EXPECT_EQ(without.coverageForLicense, withIndexes.coverageForLicense);
    EXPECT_EQ(without.count, withIndexes.count);
    EXPECT_EQ(without.rounds, withIndexes.rounds);
    EXPECT_FALSE(withIndexes.coverageForLicense.empty());
}

// Answers by subject are counted through an id → subject map and coverage in
// one pass: both must give what the whole-row joins and the two-query merge
// gave, with the covering indexes and without them.
TEST(CoveringIndexes, SubjectCountsGiveWhatTheJoinsGave) {
    World w(true);
    auto& d = *w.t.driver;
    data::StatsRepository stats{w.t.database, w.t.driver, std::make_shared<FixedClock>(kNow, minutes{90})};
    auto bySubjectBefore = [&](std::int32_t days) { return countedBySubject(d, stats.sinceIso(days)); };
    auto coverageBefore = [&](const std::optional<std::string>& license) {
        const std::string answeredSql =
            "SELECT q.subjectId, COUNT(DISTINCT h.questionId) FROM AnswerHistoryEntity h "
            "JOIN QuestionEntity q ON q.id = h.questionId " +
            std::string(license ? "WHERE instr(',' || q.licenses || ',', ',' || ? || ',') > 0 " : "") +
            "GROUP BY q.subjectId";
        const db::SqlParams params = license ? db::SqlParams{*license} : db::SqlParams{};
        std::map<std::string, int> answered;
        for (auto& r : rowsOf(d, answeredSql, params)) answered[r[0]] = std::stoi(r[1]);
        std::vector<domain::CoveragePoint> out;
        const auto totals = rowsOf(d,
                                   statement(license ? "PalomirDatabase_questionCountBySubjectForLicense.sql"
                                                     : "PalomirDatabase_questionCountBySubject.sql"),
                                   params);
        for (auto& r : totals)
            if (auto s = domain::subjectFromStorageId(r[0])) out.push_back({*s, answered[r[0]], std::stoi(r[1])});
        return out;
    };
    const std::vector<std::int32_t> days{0, 1, 7, 30, 400};
    const std::vector<std::optional<std::string>> licenses{std::nullopt, "PPL_A", "SPL", "BZF_I", "CPL_A", "PPL", ""};
    for (bool indexed : {true, false}) {
        if (!indexed) {
            w.t.exec("DROP INDEX QuestionEntity_subject_id_licenses");
            w.t.exec("DROP INDEX QuestionEntity_id_subject_licenses");
            w.t.exec("DROP INDEX AnswerHistoryEntity_answeredAt_wasCorrect_questionId");
        }
        for (auto n : days) EXPECT_EQ(stats.bySubjectNow(n), bySubjectBefore(n)) << n << " days, indexed " << indexed;
        for (auto& l : licenses)
            EXPECT_EQ(stats.coverageNow(l), coverageBefore(l)) << l.value_or("(all)") << ", indexed " << indexed;
    }
    // The fixture reaches the paths it is for: long ids found, unknown
    // subjects left out, answers in the window and licences that match.
    const auto month = stats.bySubjectNow(30);
    EXPECT_EQ(month.size(), 9u);
    EXPECT_FALSE(stats.coverageNow(std::string("")).empty());
}

TEST(CoveringIndexes, OpeningAnOlderFileAddsThemAndKeepsVersionOne) {
    storetest::TempDir dir;
    const auto path = dir.file("palomir.db");
    {
        auto d = storetest::openDriver(path);
        d->execute(db::SqliteDriver::kNoCache, "DROP INDEX QuestionEntity_id_subject_licenses", {});
        d->execute(db::SqliteDriver::kNoCache, "DROP INDEX AnswerHistoryEntity_answeredAt_wasCorrect_questionId", {});
    }
    auto d = storetest::openDriver(path);
    EXPECT_EQ(d->userVersion(), 1);
    EXPECT_EQ(rowsOf(*d,
                     "SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
                     "('QuestionEntity_subject_id_licenses', 'QuestionEntity_id_subject_licenses', "
                     "'AnswerHistoryEntity_answeredAt_wasCorrect_questionId') ORDER BY name",
                     {}),
              (Rows{{"AnswerHistoryEntity_answeredAt_wasCorrect_questionId"},
                    {"QuestionEntity_id_subject_licenses"},
                    {"QuestionEntity_subject_id_licenses"}}));
}

// Activity and rhythm count ranges of the answer-time index per local day or
// hour; they must give what the per-row date() and strftime() reads gave, at
// whole-hour and odd offsets, with answers on the edges, in fractions of a
// second and after now.
TEST(CoveringIndexes, BucketedCountsGiveWhatPerRowDatesGave) {
    World w;
    auto add = [&](Clock::Instant at, int correct) {
        w.t.q.recordAnswer("5000", correct, formatIsoInstant(time_point_cast<Clock::Instant::duration>(at)));
    };
    for (int k = 0; k < 48; ++k) {
        const auto hour = floor<hours>(kNow) - hours{k * 5};
        add(hour, k % 2);                                   // on a whole hour
        add(hour + minutes{30}, 1);                         // on a half hour
        add(hour + minutes{45} - milliseconds{1}, 0);       // just before a quarter
        add(hour + minutes{15} + milliseconds{500}, 1);     // fraction of a second
    }
    for (auto later : {minutes{1}, minutes{200}, minutes{60 * 50}}) add(kNow + later, 1);  // after now
    for (auto offset : {0, 60, 90, -330, 345, -600, 840, -719}) {
        data::StatsRepository stats{w.t.database, w.t.driver, std::make_shared<FixedClock>(kNow, minutes{offset})};
        for (int days : {0, 1, 7, 30, 90, 400}) {
            std::vector<domain::DayPoint> days0;
            for (auto& r : rowsOf(*w.t.driver, statement("PalomirDatabase_answersByDay.sql"),
                                  {stats.tzModifier(), stats.sinceIso(days)}))
                days0.push_back(domain::DayPoint{r[0], std::stoi(r[1]), std::stoi(r[2])});
            EXPECT_EQ(stats.activityNow(days), domain::StatsSeries::fillDays(days0, stats.today(), days))
                << offset << " min, " << days << " days";
            std::vector<domain::RhythmCell> cells0;
            for (auto& r : rowsOf(*w.t.driver, statement("PalomirDatabase_answersByDowHourLocal.sql"),
                                  {stats.tzModifier(), stats.sinceIso(days)}))
                cells0.push_back(domain::RhythmCell{std::stoi(r[0]), std::stoi(r[1]), std::stoi(r[2])});
            EXPECT_EQ(stats.rhythmNow(days), domain::StatsSeries::rhythmGrid(cells0)) << offset << " min, " << days << " days";
        }
    }
}

// The statistics read the answer tallies the triggers keep: after answers
// are added, pruned, deleted and changed, on a file whose tallies were built
// from an older history at opening, and on one whose triggers are gone
// (counted row by row again), every figure is what the per-row reads give.
TEST(CoveringIndexes, TalliesGiveWhatTheRowReadsGave) {
    World w(true);
    auto& d = *w.t.driver;
    auto check = [&](const std::string& when) {
        for (auto offset : {0, 345, -719}) {
            data::StatsRepository stats{w.t.database, w.t.driver, std::make_shared<FixedClock>(kNow, minutes{offset})};
            for (int days : {1, 30, 90, 400}) {
                std::vector<domain::DayPoint> days0;
                for (auto& r : rowsOf(d, statement("PalomirDatabase_answersByDay.sql"), {stats.tzModifier(), stats.sinceIso(days)}))
                    days0.push_back(domain::DayPoint{r[0], std::stoi(r[1]), std::stoi(r[2])});
                EXPECT_EQ(stats.activityNow(days), domain::StatsSeries::fillDays(days0, stats.today(), days))
                    << when << ", " << offset << " min, " << days << " days";
                std::vector<domain::RhythmCell> cells0;
                for (auto& r : rowsOf(d, statement("PalomirDatabase_answersByDowHourLocal.sql"),
                                      {stats.tzModifier(), stats.sinceIso(days)}))
                    cells0.push_back(domain::RhythmCell{std::stoi(r[0]), std::stoi(r[1]), std::stoi(r[2])});
                EXPECT_EQ(stats.rhythmNow(days), domain::StatsSeries::rhythmGrid(cells0))
                    << when << ", " << offset << " min, " << days << " days";
            }
            for (const auto& license : std::vector<std::optional<std::string>>{std::nullopt, "PPL_A", ""}) {
                const db::SqlParams p = license ? db::SqlParams{*license} : db::SqlParams{};
                std::map<std::string, int> answered;
                for (auto& r : rowsOf(d, statement(license ? "PalomirDatabase_distinctAnsweredBySubjectForLicense.sql"
                                                           : "PalomirDatabase_distinctAnsweredBySubject.sql"),
                                      p))
                    answered[r[0]] = std::stoi(r[1]);
                std::vector<domain::CoveragePoint> expected;
                for (auto& r : rowsOf(d, statement(license ? "PalomirDatabase_questionCountBySubjectForLicense.sql"
                                                           : "PalomirDatabase_questionCountBySubject.sql"),
                                      p))
                    if (auto s = domain::subjectFromStorageId(r[0])) expected.push_back({*s, answered[r[0]], std::stoi(r[1])});
                EXPECT_EQ(stats.coverageNow(license), expected) << when << ", " << license.value_or("(all)");
            }
            EXPECT_EQ(stats.historyCountNow(), std::stoi(rowsOf(d, statement("PalomirDatabase_countAnswerHistory.sql"), {})[0][0]))
                << when;
        }
    };
    check("as recorded");
    data::StatsRepository(w.t.database, w.t.driver, std::make_shared<FixedClock>(kNow)).pruneNow(20);
    w.t.exec("DELETE FROM AnswerHistoryEntity WHERE id % 5 = 0");
    w.t.exec("UPDATE AnswerHistoryEntity SET wasCorrect = 1 - wasCorrect, answeredAt = '2025-03-07T11:07:00Z' WHERE id % 7 = 0");
    w.t.exec("UPDATE AnswerHistoryEntity SET questionId = '4300-old' WHERE id % 11 = 0");
    w.t.exec("DELETE FROM AnswerHistoryEntity WHERE questionId = '5000'");
    check("after prune, deletes and changes");
    // Tallies lost with their triggers are not trusted, and are built anew
    // from the history when the file is next opened.
    w.t.exec("DROP TRIGGER AnswerHistoryEntity_tally_insert");
    w.t.exec("INSERT INTO AnswerHistoryEntity(questionId, wasCorrect, answeredAt) VALUES ('5000', 1, '2025-03-07T11:59:00Z')");
    check("without a trigger");
    w.t.exec("UPDATE AnswerQuarterEntity SET answered = answered + 100");
    auto reopened = storetest::openDriver(w.t.driver->path());
    EXPECT_EQ(rowsOf(*reopened, statement("Stats_talliesKept.sql"), {}), (Rows{{"1"}}));
    check("built anew at opening");
    w.t.exec("DELETE FROM AnswerHistoryEntity");
    check("after every answer is deleted");
    EXPECT_EQ(rowsOf(d, "SELECT COUNT(*) FROM AnswerQuarterEntity", {}), (Rows{{"0"}}));
    EXPECT_EQ(rowsOf(d, "SELECT COUNT(*) FROM AnsweredQuestionEntity", {}), (Rows{{"0"}}));
}

// Answers by subject come from tallies kept under the subject a question had
// when first answered. Whatever happens to the catalogue and the history
// since (questions answered before they are stored, moved to another subject
// by a replace, an update or a new catalogue, deleted; answers on quarter-hour
// and day edges, changed, wiped), before the moves are settled and after,
// every window at every offset gives what a plain count over the join gives.
TEST(CoveringIndexes, SubjectTalliesGiveWhatAPlainCountGives) {
    World w(true);
    auto& d = *w.t.driver;
    auto add = [&](const std::string& id, Clock::Instant at, int correct) {
        w.t.q.recordAnswer(id, correct, formatIsoInstant(time_point_cast<Clock::Instant::duration>(at)));
    };
    // Edges: on and just before quarter hours, at UTC midnight, a fraction
    // after the since second of a 30-day window, and after now.
    const auto midnight = floor<days>(kNow);
    for (const auto& id : {"5000", "4993", "late-stored", "meteo-fronts-occlusion-0001"}) {
        for (Clock::Instant at : std::initializer_list<Clock::Instant>{midnight, midnight - milliseconds{1}, midnight - days{2} + minutes{15},
                        midnight - days{2} + minutes{15} - milliseconds{1}, kNow - days{30},
                        kNow - days{30} + milliseconds{250}, kNow - days{30} - milliseconds{1}, kNow - days{7},
                        kNow + minutes{20}})
            add(id, at, 1);
        add(id, kNow - hours{5} + minutes{44}, 0);
    }
    auto plain = [&](std::int32_t days, const data::StatsRepository& stats) {
        return countedBySubject(d, stats.sinceIso(days));
    };
    // Coverage, too, from one store that keeps each licence's questions
    // between reads while the question table stays as it was.
    auto plainCoverage = [&](const std::optional<std::string>& license) {
        const std::string where = license ? "WHERE instr(',' || q.licenses || ',', ',' || ?1 || ',') > 0 " : "";
        std::vector<domain::CoveragePoint> out;
        for (auto& r : rowsOf(d,
                              "SELECT q.subjectId, COUNT(*), "
                              "SUM(EXISTS (SELECT 1 FROM AnswerHistoryEntity h WHERE h.questionId = q.id)) "
                              "FROM QuestionEntity q " + where + "GROUP BY q.subjectId ORDER BY q.subjectId",
                              license ? db::SqlParams{*license} : db::SqlParams{}))
            if (auto s = domain::subjectFromStorageId(r[0])) out.push_back({*s, std::stoi(r[2]), std::stoi(r[1])});
        return out;
    };
    data::StatsRepository kept{w.t.database, w.t.driver, std::make_shared<FixedClock>(kNow)};
    auto check = [&](const std::string& when) {
        ASSERT_EQ(rowsOf(d, statement("Stats_talliesKept.sql"), {}), (Rows{{"1"}})) << when;
        for (const auto& license : std::vector<std::optional<std::string>>{std::nullopt, "PPL_A", "", "BZF_I"})
            for (int twice = 0; twice < 2; ++twice)
                EXPECT_EQ(kept.coverageNow(license), plainCoverage(license)) << when << ", " << license.value_or("(all)");
        for (auto offset : {0, 60, 345, -719})
            for (Clock::Instant at : std::initializer_list<Clock::Instant>{kNow, kNow + minutes{7} + milliseconds{500},
                                                                            kNow + minutes{15}}) {
                data::StatsRepository stats{w.t.database, w.t.driver, std::make_shared<FixedClock>(at, minutes{offset})};
                for (int days : {0, 1, 2, 7, 30, 90, 400})
                    EXPECT_EQ(stats.bySubjectNow(days), plain(days, stats))
                        << when << ", " << offset << " min, " << days << " days, +"
                        << duration_cast<seconds>(at - kNow).count() << " s";
            }
    };
    auto moved = [&] { return rowsOf(d, "SELECT COUNT(*) FROM QuestionMovedEntity", {})[0][0]; };
    check("as recorded");

    // Stored after it was answered; moved by a replacing write and by updates
    // of the subject and of the id; deleted.
    w.t.exec("INSERT INTO QuestionEntity(id, subjectId, translations, correctIndex, licenses) VALUES "
             "('late-stored', 'NAVIGATION', '{}', 0, 'PPL_A')");
    w.t.exec("INSERT OR REPLACE INTO QuestionEntity(id, subjectId, translations, correctIndex, licenses) VALUES "
             "('5000', 'AIR_LAW', '{}', 0, 'PPL_A')");
    w.t.exec("UPDATE QuestionEntity SET subjectId = 'METEOROLOGY' WHERE id = '4993'");
    w.t.exec("UPDATE QuestionEntity SET id = '500' WHERE id = 'meteo-fronts-occlusion-0001'");
    w.t.exec("DELETE FROM QuestionEntity WHERE id IN ('4986', 'navigation-vor-radial-0002')");
    EXPECT_NE(moved(), "0");
    check("moved, not settled");
    // Answers arriving while moves are not settled are tallied where the
    // question's earlier answers are.
    add("4993", kNow - minutes{3}, 1);
    add("late-stored", kNow - minutes{3}, 0);
    check("answered while moved");
    d.transaction([&] { db::settleMovedQuestions(d); });
    EXPECT_EQ(moved(), "0");
    check("settled");

    // A new catalogue through the repository settles as it writes: subjects
    // shifted, some questions gone.
    std::vector<Question> qs;
    for (int i = 0; i < 200; ++i)
        qs.push_back(question(std::to_string(5000 - i * 7), domain::subjectEntries()[(i * 3) % 9], {"PPL_A"}, i % 4));
    w.store(qs);
    EXPECT_EQ(moved(), "0");
    check("new catalogue");

    w.t.exec("UPDATE AnswerHistoryEntity SET questionId = '4993' WHERE id % 4 = 0");
    w.t.exec("UPDATE AnswerHistoryEntity SET answeredAt = '2025-03-07T11:45:00Z', wasCorrect = 1 - wasCorrect WHERE id % 9 = 0");
    w.t.exec("DELETE FROM AnswerHistoryEntity WHERE id % 5 = 0");
    check("answers changed and deleted");

    // A file from before the per-subject tallies: built anew when opened.
    w.t.exec("DROP TRIGGER QuestionEntity_tally_insert");
    w.t.exec("DROP TRIGGER QuestionEntity_tally_delete");
    w.t.exec("DROP TRIGGER QuestionEntity_tally_update");
    w.t.exec("DROP TABLE AnswerQuarterSubjectEntity");
    w.t.exec("DROP TABLE QuestionMovedEntity");
    w.t.exec("DELETE FROM QuestionEntity WHERE id = '4979'");
    {
        data::StatsRepository stats{w.t.database, w.t.driver, std::make_shared<FixedClock>(kNow)};
        EXPECT_EQ(stats.bySubjectNow(30), plain(30, stats)) << "counted row by row";
    }
    // Written from here on through the opener: the first write connection
    // still knows the file as it left it.
    auto reopened = storetest::openDriver(w.t.driver->path());
    reopened->open();
    check("built anew at opening");

    reopened->execute(db::SqliteDriver::kNoCache, "DELETE FROM AnswerHistoryEntity", {});
    check("history wiped");
    EXPECT_EQ(rowsOf(d, "SELECT COUNT(*) FROM AnswerQuarterSubjectEntity", {}), (Rows{{"0"}}));
}
