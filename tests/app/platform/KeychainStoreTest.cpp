/*
 * Checks that guest credentials and sessions survive a round trip through the Secret Service, and
 * that the same stores work from memory when the service is switched off. The keyring test runs
 * twice: the outer run starts this same binary again inside a private bus with an unlocked
 * throwaway keyring, and the inner run does the real checks. The inner exit code and log become
 * the outer result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "app/platform/KeychainGuestCredentialStore.h"
#include "core/data/auth/StoredGuest.h"

namespace brevanto::app {
namespace {

// Set just for the inner run; without it the child would start a child of its own, and so on
// without end.
bool inKeyringSession() { return std::getenv("BREVANTO_KEYRING_CHILD") != nullptr; }

TEST(KeyringStore, RoundTripInARealSecretService) {
    if (!inKeyringSession()) {
        // Re-run this test in a private session bus with a throwaway keyring.
        char self[4096];
        // readlink() writes no terminating zero, so one byte is kept free for it.
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        self[n] = 0;
        std::string home = "/tmp/brevanto-keyring-" + std::to_string(::getpid());
        // The doubled backslashes leave a \$ for the outer shell, which would otherwise expand i
        // before the loop runs. The wait ends after about 60 seconds, 600 tries of 0.1 s.
        std::string cmd = "mkdir -p '" + home + "' && HOME='" + home + "' XDG_DATA_HOME='" + home +
                          "' dbus-run-session -- sh -c \"printf 'brevanto-test' | gnome-keyring-daemon --unlock --daemonize "
                          "--components=secrets >/dev/null 2>&1; "
                          // The daemon may fork before it owns its bus name; a test that asks
                          // first would have the bus start a second, locked keyring.
                          "i=0; until dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                          "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets "
                          "2>/dev/null | grep -q 'boolean true'; do i=\\$((i+1)); [ \\$i -gt 600 ] && break; sleep 0.1; done; "
                          "BREVANTO_KEYRING_CHILD=1 '" +
                          std::string(self) + "' --gtest_filter=KeyringStore.*\" >'" + home + ".log' 2>&1";
        int rc = std::system(cmd.c_str());
        // Read before the clean-up deletes it: the log is the one account of what failed inside.
        std::ifstream log(home + ".log");
        std::string text((std::istreambuf_iterator<char>(log)), {});
        std::system(("rm -rf '" + home + "' '" + home + ".log'").c_str());
        EXPECT_EQ(rc, 0) << text;
        return;
    }
    auto secrets = std::make_shared<SecretStore>("palomir.trainer.Brevanto.test");
    KeychainGuestCredentialStore store(secrets);
    store.clear().get();
    EXPECT_EQ(store.read().get(), std::nullopt);
    std::string text = palomir::trainer::data::auth::StoredGuest{1, "g@x", "pw-ü", "A", std::nullopt, "t"}.encode();
    store.write(text).get();
    EXPECT_EQ(store.read().get(), text);
    // A fallback to memory would pass the round trip above as well, so this proves that the
    // keyring was used.
    EXPECT_FALSE(secrets->inMemoryOnly()) << "the Secret Service was not reached";
    store.clear().get();
    EXPECT_EQ(store.read().get(), std::nullopt);
    store.clear().get();  // clearing twice is no error

    KeychainSessionStore sessions(secrets);
    sessions.save("session", "{\"access_token\":\"a\"}");
    EXPECT_EQ(sessions.load("session"), "{\"access_token\":\"a\"}");
    sessions.remove("session");
    EXPECT_EQ(sessions.load("session"), std::nullopt);
}

TEST(MemorySecrets, WithoutASecretServiceNothingTouchesDisk) {
    // The false keeps the store off the Secret Service, so this test needs no bus.
    auto secrets = std::make_shared<SecretStore>("palomir.trainer.Brevanto.test", false);
    KeychainGuestCredentialStore store(secrets);
    store.write("v").get();
    EXPECT_EQ(store.read().get(), "v");
    EXPECT_TRUE(secrets->inMemoryOnly());
    store.clear().get();
    EXPECT_EQ(store.read().get(), std::nullopt);
}

}  // namespace
}  // namespace brevanto::app
