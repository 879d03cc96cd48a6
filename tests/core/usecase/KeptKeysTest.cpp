// Round starts keep the question keys between starts; whatever changes the
// question table must reach the next start, and answers must not cost the
// kept keys.
#include <gtest/gtest.h>

#include <functional>

#include "core/usecase/StartRoundUseCase.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecasetest;
using usecase::StartRoundUseCase;

namespace {

const domain::RoundConfig kConfig{30, 6, 3, domain::RoundMode::LEARN};

// Ids count up from 900001, which the tests rely on when they name a question: 900006 is the
// sixth, at i = 5.
std::vector<Question> catalogue(const std::string& prefix, int n, int shift = 0) {
    return mixedCatalogue(prefix, n, shift, 900001);
}

// Every start the tests look at, light reads against the repository reads.
void expectSameRounds(Fixture& f, const std::string& label) {
    // Both use cases get their own random source with the same seed and run the same starts in the
    // same order. Equal rounds therefore need equal candidates and equal draws, and a difference
    // in one start can carry on into the later ones.
    for (std::uint64_t seed : {3u, 11u}) {
        StartRoundUseCase repo{f.questions, f.state, std::make_shared<SeededRandomSource>(seed)};
        // The reader passed last is the only difference from the use case above. It belongs to the
        // fixture, so keys kept by an earlier call of this function are still in play here.
        StartRoundUseCase light{f.questions, f.state, std::make_shared<SeededRandomSource>(seed), f.keys};
        for (auto license : {std::optional<std::string>{}, std::optional<std::string>{"PPL_A"},
                             std::optional<std::string>{"SPL"}}) {
            // A subject first: its own keys are kept until a mixed start reads all.
            EXPECT_EQ(light.invoke(Subject::NAVIGATION, kConfig, license).get(),
                      repo.invoke(Subject::NAVIGATION, kConfig, license).get())
                << label << ", navigation, seed " << seed;
            EXPECT_EQ(light.invoke(std::nullopt, kConfig, license).get(),
                      repo.invoke(std::nullopt, kConfig, license).get())
                << label << ", mixed, seed " << seed;
        }
        EXPECT_EQ(light.forRadioArea(std::nullopt, "BZF_I", kConfig).get(),
                  repo.forRadioArea(std::nullopt, "BZF_I", kConfig).get())
            << label << ", radio, seed " << seed;
    }
}

struct World : Fixture {
    World() {
        store(catalogue("", 90));
        // Since 7 and 90 share no factor, the 40 answers fall on 40 different questions: i = 0
        // gives 900001, i = 1 gives 900008 and i = 13 wraps round to 900002. Every third answer is
        // correct, 14 in all.
        for (int i = 0; i < 40; ++i) answer(std::to_string(900001 + (i * 7) % 90), i % 3 == 0);
    }
};

}  // namespace

