// The round-start keys stored with the catalogue: a start that reads them
// must build the round a start reading every row builds, whatever the file
// holds — a copy left behind by a change, a damaged one, none at all, or a
// catalogue write that failed half-way.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <variant>

#include "core/data/QuestionKeyTable.h"
#include "core/db/EmbeddedSql.h"
#include "core/usecase/StartRoundUseCase.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecasetest;
using data::QuestionKeyTable;
using usecase::StartRoundUseCase;

namespace {

const domain::RoundConfig kConfig{30, 6, 3, domain::RoundMode::LEARN};

std::vector<Question> catalogue(const std::string& prefix, int n, int shift = 0) {
    return mixedCatalogue(prefix, n, shift, 700001);
}

struct World : Fixture {
    explicit World(int questions = 60) : World(catalogue("", questions)) {}
    explicit World(std::vector<Question> qs) {
        std::vector<std::string> ids;
        for (const auto& q : qs) ids.push_back(q.id());
        store(std::move(qs));
        for (std::size_t i = 0; i < 25; ++i) answer(ids[(i * 7) % ids.size()], i % 3 == 0);
    }
    bool holdsCopy() { return QuestionKeyTable::stored(*t.driver) != nullptr; }
    // The stored copy's parts, joined.
    std::string copy() {
        std::string out;
        t.driver->query(db::SqliteDriver::kNoCache, "copy", "SELECT keys FROM QuestionKeySnapshotEntity ORDER BY id",
                        {}, [&](const db::SqlRow& r) { out += r.blobView(0); });
        return out;
    }
    std::int64_t parts() {
        std::int64_t n = 0;
        t.driver->query(db::SqliteDriver::kNoCache, "parts", "SELECT COUNT(*) FROM QuestionKeySnapshotEntity", {},
                        [&](const db::SqlRow& r) { n = r.int64(0); });
        return n;
    }
    // The same file opened anew, as at the next launch.
    void reopen() {
        t.driver = storetest::openDriver(t.path);
        t.database = db::PalomirDatabase::invoke(t.driver);
        questions = std::make_shared<data::QuestionRepository>(t.database);
        state = std::make_shared<data::GameStateRepository>(t.database);
    }
    // `bytes` as the copy, in one part.
    void putCopy(const std::string& bytes) {
        t.exec("DELETE FROM QuestionKeySnapshotEntity");
        t.driver->execute(db::SqliteDriver::kNoCache, "INSERT INTO QuestionKeySnapshotEntity(id, keys) VALUES (1, ?)",
                          {db::SqlBlobRef{bytes}});
    }
};

// A start's round, or the error it ended with.
using Outcome = std::variant<domain::RoundState, std::string>;
Outcome outcome(const async::Future<domain::RoundState>& start) {
    try {
        return start.get();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

// Starts through a reader new to the file, as the first after launch,
// against starts on the repository's full rows.
void expectRoundsOfTheTable(World& w, const std::string& label) {
    for (std::uint64_t seed : {5u, 17u}) {
        auto fresh = std::make_shared<usecase::QuestionKeyReader>(w.t.database, w.questions);
        StartRoundUseCase light{w.questions, w.state, std::make_shared<SeededRandomSource>(seed), fresh};
        StartRoundUseCase rows{w.questions, w.state, std::make_shared<SeededRandomSource>(seed)};
        for (auto license : {std::optional<std::string>{}, std::optional<std::string>{"SPL"}}) {
            EXPECT_EQ(outcome(light.invoke(std::nullopt, kConfig, license)),
                      outcome(rows.invoke(std::nullopt, kConfig, license)))
                << label << ", mixed, seed " << seed;
            EXPECT_EQ(outcome(light.invoke(Subject::NAVIGATION, kConfig, license)),
                      outcome(rows.invoke(Subject::NAVIGATION, kConfig, license)))
                << label << ", navigation, seed " << seed;
        }
        EXPECT_EQ(outcome(light.forRadioArea(std::nullopt, "BZF_I", kConfig)),
                  outcome(rows.forRadioArea(std::nullopt, "BZF_I", kConfig)))
            << label << ", radio, seed " << seed;
    }
    // Every key as the rows hold it: id, subject and licence list.
    auto fresh = std::make_shared<usecase::QuestionKeyReader>(w.t.database, w.questions);
    const auto asText = [](const std::string& id, Subject subject, const std::string& licenses) {
        return id + " " + std::string(domain::storageId(subject)) + " " + licenses;
    };
    std::vector<std::string> keys, rows;
    for (const auto& k : fresh->all()) keys.push_back(asText(k.id, k.subject, k.licenses));
    for (const auto& q : w.questions->all().get()) {
        std::string licenses;
        for (const auto& l : q.licenses()) licenses += (licenses.empty() ? "" : ",") + l;
        rows.push_back(asText(q.id(), q.subject(), licenses));
    }
    EXPECT_EQ(keys, rows) << label;
}

void dropKeyTriggers(World& w) {
    for (auto t : {"QuestionEntity_keys_insert", "QuestionEntity_keys_delete", "QuestionEntity_keys_update"})
        w.t.exec(std::string("DROP TRIGGER ") + t);
}

}  // namespace

TEST(KeySnapshot, EveryCatalogueWriteStoresTheKeysItsChangeLeaves) {
    struct Case {
        const char* what;
        std::function<void(World&)> write;
    };
    const std::vector<Case> cases{
        {"catalogue replaced", [](World& w) { w.store(catalogue("r", 45, 4)); }},
        {"question moved to another subject and licence",
         [](World& w) { w.questions->addAll({question("700006", Subject::NAVIGATION, {"SPL"})}).get(); }},
        {"questions added", [](World& w) { w.questions->addAll(catalogue("n", 20, 2)).get(); }},
        {"remote catalogue merged", [](World& w) { w.questions->mergeRemoteCatalog(catalogue("m", 15, 5)).get(); }},
        {"non-free questions deleted", [](World& w) { w.questions->deleteNonFree().get(); }},
        {"catalogue emptied", [](World& w) { w.store({}); }},
    };
    for (const auto& c : cases) {
        World w;
        ASSERT_TRUE(w.holdsCopy()) << c.what;
        c.write(w);
        EXPECT_TRUE(w.holdsCopy()) << c.what;
        expectRoundsOfTheTable(w, c.what);
    }
}

TEST(KeySnapshot, AChangeByAnyOtherWriterDropsTheCopy) {
    struct Case {
        const char* what;
        std::function<void(World&)> change;
    };
    const std::vector<Case> cases{
        {"licences rewritten by a plain statement",
         [](World& w) { w.t.exec("UPDATE QuestionEntity SET licenses = 'SPL' WHERE licenses = 'PPL_A'"); }},
        {"subject changed by another connection",
         [](World& w) {
             storetest::openDriver(w.t.path)->execute(
                 db::SqliteDriver::kNoCache,
                 "UPDATE QuestionEntity SET subjectId = 'NAVIGATION' WHERE subjectId = 'METEOROLOGY'", {});
         }},
        {"rows inserted by a script",
         [](World& w) {
             w.t.driver->executeScript(
                 "INSERT INTO QuestionEntity(id, subjectId, translations, correctIndex, licenses) "
                 "SELECT 's' || id, 'NAVIGATION', translations, correctIndex, 'SPL' FROM QuestionEntity;");
         }},
        {"rows deleted by a plain statement", [](World& w) { w.t.exec("DELETE FROM QuestionEntity WHERE rowid % 3 = 0"); }},
    };
    for (const auto& c : cases) {
        World w;
        c.change(w);
        EXPECT_FALSE(w.holdsCopy()) << c.what;
        expectRoundsOfTheTable(w, c.what);
        // The next catalogue write stores the keys again.
        w.questions->addAll({question("700003", Subject::NAVIGATION, {"PPL_A"})}).get();
        EXPECT_TRUE(w.holdsCopy()) << c.what;
        expectRoundsOfTheTable(w, std::string(c.what) + ", written again");
    }
}

TEST(KeySnapshot, ADamagedCopyIsNeverReadAsKeys) {
    World base(12);
    const auto sound = base.copy();
    ASSERT_GT(sound.size(), 64u);
    // Every byte of the copy in turn, changed: a subject, a licence list, an
    // id, a count or the digest read wrongly would change the rounds.
    // In one transaction, whose reads see its writes: a commit per byte
    // would make this the slowest test here.
    base.t.driver->transaction([&] {
        for (std::size_t at = 0; at < sound.size(); ++at) {
            auto damaged = sound;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
            base.putCopy(damaged);
            ASSERT_FALSE(base.holdsCopy()) << "byte " << at;
        }
    });
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage;
    };
    const std::vector<Case> cases{
        {"cut short", [](const std::string& s) { return s.substr(0, s.size() - 8); }},
        {"cut to the header", [](const std::string& s) { return s.substr(0, 72); }},
        {"an odd length", [](const std::string& s) { return s + "x"; }},
        {"longer by a word", [](const std::string& s) { return s + std::string(8, '\0'); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"zeros", [](const std::string& s) { return std::string(s.size(), '\0'); }},
    };
    for (const auto& c : cases) {
        World w;
        w.putCopy(c.damage(w.copy()));
        EXPECT_FALSE(w.holdsCopy()) << c.what;
        expectRoundsOfTheTable(w, c.what);
    }
    World text;
    text.t.exec("UPDATE QuestionKeySnapshotEntity SET keys = 'not keys'");
    EXPECT_FALSE(text.holdsCopy());
    expectRoundsOfTheTable(text, "text in place of the copy");
    // A copy in parts, one of them lost or moved: ids as text, so that a
    // small catalogue fills several.
    const std::vector<std::pair<const char*, const char*>> parts{
        {"a middle part missing", "DELETE FROM QuestionKeySnapshotEntity WHERE id = 2"},
        {"the last part missing",
         "DELETE FROM QuestionKeySnapshotEntity WHERE id = (SELECT MAX(id) FROM QuestionKeySnapshotEntity)"},
        {"the first part missing", "DELETE FROM QuestionKeySnapshotEntity WHERE id = 1"},
        {"parts numbered from 1001", "UPDATE QuestionKeySnapshotEntity SET id = id + 1000"},
        {"two parts swapped",
         "UPDATE QuestionKeySnapshotEntity SET id = -1 WHERE id = 2;"
         "UPDATE QuestionKeySnapshotEntity SET id = 2 WHERE id = 3;"
         "UPDATE QuestionKeySnapshotEntity SET id = 3 WHERE id = -1;"},
    };
    for (const auto& [what, damage] : parts) {
        World w(catalogue("p", 1400));
        ASSERT_GE(w.parts(), 4) << what;
        w.t.driver->executeScript(damage);
        EXPECT_FALSE(w.holdsCopy()) << what;
        expectRoundsOfTheTable(w, what);
    }
}

TEST(KeySnapshot, EveryFormOfIdAndLicenceListIsReadBackAsStored) {
    // Decimal ids are held as numbers (one a row, or as runs of consecutive
    // ones), others as text; list indexes as
    // narrow as the count of distinct lists allows. A wrong choice of form
    // would give other ids, or other lists, than the rows hold.
    const auto withIds = [](std::vector<std::string> ids) {
        auto qs = catalogue("", static_cast<int>(ids.size()));
        for (std::size_t k = 0; k < ids.size(); ++k)
            qs[k] = Question(ids[k], qs[k].subject(), qs[k].correctIndex(), qs[k].translations(), qs[k].licenses(),
                             std::nullopt, 1, qs[k].isFree());
        return qs;
    };
    const auto withLists = [](int lists) {
        auto qs = catalogue("", lists + 40);
        for (int k = 0; k < lists; ++k)
            qs[static_cast<std::size_t>(k)] =
                question(std::to_string(700001 + k), domain::subjectEntries()[static_cast<std::size_t>(k % 9)],
                         {k % 7 ? "PPL_A" : "SPL", "X" + std::to_string(k)});
        return qs;
    };
    struct Case {
        const char* what;
        std::vector<Question> catalogue;
    };
    const std::vector<Case> cases{
        {"decimal ids from 0 to the largest 32-bit value",
         withIds({"0", "7", "10", "700001", "99999999", "4294967295", "12", "13", "14", "15"})},
        {"runs of consecutive ids", withIds({"700001", "700002", "700003", "700010", "700011", "5", "6", "7", "8"})},
        {"a run up to the largest 32-bit value, then on from 0",
         withIds({"4294967293", "4294967294", "4294967295", "0", "1", "2", "3", "4"})},
        {"one id with a leading zero", withIds({"700001", "0700002", "700003", "700004", "700005", "700006"})},
        {"an id beyond 32 bits", withIds({"700001", "4294967296", "700003", "700004", "700005", "700006"})},
        {"signed and spaced ids", withIds({"700001", "-700002", "+700003", "700004 ", "7e5", "700006"})},
        {"ids that are no numbers", withIds({"a", "B-12", "x700003", "", "700005", "700006"})},
        {"as many lists as one byte indexes (with the catalogue's six)", withLists(250)},
        {"more lists than one byte indexes", withLists(300)},
    };
    for (const auto& c : cases) {
        World w(c.catalogue);
        EXPECT_TRUE(w.holdsCopy()) << c.what;
        expectRoundsOfTheTable(w, c.what);
        w.reopen();
        EXPECT_TRUE(w.holdsCopy()) << c.what << ", reopened";
        expectRoundsOfTheTable(w, std::string(c.what) + ", reopened");
    }
}

TEST(KeySnapshot, ACopyInAnotherLayoutIsNotReadAndTheNextWriteReplacesIt) {
    World w;
    // As a build with another layout left it: its version in the magic word.
    auto other = w.copy();
    other[7] = static_cast<char>(other[7] + 1);
    w.putCopy(other);
    EXPECT_FALSE(w.holdsCopy());
    expectRoundsOfTheTable(w, "other layout");
    // A write that changes no row, and so leaves the copy to the triggers.
    w.questions->addAll({}).get();
    EXPECT_TRUE(w.holdsCopy());
    expectRoundsOfTheTable(w, "other layout, written");
}

TEST(KeySnapshot, AFileFromBeforeTheCopyOpensAndGainsOne) {
    World w;
    // As an older build left it: no copy, no triggers, rows changed since.
    dropKeyTriggers(w);
    w.t.exec("DROP TABLE QuestionKeySnapshotEntity");
    w.t.exec("UPDATE QuestionEntity SET subjectId = 'NAVIGATION' WHERE subjectId = 'AIR_LAW'");
    w.reopen();
    EXPECT_FALSE(w.holdsCopy());
    expectRoundsOfTheTable(w, "old file");
    w.questions->addAll({question("700002", Subject::NAVIGATION, {"SPL"})}).get();
    EXPECT_TRUE(w.holdsCopy());
    expectRoundsOfTheTable(w, "old file, written");
}

TEST(KeySnapshot, ACopyKeptWhileATriggerWasMissingGoesAtTheNextOpen) {
    World w;
    w.t.exec("DROP TRIGGER QuestionEntity_keys_update");
    w.t.exec("UPDATE QuestionEntity SET licenses = 'SPL' WHERE licenses = 'PPL_A'");
    ASSERT_TRUE(w.holdsCopy());
    // The opening step puts the trigger back and drops the copy.
    w.reopen();
    EXPECT_FALSE(w.holdsCopy());
    expectRoundsOfTheTable(w, "reopened");
}

TEST(KeySnapshot, RowsRenumberedWithoutTheTriggersAreNotTheCopysRows) {
    World w;
    w.t.exec("DELETE FROM QuestionEntity WHERE rowid % 4 = 1");
    w.questions->addAll({question("700002", Subject::NAVIGATION, {"SPL"})}).get();
    ASSERT_TRUE(w.holdsCopy());
    // A rewrite of the file that runs no triggers (as a vacuum may) and
    // numbers the rows afresh.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(w.t.path.c_str(), &raw), SQLITE_OK);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    EXPECT_EQ(sqlite3_exec(raw,
                           "CREATE TEMP TABLE q AS SELECT * FROM QuestionEntity ORDER BY rowid;"
                           "DELETE FROM QuestionEntity;"
                           "INSERT INTO QuestionEntity SELECT * FROM q;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_FALSE(w.holdsCopy());
    expectRoundsOfTheTable(w, "renumbered");
}

TEST(KeySnapshot, AWriteThatFailsBeforeItsCopyIsStoredLeavesTheOldCatalogueAndCopy) {
    World w;
    const auto before = w.storedIds();
    const auto oldCopy = w.copy();
    // The copy's statement fails, as if the process died between the rows and it.
    w.t.exec("CREATE TRIGGER fail_copy BEFORE INSERT ON QuestionKeySnapshotEntity "
             "BEGIN SELECT RAISE(ABORT, 'no room for the copy'); END");
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { w.store(catalogue("r", 40, 3)); },
             [&] { w.questions->addAll(catalogue("n", 5, 1)).get(); },
             [&] { w.questions->mergeRemoteCatalog(catalogue("m", 5, 2)).get(); },
             [&] { w.questions->deleteNonFree().get(); },
         }) {
        EXPECT_ANY_THROW(write());
        EXPECT_EQ(w.storedIds(), before);
        EXPECT_EQ(w.copy(), oldCopy);
    }
    EXPECT_TRUE(w.holdsCopy());
    expectRoundsOfTheTable(w, "after the failed writes");
}
