#pragma once
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/domain/GameState.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::data {
class GameStateRepository;
}

namespace brevanto::app {

// The app layer's mirror of the stored progress: polls the repository every
// 0.5 s and publishes a read only when it differs from the last one. One per
// screen; destroying it stops the polling and drops a read in flight.
class GameStateObserver : public QObject {
    Q_OBJECT
public:
    using GameState = palomir::trainer::domain::GameState;
    using Snapshot = std::function<palomir::trainer::async::Future<GameState>()>;

    static constexpr int kPollMs = 500;

    explicit GameStateObserver(std::shared_ptr<palomir::trainer::data::GameStateRepository> repository,
                               QObject* parent = nullptr);
    // Any source of snapshots (an empty function never yields a state).
    explicit GameStateObserver(Snapshot snapshot, QObject* parent = nullptr);
    ~GameStateObserver() override;

    const std::optional<GameState>& state() const { return state_; }

    // One read outside the rhythm, published even when unchanged. Completes on
    // the GUI thread once published (or logged); never fails.
    palomir::trainer::async::Future<void> refresh();

signals:
    // Every assignment of state, and nothing else.
    void stateChanged();

private:
    void poll();
    void assign(GameState next);

    Snapshot snapshot_;
    std::optional<GameState> state_;
    QTimer sleep_;
    // Shared with reads in flight: a run of failures is logged once, and the
    // flag outlives the observer so a last failed read is still reported.
    std::shared_ptr<std::atomic<bool>> failing_;
};

}  // namespace brevanto::app
