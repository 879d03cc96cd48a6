/*
 * Reads the game state from an asynchronous source in a repeating chain and keeps the last good
 * reading in state_. A poll arms the single-shot timer only once its own read has settled, so
 * polls never overlap; refresh() is a separate read beside that chain. Both publish through
 * assign(), and a failed read leaves the state as it was.
 */
#include "app/home/GameStateObserver.h"

#include "app/home/HomeAsync.h"
#include "app/platform/AppLog.h"
#include "core/data/GameStateRepository.h"

namespace brevanto::app {
namespace async = palomir::trainer::async;

// The lambda shares ownership of the repository, keeping it alive as long as the snapshot
// function. A null repository becomes an empty function.
GameStateObserver::GameStateObserver(std::shared_ptr<palomir::trainer::data::GameStateRepository> repository,
                                     QObject* parent)
    : GameStateObserver(repository ? Snapshot([repository] { return repository->snapshot(); }) : Snapshot(),
                        parent) {}

GameStateObserver::GameStateObserver(Snapshot snapshot, QObject* parent)
    : QObject(parent), snapshot_(std::move(snapshot)), failing_(std::make_shared<std::atomic<bool>>(false)) {
    sleep_.setSingleShot(true);
    sleep_.setInterval(kPollMs);
    connect(&sleep_, &QTimer::timeout, this, &GameStateObserver::poll);
    // The first read begins at once.
    poll();
}

GameStateObserver::~GameStateObserver() = default;

void GameStateObserver::poll() {
    // Without a source the timer is never armed, so polling ends here.
    if (!snapshot_) return;
    async::Future<GameState> f;
    try {
        f = snapshot_();
    } catch (const std::exception& e) {
        // exchange() returns the earlier value: failure, failure, success, failure logs the first
        // and the last.
        if (!failing_->exchange(true)) logFailure("GameStateObserver", "snapshot", e.what());
        sleep_.start();
        return;
    }
    // Logging happens where the read completes, so a failure is reported
    // even when this observer is gone by then; only the first of a run.
    auto failing = failing_;
    f.onComplete([failing](const async::Outcome<GameState>& o) {
        if (o.ok()) {
            failing->store(false);
        } else if (!failing->exchange(true)) {
            logFailure("GameStateObserver", "snapshot", home_async::errorText(o));
        }
    });
    home_async::onGui(this, f, [this](const async::Outcome<GameState>& o) {
        if (o.ok() && (!state_ || !(*state_ == o.value()))) assign(o.value());
        // Armed after failures too; the time between two reads is the read's duration plus the
        // interval.
        sleep_.start();
    });
}

async::Future<void> GameStateObserver::refresh() {
    async::Promise<void> done;
    async::Future<GameState> f;
    try {
        // Thrown to share the path below, which logs and still completes the future normally.
        if (!snapshot_) throw std::runtime_error("no game-state source");
        f = snapshot_();
    } catch (const std::exception& e) {
        logFailure("GameStateObserver", "refresh", e.what());
        done.setValue();
        return done.future();
    }
    f.onComplete([](const async::Outcome<GameState>& o) {
        if (!o.ok()) logFailure("GameStateObserver", "refresh", home_async::errorText(o));
    });
    // A promise still completes when the observer is gone.
    auto settle = std::make_shared<async::Promise<void>>(done);
    home_async::onGuiOrDrop(
        this, f,
        [this, settle](const async::Outcome<GameState>& o) {
            // Assigned before the promise is settled, so whoever waits on it finds the new state.
            if (o.ok()) assign(o.value());
            settle->setValue();
        },
        [settle] { settle->setValue(); });
    return done.future();
}

void GameStateObserver::assign(GameState next) {
    state_ = std::move(next);
    emit stateChanged();
}

}  // namespace brevanto::app
