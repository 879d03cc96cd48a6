// The cost of queueing one answer, which writes the whole queue file through
// (synced, renamed into place), by how many answers already wait.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/data/sync/AnswerQueue.h"

using namespace palomir::trainer::data::sync;

namespace {

// Question ids repeat after 900 answers, but the number padded to twelve digits keeps each uuid
// distinct: 7 ends in 000000000007. The text is 36 characters, which fits the buffer with its end
// mark.
AnswerEvent answer(long i) {
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012ld", i);
    return AnswerEvent("PPL-AIRLAW-" + std::to_string(i % 900), i % 3 != 0, 11.5f, int(i % 4), "2026-03-07T10:00:00Z",
                       uuid);
}

void BM_QueueOneAnswer(benchmark::State& state) {
    char dir[] = "/tmp/brevanto-bench-queue-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/" + AnswerQueueFile::kFileName;
    {
        std::vector<QueuedAnswer> waiting;
        for (long i = 0; i < state.range(0); ++i) waiting.push_back({"u1", answer(i)});
        // Puts the waiting answers on disk before the queue is opened on the same path.
        AnswerQueueFile(path).save(waiting);
    }
    AnswerQueue queue(std::make_shared<AnswerQueueFile>(path), std::make_shared<SyncLog>());
    // Continues after the stored answers so that no uuid comes twice: with 20 waiting, numbers 0
    // to 19 are taken and the first new one is 20.
    long next = state.range(0);
    // The queue grows by one on each pass, so the argument is the starting length and the label
    // below gives the size at the end.
    for (auto _ : state) queue.add({"u1", answer(next++)});
    state.SetLabel(std::to_string(std::filesystem::file_size(path) / 1024) + " KiB file");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_QueueOneAnswer)->Arg(0)->Arg(20)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
