/*
 * Checks the statistics computed from the answer history, with a settable clock so that days,
 * hours and windows come out exactly. Answer times are stored as UTC text; the window is cut on
 * that text, while days and weekday hours are formed after shifting by the clock's offset. The
 * tests fill questions and answers directly through the query layer and then read the aggregates.
 * They also fix the shape of results without data, since a failing query must look the same as an
 * empty history. The last test uses the system clock and changes the process time zone, which it
 * has to restore.
 */
#include <gtest/gtest.h>

#include "core/data/StatsRepository.h"
#include "core/util/IsoTime.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;
using namespace palomir::trainer::domain;
using namespace std::chrono;

namespace {

// 2025-03-07 is a Friday; now is 12:00 UTC.
const auto kNow = sys_days{year{2025} / March / 7} + hours{12};

// The clock is shared with the repository, so a test can move time or offset after construction.
// At one hour ahead of UTC, now is 13:00 local time. The members are declared in the order in
// which the repository needs them.
struct Fixture {
    storetest::TestDb t;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kNow, hours{1});
    StatsRepository stats{t.database, t.driver, clock};

    // The translations are left as an empty object, which the statistics do not decode.
    void question(const std::string& id, const std::string& subject, const std::string& licenses) {
        t.q.insertQuestion(db::QuestionEntity{id, subject, "{}", 0, licenses, std::nullopt, "", 1, 1});
    }
    // The time text is stored as given, so a test can plant fractions or unreadable times.
    void answer(const std::string& id, bool ok, const std::string& at) { t.q.recordAnswer(id, ok ? 1 : 0, at); }
};

// Returns -1 when the day is not in the list, which keeps a missing day apart from a listed day
// without answers.
int answeredOn(const std::vector<DayPoint>& days, const std::string& day) {
    for (auto& d : days)
        if (d.day == day) return d.answered;
    return -1;
}

}  // namespace

TEST(StatsRepository, TimeTexts) {
    struct Case {
        seconds offset;
        const char* modifier;
    };
    // The offset is cut to whole minutes towards zero, so -30 seconds gives +0 and only -60 gives
    // -1. The plus sign is always written.
    for (const auto& c : {Case{hours{2}, "+120 minutes"}, Case{-hours{5}, "-300 minutes"},
                          Case{hours{5} + minutes{30}, "+330 minutes"}, Case{seconds{0}, "+0 minutes"},
                          Case{seconds{-30}, "+0 minutes"}, Case{seconds{-60}, "-1 minutes"}}) {
        Fixture f;
        f.clock->setOffset(c.offset);
        EXPECT_EQ(f.stats.tzModifier(), c.modifier);
    }
    Fixture f;
    // The 750 milliseconds are dropped, so the since text has the same form as stored times with
    // whole seconds.
    f.clock->set(kNow + milliseconds{750});
    EXPECT_EQ(f.stats.sinceIso(1), "2025-03-06T12:00:00Z");
    EXPECT_EQ(f.stats.sinceIso(0), "2025-03-07T12:00:00Z");
    // 23:30 UTC is 00:30 on the next day locally. today() follows the local date, whereas
    // sinceIso() stays in UTC.
    f.clock->set(sys_days{year{2025} / March / 7} + hours{23} + minutes{30});
    EXPECT_EQ(f.stats.today(), "2025-03-08");  // local date at UTC+1
}

TEST(StatsRepository, EmptyHistoryGivesFullNeutralShapes) {
    Fixture f;
    f.question("1", "AIR_LAW", "PPL_A");
    auto days = f.stats.activity(30).get();
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(days.back().day, "2025-03-07");
    // The list includes today, so 30 days reach back 29: from 7 March to 6 February, as February
    // 2025 has 28 days.
    EXPECT_EQ(days.front().day, "2025-02-06");
    for (auto& d : days) EXPECT_EQ(d.answered, 0);
    EXPECT_TRUE(f.stats.bySubject(30).get().empty());
    // Coverage lists a subject nobody has answered yet, as 0 of 1, whereas bySubject leaves it
    // out.
    EXPECT_EQ(f.stats.coverage(std::nullopt).get(), (std::vector<CoveragePoint>{{Subject::AIR_LAW, 0, 1}}));
    auto grid = f.stats.rhythm(0).get();
    ASSERT_EQ(grid.size(), 168u);
    // The 168 cells are 7 days of 24 hours, placed at day * 24 + hour, so index 25 is day 1, hour
    // 1. The grid is complete even for zero days, while activity returns an empty list then.
    EXPECT_EQ(grid[25], (RhythmCell{1, 1, 0}));
    EXPECT_EQ(f.stats.historyCount().get(), 0);
    EXPECT_TRUE(f.stats.activity(0).get().empty());
    EXPECT_TRUE(f.stats.activity(-3).get().empty());
}

