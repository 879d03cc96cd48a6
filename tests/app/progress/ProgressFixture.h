/*
 * Puts the progress screens on a core made of plain fields: a test sets them, core() wires
 * callbacks over them, and the screen gets its data and purchases through those callbacks.
 * Requests that return a future give a ready one, a failed one, or one from a promise the test
 * fulfils later. Counters and recorded calls sit beside the data, so a test can check what was
 * asked as well as what came back. The callbacks read the fields when they run, so most changes
 * made after core() still count. days() builds a daily series that fits the default date.
 */
#pragma once
#include "tests/app/WaitFor.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/progress/ProgressCore.h"
#include "core/domain/PowerUps.h"

namespace progresstest {
using namespace brevanto::app;
namespace async = palomir::trainer::async;
using palomir::trainer::data::AppSettings;
using palomir::trainer::domain::CoveragePoint;
using palomir::trainer::domain::DayPoint;
using palomir::trainer::domain::GameState;
using palomir::trainer::domain::PowerUpKind;
using palomir::trainer::domain::RhythmCell;
using palomir::trainer::domain::Subject;
using palomir::trainer::domain::SubjectPoint;
using BuyResult = ProgressCore::BuyResult;
using BuyThemeResult = ProgressCore::BuyThemeResult;

// The error is set before the future is taken, so the caller gets a future that has already
// failed. T cannot be deduced from the text and must be named at the call.
template <class T>
async::Future<T> failed(const char* what) {
    async::Promise<T> p;
    p.setError(std::make_exception_ptr(std::runtime_error(what)));
    return p.future();
}

// A core whose state, series and purchases the test sets. Purchases follow
// the real rules over `state`, so a re-read shows what a store would hold.
struct FakeCore {
    // Taken by every callback in core() for its whole run. It is not recursive, so a callback must
    // not call another one.
    std::mutex m;
    std::optional<AppSettings> settings = AppSettings{};
    GameState state;
    std::vector<DayPoint> activity;
    std::vector<SubjectPoint> bySubject;
    std::vector<RhythmCell> rhythm;
    std::vector<CoveragePoint> coverage;
    std::vector<std::pair<std::string, std::string>> badges;
    std::int32_t history = 0;
    std::string today = "2026-12-15";
    std::optional<std::vector<SubjectAverageRow>> averages;  // none: no backend
    bool failActivity = false, failCoverage = false, failAverages = false, failBuy = false;
    std::optional<std::string> coverageLicense;  // what the last coverage call asked for
    std::vector<std::string> themesSet;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
    int snapshots = 0;
    int activityCalls = 0;
    int buys = 0;
    int averageCalls = 0;
    // When set, the players' averages wait in heldAverages.
    bool holdAverages = false;
    async::Promise<std::vector<SubjectAverageRow>> heldAverages;
    // When set, purchases wait in heldBuy / heldTheme.
    bool holdBuy = false;
    async::Promise<BuyResult> heldBuy;
    async::Promise<BuyThemeResult> heldTheme;

