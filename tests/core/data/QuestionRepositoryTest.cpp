/*
 * Exercises the question store on a test database, from domain objects down to table cells and
 * back. Writes go through the repository's bulk calls, and their futures are waited for with get()
 * before the next step, so the steps of a test run in order. Rows are also written and read
 * directly through the query layer, to see the stored form or to plant cells that the repository
 * itself would not write. Triggers make a chosen insert fail, which shows that a bulk write takes
 * effect whole or not at all.
 */
#include <gtest/gtest.h>

#include "core/data/QuestionRepository.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;
using domain::Question;
using domain::QuestionText;
using domain::Subject;
using domain::Translations;

namespace {

// The database must be declared before the repository, which is built from it and destroyed before
// it.
struct Fixture {
    storetest::TestDb t;
    QuestionRepository repo{t.database};
};

// EN is put before DE on purpose: a store that sorted the languages would give them back the other
// way round. The correct index and the difficulty are both fixed at 2, inside their ranges.
Question q(const std::string& id, Subject subject = Subject::AIR_LAW, std::vector<std::string> licenses = {"PPL_A"},
           bool isFree = true, std::optional<std::string> image = std::nullopt) {
    Translations tr;
    tr.put("EN", QuestionText{"Question " + id, {"a", "b", "c", "d"}});
    tr.put("DE", QuestionText{"Frage " + id, {"w", "x", "y", "z"}});
    return Question(id, subject, 2, tr, std::move(licenses), std::move(image), 2, isFree, "because");
}

// Sorts the ids so that the tests do not depend on the order in which rows come back.
std::vector<std::string> idsOf(std::vector<Question> qs) {
    std::vector<std::string> out;
    for (auto& x : qs) out.push_back(x.id());
    std::sort(out.begin(), out.end());
    return out;
}

// Goes past the Question type straight to the table, so a cell can hold a value such as difficulty
// 7 or an unknown subject.
void rawRow(storetest::TestDb& t, const std::string& id, const std::string& subject, const std::string& translations,
            std::int64_t correct, const std::string& licenses, std::int64_t difficulty, std::int64_t isFree) {
    t.q.upsertQuestion(db::QuestionEntity{id, subject, translations, correct, licenses, std::nullopt, "", difficulty, isFree});
}

// Four options, so a correct index of 0 to 3 fits this text and 4 is one too many.
const char* kText = R"({"DE":{"q":"?","options":["a","b","c","d"]}})";

}  // namespace

TEST(QuestionRepository, WrittenQuestionsReadBackEqualAndKeepLanguageOrder) {
    Fixture f;
    auto a = q("1", Subject::METEOROLOGY, {"PPL_A", "SPL"}, false, "cloud.webp");
    f.repo.addAll({a}).get();
    auto back = f.repo.byId("1").get();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, a);
    EXPECT_EQ(back->translations().keys(), (std::vector<std::string>{"EN", "DE"}));
    // Looks at the cells themselves: licences are joined with a comma, the subject is stored by
    // its name and a boolean as 0 or 1.
    auto row = f.t.q.questionById("1").executeAsOne();
    EXPECT_EQ(row.licenses, "PPL_A,SPL");
    EXPECT_EQ(row.subjectId, "METEOROLOGY");
    EXPECT_EQ(row.isFree, 0);
    EXPECT_FALSE(f.repo.byId("missing").get());
}