TEST(StatsRepository, LocalOffsetMovesLateAnswersToTheNextDayAndHour) {
    Fixture f;  // UTC+1
    f.answer("q", true, "2025-03-05T23:30:00Z");  // Thursday 00:30 local
    // Both answers share one UTC date, but this one is 13:00 local time on the 5th and the other
    // has moved to the 6th.
    f.answer("q", false, "2025-03-05T12:00:00Z");
    auto days = f.stats.activity(30).get();
    EXPECT_EQ(answeredOn(days, "2025-03-06"), 1);
    EXPECT_EQ(answeredOn(days, "2025-03-05"), 1);
    auto grid = f.stats.rhythm(90).get();
    // Days count from Sunday as 0, so Thursday is 4 and its first hour sits at index 96. Wednesday
    // 13:00 is at 85.
    EXPECT_EQ(grid[4 * 24 + 0].answered, 1);   // Thursday, hour 0
    EXPECT_EQ(grid[3 * 24 + 13].answered, 1);  // Wednesday, 13:00
}

TEST(StatsRepository, WindowIsDaysTimes24HoursCountedOnTheUtcText) {
    Fixture f;
    // The window starts at exactly this text, and the start itself belongs to it.
    f.answer("in", true, "2025-03-06T12:00:00Z");
    // The comparison is on characters: after the shared "12:00:00" a dot sorts before Z, so this
    // time falls outside although it is a quarter of a second later than the start.
    f.answer("fraction", true, "2025-03-06T12:00:00.250Z");  // before the since text
    f.answer("out", true, "2025-03-06T11:59:59Z");
    auto days = f.stats.activity(1).get();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].answered, 0);  // the window's answers fall on yesterday's local day
    // The grid is keyed by weekday and hour instead of by date, so the one answer inside the
    // window shows up here.
    auto grid = f.stats.rhythm(1).get();
    int total = 0;
    for (auto& c : grid) total += c.answered;
    EXPECT_EQ(total, 1);
}

TEST(StatsRepository, SubjectsAndCoverage) {
    Fixture f;
    f.question("a1", "AIR_LAW", "PPL_A");
    f.question("a2", "AIR_LAW", "PPL_A,SPL");
    f.question("a3", "AIR_LAW", "PPL_H");
    // PPL_AB begins with PPL_A, so a match on part of a licence name would wrongly count this
    // question.
    f.question("m1", "METEOROLOGY", "PPL_AB");
    f.question("x1", "UNKNOWN_SUBJECT", "PPL_A");
    f.question("e1", "NAVIGATION", "");
    // Three answers to one question, the middle one wrong: 3 answered and 2 correct by subject,
    // but only one covered question.
    for (int i = 0; i < 3; ++i) f.answer("a1", i != 1, "2025-03-07T09:00:0" + std::to_string(i) + "Z");
    f.answer("m1", true, "2025-03-07T09:00:00Z");
    // Neither of these two answers can be given a subject: one question has an unknown subject,
    // the other id has no question row. Both are left out by subject but still count in the
    // history, which makes 3 + 1 + 1 + 1 = 6.
    f.answer("x1", true, "2025-03-07T09:00:00Z");
    f.answer("deleted", true, "2025-03-07T09:00:00Z");

    auto subjects = f.stats.bySubject(30).get();
    std::sort(subjects.begin(), subjects.end(), [](auto& a, auto& b) { return a.subject < b.subject; });
    EXPECT_EQ(subjects, (std::vector<SubjectPoint>{{Subject::AIR_LAW, 3, 2, std::nullopt},
                                                    {Subject::METEOROLOGY, 1, 1, std::nullopt}}));
    EXPECT_EQ(f.stats.historyCount().get(), 6);

    auto sorted = [](std::vector<CoveragePoint> v) {
        std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.subject < b.subject; });
        return v;
    };
    struct Case {
        std::optional<std::string> license;
        std::vector<CoveragePoint> expected;
    };
    // Without a licence, all questions of known subjects count. A given licence must equal a whole
    // entry: PPL_A takes a1 and a2, of which only a1 is answered, so 1 of 2, and PPL matches
    // nothing.
    for (const auto& c : std::vector<Case>{
             {std::nullopt,
              {{Subject::AIR_LAW, 1, 3}, {Subject::METEOROLOGY, 1, 1}, {Subject::NAVIGATION, 0, 1}}},
             {"PPL_A", {{Subject::AIR_LAW, 1, 2}}},
             {"PPL", {}},
             {"PPL_H", {{Subject::AIR_LAW, 0, 1}}},
             {"", {{Subject::NAVIGATION, 0, 1}}}})
        EXPECT_EQ(sorted(f.stats.coverage(c.license).get()), c.expected) << c.license.value_or("(none)");
}

