// Whose answers go where, and that none is lost to a quit: the queue keeps
// each answer's account and lives in a file of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/data/sync/AnswerQueueFile.h"
#include "tests/core/sync/SyncFakes.h"

using namespace palomir::trainer;
using namespace palomir::trainer::synctest;
using data::sync::AnswerQueueFile;
using data::sync::QueuedAnswer;

namespace {

// Both ends count, so answers(1, 3) holds three events and from > to gives none. Expected lists
// built here compare equal to what enqueue() queued, because both take their events from
// answer(i).
std::vector<AnswerEvent> answers(int from, int to) {
    std::vector<AnswerEvent> out;
    for (int i = from; i <= to; ++i) out.push_back(answer(i));
    return out;
}

// Waits for each future before the next call, so the queue order is from..to. Use it for fewer
// than 20 queued answers when the server fails: the twentieth starts a flush, and its future stays
// open through the back-off.
void enqueue(Device& d, int from, int to) {
    for (int i = from; i <= to; ++i) d.sync->enqueueAnswer(answer(i)).get();
}

// Binary, so the bytes on disk are exactly the text. The temporary stream closes at the end of the
// statement, so the file is complete on return.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// ---- accounts ------------------------------------------------------------

TEST(AnswerAccounts, SwitchingAccountsSendsEachAccountsAnswersUnderItOnlyAndOnce) {
    Device d;
    d.start();
    d.signIn("u1");
    enqueue(d, 1, 3);
    // Another account signs in with u1's answers still queued.
    d.signIn("u2");
    enqueue(d, 4, 5);
    d.sync->flushAnswerQueue();
    EXPECT_EQ(d.remote->storedAnswers("u2"), answers(4, 5));
    EXPECT_TRUE(d.remote->storedAnswers("u1").empty());
    EXPECT_EQ(d.sync->queuedAnswers(), answers(1, 3));
    // One batch in all, sent as u2: the flush made no attempt for u1's three answers while they
    // were queued.
    EXPECT_EQ(d.remote->batchAccounts, std::vector<std::string>{"u2"});

    d.signIn("u1");
    d.sync->flushAnswerQueue();
    EXPECT_EQ(d.remote->storedAnswers("u1"), answers(1, 3));
    EXPECT_EQ(d.remote->storedAnswers("u2"), answers(4, 5));
    EXPECT_TRUE(d.sync->pendingAnswers().empty());
}

TEST(AnswerAccounts, ABatchUnderWayWhenTheAccountChangesWaitsForItsOwnAccount) {
    Device d;
    d.start();
    d.signIn("u1");
    // With the ticks off, the flush started by the twentieth answer is the only one that can show
    // up in the clock's waits.
    d.sync->stop();
    {
        std::lock_guard l(d.remote->mutex);
        // One failure puts the flush into its back-off. The retry would then get through, so
        // nothing but the account check keeps u1's answers from u2.
        d.remote->failBatches = 1;
    }
    // 0 to 18 makes 19 answers, one short of the 20 that start a flush by themselves.
    enqueue(d, 0, 18);
    // The future is held, not waited on: it ends only after the back-off, and the fake clock
    // stands still until advance().
    auto flushing = d.sync->enqueueAnswer(answer(19));
    ASSERT_TRUE(eventually([&] { return d.clock->waits().size() == 1; }));
    d.auth->signIn("u2");  // during the back-off
    d.clock->advance(2000);
    flushing.get();
    EXPECT_TRUE(d.remote->storedAnswers("u2").empty());
    auto pending = d.sync->pendingAnswers();
    // The whole batch of 20 is still queued, in order and under u1, not partly sent or moved to
    // the new account.
    ASSERT_EQ(pending.size(), 20u);
    EXPECT_EQ(pending.front(), (QueuedAnswer{"u1", answer(0)}));
}

TEST(AnswerAccounts, ASignOutDropsThatAccountsAnswersOnly) {
    Device d;
    d.start();
    d.signIn("u1");
    enqueue(d, 1, 2);
    d.signIn("u2");
    enqueue(d, 3, 4);
    d.auth->signOutNow();
    // The drop follows the sign-out on its own time, so the test polls until the four answers have
    // become two.
    ASSERT_TRUE(eventually([&] { return d.sync->queuedAnswers().size() == 2; }));
    EXPECT_EQ(d.sync->pendingAnswers(), (std::vector<QueuedAnswer>{{"u1", answer(1)}, {"u1", answer(2)}}));
}

// ---- quit and the next start ---------------------------------------------------

TEST(AnswerFile, TheBackgroundHookUploadsTheQueuedAnswers) {
    Device d;
    d.start();
    d.signIn("u1");
    enqueue(d, 1, 3);
    d.sync->onAppBackground();  // also what a quit runs
    ASSERT_TRUE(eventually([&] { return d.remote->storedAnswers("u1").size() == 3; }));
    // Waited for separately, as the file goes only after the server has stored the batch: an empty
    // queue has no file.
    ASSERT_TRUE(eventually([&] { return !std::filesystem::exists(d.queueFile); }));
}

TEST(AnswerFile, AQuitWithTheServerDownKeepsTheAnswersForTheirAccountAtTheNextStart) {
    Device d;
    d.remote->failBatches = -1;
    d.start();
    d.signIn("u1");
    enqueue(d, 1, 3);
    d.sync->onAppBackground();
    // The first attempt must have been made and failed before the restart, or the process would
    // not end in the back-off.
    ASSERT_TRUE(eventually([&] { return d.remote->batches().size() == 1; }));
    d.restart();  // the quit grace is over: the process ends mid back-off
    // The old process's memory is gone, so these three can only have come from the queue file.
    EXPECT_EQ(d.sync->queuedAnswers(), answers(1, 3));

    {
        std::lock_guard l(d.remote->mutex);
        d.remote->failBatches = 0;
    }
    // Another account first: it gets nothing of them.
    d.signIn("u2");
    d.sync->flushAnswerQueue();
    EXPECT_TRUE(d.remote->storedAnswers("u2").empty());
    d.signIn("u1");
    d.clock->advance(SyncManager::FLUSH_INTERVAL_MS);  // the first tick after the start
    ASSERT_TRUE(eventually([&] { return d.remote->storedAnswers("u1").size() == 3; }));
    EXPECT_EQ(d.remote->storedAnswers("u1"), answers(1, 3));
    ASSERT_TRUE(eventually([&] { return !std::filesystem::exists(d.queueFile); }));
}

TEST(AnswerFile, AnUnreadableFileIsKeptAsideLoggedOnceAndItsGoodEntriesQueued) {
    Device d;
    const std::string good = AnswerQueueFile::encode({{"u1", answer(1)}});
    // The encoded text ends in "]}". Cutting those two characters reopens the list, and the raw
    // string adds an entry without an event and one with an empty account, then closes it again.
    // The JSON stays well-formed, so only the two entries are bad.
    writeFile(d.queueFile, good.substr(0, good.size() - 2) + R"(,{"account":"u1"},{"account":"","event":{}}]})");
    d.start();
    EXPECT_EQ(d.sync->pendingAnswers(), (std::vector<QueuedAnswer>{{"u1", answer(1)}}));
    auto logs = d.logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("[Sync] answer queue read failed: "), std::string::npos) << logs[0];
    // The path follows "kept as ", which is 8 characters long, and runs to the end of the log
    // line.
    const auto kept = logs[0].substr(logs[0].find("kept as ") + 8);
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    // A second reader of the same path finds the good entry, so the queue file holds it again
    // after the bad one was put aside.
    EXPECT_EQ(AnswerQueueFile(d.queueFile).load().answers, d.sync->pendingAnswers());
}

