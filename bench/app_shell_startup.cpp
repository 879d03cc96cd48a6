// Process start to first painted main window: the app's own start-up path,
// linked as `brevanto` is, against the smallest Qt Widgets program that opens
// one window (linked with Qt Widgets only). Each sample forks and execs one
// of the two sibling programs (bench/startup); the child writes one byte to
// fd 3 once its window has painted, and the parent times that. The child's
// CPU time is reported beside the wall time: on a loaded machine it moves less.
// So are its minor page faults: the app takes a few thousand more than the
// smallest window (its pictures, font database and libraries). A fresh page
// costs about 3 us on the virtual machine this was measured on, so they are a
// few milliseconds of the gap; the rest is the GUI thread's own work.
// BM_IdlePeakRss leaves each child idle on its first screen for 5 s after
// the first paint and reads its peak resident set (ru_maxrss) at the end.
// BREVANTO_BENCH_BASELINE may name another build's app program (say, of the
// main branch): BM_StartupAgainstBaseline then times all three in turns, and
// BM_IdlePeakRss reads its peak beside the other two.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gen/StorageData.h"

namespace {

// Sibling programs: "minimal" and "app" (see bench/startup).
std::string benchDir;

struct Sample {
    double wallMs = -1;  // fork to the child's byte
    double cpuMs = -1;   // the child's user + system time, to its end right after
    double faults = -1;  // the child's minor page faults, to the same end
    double peakMiB = -1; // the child's peak resident set, to the same end
};

Sample sampleProgram(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (fds[0] != 3) close(fds[0]);
        dup2(fds[1], 3);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char b;
    ssize_t n = read(fds[0], &b, 1);
    auto t1 = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    struct rusage use {};
    wait4(pid, &status, 0, &use);
    if (n != 1) return {};
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), ms(use.ru_utime) + ms(use.ru_stime),
            double(use.ru_minflt), use.ru_maxrss / 1024.0};
}

