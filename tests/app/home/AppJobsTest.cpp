#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QThreadPool>

#include <sched.h>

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
    ASSERT_TRUE(settlesWithin(std::chrono::seconds(60)));
    EXPECT_EQ(ran.load(), 12);
    EXPECT_EQ(onQtsPool.load(), 12);
    EXPECT_LE(most.load(), AppJobs::kAtOnce);
    EXPECT_GE(most.load(), 1);
}

// A job keeps off the core the GUI thread started it from, where it took
// that core from the frames being painted; with fewer than three cores it
// may use them all. Its pool thread may go anywhere again afterwards.
TEST(AppJobs, KeepOffTheGuiThreadsCore) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);  // the job's thread runs the plain task after it
    bool checked = false;
    // The GUI thread may change cores while it starts the job, and a pool
    // thread left from before may take the plain task: tried until neither.
    for (int attempt = 0; attempt < 20 && !checked; ++attempt) {
        cpu_set_t inJob, after;
        CPU_ZERO(&inJob);
        CPU_ZERO(&after);
        QThread *jobThread = nullptr, *taskThread = nullptr;
        const int before = sched_getcpu();
        AppJobs::start([&] {
            jobThread = QThread::currentThread();
            sched_getaffinity(0, sizeof inJob, &inJob);
        });
        const bool stayed = sched_getcpu() == before;
        AppJobs::waitForDone();
        pool->start([&] {
            taskThread = QThread::currentThread();
            sched_getaffinity(0, sizeof after, &after);
        });
        pool->waitForDone();
        if (!stayed || jobThread != taskThread) continue;
        checked = true;
        cpu_set_t expected = all;
        if (CPU_COUNT(&all) >= 3) CPU_CLR(before, &expected);
        EXPECT_TRUE(CPU_EQUAL(&inJob, &expected)) << "the GUI thread ran on core " << before;
        EXPECT_TRUE(CPU_EQUAL(&after, &all));
    }
    pool->setMaxThreadCount(threads);
    EXPECT_TRUE(checked);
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
        EXPECT_TRUE(settlesWithin(std::chrono::seconds(60)));
    }
    AppJobs::waitForDone();
    HomeArt::setSubjectPicture({});
}

// A large picture whose last reference is let go is freed by a job; one
// still held elsewhere, or a small one, is not handed over.
TEST(AppJobs, LetGoFreesLargePicturesOnAWorker) {
    struct Freed {
        std::atomic<bool> done{false};
        std::atomic<bool> onGuiThread{false};
    };
    // An image over a buffer of its own, which tells where it was freed.
    auto traced = [](int side, Freed& freed) {
        auto* pixels = new uchar[std::size_t(side) * side * 4]();
        struct Info {
            uchar* pixels;
            Freed* freed;
        };
        return QImage(
            pixels, side, side, side * 4, QImage::Format_ARGB32_Premultiplied,
            [](void* p) {
                auto* info = static_cast<Info*>(p);
                info->freed->onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                info->freed->done = true;
                delete[] info->pixels;
                delete info;
            },
            new Info{pixels, &freed});
    };
    enum class Kind { Image, Pixmap };
    struct Case {
        const char* name;
        int side;
        bool heldElsewhere;
        Kind kind;
        bool onWorker;  // else freed at once, here
    } cases[] = {
        {"large image", 1024, false, Kind::Image, true},
        {"large pixmap", 1024, false, Kind::Pixmap, true},
        {"small image", 64, false, Kind::Image, false},
        {"large image held elsewhere", 1024, true, Kind::Image, false},
        {"large pixmap held elsewhere", 1024, true, Kind::Pixmap, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Freed freed;
        {
            QImage image = traced(c.side, freed);
            if (c.kind == Kind::Image) {
                const QImage other = c.heldElsewhere ? image : QImage();
                AppJobs::letGo(std::move(image));
                EXPECT_FALSE(freed.done && c.heldElsewhere);
            } else {
                QPixmap pixmap = QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
                const QPixmap other = c.heldElsewhere ? pixmap : QPixmap();
                AppJobs::letGo(std::move(pixmap));
                EXPECT_FALSE(freed.done && c.heldElsewhere);
            }
        }
        AppJobs::waitForDone();
        ASSERT_TRUE(freed.done);
        EXPECT_EQ(freed.onGuiThread, !c.onWorker);
    }
}