TEST(AnswerFile, ReadingBackWhatWasWritten) {
    storetest::TempDir dir;
    const std::string path = dir.file(AnswerQueueFile::kFileName);
    AnswerQueueFile file(path);
    const std::vector<QueuedAnswer> two = {{"u1", answer(1)}, {"u2", answer(2)}};

    struct Case {
        const char* name;
        std::string text;  // empty: no file
        std::vector<QueuedAnswer> expected;
        bool problem;
    };
    for (const auto& c : std::vector<Case>{
             {"no file", "", {}, false},
             {"written", AnswerQueueFile::encode(two), two, false},
             {"not JSON", "{\"format\":1,\"answ", {}, true},
             {"a newer format", R"({"format":2,"answers":[]})", {}, true},
             {"an answer without its account", R"({"format":1,"answers":[{"event":{}}]})", {}, true},
         }) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (!c.text.empty()) writeFile(path, c.text);
        auto loaded = file.load();
        EXPECT_EQ(loaded.answers, c.expected);
        // A problem and a kept copy come together: every refused text is set aside, while a
        // missing file is neither.
        EXPECT_EQ(!loaded.problem.empty(), c.problem) << loaded.problem;
        EXPECT_EQ(!loaded.keptAs.empty(), c.problem);
        if (c.problem) {
            std::ifstream in(loaded.keptAs);
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, c.text);
            std::filesystem::remove(loaded.keptAs);
        }
    }

    // A write killed half-way leaves its temporary file; the last whole one counts.
    file.save(two);
    writeFile(path + ".tmp", "{\"format\":1,\"ans");
    EXPECT_EQ(file.load().answers, two);
    // The next save gets past the stale temporary file and leaves none behind.
    file.save({two[1]});
    EXPECT_EQ(file.load().answers, std::vector<QueuedAnswer>{two[1]});
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    file.save({});
    EXPECT_FALSE(std::filesystem::exists(path));
    // A folder that is not there fails the write with the reason.
    EXPECT_THROW(AnswerQueueFile(dir.file("gone/x.json")).save(two), std::runtime_error);
}

}  // namespace
