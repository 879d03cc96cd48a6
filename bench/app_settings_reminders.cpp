// Rebuilding the study reminders: the month of pending requests written to
// the store (and, with a user manager, to the timer units) once per rebuild.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>

#include "app/platform/NotificationCenter.h"
#include "app/platform/SystemdReminderTimers.h"
#include "app/settings/StudyReminderScheduler.h"

using namespace brevanto::app;

namespace {

// Times the replacement of a month of study reminders, by one reschedule call or by a removal and
// 30 separate adds. All three benchmarks go through rebuild, which sets up a centre on a temporary
// folder and a fixed clock, then starts and authorizes it before the timed loop. This manager does
// nothing, so the timer unit variant runs without reaching a real user manager.
struct NoManager : UserUnitManager {
    void apply(const QStringList&, const QStringList&) override {}
};

std::shared_ptr<palomir::trainer::FixedClock> noon() {
    using namespace std::chrono;
    return std::make_shared<palomir::trainer::FixedClock>(sys_days{year{2027} / March / 7} + hours{12});
}

// `oneByOne`: the earlier way, one removal and then one write per day.
void rebuild(benchmark::State& state, bool units, bool oneByOne = false) {
    // Declared first so that it is destroyed last, after the centre and timers that were given its
    // paths.
    QTemporaryDir dir;
    auto clock = noon();
    std::shared_ptr<SystemdReminderTimers> timers;
    if (units)
        timers = std::make_shared<SystemdReminderTimers>(dir.path() + "/units", "/usr/bin/brevanto",
                                                         dir.path() + "/notifications.json", std::make_shared<NoManager>());
    // The permission and timer callbacks answer before they return, so no event loop has to run.
    // Without units the timers answer is a null pointer.
    DesktopNotificationCenter centre(
        dir.path(), clock, [](const NotificationRequest&) { return true; },
        [](QObject*, std::function<void(bool)> answer) { answer(true); },
        [timers](QObject*, std::function<void(std::shared_ptr<SystemdReminderTimers>)> answer) { answer(timers); });
    centre.start();
    centre.requestAuthorizationAsync([](bool) {});
    // Minutes since midnight: the time moves from 10:01 up to 20:00, then back to 10:00, so no two
    // rebuilds in a row use the same one.
    int minute = 600;
    for (auto _ : state) {
        // A new study time each round, as the time picker gives.
        minute = minute == 1200 ? 600 : minute + 1;
        if (!oneByOne) {
            StudyReminderScheduler::reschedule(centre, *clock, "EN", minute, false);
            continue;
        }
        StudyReminderScheduler::cancelAll(centre);
        for (int d = 1; d <= 30; ++d) {
            // 605 gives 10:05, and the 30 days run from 8 March to 6 April.
            auto fire = LocalDateTime{2027, 3, 7, minute / 60, minute % 60}.plusDays(d);
            centre.add({"zentavo.study." + StudyReminderScheduler::tagesKennung(fire), "t", "b", true, fire});
        }
    }
    state.counters["pending"] = double(centre.pendingRequests().size());
}

}  // namespace

static void BM_ReminderRebuildInAppStore(benchmark::State& state) { rebuild(state, false); }
BENCHMARK(BM_ReminderRebuildInAppStore)->Unit(benchmark::kMillisecond);

static void BM_ReminderRebuildOneWritePerDay(benchmark::State& state) { rebuild(state, false, true); }
BENCHMARK(BM_ReminderRebuildOneWritePerDay)->Unit(benchmark::kMillisecond);

static void BM_ReminderRebuildWithTimerUnits(benchmark::State& state) { rebuild(state, true); }
BENCHMARK(BM_ReminderRebuildWithTimerUnits)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