    // The callbacks capture this: the FakeCore must outlive the returned core and the views built
    // on it, and must stay at its address.
    ProgressCore core() {
        ProgressCore c;
        c.snapshot = [this] {
            std::lock_guard l(m);
            ++snapshots;
            return async::readyFuture(state);
        };
        c.settings = [this] {
            std::lock_guard l(m);
            return settings;
        };
        c.activity = [this](std::int32_t) {
            std::lock_guard l(m);
            ++activityCalls;
            return failActivity ? failed<std::vector<DayPoint>>("no db") : async::readyFuture(activity);
        };
        c.bySubject = [this](std::int32_t) {
            std::lock_guard l(m);
            return async::readyFuture(bySubject);
        };
        c.rhythm = [this](std::int32_t) {
            std::lock_guard l(m);
            return async::readyFuture(rhythm);
        };
        c.coverage = [this](std::optional<std::string> license) {
            std::lock_guard l(m);
            // Noted before the failure switch is looked at, so the licence is on record even for a
            // call that fails.
            coverageLicense = license;
            return failCoverage ? failed<std::vector<CoveragePoint>>("no db") : async::readyFuture(coverage);
        };
        c.unlockedBadges = [this] {
            std::lock_guard l(m);
            return async::readyFuture(badges);
        };
        c.historyCount = [this] {
            std::lock_guard l(m);
            return async::readyFuture(history);
        };
        c.today = [this] {
            std::lock_guard l(m);
            return today;
        };
        // Looked at once, when the core is built: averages must be set before core() is called, or
        // the callback is not installed.
        if (averages) {
            c.subjectStatsAverage = [this] {
                std::lock_guard l(m);
                ++averageCalls;
                // Holding wins over failing, and each call made meanwhile takes its future from
                // the same promise.
                if (holdAverages) return heldAverages.future();
                return failAverages ? failed<std::vector<SubjectAverageRow>>("offline") : async::readyFuture(*averages);
            };
        }
        c.buyPowerUp = [this](PowerUpKind kind) {
            std::lock_guard l(m);
            ++buys;
            // A held purchase returns before the state is touched, so fulfilling it with Success
            // takes no gems and adds no stock. It has already been counted in buys, as failed
            // attempts are.
            if (holdBuy) return heldBuy.future();
            if (failBuy) return failed<BuyResult>("disk full");
            const auto price = palomir::trainer::domain::cost(kind);
            // An equal balance is enough: 15 gems buy an item priced at 15 and leave 0.
            if (state.gems < price) return async::readyFuture(BuyResult::NotEnoughGems);
            state.gems -= price;
            state = state.withPowerUps(state.powerUps().adjusted(kind, 1));
            return async::readyFuture(BuyResult::Success);
        };
        c.buyTheme = [this](std::string id) {
            std::lock_guard l(m);
            ++buys;
            if (holdBuy) return heldTheme.future();
            if (failBuy) return failed<BuyThemeResult>("disk full");
            // The order of these checks picks the answer: an owned theme gives AlreadyOwned even
            // with 5 gems, too few for the price.
            if (id != "stealth") return async::readyFuture(BuyThemeResult::NotForSale);
            if (state.unlockedBadgeIds.contains("theme-stealth")) return async::readyFuture(BuyThemeResult::AlreadyOwned);
            if (state.gems < 300) return async::readyFuture(BuyThemeResult::NotEnoughGems);
            state.gems -= 300;
            state.unlockedBadgeIds.insert("theme-stealth");
            return async::readyFuture(BuyThemeResult::Success);
        };
        c.setTheme = [this](const std::string& id) {
            std::lock_guard l(m);
            themesSet.push_back(id);
        };
        c.track = [this](const std::string& name, const std::map<std::string, std::string>& params) {
            std::lock_guard l(m);
            events.emplace_back(name, params);
        };
        return c;
    }
};

// `total` days, oldest first, the last one today; the last entries of
// `tail` (answered, correct) fall on the most recent days.
inline std::vector<DayPoint> days(const std::vector<std::pair<int, int>>& tail, int total = 30) {
    std::vector<DayPoint> out;
    for (int i = 0; i < total; ++i) {
        char buf[16];
        // Index 0 is 2026-11-16, 14 is 2026-11-30, 15 is 2026-12-01 and 29 is 2026-12-15, the
        // default today. A total of 16 ends on 2026-12-01.
        std::snprintf(buf, sizeof buf, "2026-%02d-%02d", i < 15 ? 11 : 12, i < 15 ? i + 16 : i - 14);
        out.push_back(DayPoint{buf, 0, 0});
    }
    // A tail longer than the series loses its oldest entries. Three entries over 30 days fill
    // indexes 27, 28 and 29.
    const std::size_t n = std::min(tail.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        out[out.size() - n + i].answered = tail[tail.size() - n + i].first;
        out[out.size() - n + i].correct = tail[tail.size() - n + i].second;
    }
    return out;
}

using apptest::waitFor;

// Lets queued deliveries and coalesced rebuilds run.
inline void settle(int ms = 60) { apptest::drainEvents(ms); }

}  // namespace progresstest
