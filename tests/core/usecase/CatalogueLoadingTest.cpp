/*
 * Follows the question catalogue from its JSON text into a real database. The first part loads a
 * seed through LoadQuestionsUseCase and checks when the stored questions are kept, topped up with
 * radio questions, replaced, or filled from the built-in sample of nine. The second part merges
 * rows from a fake backend and reads the release information through the same fake. Calls return
 * futures, and get() waits for them, so each step is finished before the database is looked at.
 * Read counts and recorded calls show what was asked for, not just what came back.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data/catalog/CatalogInfoRepository.h"
#include "core/data/catalog/FallbackQuestions.h"
#include "core/data/catalog/QuestionRow.h"
#include "core/domain/LicenseCatalog.h"
#include "core/usecase/Chain.h"
#include "core/usecase/FetchRemoteQuestionsUseCase.h"
#include "core/usecase/LoadQuestionsUseCase.h"
#include "core/util/Log.h"
#include "tests/core/db/TestDb.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecasetest;
using data::FallbackQuestions;
using usecase::LoadQuestionsUseCase;

namespace {

// A seed source that counts its reads and can fail.
class CountingSource : public data::QuestionSeedSource {
public:
    explicit CountingSource(std::string json, bool fail = false) : json_(std::move(json)), fail_(fail) {}
    async::Future<std::string> readJson() override {
        // Counted before the failure branch, so a read that fails counts as well.
        ++reads;
        if (fail_) {
            // The error travels inside the future, as with a real source that fails while reading:
            // the caller meets it on get(), not on the call.
            async::Promise<std::string> p;
            p.setError(std::make_exception_ptr(std::runtime_error("resource missing")));
            return p.future();
        }
        return async::readyFuture(json_);
    }
    std::atomic<int> reads{0};

private:
    std::string json_;
    bool fail_;
};

// Writes the questions with their own toJson in the given order, repeated ids included, so a seed
// has the form the loader reads.
std::string seedOf(const std::vector<Question>& qs) {
    Json list = Json::array();
    for (const auto& q : qs) list.push_back(Question::toJson(q));
    return dumpJson(list);
}

// In the order of the built-in sample. The size also serves as the expected result where a missing
// file leads to the sample.
const std::vector<std::string> kSampleIds{"2651", "1000", "1730", "1445", "1004", "1517", "3123", "1328", "1313"};

// seedWith must come before load, since there is no use case until then. Calling it again makes a
// new source, whose read count starts at 0, and a new use case over the same database, much like
// an app start with another seed.
struct LoadFixture : Fixture {
    std::shared_ptr<CountingSource> source;
    std::unique_ptr<LoadQuestionsUseCase> useCase;
    void seedWith(std::string json, bool fail = false) {
        source = std::make_shared<CountingSource>(std::move(json), fail);
        useCase = std::make_unique<LoadQuestionsUseCase>(questions, source);
    }
    std::int32_t load(bool force = false) { return useCase->invoke(force).get(); }
};

std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    // Without this check a changed fixture text would leave the seed intact, and the case would
    // test nothing.
    if (at == std::string::npos) throw std::logic_error("fixture text not found: " + from);
    return text.replace(at, from.size(), to);
}

}  // namespace

TEST(FallbackQuestions, NineSampleQuestionsOnePerSubject) {
    const std::string text(FallbackQuestions::JSON);
    // The text starts and ends with a line feed, so the decoder has to accept white space around
    // the array.
    EXPECT_EQ(text.front(), '\n');
    EXPECT_EQ(text.back(), '\n');
    auto qs = LoadQuestionsUseCase::decode(text);
    ASSERT_EQ(qs.size(), 9u);
    std::set<Subject> subjects;
    for (std::size_t i = 0; i < qs.size(); ++i) {
        const auto& q = qs[i];
        EXPECT_EQ(q.id(), kSampleIds[i]);
        subjects.insert(q.subject());
        EXPECT_EQ(q.difficulty(), 1);
        EXPECT_TRUE(q.isFree());
        EXPECT_FALSE(q.imageRef());
        EXPECT_FALSE(q.explanation().empty());
        EXPECT_FALSE(q.licenses().empty());
        // No sample question has a radio licence, so a catalogue made of the sample alone holds no
        // radio question.
        for (const auto& l : q.licenses()) EXPECT_FALSE(domain::LicenseCatalog::isRadio(l));
        // The ninth question comes in two languages, the others in six. The comparison covers the
        // order of the languages too.
        const std::vector<std::string> langs =
            i < 8 ? std::vector<std::string>{"EN", "DE", "FR", "NL", "SL", "RO"} : std::vector<std::string>{"EN", "DE"};
        EXPECT_EQ(q.availableLanguages(), langs) << q.id();
        for (const auto& [lang, t] : q.translations()) {
            EXPECT_EQ(t.options.size(), 4u) << q.id() << lang;
            EXPECT_FALSE(t.q.empty());
        }
    }
    EXPECT_EQ(subjects.size(), 9u);
    const std::vector<std::int32_t> correct{2, 1, 1, 2, 2, 1, 1, 0, 2};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(qs[i].correctIndex(), correct[i]) << qs[i].id();
    data::FallbackQuestionSeedSource source;
    EXPECT_EQ(source.readJson().get(), text);
    // Read a second time on purpose: the source is not used up by the first read.
    EXPECT_EQ(source.readJson().get(), text);
}

TEST(LoadQuestions, FirstStartSeedsKeepingTheFirstOfRepeatedIds) {
    LoadFixture f;
    auto a = question("1", Subject::AIR_LAW);
    auto dup = question("1", Subject::NAVIGATION);
    // The last question has a radio licence. Without one the next start would read the seed again
    // for the radio top-up, and the read count below would be 2.
    f.seedWith(seedOf({a, question("2", Subject::METEOROLOGY), dup, question("900001", Subject::COMMUNICATION, {"BZF_I"})}));
    // The first load reports the four questions of the seed, though the repeated id leaves three
    // rows. The next load reports the stored rows, hence 3.
    EXPECT_EQ(f.load(), 4);
    EXPECT_EQ(f.questions->count().get(), 3);
    EXPECT_EQ(f.questions->byId("1").get(), a);
    // The next start keeps the catalogue and does not read the seed.
    EXPECT_EQ(f.load(), 3);
    EXPECT_EQ(f.source->reads, 1);
}

TEST(LoadQuestions, EmptySeedEmptiesTheCatalogueAndTheNextStartSeedsAgain) {
    LoadFixture f;
    f.store({question("old", Subject::AIR_LAW)});
    f.seedWith("[]");
    // An empty array is a valid seed, unlike a broken one: with force it removes the old question
    // and the sample does not step in.
    EXPECT_EQ(f.load(true), 0);
    EXPECT_EQ(f.questions->count().get(), 0);
    // An empty table counts as a first start, so the seed is read a second time.
    EXPECT_EQ(f.load(), 0);
    EXPECT_EQ(f.source->reads, 2);
}

TEST(LoadQuestions, UnusableSeedOnAnEmptyCatalogueStoresTheSample) {
    // The second question gets correct index 1 so that the tests below can find and change that
    // text in it alone.
    const std::string good = seedOf({question("1", Subject::AIR_LAW), question("2", Subject::NAVIGATION, {}, 1)});
    const std::vector<std::pair<std::string, std::string>> broken{
        {"empty translations", R"([{"id":"1","subject":"AIR_LAW","correctIndex":0,"translations":{}}])"},
        {"no translations", R"([{"id":"1","subject":"AIR_LAW","correctIndex":0}])"},
        {"no usable question", replaceOnce(replaceOnce(good, "AIR_LAW", "ASTROLOGY"), "NAVIGATION", "ASTROLOGY")},
        {"not JSON", "[{"},
        {"text after the array", good + " []"},
        {"not an array", "{}"},
        {"empty text", ""},
    };
    // A new fixture for each text, because the fallback applies only while the catalogue is empty.
    // Broken JSON and well-formed JSON without one usable question end the same way.
    for (const auto& [name, text] : broken) {
        LoadFixture f;
        f.seedWith(text);
        EXPECT_EQ(f.load(), 9) << name;
        EXPECT_EQ(f.storedIds().size(), 9u) << name;
    }
    LoadFixture f;
    // A failed read is handled like an unusable text.
    f.seedWith("", /*fail=*/true);
    EXPECT_EQ(f.load(), 9);
}

