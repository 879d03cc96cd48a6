// Process start to first painted main window: the app's own start-up path
// against the smallest Qt Widgets program that opens one window. Each
// sample forks and execs this program in a child mode; the child writes one
// byte to fd 3 once its window has painted, and the parent times that.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/MacApp.h"
#include "app/shell/PalomirAppHolder.h"

namespace {

std::string selfPath;

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // The frame is flushed once this event is handled.
            QTimer::singleShot(0, [] {
                char b = 'x';
                (void)!write(3, &b, 1);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

int childMain(int argc, char** argv, const std::string& mode) {
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QApplication qapp(argc, argv);
    FirstPaint watch;
    if (mode == "minimal") {
        QMainWindow w;
        w.resize(1280, 840);
        w.installEventFilter(&watch);
        w.show();
        return qapp.exec();
    }
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    brevanto::app::MacApp app;
    brevanto::app::PalomirAppHolder::shared();
    QMainWindow* w = app.buildWindow();
    w->installEventFilter(&watch);
    w->show();
    return qapp.exec();
}

// Milliseconds from fork to the child's byte.
double sample(const char* mode) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (fds[0] != 3) close(fds[0]);
        dup2(fds[1], 3);
        execl(selfPath.c_str(), selfPath.c_str(), "--child", mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char b;
    ssize_t n = read(fds[0], &b, 1);
    auto t1 = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n != 1) return -1;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void runMode(benchmark::State& state, const char* mode) {
    for (auto _ : state) {
        double ms = sample(mode);
        if (ms < 0) {
            state.SkipWithError("child did not paint");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_StartupMinimalQtWindow(benchmark::State& state) { runMode(state, "minimal"); }
void BM_StartupBrevantoMainWindow(benchmark::State& state) { runMode(state, "brevanto"); }

// Interleaved medians of both, and their ratio.
void BM_StartupRatio(benchmark::State& state) {
    std::vector<double> app, minimal;
    for (auto _ : state) {
        double m = sample("minimal");
        double a = sample("brevanto");
        if (m < 0 || a < 0) {
            state.SkipWithError("child did not paint");
            return;
        }
        minimal.push_back(m);
        app.push_back(a);
        state.SetIterationTime((a + m) / 1000.0);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double a = median(app), m = median(minimal);
    state.counters["brevanto_ms"] = a;
    state.counters["minimal_ms"] = m;
    state.counters["ratio"] = a / m;
}

BENCHMARK(BM_StartupMinimalQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartupBrevantoMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartupRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return childMain(argc, argv, argv[2]);
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    selfPath = n > 0 ? std::string(buf, std::size_t(n)) : std::string(argv[0]);
    // Children run offscreen unless a display is asked for, on throwaway data folders.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char dataDir[] = "/tmp/brevanto-bench-XXXXXX";
    if (mkdtemp(dataDir)) {
        setenv("XDG_DATA_HOME", dataDir, 1);
        setenv("XDG_CONFIG_HOME", dataDir, 1);
    }
    // The first start creates and seeds the database; the timed ones find it.
    sample("brevanto");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
