// The pool's drain, on which the facade's teardown rests: it waits for the
// jobs posted before it, not for later ones, not for the job calling it, and
// gives up at its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::async {
namespace {

using namespace std::chrono_literals;

TEST(PoolDrain, WaitsForEarlierJobsButNotForTheirFollowUps) {
    WorkerPool pool(2);
    std::atomic<bool> earlierDone{false};
    std::promise<void> releaseLater;
    auto later = releaseLater.get_future().share();
    std::atomic<bool> laterDone{false};
    pool.post([&] {
        std::this_thread::sleep_for(50ms);
        // Posted while the drain already waits: not its business.
        pool.post([&, later] {
            later.wait();
            laterDone = true;
        });
        earlierDone = true;
    });
    EXPECT_TRUE(pool.drain(60s));
    EXPECT_TRUE(earlierDone);
    EXPECT_FALSE(laterDone);
    releaseLater.set_value();
    EXPECT_TRUE(pool.drain(60s));
    EXPECT_TRUE(laterDone);
}

TEST(PoolDrain, GivesUpAtItsLimitAndWaitsForQueuedJobsToo) {
    WorkerPool pool(1);
    std::promise<void> release;
    auto blocked = release.get_future().share();
    std::atomic<int> ran{0};
    pool.post([blocked, &ran] {
        blocked.wait();
        ++ran;
    });
    pool.post([&ran] { ++ran; });  // queued behind the blocked one
    EXPECT_FALSE(pool.drain(30ms));
    release.set_value();
    EXPECT_TRUE(pool.drain(60s));
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(pool.drain(0ms));  // nothing posted: done at once
}

TEST(PoolDrain, FromAJobItWaitsForTheOthersOnly) {
    WorkerPool pool(2);
    std::atomic<bool> otherDone{false};
    std::promise<void> otherStarted;
    pool.post([&] {
        otherStarted.set_value();
        std::this_thread::sleep_for(50ms);
        otherDone = true;
    });
    otherStarted.get_future().wait();
    auto drained = pool.submit([&] {
        const bool done = pool.drain(60s);
        return std::make_pair(done, otherDone.load());
    });
    EXPECT_EQ(drained.get(), std::make_pair(true, true));
}

}  // namespace
}  // namespace palomir::trainer::async
