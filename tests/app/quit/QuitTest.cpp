// Quitting after each screen ends the program cleanly: status 0, no abort,
// nothing a sanitizer reports (the same check runs on a sanitizer build).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#ifndef BREVANTO_QUIT_PROBE
#error "BREVANTO_QUIT_PROBE names the probe program"
#endif

namespace {

TEST(Quit, EveryScreenQuitsCleanly) {
    for (const char* screen : {"launch", "home", "statistics", "round", "settings", "shop", "logbook", "radio"}) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("BREVANTO_SUPABASE_URL", "");
        env.insert("BREVANTO_SUPABASE_ANON_KEY", "");
        // Qt and the font stack keep caches to the end on purpose: only faults count.
        env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
        env.insert("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(BREVANTO_QUIT_PROBE), {QString::fromLatin1(screen)});
        ASSERT_TRUE(probe.waitForStarted()) << screen;
        ASSERT_TRUE(probe.waitForFinished(180000)) << screen;
        const QString out = QString::fromUtf8(probe.readAll());
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << screen << "\n" << out.toStdString();
        EXPECT_EQ(probe.exitCode(), 0) << screen << "\n" << out.toStdString();
        EXPECT_FALSE(out.contains("AddressSanitizer") || out.contains("runtime error:"))
            << screen << "\n" << out.toStdString();
    }
}

}  // namespace
