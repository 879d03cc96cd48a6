// The single-instance socket against Qt's local sockets, as a running older
// start (or a second start of an older build) speaks them: the same path,
// bytes and owner-only access on both sides.
#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <atomic>
#include <sys/stat.h>
#include <thread>

#include "app/platform/AuthLinks.h"
#include "tests/app/WaitFor.h"

namespace {

using namespace brevanto::app;
using apptest::waitFor;

// Runs `work` on its own thread while this one's event loop serves.
template <class F>
void whileServing(F work) {
    std::atomic<bool> done = false;
    std::thread t([&] {
        work();
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    t.join();
}

TEST(SingleInstanceTest, AnOlderSecondStartHandsOverAndTheSocketIsTheOwnersOnly) {
    QTemporaryDir dir;
    const QString name = dir.filePath("link");
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QStringList got;
    int raised = 0;
    QObject::connect(&running, &SingleInstance::callbackReceived, [&](const QString& a) { got << a; });
    QObject::connect(&running, &SingleInstance::activationRequested, [&] { ++raised; });
    QByteArray answer;
    whileServing([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(5000)) return;
        // Sent in two pieces: the end of the hand-over decides, not a read.
        socket.write("zentavo://auth-callback#a=1\nnot a callback\n");
        socket.waitForBytesWritten(5000);
        socket.write("zentavo://auth-callback#b=2\n\n");
        socket.waitForBytesWritten(5000);
        while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {}
        answer = socket.readLine();
    });
    EXPECT_EQ(answer, "ok\n");
    EXPECT_TRUE(waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got, QStringList({"zentavo://auth-callback#a=1", "zentavo://auth-callback#b=2"}));
    EXPECT_EQ(raised, 1);

    // A peer that leaves half-way hands nothing over; the next one is served.
    whileServing([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(5000)) socket.write("zentavo://auth-callback#c=3\n");
        socket.waitForBytesWritten(5000);
    });
    bool taken = false;
    whileServing([&] { taken = SingleInstance::forward(name, {"zentavo://auth-callback#d=4"}, 5000); });
    EXPECT_TRUE(taken);
    EXPECT_TRUE(waitFor([&] { return got.size() == 3; }));
    EXPECT_EQ(got.value(2), "zentavo://auth-callback#d=4");
    EXPECT_EQ(raised, 2);
}

TEST(SingleInstanceTest, ANewStartHandsOverToAnOlderRunningOne) {
    QTemporaryDir dir;
    const QString name = dir.filePath("link");
    QLocalServer older;
    older.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(older.listen(name));
    QByteArray received;
    QObject::connect(&older, &QLocalServer::newConnection, [&] {
        QLocalSocket* s = older.nextPendingConnection();
        QObject::connect(s, &QLocalSocket::readyRead, [&, s] {
            received += s->readAll();
            if (received.endsWith("\n\n")) s->write("ok\n");
        });
    });
    bool taken = false;
    whileServing([&] { taken = SingleInstance::forward(name, {"zentavo://auth-callback#x=1"}, 5000); });
    EXPECT_TRUE(taken);
    EXPECT_EQ(received, "zentavo://auth-callback#x=1\n\n");
    // While it runs, the new start does not take the name.
    SingleInstance second(name);
    EXPECT_FALSE(second.listen());
}

}  // namespace