TEST(StatsRepository, BadgesLeaveOutThemes) {
    Fixture f;
    f.t.q.unlockBadge("theme-stealth", "2025-03-07T00:00:00Z");
    // These two share one time and zeta is stored first, so alpha leading the result shows that
    // insertion order does not decide.
    f.t.q.unlockBadge("zeta", "2025-03-06T00:00:00Z");
    f.t.q.unlockBadge("alpha", "2025-03-06T00:00:00Z");
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(f.stats.unlockedBadges().get(),
              (std::vector<P>{{"alpha", "2025-03-06T00:00:00Z"}, {"zeta", "2025-03-06T00:00:00Z"}}));
}

TEST(StatsRepository, PruneAndIndex) {
    Fixture f;
    f.answer("kept", true, "2024-02-03T12:00:00Z");     // 399 days ago
    f.answer("dropped", true, "2024-01-31T12:00:00Z");  // 401 days ago
    // The cut-off is now minus 400 days, 2024-02-01 at 12:00 UTC. One answer lies two days after
    // it and one a day before.
    f.stats.prune(400).get();
    EXPECT_EQ(f.t.q.recentlyAnsweredQuestionIds(-1).executeAsList(), std::vector<std::string>{"kept"});
    f.answer("now", true, "2025-03-07T12:00:00Z");
    f.answer("justBefore", true, "2025-03-07T11:59:59.999Z");
    // With zero days the cut-off is now itself. An answer at exactly that second survives, while
    // one a millisecond earlier goes, and so does the older "kept".
    f.stats.prune(0).get();
    EXPECT_EQ(f.t.q.recentlyAnsweredQuestionIds(-1).executeAsList(), std::vector<std::string>{"now"});

    f.stats.ensureIndex();
    // The second call must neither fail on the existing index nor create another one.
    f.stats.ensureIndex();
    int found = 0;
    f.t.driver->query(db::SqliteDriver::kNoCache, "idx",
                      "SELECT COUNT(*) FROM sqlite_master WHERE name = 'AnswerHistoryEntity_answeredAt'", {},
                      [&](const db::SqlRow& r) { found = static_cast<int>(r.int64(0)); });
    EXPECT_EQ(found, 1);
}

TEST(StatsRepository, PruneDeletesEveryOldRowAcrossManyBatches) {
    Fixture f;
    f.t.q.transaction([&] {
        // One transaction around the inserts saves a commit per row. The seven ids repeat, so rows
        // and not questions are what gets deleted. The uneven total leaves a short last batch for
        // round batch sizes: at 1000 rows, for example, 3 would remain.
        for (int i = 0; i < 25003; ++i) f.answer("old" + std::to_string(i % 7), true, "2023-01-01T00:00:00Z");
        f.answer("young", true, "2025-03-01T00:00:00Z");
    });
    f.stats.prune(400).get();
    EXPECT_EQ(f.t.q.countAnswerHistory().executeAsOne(), 1);
}