TEST(LoadQuestions, ABadQuestionIsSkippedWithOneLogLineNotTheDocument) {
    const std::string good = seedOf({question("1", Subject::AIR_LAW), question("2", Subject::NAVIGATION, {}, 1)});
    const std::vector<std::pair<std::string, std::string>> bad{
        {"correctIndex 4", replaceOnce(good, "\"correctIndex\":1", "\"correctIndex\":4")},
        {"difficulty 0", replaceOnce(good, "\"id\":\"2\"", "\"id\":\"2\",\"difficulty\":0")},
        {"null explanation", replaceOnce(good, "\"id\":\"2\"", "\"id\":\"2\",\"explanation\":null")},
        {"unknown subject", replaceOnce(good, "NAVIGATION", "ASTROLOGY")},
        {"wrong type", replaceOnce(good, "\"id\":\"2\"", "\"id\":2")},
        {"three options", seedOf({question("1", Subject::AIR_LAW), Question("2", Subject::AIR_LAW, 1, texts("Three", 3))})},
        {"correct option missing", seedOf({question("1", Subject::AIR_LAW), Question("2", Subject::AIR_LAW, 3, texts("Three", 3))})},
    };
    for (const auto& [name, text] : bad) {
        std::vector<std::string> lines;
        // The sink refers to the local vector, so it is taken out again before lines goes away,
        // and before the ASSERT, which may leave the test early.
        log::setSink([&](const std::string& l) { lines.push_back(l); });
        LoadFixture f;
        f.seedWith(text);
        // One of the two questions is left. Had the whole document been refused, the sample would
        // make this 9.
        EXPECT_EQ(f.load(), 1) << name;
        EXPECT_EQ(f.storedIds(), std::vector<std::string>{"1"}) << name;
        log::setSink({});
        ASSERT_EQ(lines.size(), 1u) << name;
        // The log counts from 0, so questions[1] is the second question, the one broken in each
        // case.
        EXPECT_NE(lines[0].find("questions[1]"), std::string::npos) << name << ": " << lines[0];
    }
}