TEST(KeptKeys, StartAfterAQuestionTableChangeSeesIt) {
    struct Case {
        const char* what;
        std::function<void(World&)> change;
    };
    const std::vector<Case> cases{
        {"catalogue replaced", [](World& w) { w.store(catalogue("r", 70, 4)); }},
        {"question moved to another subject and licence",
         [](World& w) { w.questions->addAll({question("900006", Subject::NAVIGATION, {"SPL"})}).get(); }},
        {"questions added", [](World& w) { w.questions->addAll(catalogue("n", 30, 2)).get(); }},
        {"remote catalogue merged", [](World& w) { w.questions->mergeRemoteCatalog(catalogue("m", 25, 5)).get(); }},
        {"non-free questions deleted", [](World& w) { w.questions->deleteNonFree().get(); }},
        {"licences rewritten by a plain statement",
         [](World& w) { w.t.exec("UPDATE QuestionEntity SET licenses = 'SPL' WHERE licenses = 'PPL_A'"); }},
        {"table emptied and refilled by plain statements",
         [](World& w) {
             w.t.exec("DELETE FROM QuestionEntity");
             w.questions->addAll(catalogue("e", 20, 1)).get();
         }},
        {"rows inserted by a script",
         [](World& w) {
             // The 's' in front keeps the copied ids apart from the originals, so the 90 rows
             // become 180.
             w.t.driver->executeScript(
                 "INSERT INTO QuestionEntity(id, subjectId, translations, correctIndex, licenses) "
                 "SELECT 's' || id, 'NAVIGATION', translations, correctIndex, 'SPL' FROM QuestionEntity;");
         }},
        {"change written by another connection to the file",
         [](World& w) {
             // A second connection writes the change, so the reader cannot learn of it from the
             // fixture's own driver.
             auto other = storetest::openDriver(w.t.path);
             other->execute(db::SqliteDriver::kNoCache,
                            "UPDATE QuestionEntity SET subjectId = 'NAVIGATION' WHERE subjectId = 'METEOROLOGY'", {});
         }},
        {"change inside a transaction that failed",
         [](World& w) {
             try {
                 w.t.driver->transaction([&] {
                     w.t.exec("DELETE FROM QuestionEntity WHERE subjectId = 'NAVIGATION'");
                     // Thrown to make the transaction fail after the delete has run. It is caught
                     // within the case, so that the comparison afterwards still takes place.
                     throw std::runtime_error("stop");
                 });
             } catch (const std::runtime_error&) {
             }
         }},
    };
    for (const auto& c : cases) {
        World w;
        try {
            // Fills the kept keys before the change. Without this the second comparison would
            // begin with a cold reader and pass even if stale keys were never noticed.
            expectSameRounds(w, std::string(c.what) + ", before");
            c.change(w);
            expectSameRounds(w, c.what);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
}

TEST(KeptKeys, AnswersAndOtherWritesKeepThemQuestionWritesDropThem) {
    World w;
    // Holding this pointer keeps the object alive, so a later read cannot land on the same address
    // and the comparisons below tell a kept object from a new one.
    const auto first = w.keys->keys();
    w.answer("900004", false);
    w.settings->setExamMode(true).get();
    w.state->save(w.stored()).get();
    EXPECT_EQ(w.keys->keys().get(), first.get());
    // Sets the column to the value it already has: a write to the question table is enough to drop
    // the keys, whether or not a key differs.
    w.t.exec("UPDATE QuestionEntity SET licenses = licenses WHERE id = '900004'");
    const auto second = w.keys->keys();
    EXPECT_NE(second.get(), first.get());
    // A snapshot opened outside the reader cannot be pinned: its own read.
    w.t.driver->readTransaction([&] { EXPECT_NE(w.keys->keys().get(), second.get()); });
    // The read inside the foreign snapshot neither replaced nor dropped the kept keys.
    EXPECT_EQ(w.keys->keys().get(), second.get());
}

TEST(KeptKeys, WarmUpKeepsWhatTheNextStartUsesAndStaysCheckedAgainstTheTable) {
    World w;
    // The flag asks the warm-up to stop, so false lets it run to its end.
    const std::atomic<bool> go{false};
    ASSERT_TRUE(w.keys->warm(go));
    const auto warmed = w.keys->keys();
    // A subject start after it reads nothing of its own.
    EXPECT_EQ(w.keys->keys(Subject::NAVIGATION).get(), warmed.get());
    expectSameRounds(w, "after a warm-up");
    // Warmed keys are kept keys: a question write drops them.
    ASSERT_TRUE(w.keys->warm(go));
    w.t.exec("UPDATE QuestionEntity SET subjectId = 'NAVIGATION' WHERE subjectId = 'METEOROLOGY'");
    // `warmed` is still held here, so a different address means that the keys were read again.
    EXPECT_NE(w.keys->keys().get(), warmed.get());
    expectSameRounds(w, "after a warm-up and a change");
}

TEST(KeptKeys, StoppedWarmUpReadsAndKeepsNothing) {
    World w;
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(w.keys->warm(stop));
    // The reader is untouched: the next read is a fresh one that works.
    EXPECT_EQ(w.keys->keys()->size(), 90u);
    const std::atomic<bool> go{false};
    EXPECT_TRUE(w.keys->warm(go));
}
