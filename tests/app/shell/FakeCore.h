/*
 * Replaces the application's core in shell tests. A test sets the public fields, the code under
 * test calls through CoreFacade, and the test then reads the counters and the call list. The
 * futures are already settled when returned, so nothing here waits. The fake reached through
 * sharedFake() belongs to the process's holder, so its state carries over from one test to the
 * next.
 */
#pragma once
#include "tests/app/WaitFor.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/CoreFacade.h"
#include "app/shell/PalomirAppHolder.h"

namespace brevanto::app::testing {

// A core facade whose answers the test sets; records what was called.
class FakeCore : public CoreFacade {
public:
    std::optional<ShellSettings> settings = ShellSettings{};
    bool syncManager = false;
    bool authRepository = false;
    bool signedIn = false;
    bool profileFails = false;
    bool touchFails = false;
    std::optional<std::string> name;
    int profileQueries = 0;
    int touches = 0;
    // In call order; installing the guest store adds "installGuestStore" as well.
    std::vector<std::string> calls;  // "foreground", "background", "touch"

    std::optional<ShellSettings> settingsState() const override { return settings; }
    palomir::trainer::async::Future<void> loadSettings() override { return palomir::trainer::async::readyFuture(); }
    palomir::trainer::async::Future<int> loadQuestions(bool) override { return palomir::trainer::async::readyFuture(0); }
    bool hasSyncManager() const override { return syncManager; }
    void syncOnAppForeground() override { calls.push_back("foreground"); }
    void syncOnAppBackground() override { calls.push_back("background"); }
    // Counted and listed before the outcome is chosen, so a failing touch shows up too.
    palomir::trainer::async::Future<void> touchDailyStreakNow() override {
        ++touches;
        calls.push_back("touch");
        palomir::trainer::async::Promise<void> p;
        if (touchFails) p.setError(std::make_exception_ptr(std::runtime_error("disk full")));
        else p.setValue();
        return p.future();
    }
    bool hasAuthRepository() const override { return authRepository; }
    // profileFails wins over signedIn: with both set the future carries the "offline" error.
    palomir::trainer::async::Future<bool> hasCurrentProfile() override {
        ++profileQueries;
        palomir::trainer::async::Promise<bool> p;
        if (profileFails) p.setError(std::make_exception_ptr(std::runtime_error("offline")));
        else p.setValue(signedIn);
        return p.future();
    }
    std::optional<std::string> anzeigeName() const override { return name; }
    void installKeychainGuestCredentialStore() override { calls.push_back("installGuestStore"); }
};

// The process's holder is built over a FakeCore; tests reach it here.
inline FakeCore& sharedFake() {
    // The cast is unchecked, so the holder must have been configured with a factory that returns a
    // FakeCore.
    return static_cast<FakeCore&>(PalomirAppHolder::shared().app());
}

inline void spin(int ms) { apptest::drainEvents(ms); }

using apptest::waitFor;

}  // namespace brevanto::app::testing