TEST(LoadQuestions, SeedCutShortByAFullDiskIsSeededAgainAtTheNextStart) {
    LoadFixture f;
    std::vector<Question> full;
    // Ids q0 to q29: the trigger below stops at q15, after fifteen questions have gone in. No
    // sample id matches it, so the sample can still be stored.
    for (int i = 0; i < 30; ++i) full.push_back(question("q" + std::to_string(i), Subject::AIR_LAW));
    f.seedWith(seedOf(full));
    // The disk fills up half-way through the seed; the nine sample rows still fit.
    f.t.exec("CREATE TRIGGER disk_full BEFORE INSERT ON QuestionEntity WHEN NEW.id = 'q15' "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    EXPECT_EQ(f.load(), 9);
    // Nine rows, not 24: the questions written before the failure do not stay next to the sample.
    EXPECT_EQ(f.questions->count().get(), 9);
    f.t.exec("DROP TRIGGER disk_full");
    // The table is not empty, yet the seed is read again, because a sample stored as a stopgap
    // does not count as a complete catalogue.
    EXPECT_EQ(f.load(), 30);
    EXPECT_EQ(f.questions->count().get(), 30);
    EXPECT_EQ(f.load(), 30);
}

// A real full disk: a small tmpfs, which needs root (as in CI).
class SmallDisk {
public:
    // Mounts over an existing folder and hides what is in it. A refused mount is no error here:
    // the reason is taken from errno at once, before another call can change it, so that the test
    // can skip and say why.
    explicit SmallDisk(const std::filesystem::path& dir) : dir_(dir) {
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted_) reason_ = std::strerror(errno);
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
        // Without a mount there is nothing to undo.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    // A remount raises the limit and keeps the files, so the database written on the small disk is
    // still there afterwards.
    bool grow() { return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT, "size=64m") == 0; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    std::string reason_;
};

TEST(LoadQuestions, RealFullDiskOnFirstStartIsSeededAgainWhenSpaceReturns) {
    storetest::TempDir holder;
    // Declared after holder and before the database, since destruction runs backwards: the
    // database goes first, then the mount, then the folder.
    SmallDisk disk(holder.path());
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.reason() << "); needs root";
    std::vector<Question> full;
    // The explanations alone take 1500 times 600, or 900000 bytes, far more than the 256 KiB of
    // the disk.
    for (int i = 0; i < 1500; ++i)
        full.push_back(question("big" + std::to_string(i), Subject::AIR_LAW).withExplanation(std::string(600, 'x')));
    auto driver = storetest::openDriver(holder.file("palomir.db"));
    auto database = db::PalomirDatabase::invoke(driver);
    auto repository = std::make_shared<data::QuestionRepository>(database);
    auto source = std::make_shared<CountingSource>(seedOf(full));
    LoadQuestionsUseCase useCase(repository, source);
    EXPECT_EQ(useCase.invoke(false).get(), 9);  // only the sample fits
    // Fatal, since without more space the next load could not store the full seed.
    ASSERT_TRUE(disk.grow());
    EXPECT_EQ(useCase.invoke(false).get(), 1500);
    EXPECT_EQ(repository->count().get(), 1500);
}

TEST(LoadQuestions, SampleStoredBeforeRecordsWereKeptIsSeededAgain) {
    LoadFixture f;
    // Stored past the use case, so nothing records how the rows got there. The nine sample
    // questions are recognised all the same and give way to the seed.
    f.store(LoadQuestionsUseCase::decode(FallbackQuestions::JSON));
    f.seedWith(seedOf({question("a", Subject::AIR_LAW), question("b", Subject::AIR_LAW)}));
    EXPECT_EQ(f.load(), 2);
    EXPECT_EQ(f.storedIds(), (std::vector<std::string>{"a", "b"}));
    // A larger catalogue without a record is taken as complete.
    LoadFixture g;
    std::vector<Question> many;
    // Twelve questions, more than the sample has, are kept. The empty seed shows this: a new
    // seeding would have left none.
    for (int i = 0; i < 12; ++i) many.push_back(question("m" + std::to_string(i), Subject::AIR_LAW));
    g.store(many);
    g.seedWith("[]");
    EXPECT_EQ(g.load(), 12);
    EXPECT_EQ(g.source->reads, 1);  // the radio top-up only
}

TEST(LoadQuestions, UnusableSeedNeverReplacesAPopulatedCatalogue) {
    LoadFixture f;
    f.store({question("mine", Subject::AIR_LAW), question("900001", Subject::COMMUNICATION, {"BZF_I"})});
    f.seedWith("[{]");
    // Even with force the old rows go only once the new seed has proved usable. The result is then
    // the number of rows still stored.
    EXPECT_EQ(f.load(true), 2);
    EXPECT_EQ(f.storedIds().size(), 2u);
    f.seedWith("", true);
    EXPECT_EQ(f.load(true), 2);
}

TEST(LoadQuestions, FailedCountWritesNothing) {
    LoadFixture f;
    f.seedWith(seedOf({question("1", Subject::AIR_LAW)}));
    // Renaming the table makes the count itself fail. That must not pass for an empty catalogue,
    // so the seed is not even read, and the table is still empty once its name is back.
    f.t.exec("ALTER TABLE QuestionEntity RENAME TO Elsewhere");
    EXPECT_EQ(f.load(), 0);
    EXPECT_EQ(f.source->reads, 0);
    f.t.exec("ALTER TABLE Elsewhere RENAME TO QuestionEntity");
    EXPECT_EQ(f.questions->count().get(), 0);
}

TEST(LoadQuestions, SeedReadsDefaultsAndSkipsUnknownMembers) {
    LoadFixture f;
    f.seedWith(R"([{"id":"7","subject":"METEOROLOGY","correctIndex":3,"extra":{"x":1},
                  "translations":{"DE":{"q":"Frage","options":["a","b","c","d"],"hint":"x"}}}])");
    // A member left out takes its default: no licences, no picture, difficulty 1, free, empty
    // explanation. A null is something else: an explanation given as null makes the question
    // unusable, as tested above.
    EXPECT_EQ(f.load(), 1);
    auto q = f.questions->byId("7").get();
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->licenses().empty());
    EXPECT_FALSE(q->imageRef());
    EXPECT_EQ(q->difficulty(), 1);
    EXPECT_TRUE(q->isFree());
    EXPECT_EQ(q->explanation(), "");
}

