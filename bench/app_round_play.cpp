// Paint cost of the play screen: one 0.1 s countdown tick, answering plus
// moving to the next question at each motion level, and one frame of the
// card swap. A frame is 16.7 ms at 60 Hz.
#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include "app/design/ReduceMotion.h"
#include "app/design/Theme.h"
#include "app/round/CockpitClock.h"
#include "app/round/PlayView.h"
#include "app/round/PlayViewModel.h"
#include "app/round/RoundHud.h"
#include "app/round/RoundMotion.h"

using namespace brevanto::app;
using namespace palomir::trainer;

namespace {

// A core in memory: the domain's own scoring, no database.
class MemoryCore final : public RoundCore {
public:
    Future<data::AppSettings> loadSettings() override {
        data::AppSettings s;
        s.cockpitClockEnabled = true;
        s.cockpitClockMode = "countdown";
        return async::readyFuture(s);
    }
    data::AppSettings currentSettings() const override { return {}; }
    Future<void> setCockpitClockMode(std::string) override { return async::readyFuture(); }
    Future<RoundState> startRound(std::optional<domain::Subject>, domain::RoundConfig c, std::string) override {
        RoundState r;
        for (int i = 0; i < 400; ++i) {
            domain::Translations t;
            t.put("DE", domain::QuestionText{"Welche Sichtflugregeln gelten im Luftraum E unterhalb von 3000 ft MSL "
                                             "für ein Motorflugzeug? Frage " + std::to_string(i),
                                             {"1,5 km Flugsicht, frei von Wolken", "5 km Flugsicht, 1000 ft vertikal",
                                              "8 km Flugsicht, 1500 m horizontal", "Keine Mindestwerte"}});
            r.questions.emplace_back("q" + std::to_string(i), domain::Subject::AIR_LAW, i % 4, t);
        }
        r.lives = 1000;
        r.timeLeft = r.timeTotal = float(c.timerSeconds);
        r.roundPowerUps = {1, 2, 1};
        return async::readyFuture(r);
    }
    Future<RoundState> startRadioRound(std::optional<std::string>, std::string, domain::RoundConfig c) override {
        return startRound(std::nullopt, c, {});
    }
    domain::AnswerOutcome answer(const RoundState& r, std::optional<std::int32_t> i) override { return answerUc(r, i); }
    RoundState advance(const RoundState& r) override { return advanceUc(r); }
    Future<RoundState> usePowerUp(const RoundState& r, domain::PowerUpKind) override { return async::readyFuture(r); }
    Future<domain::RoundResult> endRound(const RoundState&) override { return async::readyFuture(domain::RoundResult{}); }
    Future<void> recordAnswer(std::string, bool) override { return async::readyFuture(); }
    Future<domain::GameState> gameStateSnapshot() override { return async::readyFuture(domain::GameState{}); }
    bool hasSyncManager() const override { return false; }
    Future<void> enqueueAnswer(RoundAnswerEvent) override { return async::readyFuture(); }
    bool hasRemoteProgress() const override { return false; }
    Future<std::int64_t> studySecondsToday() override { return async::readyFuture<std::int64_t>(0); }
    Future<RadioCatalogue> radioAreas(std::string) override { return async::readyFuture(RadioCatalogue{}); }

private:
    domain::AnswerQuestionUseCase answerUc;
    domain::AdvanceRoundUseCase advanceUc;
};

// Counts paint events of every widget but the two time displays.
struct PaintCounter : QObject {
    QWidget* timer = nullptr;
    QWidget* clock = nullptr;
    long others = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o != timer && o != clock && o->isWidgetType()) ++others;
        return false;
    }
};

// Motion levels of the benchmarks' argument: 0 off, 1 reduced, 2 lively.
void setMotion(int level) {
    const std::string motion = level == 0 ? "off" : "lively";
    RoundEnvironment::setBackgroundMotionSource([motion] { return motion; });
    ReduceMotion::setOverride(level == 1);
}

struct Screen {
    MemoryCore core;
    MemoryRoundResults results;
    PlayView view{core, results, domain::Subject::AIR_LAW, [] {}, [] {}};
    explicit Screen(QSize size = QSize(900, 820)) {
        view.viewModel().setManualTicks(true);
        setPalomirTheme(&view, PalomirThemeColors::cirrus());
        view.resize(size);
        view.show();
        while (!view.viewModel().round()) QCoreApplication::processEvents();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
};

void BM_TimerTick(benchmark::State& state) {
    Screen s;
    PaintCounter counter;
    counter.timer = s.view.timerBar();
    counter.clock = s.view.cockpitClock();
    qApp->installEventFilter(&counter);
    auto& vm = s.view.viewModel();
    int ticks = 0;
    for (auto _ : state) {
        vm.tick();
        s.view.window()->repaint(s.view.timerBar()->geometry().united(s.view.cockpitClock()->geometry()));
        QCoreApplication::processEvents();
        if (++ticks == 250) {  // stay clear of the timeout
            state.PauseTiming();
            vm.answer(0);
            vm.next();
            ticks = 0;
            QCoreApplication::processEvents();
            counter.others = 0;
            state.ResumeTiming();
        }
    }
    qApp->removeEventFilter(&counter);
    state.counters["other_widget_paints"] = double(counter.others);
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_AnswerAndNext(benchmark::State& state) {
    setMotion(int(state.range(0)));
    Screen s(QSize(1280, 840));
    auto& vm = s.view.viewModel();
    for (auto _ : state) {
        // Answer: feedback painted.
        vm.answer(vm.round()->currentQuestion()->correctIndex());
        s.view.repaint();
        // Next question: new card painted.
        vm.next();
        s.view.repaint();
    }
}
BENCHMARK(BM_AnswerAndNext)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(200);

// The frame that follows a click on the next button: the new card built,
// the swap started and the screen painted.
void BM_NextQuestionFrame(benchmark::State& state) {
    setMotion(int(state.range(0)));
    Screen s(QSize(1280, 840));
    auto& vm = s.view.viewModel();
    for (auto _ : state) {
        state.PauseTiming();
        vm.answer(vm.round()->currentQuestion()->correctIndex());
        s.view.repaint();
        state.ResumeTiming();
        vm.next();
        s.view.repaint();
    }
}
BENCHMARK(BM_NextQuestionFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(200);

// One frame in the middle of the lively card swap: both cards moved and
// drawn through their opacity effects, painted by the event loop.
void BM_CardSwapFrame(benchmark::State& state) {
    setMotion(2);
    Screen s(QSize(1280, 840));
    auto& vm = s.view.viewModel();
    double now = 0, swapStart = 0;
    s.view.cardSlot()->setClock([&now] { return now; });
    auto startSwap = [&] {
        vm.answer(vm.round()->currentQuestion()->correctIndex());
        vm.next();
        s.view.repaint();
        swapStart = now;
    };
    startSwap();
    for (auto _ : state) {
        now += 1.0 / 60;
        if (now - swapStart > 0.3) {  // stay inside the 0.38 s swap
            state.PauseTiming();
            now += 1;
            s.view.cardSlot()->frame();
            startSwap();
            now += 1.0 / 60;
            state.ResumeTiming();
        }
        s.view.cardSlot()->frame();
        // What the event loop paints: the region the two moving cards cover.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CardSwapFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
