/*
 * Runs the topic store against small JSON files in a temporary folder and checks its lookups, its
 * log lines and its choice of the topic of the day. A test writes its files first and then asks
 * the store, because the store reads a file once and keeps the result, even an empty one. Log
 * lines land in the fixture, where their number shows how often a failure was reported. The choice
 * of the day is checked both as plain arithmetic and through the store with a fixed clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/data/topics/TopicStore.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;
using domain::Subject;
using namespace std::chrono;

namespace {

class TopicStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. The folder is still cleared first,
        // since an aborted run may have left one under the same name.
        dir_ = std::filesystem::temp_directory_path() /
               ("topic-store-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // store looks for it.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Entry i gets slug t<i> and title T<i>, so a slug tells its position: the first of
    // {"AIR_LAW"} is t0. Ids are pasted in unescaped.
    void writeIndex(const std::vector<std::string>& subjectIds) {
        std::string s = "[";
        for (std::size_t i = 0; i < subjectIds.size(); ++i)
            s += (i ? "," : "") + std::string(R"({"slug":"t)") + std::to_string(i) + R"(","subjectId":")" +
                 subjectIds[i] + R"(","title":"T)" + std::to_string(i) + R"("})";
        write("topics-index.json", s + "]");
    }
    // The smallest article the decoder takes: empty sections, options and funnyQuote are allowed,
    // as long as the members are there.
    static std::string topic(const std::string& slug, const std::string& person) {
        return R"({"slug":")" + slug + R"(","subjectId":"METEOROLOGY","subject":"Meteorologie","person":")" + person +
               R"(","title":"T","heroHeadline":"H","heroSub":"S","sections":[],)"
               R"("sampleQuestion":{"q":"Q","options":[],"correctIndex":0,"explanation":"E"},"funnyQuote":""})";
    }
    TopicStore store() {
        // The callback holds this, so a store must not outlive its fixture.
        return TopicStore(dir_.string(), [this](const std::string& line) { log_.push_back(line); });
    }

    std::filesystem::path dir_;
    std::vector<std::string> log_;
};

TEST_F(TopicStoreTest, MissingFilesGiveEmptyResultsOneLineEachAndStayEmpty) {
    TopicStore s = store();
    EXPECT_TRUE(s.index().empty());
    EXPECT_TRUE(s.topics().empty());
    EXPECT_EQ(s.topic("x"), nullptr);
    EXPECT_FALSE(s.dailyEntry(system_clock::now(), FixedClock(system_clock::now())));
    EXPECT_TRUE(s.subjectsWithTopics().empty());
    // Five calls, two lines: the later lookups use the kept empty results and report nothing
    // again. The index line is first because index() was called first.
    EXPECT_EQ(log_, (std::vector<std::string>{"[TopicStore] topics-index.json is not in the bundle",
                                              "[TopicStore] topics.json is not in the bundle"}));
    // Read once per store: a file that appears later is not looked at.
    writeIndex({"AIR_LAW"});
    write("topics.json", "[" + topic("a", "p") + "]");
    EXPECT_TRUE(s.index().empty());
    EXPECT_TRUE(s.topics().empty());
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(TopicStoreTest, BrokenFilesFailApartWithTheDecoderText) {
    writeIndex({"AIR_LAW"});
    write("topics.json", "[" + topic("a", "p") + R"(,{"slug":"b"}])");
    TopicStore s = store();
    EXPECT_TRUE(s.topics().empty());
    ASSERT_EQ(log_.size(), 1u);
    // rfind from position 0 can match only at the start, so this is a prefix test. The decoder's
    // own message follows the prefix.
    EXPECT_EQ(log_[0].rfind("[TopicStore] topics.json failed to decode: ", 0), 0u) << log_[0];
    EXPECT_NE(log_[0].find("funnyQuote"), std::string::npos) << log_[0];
    // The index still gives a topic of the day, whose article is not found.
    auto e = s.dailyEntry(system_clock::now(), FixedClock(system_clock::now()));
    ASSERT_TRUE(e);
    EXPECT_EQ(s.topic(e->slug), nullptr);
}

TEST_F(TopicStoreTest, FirstTopicOfASlugWinsAndTopicsKeepsBoth) {
    write("topics.json", "[" + topic("a", "first") + "," + topic("b", "x") + "," + topic("a", "second") + "]");
    TopicStore s = store();
    ASSERT_NE(s.topic("a"), nullptr);
    EXPECT_EQ(s.topic("a")->person, "first");
    // Slugs are compared with their case, so "A" does not find "a".
    EXPECT_EQ(s.topic("A"), nullptr);
    EXPECT_EQ(s.topics().size(), 3u);
    EXPECT_EQ(&s.topics(), &s.topics());  // cached, not copied
}

TEST_F(TopicStoreTest, SubjectsWithTopicsKeepTheFixedOrder) {
    // NAVIGATION stands first and twice, yet comes once and after AIR_LAW. An unknown id and the
    // lower case spelling are left out without failing the list.
    writeIndex({"NAVIGATION", "AIR_LAW", "SOMETHING", "air_law", "NAVIGATION", "COMMUNICATION"});
    TopicStore s = store();
    EXPECT_EQ(s.subjectsWithTopics(),
              (std::vector<Subject>{Subject::AIR_LAW, Subject::NAVIGATION, Subject::COMMUNICATION}));
}

TEST_F(TopicStoreTest, DailyEntryFollowsTheLocalCalendarDay) {
    // The mixed values and picks of day numbers 0 and 1 over 12 entries.
    EXPECT_EQ(topic_daily::mix(0), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(topic_daily::mix(1), 0x910A2DEC89025CC1ULL);
    EXPECT_EQ(topic_daily::pick(0, 12), 7u);
    EXPECT_EQ(topic_daily::pick(1, 12), 5u);
    // A negative day is mixed as its unsigned bit pattern, all ones for -1, so the remainder stays
    // within 0 to 11 and is a valid position.
    EXPECT_EQ(topic_daily::pick(-1, 12), std::size_t(topic_daily::mix(~0ULL) % 12));

    struct Case {
        const char* name;
        sys_seconds at;
        int offsetHours;
        std::int64_t day;
    } cases[] = {
        {"epoch", sys_days{1970y / 1 / 1}, 0, 719163},
        {"2000-01-01 (0001-01-01 is day 1)", sys_days{2000y / 1 / 1}, 0, 730120},
        {"evening UTC is the next day at +2", sys_days{2026y / 12 / 15} + 23h, 2, 740000 + 0},
        {"early UTC is the day before at -5", sys_days{2026y / 12 / 16} + 3h, -5, 740000 + 0},
    };
    // The last two rows get their real day here, before the loop reads them: days since 1970 plus
    // 719163, the number of 1970-01-01. 23:00 UTC at +2 is 01:00 on the 16th, and 03:00 UTC at -5
    // is 22:00 on the 15th.
    const std::int64_t dec16 = sys_days{2026y / 12 / 16}.time_since_epoch().count() + 719163;
    cases[2].day = dec16;
    cases[3].day = dec16 - 1;
    for (const auto& c : cases) {
        FixedClock clock(c.at, hours(c.offsetHours));
        EXPECT_EQ(topic_daily::dayNumber(c.at, clock), c.day) << c.name;
    }

    // Twelve entries match the picks checked above, and their slugs t0 to t11 show which position
    // was taken.
    std::vector<std::string> twelve(12, "AIR_LAW");
    writeIndex(twelve);
    TopicStore s = store();
    FixedClock clock(sys_days{2026y / 12 / 15}, hours(1));
    auto at = [](sys_seconds t) { return system_clock::time_point(t); };
    // 00:00 and 22:59 UTC are the same local day at +1; 23:00 UTC is the next.
    const auto morning = s.dailyEntry(at(sys_days{2026y / 12 / 15}), clock);
    const auto evening = s.dailyEntry(at(sys_days{2026y / 12 / 15} + 22h + 59min), clock);
    ASSERT_TRUE(morning);
    EXPECT_EQ(morning, evening);
    const std::int64_t today = sys_days{2026y / 12 / 15}.time_since_epoch().count() + 719163;
    EXPECT_EQ(morning->slug, "t" + std::to_string(topic_daily::pick(today, 12)));
    EXPECT_EQ(s.dailyEntry(at(sys_days{2026y / 12 / 15} + 23h), clock)->slug,
              "t" + std::to_string(topic_daily::pick(today + 1, 12)));
}

// The remainder by 1 is 0 on any day. An entry whose subject is unknown is still offered as topic
// of the day, though subjectsWithTopics would leave such an id out. The steps of 37 days spread
// the 40 samples over almost four years.
TEST_F(TopicStoreTest, OneEntryIsTheTopicOfEveryDay) {
    writeIndex({"UNKNOWN_SUBJECT"});
    TopicStore s = store();
    for (int d = 0; d < 40; ++d) {
        const auto t = system_clock::time_point(sys_days{2026y / 1 / 1} + days(d * 37));
        EXPECT_EQ(s.dailyEntry(t, FixedClock(t))->slug, "t0");
    }
}

}  // namespace