TEST(LoadQuestions, RadioTopUpAddsOnlyTheSeedsRadioQuestions) {
    LoadFixture f;
    // The licence makes a radio question, not the subject or the id: 900001 is stored under
    // COMMUNICATION with SPL, so the catalogue still counts as having none and is topped up.
    f.store({question("1", Subject::AIR_LAW, {"PPL_A"}), question("900001", Subject::COMMUNICATION, {"SPL"})});
    auto radio = question("900001", Subject::COMMUNICATION, {"BZF_I"});
    f.seedWith(seedOf({question("1", Subject::NAVIGATION, {"PPL_A"}), radio,
                       question("910001", Subject::COMMUNICATION, {"AZF"}), question("2", Subject::AIR_LAW)}));
    // Two stored questions plus 910001. Question 2 of the seed has no radio licence and is left
    // out, and question 1 keeps its stored subject although the seed has another.
    EXPECT_EQ(f.load(), 3);
    EXPECT_EQ(f.questions->byId("1").get()->subject(), Subject::AIR_LAW);  // untouched
    EXPECT_EQ(f.questions->byId("900001").get(), radio);                 // replaced
    EXPECT_FALSE(f.questions->byId("2").get());
    // With a radio question stored the seed is not read again.
    EXPECT_EQ(f.load(), 3);
    EXPECT_EQ(f.source->reads, 1);
}

