// A Secret Service that takes every call and never answers, as a locked
// collection with no prompt to show behaves (or one still starting): each
// call gives up after the store's time-out, what is written waits in memory,
// and the next call asks the Service again.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unistd.h>

#include "app/platform/KeychainGuestCredentialStore.h"
#include "core/data/auth/StoredGuest.h"
#include "tests/app/WaitFor.h"

namespace brevanto::app {
namespace {

class SilentSecretService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        std::lock_guard lock(mutex_);
        held_.push_back(message);  // taken, never answered
        return true;
    }
    std::size_t calls() {
        std::lock_guard lock(mutex_);
        return held_.size();
    }

private:
    std::mutex mutex_;
    std::vector<QDBusMessage> held_;
};

// Owns the Secret Service's name on its own connection for one test.
struct SilentBus {
    explicit SilentBus(const QString& name) : name(name), bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
        ok = bus.isConnected() && bus.registerVirtualObject("/org/freedesktop/secrets", &service, QDBusConnection::SubPath) &&
             bus.registerService("org.freedesktop.secrets");
    }
    ~SilentBus() {
        bus.unregisterService("org.freedesktop.secrets");
        bus.unregisterObject("/org/freedesktop/secrets", QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(name);
    }
    QString name;
    QDBusConnection bus;
    SilentSecretService service;
    bool ok = false;
};

bool inPrivateBus() { return std::getenv("BREVANTO_SILENT_KEYRING_CHILD") != nullptr; }

std::string selfPath() {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = 0;
    return self;
}

TEST(SilentKeyring, CallsGiveUpAfterTheirTimeOutAndTheNextCallAsksAgain) {
    if (!inPrivateBus()) {
        const std::string log = "/tmp/brevanto-silent-keyring-" + std::to_string(::getpid()) + ".log";
        const std::string cmd = "BREVANTO_SILENT_KEYRING_CHILD=1 dbus-run-session -- '" + selfPath() +
                                "' --gtest_filter='SilentKeyring.*' >'" + log + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::remove(log.c_str());
        EXPECT_EQ(rc, 0) << text;
        return;
    }
#if !defined(BREVANTO_HAVE_KEYCHAIN)
    GTEST_SKIP() << "built without Secret Service support";
#endif
    SilentBus silent("silent-secrets");
    ASSERT_TRUE(silent.ok);

    using namespace std::chrono_literals;
    auto secrets = std::make_shared<SecretStore>("palomir.trainer.Brevanto.test", true, 800ms);
    KeychainGuestCredentialStore guests(secrets);
    KeychainSessionStore sessions(secrets);

    // What the keychain may hold is unknown after a silent read: never "no guest".
    const auto first = guests.read().get();
    EXPECT_EQ(first, std::string(palomir::trainer::data::auth::GUEST_STORE_UNAVAILABLE));
    EXPECT_TRUE(secrets->inMemoryOnly());

    // The Service may only be starting: the next call asks it again.
    const std::size_t asked = silent.service.calls();
    EXPECT_THROW(sessions.load("session"), std::runtime_error) << "a silent store read as empty";
    EXPECT_GT(silent.service.calls(), asked) << "gave up on the Secret Service for the run";

    // What is written meanwhile lasts for the run, read back from memory.
    sessions.save("session", "{\"access_token\":\"a\"}");
    EXPECT_EQ(sessions.load("session"), "{\"access_token\":\"a\"}");
    guests.write("g").get();
    EXPECT_EQ(guests.read().get(), "g");
    EXPECT_TRUE(secrets->inMemoryOnly());
}

TEST(SilentKeyring, AWriteThatTimesOutStillKeepsTheSessionForTheRun) {
    if (!inPrivateBus()) return;  // runs inside the private bus of the test above
#if !defined(BREVANTO_HAVE_KEYCHAIN)
    GTEST_SKIP() << "built without Secret Service support";
#endif
    SilentBus silent("silent-secrets-2");
    ASSERT_TRUE(silent.ok);

    using namespace std::chrono_literals;
    auto secrets = std::make_shared<SecretStore>("palomir.trainer.Brevanto.test", true, 800ms);
    KeychainSessionStore sessions(secrets);
    // Returns after the store's own time-out, or the ctest run would end first.
    sessions.save("session", "{\"access_token\":\"b\"}");
    EXPECT_TRUE(secrets->inMemoryOnly());
    EXPECT_EQ(sessions.load("session"), "{\"access_token\":\"b\"}");
}

}  // namespace
}  // namespace brevanto::app
