// Quitting after each screen ends the program cleanly: status 0, no abort,
// nothing a sanitizer reports (the same check runs on a sanitizer build),
// and soon: a student who quits must not meet a window that stays.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#ifndef BREVANTO_QUIT_PROBE
#error "BREVANTO_QUIT_PROBE names the probe program"
#endif

namespace {

struct QuitRun {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    std::string output;
    std::optional<long long> quitTookMs;  // from the quit command to the end
};

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QuitRun quitAfter(const std::string& screen, const QString& backendUrl = {}) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("BREVANTO_SUPABASE_URL", backendUrl);
    env.insert("BREVANTO_SUPABASE_ANON_KEY", backendUrl.isEmpty() ? QString() : QStringLiteral("quit-test-key"));
    // Qt and the font stack keep caches to the end on purpose: only faults count.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    env.insert("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(BREVANTO_QUIT_PROBE), {QString::fromStdString(screen)});
    QuitRun run;
    if (!probe.waitForStarted()) return run;
    // The probe quits on its own after a while; this only ends a hung one.
    run.ended = probe.waitForFinished(180000);
    const long long ended = nowMs();
    if (!run.ended) probe.kill(), probe.waitForFinished();
    run.status = probe.exitStatus();
    run.code = probe.exitCode();
    run.output = QString::fromUtf8(probe.readAll()).toStdString();
    const auto at = run.output.find("quit-asked ");
    if (at != std::string::npos) run.quitTookMs = ended - std::stoll(run.output.substr(at + 11));
    return run;
}

void expectClean(const QuitRun& run, const std::string& screen) {
    ASSERT_TRUE(run.ended) << screen << " did not end\n" << run.output;
    EXPECT_EQ(run.status, QProcess::NormalExit) << screen << "\n" << run.output;
    EXPECT_EQ(run.code, 0) << screen << "\n" << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << screen << "\n" << run.output;
    EXPECT_EQ(run.output.find("runtime error:"), std::string::npos) << screen << "\n" << run.output;
}

TEST(Quit, EveryScreenQuitsCleanly) {
    for (const char* screen : {"launch", "home", "statistics", "round", "settings", "shop", "logbook", "radio"})
        expectClean(quitAfter(screen), screen);
}

// Every section, a round under way, and the community hub while its requests
// hang on a backend that never answers: five quits each, each one over soon
// after the command, whatever is still running.
class QuitLoop : public ::testing::TestWithParam<const char*> {};

constexpr int kQuits = 5;
// The app's own bound is 1.8 s. A quit that waits on what still runs takes a
// request's 10 s time-out or a D-Bus call's 25 s; the room between the two is
// for a machine busy with other work, where ending the process takes longer.
constexpr long long kQuitBoundMs = 5000;

TEST_P(QuitLoop, EndsSoonEveryTime) {
    const std::string screen = GetParam();
    // Accepts connections and never answers: every request stays under way.
    QTcpServer silent;
    QString backend;
    std::string probeScreen = screen;
    if (screen == "community-pending") {
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        backend = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
        probeScreen = "community";
    }
    for (int i = 0; i < kQuits; ++i) {
        const QuitRun run = quitAfter(probeScreen, backend);
        expectClean(run, screen);
        ASSERT_TRUE(run.quitTookMs.has_value()) << screen << ": the probe never quit\n" << run.output;
        std::printf("%s: quit %d took %lld ms\n", screen.c_str(), i + 1, *run.quitTookMs);
#ifndef BREVANTO_SANITIZED
        EXPECT_LE(*run.quitTookMs, kQuitBoundMs) << screen << " quit " << i + 1 << "\n" << run.output;
#endif
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, QuitLoop,
                         ::testing::Values("cockpit", "flightPath", "topics", "radio", "statistics", "logbook",
                                           "community", "schools", "shop", "settings", "round",
                                           "community-pending"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