TEST(LoadQuestions, SampleCatalogueIsToppedUpOnEveryStart) {
    LoadFixture f;
    f.seedWith("broken");
    // The unusable seed leaves the sample in place, but each start tries it again, hence three
    // reads.
    EXPECT_EQ(f.load(), 9);
    EXPECT_EQ(f.load(), 9);
    EXPECT_EQ(f.load(), 9);
    EXPECT_EQ(f.source->reads, 3);
}

TEST(LoadQuestions, ForceReplacesEverythingWithTheSeed) {
    LoadFixture f;
    f.store({question("remote", Subject::AIR_LAW).withIsFree(false), question("900001", Subject::COMMUNICATION, {"BZF_I"})});
    f.seedWith(seedOf({question("a", Subject::AIR_LAW), question("b", Subject::AIR_LAW)}));
    // Force replaces and does not merge: the paid question and the radio question go as well, as
    // the seed has neither.
    EXPECT_EQ(f.load(true), 2);
    EXPECT_EQ(f.storedIds(), (std::vector<std::string>{"a", "b"}));
}

TEST(LoadQuestions, ShippedCatalogueDecodes) {
    std::ifstream in(std::string(BREVANTO_SOURCE_DIR) + "/resources/questions.json");
    if (!in) GTEST_SKIP() << "no resources/questions.json";
    std::stringstream text;
    text << in.rdbuf();
    auto qs = LoadQuestionsUseCase::decode(text.str());
    // The sample has nine questions, so a count above 100 shows that the full catalogue was
    // decoded.
    EXPECT_GT(qs.size(), 100u);
}

// ---- remote catalogue and release information --------------------------------