TEST(QuestionRepository, BulkWrites) {
    Fixture f;
    f.repo.replaceAll({q("1"), q("2", Subject::NAVIGATION), q("1", Subject::METEOROLOGY)}).get();
    EXPECT_EQ(f.repo.count().get(), 2);
    EXPECT_EQ(f.repo.byId("1").get()->subject(), Subject::AIR_LAW);  // the first of an id wins

    // "2" exists already and is replaced in full, licences and image included, while "3" is new:
    // two rows become three.
    f.repo.addAll({q("2", Subject::NAVIGATION, {}, false, "x.png"), q("3", Subject::NAVIGATION, {}, false)}).get();
    auto two = f.repo.byId("2").get();
    EXPECT_FALSE(two->isFree());
    EXPECT_EQ(two->imageRef(), std::optional<std::string>("x.png"));
    EXPECT_EQ(f.repo.count().get(), 3);

    // Free "1" given again as non-free replaces its row; non-free "3" not in the list goes; free rows stay.
    f.repo.mergeRemoteCatalog({q("1", Subject::AIR_LAW, {"SPL"}, false), q("4")}).get();
    // Before the merge "1" was free and "2" and "3" were not. Both of those are absent from the
    // list and go, and "4" arrives as a free question.
    EXPECT_EQ(idsOf(f.repo.all().get()), (std::vector<std::string>{"1", "4"}));
    EXPECT_FALSE(f.repo.byId("1").get()->isFree());
    // An empty catalogue is not a no-op: "1" became non-free in the merge above and is now
    // removed, while the free "4" stays.
    f.repo.mergeRemoteCatalog({}).get();
    EXPECT_EQ(idsOf(f.repo.all().get()), (std::vector<std::string>{"4"}));
    f.repo.addAll({q("5", Subject::AIR_LAW, {}, false)}).get();
    f.repo.deleteNonFree().get();
    EXPECT_EQ(idsOf(f.repo.all().get()), (std::vector<std::string>{"4"}));
    f.repo.replaceAll({}).get();
    EXPECT_EQ(f.repo.count().get(), 0);
}

TEST(QuestionRepository, AFailingRowRollsBackTheWholeBulkWrite) {
    Fixture f;
    f.repo.replaceAll({q("1"), q("2")}).get();
    // In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction open.
    // The old rows therefore come back only if the repository rolls back the transaction.
    f.t.exec("CREATE TRIGGER no_three BEFORE INSERT ON QuestionEntity WHEN NEW.id = '3' "
             "BEGIN SELECT RAISE(ABORT, 'full'); END");
    // "9" stands before the failing "3", so there is a good row in the same call that must vanish
    // with it.
    EXPECT_THROW(f.repo.replaceAll({q("9"), q("3")}).get(), db::SqlError);
    EXPECT_THROW(f.repo.mergeRemoteCatalog({q("3")}).get(), db::SqlError);
    EXPECT_EQ(idsOf(f.repo.all().get()), (std::vector<std::string>{"1", "2"}));
}

// A whole catalogue is written with a small writer cache, so its pages spill
// to the log before the commit: a seed that fails late (or never commits)
// still leaves the old catalogue, the file sound and the cache as it was.
TEST(QuestionRepository, ALargeReplaceSpillsAndStillRollsBackWhole) {
    Fixture f;
    // cache_size belongs to a connection, not to the file, so it is asked inside a transaction to
    // get the writer's value. The number is only compared with an earlier one; its unit does not
    // matter here.
    auto writerCache = [&] {
        std::int64_t pages = 0;
        f.t.driver->transaction([&] {
            f.t.driver->query(db::SqliteDriver::kNoCache, "cache", "PRAGMA cache_size", {},
                              [&](const db::SqlRow& r) { pages = r.int64(0); });
        });
        return pages;
    };
    const auto cache = writerCache();
    // The second argument is the mark that seedRecord() gives back later. A write that succeeds
    // must also put the writer's cache size back.
    f.repo.replaceAll({q("1"), q("2")}, QuestionRepository::SEED_FULL).get();
    EXPECT_EQ(writerCache(), cache);
    std::vector<Question> many;
    // The ids run from 100000 to 111999, and "last" comes after them, so the failure strikes with
    // 12000 rows ahead of it.
    for (int i = 0; i < 12000; ++i) many.push_back(q(std::to_string(100000 + i)));
    many.push_back(q("last"));
    f.t.exec("CREATE TRIGGER no_last BEFORE INSERT ON QuestionEntity WHEN NEW.id = 'last' "
             "BEGIN SELECT RAISE(ABORT, 'full'); END");
    EXPECT_THROW(f.repo.replaceAll(many, QuestionRepository::SEED_SAMPLE).get(), db::SqlError);
    EXPECT_EQ(writerCache(), cache);
    EXPECT_EQ(idsOf(f.repo.all().get()), (std::vector<std::string>{"1", "2"}));
    // The mark belongs to its catalogue: the failed write named SEED_SAMPLE, and that must be
    // undone together with its rows.
    EXPECT_EQ(f.repo.seedRecord().get(), std::optional<std::string>(QuestionRepository::SEED_FULL));
    EXPECT_EQ(f.t.driver->quickCheck(), std::nullopt);
    // The same list can only be written once the trigger is gone; then its 12000 numbered rows and
    // "last" make 12001.
    f.t.exec("DROP TRIGGER no_last");
    f.repo.replaceAll(many).get();
    EXPECT_EQ(f.repo.count().get(), 12001);
}

