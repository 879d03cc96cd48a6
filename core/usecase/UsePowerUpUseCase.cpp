/*
 * Works out the effect of a power-up on a copy of the given round, which is itself never altered.
 * Refusals come back at once as ready futures holding the same round. An accepted use lowers two
 * counts, the round's own and the stored one, and the changed copy is handed over only after the
 * stored update through persistDecrement has completed.
 */
#include "core/usecase/UsePowerUpUseCase.h"

#include "core/usecase/Chain.h"

namespace palomir::trainer::usecase {

using domain::PowerUpKind;
using domain::RoundState;

UsePowerUpUseCase::UsePowerUpUseCase(std::shared_ptr<data::GameStateRepository> state,
                                     std::shared_ptr<RandomSource> random)
    : state_(std::move(state)), random_(std::move(random)) {}

async::Future<void> UsePowerUpUseCase::persistDecrement(PowerUpKind kind) {
    auto done = state_->update([kind](const domain::GameState& s) { return s.withPowerUps(s.powerUps().adjusted(kind, -1)); });
    // The update's job knows the repository only by address: the future keeps it.
    return chain::keeping(chain::then(done, [](const domain::GameState&) {}), state_);
}

async::Future<RoundState> UsePowerUpUseCase::invoke(const RoundState& round, PowerUpKind kind) {
    if (round.mode == domain::RoundMode::EXAM) return async::readyFuture(round);
    const domain::Question* q = round.currentQuestion();
    if (!q) return async::readyFuture(round);
    switch (kind) {
    case PowerUpKind::FREEZE:
        return async::readyFuture(round);
    case PowerUpKind::FIFTY: {
        // A non-empty eliminated list means two options are already cut, so a second use stops
        // here before either count drops.
        if (round.roundPowerUps.fifty < 1 || !round.eliminated.empty()) return async::readyFuture(round);
        std::vector<std::int32_t> wrong;
        for (std::int32_t i = 0; i < 4; ++i)
            if (i != q->correctIndex()) wrong.push_back(i);
        // With correctIndex 2 the list is 0, 1, 3; after the shuffle its first two entries go, so
        // chance decides which wrong option stays beside the right one.
        random_->shuffle(wrong);
        RoundState next = round;
        next.eliminated = {wrong[0], wrong[1]};
        next.roundPowerUps = round.roundPowerUps.adjusted(PowerUpKind::FIFTY, -1);
        next.mascotMessage = domain::mascot::FIFTY;
        // The lambda holds its own copy of the round, since this function has returned by the time
        // the update may complete.
        return chain::then(persistDecrement(kind), [next] { return next; });
    }
    case PowerUpKind::DOUBLE_XP: {
        if (round.roundPowerUps.doubleXp < 1 || round.doubleXpArmed) return async::readyFuture(round);
        RoundState next = round;
        next.doubleXpArmed = true;
        next.roundPowerUps = round.roundPowerUps.adjusted(PowerUpKind::DOUBLE_XP, -1);
        next.mascotMessage = domain::mascot::DOUBLE_XP;
        return chain::then(persistDecrement(kind), [next] { return next; });
    }
    }
    return async::readyFuture(round);
}

}  // namespace palomir::trainer::usecase