namespace {

// Stands in for the backend without a network. rpc and select note their call and then share one
// canned answer, so a test sets the body, runs the code and compares the recorded text.
class FakeClient : public data::auth::SupabaseClient {
public:
    const data::auth::SupabaseConfig& config() const override { return config_; }
    const async::StateValue<data::auth::SessionStatus>& sessionStatus() const override { return status_; }
    std::optional<data::auth::SessionUser> currentUser() const override { return std::nullopt; }
    async::Future<Json> rpc(std::string name, Json params) override {
        calls.push_back(name + " " + dumpJson(params));
        return reply();
    }
    async::Future<Json> select(std::string table, QueryParams query) override {
        std::string call = table;
        // The parameters follow in query order as " name=value", so the expected text in a test
        // depends on that order.
        for (auto& [k, v] : query) call += " " + k + "=" + v;
        calls.push_back(call);
        return reply();
    }
    void answer(std::string body) { body_ = std::move(body); }
    // An error set here wins over the body for the rest of the client's life, because answer()
    // does not clear it.
    void failWith(std::string message) { error_ = std::move(message); }
    std::vector<std::string> calls;

private:
    async::Future<Json> reply() {
        if (error_) return usecase::chain::failed<Json>(std::make_exception_ptr(data::auth::BackendError(*error_)));
        // The body is parsed at the time of the call, and a malformed one turns into a failed
        // future, not an exception out of rpc or select.
        try {
            return async::readyFuture(parseJson(body_));
        } catch (...) {
            return usecase::chain::failed<Json>(std::current_exception());
        }
    }
    data::auth::SupabaseConfig config_{"http://127.0.0.1:1", "key"};
    async::StateValue<data::auth::SessionStatus> status_{data::auth::SessionStatus::NotAuthenticated};
    std::string body_ = "[]";
    std::optional<std::string> error_;
};

// A valid row with two places to fill. Whatever replaces %EXTRA% has to end with a comma, since
// another member follows. That last member is unknown on purpose and must be ignored.
const char* const kRow =
    R"({"id":"%ID%","subject_id":"AIR_LAW","correct_index":1,"translations":{"DE":{"q":"F","options":["a","b","c","d"]}},%EXTRA%"unknown":1})";

std::string row(const std::string& id, const std::string& extra = "") {
    return replaceOnce(replaceOnce(kRow, "%ID%", id), "%EXTRA%", extra);
}

// The use case is declared last because it is built from the client and the inherited members,
// which have to exist by then.
struct FetchFixture : Fixture {
    std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
    usecase::FetchRemoteQuestionsUseCase useCase{client, questions, settings};
};

}  // namespace

TEST(FetchRemoteQuestions, MergesValidRowsAndSkipsInvalidOnes) {
    FetchFixture f;
    f.store({question("free", Subject::AIR_LAW), question("paid", Subject::AIR_LAW).withIsFree(false),
             question("r1", Subject::METEOROLOGY)});
    // r1 and r2 are usable; the other five each have one fault: a lower case subject, an index of
    // -1 or 4, three options, no translations. Such rows are skipped and the rest still counts.
    f.client->answer("[" + row("r1", R"("difficulty":7,"is_free":true,"licenses":["PPL_A"],"image_ref":null,)") + "," +
                     row("r2", R"("difficulty":0,)") + "," + replaceOnce(row("low"), "AIR_LAW", "air_law") + "," +
                     replaceOnce(row("neg"), "\"correct_index\":1", "\"correct_index\":-1") + "," +
                     replaceOnce(row("four"), "\"correct_index\":1", "\"correct_index\":4") + "," +
                     replaceOnce(row("three"), R"(,"d"])", "]") + "," +
                     R"({"id":"none","subject_id":"AIR_LAW","correct_index":0})" + "]");
    // The result is the number of rows taken over, not the size of the catalogue, which is 3.
    EXPECT_EQ(f.useCase.invoke().get(), 2);
    EXPECT_EQ(f.storedIds().size(), 3u);  // free, r1, r2; the non-free one is gone
    auto r1 = f.questions->byId("r1").get();
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->subject(), Subject::AIR_LAW);
    // Difficulty is brought into range, not refused: 7 becomes 3 and, for r2, 0 becomes 1. In the
    // seed a difficulty of 0 makes the question unusable.
    EXPECT_EQ(r1->difficulty(), 3);
    EXPECT_TRUE(r1->isFree());
    auto r2 = f.questions->byId("r2").get();
    EXPECT_EQ(r2->difficulty(), 1);
    // A remote row without is_free counts as paid, whereas a seed question without its flag is
    // free.
    EXPECT_FALSE(r2->isFree());
    EXPECT_FALSE(f.questions->byId("paid").get());
    ASSERT_EQ(f.client->calls.size(), 1u);
    EXPECT_EQ(f.client->calls[0], "fetch_full_catalog {\"p_device_id\":\"" + f.settings->deviceId().get() + "\"}");
}