TEST(StatsRepository, FailuresGiveNeutralResults) {
    {  // an unreadable answer time fails the day and rhythm queries
        Fixture f;
        // As text, "zzzz" sorts after any time that starts with a digit, so the row passes the
        // window filter and reaches the date arithmetic, where it cannot be read.
        f.answer("q", true, "zzzz");
        EXPECT_EQ(f.stats.activity(3).get().size(), 3u);
        EXPECT_EQ(f.stats.rhythm(3).get().size(), 168u);
    }
    {  // a database that cannot be opened
        storetest::TempDir dir;
        // The folder does not exist, but creating driver, database and repository must already
        // succeed. The failure appears only in the calls below.
        auto driver = storetest::openDriver(dir.file("no/such/folder/palomir.db"));
        auto database = db::PalomirDatabase::invoke(driver);
        StatsRepository stats(database, driver, std::make_shared<FixedClock>(kNow));
        // This returns no future that could carry an error, so it has to swallow the failure
        // itself.
        stats.ensureIndex();
        auto days = stats.activity(30).get();
        // The days come from the clock and not from the table, so the full list of zeros is there
        // without a database.
        EXPECT_EQ(days.size(), 30u);
        for (auto& d : days) EXPECT_EQ(d.answered, 0);
        EXPECT_TRUE(stats.bySubject(30).get().empty());
        EXPECT_TRUE(stats.coverage(std::string("PPL_A")).get().empty());
        EXPECT_EQ(stats.rhythm(90).get().size(), 168u);
        EXPECT_EQ(stats.historyCount().get(), 0);
        EXPECT_TRUE(stats.unlockedBadges().get().empty());
        EXPECT_NO_THROW(stats.prune(400).get());
    }
}

// The production clock follows the process time zone (TZ), read anew per call.
TEST(StatsRepository, SystemTimeZoneDrivesTheModifierAndTheBuckets) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable. Later, old only tells whether TZ was set.
    const std::string saved = old ? old : "";
    struct Case {
        const char* tz;
        const char* modifier;
    };
    // POSIX zone texts count the other way round: XST-2 lies two hours ahead of UTC and XST5 five
    // hours behind.
    for (const auto& c : {Case{"UTC0", "+0 minutes"}, Case{"XST-2", "+120 minutes"}, Case{"XST5", "-300 minutes"},
                          Case{"XST-5:30", "+330 minutes"}}) {
        setenv("TZ", c.tz, 1);
        tzset();
        storetest::TestDb t;
        StatsRepository stats(t.database, t.driver, Clock::system());
        EXPECT_EQ(stats.tzModifier(), c.modifier) << c.tz;
        // An answer one minute ago lands on its own local day and hour. Close after local
        // midnight that day is yesterday, so the day is looked up, not taken as the last.
        const auto at = system_clock::now() - minutes{1};
        // Cut to whole seconds, so the stored text has no fraction and compares cleanly with the
        // window start.
        t.q.recordAnswer("q", 1, formatIsoInstant(floor<seconds>(at)));
        const auto days = stats.activity(2).get();
        ASSERT_EQ(days.size(), 2u);
        // Works out the expected local time from the clock's offset at the moment of the answer,
        // using only chrono and no SQL, as an independent check on the query.
        const auto localAt = floor<seconds>(at) + Clock::system()->utcOffset(at);
        const auto localDay = floor<std::chrono::days>(localAt);
        const auto dayText = formatIsoDate(year_month_day{localDay});
        const auto hit = std::find_if(days.begin(), days.end(), [&](const auto& d) { return d.day == dayText; });
        ASSERT_NE(hit, days.end()) << c.tz;
        EXPECT_EQ(hit->answered, 1) << c.tz;
        // The two days together hold one answer, so it was not counted on the other day as well.
        EXPECT_EQ(days.back().answered + days.front().answered, 1) << c.tz;
        const int hour = static_cast<int>(duration_cast<hours>(localAt - localDay).count());
        // c_encoding counts from Sunday as 0, which matches the day order of the grid.
        const int dow = static_cast<int>(weekday{localDay}.c_encoding());
        EXPECT_EQ(stats.rhythm(1).get()[dow * 24 + hour].answered, 1) << c.tz;
    }
    // TZ belongs to the whole process, so later tests would see the last zone. If it was unset it
    // is removed again, because an empty TZ is not the same as none, and tzset makes the C library
    // take up the change.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