Sample sample(const char* mode) { return sampleProgram(benchDir + "/bench_app_shell_startup_" + mode); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void runMode(benchmark::State& state, const char* mode) {
    std::vector<double> cpu, faults;
    for (auto _ : state) {
        Sample s = sample(mode);
        if (s.wallMs < 0) {
            state.SkipWithError("child did not paint");
            return;
        }
        cpu.push_back(s.cpuMs);
        faults.push_back(s.faults);
        state.SetIterationTime(s.wallMs / 1000.0);
    }
    state.counters["cpu_ms"] = median(cpu);
    state.counters["minor_faults"] = median(faults);
}

void BM_StartupMinimalQtWindow(benchmark::State& state) { runMode(state, "minimal"); }
void BM_StartupBrevantoMainWindow(benchmark::State& state) { runMode(state, "app"); }

// Interleaved medians of both, and their ratio.
void BM_StartupRatio(benchmark::State& state) {
    std::vector<double> app, minimal, appCpu, minimalCpu, appFaults, minimalFaults;
    for (auto _ : state) {
        Sample m = sample("minimal");
        Sample a = sample("app");
        if (m.wallMs < 0 || a.wallMs < 0) {
            state.SkipWithError("child did not paint");
            return;
        }
        minimal.push_back(m.wallMs);
        app.push_back(a.wallMs);
        minimalCpu.push_back(m.cpuMs);
        appCpu.push_back(a.cpuMs);
        minimalFaults.push_back(m.faults);
        appFaults.push_back(a.faults);
        state.SetIterationTime((a.wallMs + m.wallMs) / 1000.0);
    }
    double a = median(app), m = median(minimal);
    state.counters["brevanto_ms"] = a;
    state.counters["minimal_ms"] = m;
    state.counters["ratio"] = a / m;
    state.counters["brevanto_cpu_ms"] = median(appCpu);
    state.counters["minimal_cpu_ms"] = median(minimalCpu);
    state.counters["cpu_ratio"] = median(appCpu) / median(minimalCpu);
    state.counters["brevanto_faults"] = median(appFaults);
    state.counters["minimal_faults"] = median(minimalFaults);
}

// Peak resident set of each, left idle on its first screen for 5 s after
// the first paint (the children end then), interleaved, and their ratio.
// With BREVANTO_BENCH_BASELINE set, the baseline program takes its turn too.
void BM_IdlePeakRss(benchmark::State& state) {
    setenv("BREVANTO_BENCH_IDLE_MS", "5000", 1);
    const char* baseline = std::getenv("BREVANTO_BENCH_BASELINE");
    const bool withBaseline = baseline && *baseline;
    std::vector<double> app, base, minimal;
    for (auto _ : state) {
        Sample m = sample("minimal");
        Sample b = withBaseline ? sampleProgram(baseline) : Sample{};
        Sample a = sample("app");
        if (m.wallMs < 0 || a.wallMs < 0 || (withBaseline && b.wallMs < 0)) {
            state.SkipWithError("child did not paint");
            break;
        }
        minimal.push_back(m.peakMiB);
        app.push_back(a.peakMiB);
        if (withBaseline) base.push_back(b.peakMiB);
        state.SetIterationTime((a.wallMs + m.wallMs + std::max(b.wallMs, 0.0)) / 1000.0);
    }
    unsetenv("BREVANTO_BENCH_IDLE_MS");
    state.counters["brevanto_MiB"] = median(app);
    state.counters["minimal_MiB"] = median(minimal);
    state.counters["ratio"] = median(app) / median(minimal);
    if (withBaseline) {
        state.counters["baseline_MiB"] = median(base);
        state.counters["baseline_ratio"] = median(base) / median(minimal);
    }
}

// The same, with a second build's app program in each turn (see above).
void BM_StartupAgainstBaseline(benchmark::State& state) {
    const char* baseline = std::getenv("BREVANTO_BENCH_BASELINE");
    if (!baseline || !*baseline) {
        state.SkipWithError("BREVANTO_BENCH_BASELINE names no program");
        return;
    }
    std::vector<double> app, base, minimal, appCpu, baseCpu, appFaults, baseFaults;
    for (auto _ : state) {
        Sample m = sample("minimal");
        Sample b = sampleProgram(baseline);
        Sample a = sample("app");
        if (m.wallMs < 0 || b.wallMs < 0 || a.wallMs < 0) {
            state.SkipWithError("child did not paint");
            return;
        }
        minimal.push_back(m.wallMs);
        base.push_back(b.wallMs);
        app.push_back(a.wallMs);
        baseCpu.push_back(b.cpuMs);
        appCpu.push_back(a.cpuMs);
        baseFaults.push_back(b.faults);
        appFaults.push_back(a.faults);
        state.SetIterationTime((a.wallMs + b.wallMs + m.wallMs) / 1000.0);
    }
    const double m = median(minimal);
    state.counters["minimal_ms"] = m;
    state.counters["brevanto_ms"] = median(app);
    state.counters["baseline_ms"] = median(base);
    state.counters["ratio"] = median(app) / m;
    state.counters["baseline_ratio"] = median(base) / m;
    state.counters["brevanto_cpu_ms"] = median(appCpu);
    state.counters["baseline_cpu_ms"] = median(baseCpu);
    state.counters["brevanto_faults"] = median(appFaults);
    state.counters["baseline_faults"] = median(baseFaults);
}

BENCHMARK(BM_StartupMinimalQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartupBrevantoMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartupRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_IdlePeakRss)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupAgainstBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace

int main(int argc, char** argv) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    const std::string self = n > 0 ? std::string(buf, std::size_t(n)) : std::string(argv[0]);
    benchDir = self.substr(0, self.find_last_of('/'));
    // Children run offscreen unless a display is asked for, on throwaway data folders.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Removed with what the children wrote in it when the program ends.
    const std::string dataDir = palomir::trainer::benchgen::tempFolder("shell-startup");
    setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dataDir.c_str(), 1);
    setenv("XDG_CACHE_HOME", dataDir.c_str(), 1);
    // The first start creates and seeds the database and keeps its cached
    // pictures; the timed ones find them, as a user's daily start does. It
    // waits for the seeding: ended at its first paint, it had left the
    // catalogue empty, and every timed start seeded it again.
    setenv("BREVANTO_BENCH_SETTLE", "1", 1);
    sample("app");
    unsetenv("BREVANTO_BENCH_SETTLE");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