TEST(FetchRemoteQuestions, FailuresGiveNoneAndChangeNothing) {
    const std::vector<std::pair<std::string, std::string>> bodies{
        {"no subject_id", R"([{"id":"x","correct_index":0}])"},
        {"null explanation", "[" + row("x", R"("explanation":null,)") + "]"},
        {"not a list", R"({"rows":[]})"},
        {"wrong type", "[" + row("x", R"("is_free":"yes",)") + "]"},
    };
    // A missing subject_id, a null explanation or a wrong type fails the whole answer, unlike the
    // skipped rows in the test before. The result is then empty, which is not the same as 0, and
    // the paid question stays.
    for (const auto& [name, body] : bodies) {
        FetchFixture f;
        f.store({question("paid", Subject::AIR_LAW).withIsFree(false)});
        f.client->answer(body);
        EXPECT_EQ(f.useCase.invoke().get(), std::nullopt) << name;
        EXPECT_EQ(f.storedIds(), std::vector<std::string>{"paid"}) << name;
    }
    FetchFixture f;
    f.client->failWith("HTTP 500");
    EXPECT_EQ(f.useCase.invoke().get(), std::nullopt);
}

TEST(FetchRemoteQuestions, NothingUsableDeletesNothing) {
    FetchFixture f;
    f.store({question("paid", Subject::AIR_LAW).withIsFree(false)});
    // Both answers are well-formed but hold no usable row. The result is 0, and the paid questions
    // are not cleared, although a merge with usable rows would remove them.
    for (std::string body : {std::string("[]"), "[" + replaceOnce(row("low"), "AIR_LAW", "air_law") + "]"}) {
        f.client->answer(body);
        EXPECT_EQ(f.useCase.invoke().get(), 0);
        EXPECT_EQ(f.storedIds(), std::vector<std::string>{"paid"});
    }
}

TEST(CatalogInfo, RefreshReadsTheTwoKeys) {
    auto client = std::make_shared<FakeClient>();
    data::CatalogInfoRepository repo{client};
    // Before the first refresh the default version is already there to show, and loaded is false.
    EXPECT_EQ(repo.state().value(), (data::CatalogInfo{"ECQB-PPL R26.2", "", false}));
    EXPECT_EQ(repo.state().value().toString(), "CatalogInfo(version=ECQB-PPL R26.2, source=, loaded=false)");
    struct Case {
        std::string body;
        data::CatalogInfo expected;
    };
    // A blank version falls back to the default, while a blank source is kept as it is. Of a
    // repeated key the last one counts, and other keys are ignored. One row without a key makes
    // the whole answer void, so even the valid version next to it is dropped.
    const std::vector<Case> cases{
        {"[]", {"ECQB-PPL R26.2", "", true}},
        {R"([{"key":"catalog_version","text_value":"R27.1"},{"key":"catalog_source","text_value":"EASA"}])",
         {"R27.1", "EASA", true}},
        {R"([{"key":"catalog_version","text_value":"   "},{"key":"catalog_source","text_value":"  "}])",
         {"ECQB-PPL R26.2", "  ", true}},
        {R"([{"key":"catalog_version","text_value":null},{"key":"catalog_source"}])", {"ECQB-PPL R26.2", "", true}},
        {R"([{"key":"catalog_version","text_value":"A"},{"key":"catalog_version","text_value":"B"},{"key":"other","text_value":"C"}])",
         {"B", "", true}},
        {R"([{"key":"catalog_version","text_value":"R27.1"},{"text_value":"no key"}])", {"ECQB-PPL R26.2", "", true}},
        {R"({"key":"catalog_version"})", {"ECQB-PPL R26.2", "", true}},
    };
    // One repository goes through all the cases, so a value left over from an earlier answer would
    // show up in the next one.
    for (const auto& c : cases) {
        client->answer(c.body);
        EXPECT_EQ(repo.refresh().get(), c.expected) << c.body;
        EXPECT_EQ(repo.state().value(), c.expected) << c.body;
    }
    client->failWith("offline");
    // loaded becomes true after a failure too: it says that an attempt has ended, not that it
    // brought data.
    EXPECT_EQ(repo.refresh().get(), (data::CatalogInfo{"ECQB-PPL R26.2", "", true}));
    // Both keys come with a single select.
    EXPECT_EQ(client->calls.front(), "app_config select=* key=in.(catalog_version,catalog_source)");
}

