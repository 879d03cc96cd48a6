/*
 * Feeds the home screen tests from plain fields in place of a real core. core() returns a HomeCore
 * whose callbacks read the fields of the FakeCore at call time, so a change a test makes under the
 * mutex shows up at the next read, with no new core needed. Snapshot and area reads are counted
 * and can be told to fail, which lets a test wait for a number of reads or follow a retry.
 */
#pragma once
#include "tests/app/WaitFor.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/home/HomeCore.h"
#include "app/home/MenuView.h"

namespace hometest {
using namespace brevanto::app;
namespace async = palomir::trainer::async;
using palomir::trainer::data::AppSettings;
using palomir::trainer::domain::GameState;
using palomir::trainer::domain::RadioAreas;
using palomir::trainer::domain::Subject;

// A core whose settings, game state and radio areas the test sets.
struct FakeCore {
    // The callbacks hold it while they touch the fields below, so a test takes it for changes made
    // while a view or observer is alive.
    std::mutex m;
    std::optional<AppSettings> settings = AppSettings{};
    GameState state;
    bool failSnapshot = false;
    bool failAreas = false;
    int areaCalls = 0;
    int snapshots = 0;
    std::vector<RadioAreas::Area> areas{{"a1", 12}, {"a2", 8}, {"a3", 5}, {"a4", 3}};
    HomeSignedIn signedIn;

    // The callbacks capture this, so the FakeCore must outlive whatever holds the HomeCore. Tests
    // get that by declaring it before the view.
    HomeCore core() {
        HomeCore c;
        c.snapshot = [this] {
            std::lock_guard l(m);
            ++snapshots;
            if (failSnapshot) {
                // The failure travels in a future that is already failed; the callback itself does
                // not throw.
                async::Promise<GameState> p;
                p.setError(std::make_exception_ptr(std::runtime_error("disk gone")));
                return p.future();
            }
            return async::readyFuture(state);
        };
        c.settings = [this] {
            std::lock_guard l(m);
            return settings;
        };
        c.radioAreas = [this](std::string) {
            std::lock_guard l(m);
            ++areaCalls;
            if (failAreas) {
                async::Promise<HomeCore::Katalog> p;
                p.setError(std::make_exception_ptr(std::runtime_error("no db")));
                return p.future();
            }
            // 28 equals 12 + 8 + 5 + 3, the numbers of the default areas. It is a literal and does
            // not follow a change to areas.
            return async::readyFuture(HomeCore::Katalog{areas, 28});
        };
        c.signedIn = [this] {
            std::lock_guard l(m);
            return signedIn;
        };
        return c;
    }
    void setLicense(const std::string& l) {
        std::lock_guard lock(m);
        // settings must hold a value here, since the write goes through the optional unchecked.
        settings->selectedLicense = l;
    }
};

using apptest::waitFor;

}  // namespace hometest
