/*
 * Tests the building blocks for background work: futures on a worker pool, a mutex that queues its
 * waiters, an observable value and a group of jobs. Where order matters, the tests force it with a
 * one-thread pool, a lock held from outside or a promise used as a gate, so those results do not
 * hang on timing. The concurrent StateValue tests instead let threads race and check what must
 * hold for every interleaving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/util/async/FifoMutex.h"
#include "core/util/async/StateValue.h"
#include "core/util/async/TaskScope.h"
#include "core/util/async/WorkerPool.h"

using namespace palomir::trainer::async;
using namespace std::chrono_literals;

TEST(Future, DeliversValueOrFailureToGetAndToCallbacks) {
    WorkerPool pool(2);
    auto ok = pool.submit([] { return 42; });
    EXPECT_EQ(ok.get(), 42);
    auto bad = pool.submit([]() -> int { throw std::runtime_error("nope"); });
    EXPECT_THROW(bad.get(), std::runtime_error);
    std::atomic<int> seen{0};
    bad.onComplete([&](const Outcome<int>& o) { seen = o.ok() ? 1 : 2; });  // already done: runs at once
    EXPECT_EQ(seen, 2);
    Promise<void> later;
    later.future().onComplete([&](const Outcome<void>& o) { seen = o.ok() ? 3 : 4; });
    EXPECT_EQ(seen, 2);
    // Runs the waiting callback before it returns, which is why `seen` can be checked on the next
    // line without a wait.
    later.setValue();
    EXPECT_EQ(seen, 3);
    // The future already holds a value, so the null error is not stored and get() below does not
    // throw.
    later.setError(nullptr);  // a second completion is ignored
    EXPECT_NO_THROW(later.future().get());
}

TEST(FifoMutex, GrantsInRequestOrderWithoutBlockingWorkers) {
    WorkerPool pool(1);  // one thread: a blocking wait would deadlock
    FifoMutex mutex;
    std::vector<int> order;
    std::vector<Future<void>> all;
    auto first = mutex.withLock(pool, [&] { order.push_back(0); });
    first.get();
    // Hold the lock from outside, queue ten waiters, then release.
    std::atomic<bool> held{false};
    // Takes the lock without tying it to a job's end, so it stays held until release() is called
    // by hand.
    mutex.acquire(pool, [&] { held = true; });
    while (!held) std::this_thread::sleep_for(1ms);
    for (int i = 1; i <= 10; ++i) all.push_back(mutex.withLock(pool, [&, i] { order.push_back(i); }));
    // Queued between the ten and the last one: a job that throws must still pass the lock on, or
    // `after` would never run.
    auto failing = mutex.withLock(pool, [] { throw std::runtime_error("x"); });
    auto after = mutex.withLock(pool, [&] { order.push_back(11); });
    // Only the 0 from the first job: none of the twelve queued jobs may run while the lock is
    // held.
    EXPECT_EQ(order.size(), 1u);
    mutex.release();
    for (auto& f : all) f.get();
    EXPECT_THROW(failing.get(), std::runtime_error);
    after.get();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(mutex.isLocked());
}

TEST(StateValue, TellsSubscribersOnlyOfChangedValues) {
    StateValue<int> v(1);
    std::vector<int> seen;
    auto sub = v.subscribe([&](const int& x) { seen.push_back(x); });
    EXPECT_FALSE(v.set(1));
    EXPECT_TRUE(v.set(2));
    EXPECT_FALSE(v.compareAndSet(1, 5));
    EXPECT_TRUE(v.compareAndSet(2, 3));
    EXPECT_EQ(v.update([](int x) { return x * 10; }), 30);
    sub.cancel();
    v.set(7);
    // The 1 comes from subscribing itself. The repeated 1 and the failed compareAndSet deliver
    // nothing, and the 7 comes after the cancel.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 30}));
    EXPECT_EQ(v.value(), 7);
}

TEST(StateValue, ConcurrentUpdatesLoseNothing) {
    StateValue<int> v(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // A separate read and write could lose increments between threads; update() must retry
            // or lock, so that 4 times 1000 gives exactly 4000.
            for (int i = 0; i < 1000; ++i) v.update([](int x) { return x + 1; });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(v.value(), 4000);
}

TEST(StateValue, ASubscriberAlwaysEndsOnTheLatestValueWithoutRepeats) {
    for (int round = 0; round < 20; ++round) {
        StateValue<int> v(0);
        std::vector<int> seen;  // deliveries are serialised, so no lock here
        std::vector<std::thread> writers;
        std::atomic<bool> go{false};
        for (int t = 1; t <= 4; ++t)
            writers.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                // Each thread writes its own range, such as 1000 to 1199 and 2000 to 2199, so no
                // value is ever set twice. Two equal neighbours in `seen` would mean one value
                // delivered twice.
                for (int i = 0; i < 200; ++i) v.set(t * 1000 + i);
            });
        go = true;
        // Subscribes while the writers are running, so the first delivery of the current value
        // races with their changes.
        auto sub = v.subscribe([&](const int& x) { seen.push_back(x); });
        for (auto& w : writers) w.join();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), v.value());
        for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_NE(seen[i], seen[i - 1]);
    }
}

TEST(TaskScope, AFailureDoesNotStopSiblingsAndCancelSkipsPendingJobs) {
    WorkerPool pool(2);
    std::atomic<int> ran{0};
    {
        TaskScope scope(pool);
        scope.launch([] { throw std::runtime_error("first"); });
        for (int i = 0; i < 5; ++i) scope.launch([&] { ++ran; });
        scope.join();
        EXPECT_EQ(ran, 5);
        EXPECT_EQ(scope.failureCount(), 1u);
    }
    // With one worker, the gated job blocks the pool and the second job cannot have started when
    // cancel() is called.
    WorkerPool single(1);
    TaskScope scope(single);
    Promise<void> gate;
    auto gateFuture = gate.future();
    scope.launch([gateFuture] { gateFuture.get(); });
    scope.launch([&] { ++ran; });
    scope.cancel();
    EXPECT_FALSE(scope.launch([&] { ++ran; }));
    // Opened before join(), which would otherwise wait forever for the first job if that had
    // already started.
    gate.setValue();
    scope.join();
    // Still the 5 from the first scope: the pending job was skipped and the one launched after the
    // cancel was refused.
    EXPECT_EQ(ran, 5);
}