// A catalogue file is read whole, byte for byte; one that cannot be read
// fails the read, and the first start then stores the sample.
TEST(LoadQuestions, FileSeedSourceReadsTheWholeFileOrFails) {
    storetest::TempDir dir;
    // Length 9 takes in the eight characters and the closing zero byte of the literal. With one
    // more zero and 200000 letters the file has 200010 bytes. Reading up to a zero, changing line
    // ends or stopping after one small buffer would each show.
    const std::string bytes = std::string("[\"\xC3\xA4\"]\r\n", 9) + std::string(1, '\0') + std::string(200000, 'x');
    std::ofstream(dir.file("seed.json"), std::ios::binary) << bytes;
    std::ofstream(dir.file("empty.json"), std::ios::binary);
    EXPECT_EQ(data::FileSeedSource(dir.file("seed.json")).readJson().get(), bytes);
    EXPECT_EQ(data::FileSeedSource(dir.file("empty.json")).readJson().get(), "");
    EXPECT_THROW(data::FileSeedSource(dir.file("missing.json")).readJson().get(), std::runtime_error);
    // On Linux a folder can be opened for reading although it has no bytes to give, so a
    // successful open alone is no proof of a file.
    EXPECT_THROW(data::FileSeedSource(dir.path().string()).readJson().get(), std::runtime_error);  // a folder
    // Mapped in place, the same bytes and the same failures.
    for (const auto& [name, expected] : std::vector<std::pair<std::string, std::string>>{{"seed.json", bytes}, {"empty.json", ""}}) {
        // The source object is gone after this statement, so the result has to keep its bytes
        // reachable by itself.
        const auto text = data::FileSeedSource(dir.file(name)).readText().get();
        EXPECT_EQ(std::string(text.text), expected) << name;
    }
    EXPECT_THROW(data::FileSeedSource(dir.file("missing.json")).readText().get(), std::runtime_error);
    EXPECT_THROW(data::FileSeedSource(dir.path().string()).readText().get(), std::runtime_error);

    LoadFixture f;
    const auto qs = std::vector<Question>{question("1", Subject::AIR_LAW), question("2", Subject::METEOROLOGY)};
    std::ofstream(dir.file("catalogue.json"), std::ios::binary) << seedOf(qs);
    EXPECT_EQ(LoadQuestionsUseCase(f.questions, std::make_shared<data::FileSeedSource>(dir.file("catalogue.json")))
                  .invoke(false)
                  .get(),
              2);
    // all() gives the questions in seed order, so the later comparison proves that nothing was
    // moved or rewritten.
    EXPECT_EQ(f.questions->all().get(), qs);
    // A mapped file cut short replaces nothing.
    const std::string whole = seedOf({question("3", Subject::NAVIGATION), question("4", Subject::NAVIGATION)});
    // Seven bytes less takes away the end of the array, so the text stops in the middle of the
    // JSON. Even the forced load then keeps the two stored questions.
    std::ofstream(dir.file("cut.json"), std::ios::binary) << whole.substr(0, whole.size() - 7);
    EXPECT_EQ(LoadQuestionsUseCase(f.questions, std::make_shared<data::FileSeedSource>(dir.file("cut.json")))
                  .invoke(true)
                  .get(),
              2);
    EXPECT_EQ(f.questions->all().get(), qs);
    // A new database, because the sample steps in for a missing file only when nothing is stored
    // yet.
    Fixture g;
    EXPECT_EQ(LoadQuestionsUseCase(g.questions, std::make_shared<data::FileSeedSource>(dir.file("missing.json")))
                  .invoke(false)
                  .get(),
              static_cast<std::int32_t>(kSampleIds.size()));
}