TEST(QuestionRepository, ReadsBySubjectAndLicence) {
    Fixture f;
    // BZF_I is a prefix of BZF_II, so a plain substring search would also return "2". Licences
    // match as whole entries, which is why "BZF" counts none.
    f.repo.replaceAll({q("1", Subject::AIR_LAW, {"PPL_A", "BZF_I"}), q("2", Subject::AIR_LAW, {"BZF_II"}),
                       q("3", Subject::NAVIGATION, {"BZF_I"})})
        .get();
    EXPECT_EQ(idsOf(f.repo.bySubject(Subject::AIR_LAW).get()), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(idsOf(f.repo.byLicense("BZF_I").get()), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(f.repo.countForLicense("BZF_I").get(), 2);
    EXPECT_EQ(f.repo.countForLicense("BZF").get(), 0);
}

TEST(QuestionRepository, StoredCellsAreNormalisedOnReading) {
    Fixture f;
    // The blank entry between the commas is dropped on reading. Difficulty is brought into 1 to 3,
    // so 0 reads as 1 and 7 as 3, and an isFree of 2 does not count as true.
    rawRow(f.t, "lic", "AIR_LAW", kText, 0, "PPL_A, ,SPL", 1, 1);
    rawRow(f.t, "nolic", "AIR_LAW", kText, 0, "", 1, 1);
    rawRow(f.t, "easy", "AIR_LAW", kText, 0, "", 0, 1);
    rawRow(f.t, "hard", "AIR_LAW", kText, 0, "", 7, 1);
    rawRow(f.t, "two", "AIR_LAW", kText, 0, "", 1, 2);
    // The extra member makes the quick JSON reader refuse, so this row shows that the store falls
    // back to the full reader.
    rawRow(f.t, "extra", "AIR_LAW", R"({"DE":{"q":"?","options":["a","b","c","d"],"hint":"x"}})", 1, "", 1, 1);
    EXPECT_EQ(f.repo.byId("lic").get()->licenses(), (std::vector<std::string>{"PPL_A", "SPL"}));
    EXPECT_TRUE(f.repo.byId("nolic").get()->licenses().empty());
    EXPECT_EQ(f.repo.byId("easy").get()->difficulty(), 1);
    EXPECT_EQ(f.repo.byId("hard").get()->difficulty(), 3);
    EXPECT_FALSE(f.repo.byId("two").get()->isFree());
    EXPECT_EQ(f.repo.byId("extra").get()->correctIndex(), 1);
}

TEST(QuestionRepository, AnUnreadableRowFailsTheWholeReadAndChangesNothing) {
    struct Case {
        const char* name;
        std::string subject, translations;
        std::int64_t correct;
        std::string message;  // empty: any message
    };
    // Each of these rows must fail as std::invalid_argument. Only the unknown subject has its
    // exact message checked.
    for (const auto& c : std::vector<Case>{{"subject", "GLIDING", kText, 0, "Unknown subjectId in DB: GLIDING"},
                                           {"not json", "AIR_LAW", "{", 0, ""},
                                           {"no options", "AIR_LAW", R"({"DE":{"q":"?"}})", 0, ""},
                                           {"empty", "AIR_LAW", "{}", 0, ""},
                                           {"index", "AIR_LAW", kText, 4, ""}}) {
        Fixture f;
        f.repo.addAll({q("good")}).get();
        rawRow(f.t, "bad", c.subject, c.translations, c.correct, "", 1, 1);
        try {
            // One readable row stands beside the bad one, yet the read must throw instead of
            // returning the readable part.
            f.repo.all().get();
            ADD_FAILURE() << c.name;
        } catch (const std::invalid_argument& e) {
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()), c.message) << c.name;
            }
        }
        EXPECT_THROW(f.repo.byId("bad").get(), std::invalid_argument) << c.name;
        // Counting does not decode the rows, so it still works, and it shows that the failed reads
        // deleted nothing.
        EXPECT_EQ(f.repo.count().get(), 2) << c.name;
    }
}
