#include <gtest/gtest.h>

#include <QImage>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/design/AppJobs.h"
#include "app/home/HomeArt.h"

using namespace brevanto::app;
using palomir::trainer::domain::Subject;

namespace {

// Holds both of the jobs' places until released.
struct Blockers {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Blockers() {
        for (int i = 0; i < AppJobs::kAtOnce; ++i) AppJobs::start([f = released] { f.wait(); });
    }
};

bool settlesWithin(std::chrono::seconds limit) {
    auto done = std::async(std::launch::async, [] { AppJobs::waitForDone(); });
    return done.wait_for(limit) == std::future_status::ready;
}

}  // namespace

// The jobs run whole on threads of Qt's pool (where the painter and the
// scaler do not split them up), never more than kAtOnce at a time, and all
// of them run.
TEST(AppJobs, RunAllOnQtsPoolAFewAtATime) {
    std::atomic<int> running{0}, most{0}, ran{0}, onQtsPool{0};
    for (int i = 0; i < 12; ++i) {
        AppJobs::start([&] {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            if (QThreadPool::globalInstance()->contains(QThread::currentThread())) ++onQtsPool;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            --running;
            ++ran;
        });
    }
    ASSERT_TRUE(settlesWithin(std::chrono::seconds(10)));
    EXPECT_EQ(ran.load(), 12);
    EXPECT_EQ(onQtsPool.load(), 12);
    EXPECT_LE(most.load(), AppJobs::kAtOnce);
    EXPECT_GE(most.load(), 1);
}

// Two stages' scalings queued ahead of the decode of the same picture: they
// must not both wait for a decode that can only start once one of them ends.
TEST(AppJobs, ScalingsQueuedAheadOfTheDecodeTheyNeedDoNotHang) {
    HomeArt::setSubjectPicture([](Subject) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        return img;
    });
    {
        Blockers blockers;
        PaletteStage a, b;
        for (auto [stage, size] : {std::pair{&a, QSize(120, 90)}, std::pair{&b, QSize(150, 100)}}) {
            stage->setAttribute(Qt::WA_DontShowOnScreen);
            stage->setSubject(Subject::AIR_LAW);
            stage->resize(size);
            stage->show();  // the first layout hands the scaling to a job
        }
        HomeArt::prefetchSubjectPictures({Subject::AIR_LAW});
        blockers.release.set_value();
        EXPECT_TRUE(settlesWithin(std::chrono::seconds(10)));
    }
    AppJobs::waitForDone();
    HomeArt::setSubjectPicture({});
}
