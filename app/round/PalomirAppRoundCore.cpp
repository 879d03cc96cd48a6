/*
 * Passes each call of the round screens on to the facade's repositories and use cases and hands
 * back their results. Two paths can be replaced, queueing an answer and reading today's study
 * time: the constructor keeps a function the caller gives and otherwise builds one from the
 * facade, if the facade has the part it needs. Where a result type differs from the interface, a
 * promise translates the value. The facade is held by reference and has to outlive this object.
 */
#include "app/round/PalomirAppRoundCore.h"

#include <stdexcept>

#include "core/data/PalomirApp.h"

namespace brevanto::app {

using namespace palomir::trainer;

PalomirAppRoundCore::PalomirAppRoundCore(PalomirApp& app, Enqueue enqueue, StudySeconds studySeconds)
    : app_(app), enqueue_(std::move(enqueue)), studySeconds_(std::move(studySeconds)) {
    // The default is built only if the caller gave no function and a sync manager exists at
    // construction. Otherwise enqueue_ stays empty and enqueueAnswer reports an error.
    if (!enqueue_ && app_.syncManager()) {
        // A weak pointer, so this function does not keep the sync manager alive. If the manager
        // has gone by the time of the call, the event is dropped and the future still succeeds.
        std::weak_ptr<data::sync::SyncManager> weak = app_.syncManager();
        enqueue_ = [weak](RoundAnswerEvent e) -> async::Future<void> {
            auto sync = weak.lock();
            if (!sync) return async::readyFuture();
            return sync->enqueueAnswer(data::sync::AnswerEvent(std::move(e.questionId), e.wasCorrect, e.secondsLeft,
                                                               e.chosenIndex, std::move(e.answeredAt),
                                                               std::move(e.clientUuid)));
        };
    }
    // Follows the same rule as the queue above: a given function wins, and without a remote store
    // the member stays empty.
    if (!studySeconds_ && app_.remoteProgressRepository()) {
        std::weak_ptr<data::remote::RemoteProgressRepository> weak = app_.remoteProgressRepository();
        studySeconds_ = [weak]() -> async::Future<std::int64_t> {
            auto remote = weak.lock();
            if (!remote) return async::readyFuture<std::int64_t>(0);
            async::Promise<std::int64_t> promise;
            // Widens the 32-bit seconds to 64 bits. A failed read becomes 0, so callers cannot
            // tell it from a day without study. The callback takes its own copy of the promise, as
            // the local one ends with this call.
            remote->studySecondsToday().onComplete([promise](const async::Outcome<std::int32_t>& o) mutable {
                promise.setValue(o.ok() ? std::int64_t(o.value()) : 0);
            });
            return promise.future();
        };
    }
}

async::Future<data::AppSettings> PalomirAppRoundCore::loadSettings() { return app_.settingsRepository()->load(); }

// Answers at once from the repository's present state, where loadSettings returns a future.
data::AppSettings PalomirAppRoundCore::currentSettings() const { return app_.settingsRepository()->state().value(); }

async::Future<void> PalomirAppRoundCore::setCockpitClockMode(std::string mode) {
    return app_.settingsRepository()->setCockpitClockMode(std::move(mode));
}

async::Future<domain::RoundState> PalomirAppRoundCore::startRound(std::optional<domain::Subject> subject,
                                                                  domain::RoundConfig config, std::string license) {
    return app_.startRound()->invoke(subject, config, std::move(license));
}

async::Future<domain::RoundState> PalomirAppRoundCore::startRadioRound(std::optional<std::string> areaId,
                                                                       std::string license,
                                                                       domain::RoundConfig config) {
    return app_.startRound()->forRadioArea(std::move(areaId), std::move(license), config);
}

// Returns its outcome directly, not through a future. The round passed in is const and stays as it
// was, so the caller has to go on with what is returned. An empty index is passed through as it
// is.
domain::AnswerOutcome PalomirAppRoundCore::answer(const RoundState& round, std::optional<std::int32_t> chosenIndex) {
    return app_.answerQuestion()->invoke(round, chosenIndex);
}

domain::RoundState PalomirAppRoundCore::advance(const RoundState& round) { return app_.advanceRound()->invoke(round); }

async::Future<domain::RoundState> PalomirAppRoundCore::usePowerUp(const RoundState& round, domain::PowerUpKind kind) {
    return app_.usePowerUp()->invoke(round, kind);
}

async::Future<domain::RoundResult> PalomirAppRoundCore::endRound(const RoundState& finished) {
    return app_.endRound()->invoke(finished);
}

async::Future<void> PalomirAppRoundCore::recordAnswer(std::string questionId, bool wasCorrect) {
    async::Promise<void> promise;
    // The repository's future carries a number the interface has no place for. The number is
    // dropped, while an error is passed on, so the caller can still notice a failed write.
    app_.gameStateRepository()->recordAnswer(std::move(questionId), wasCorrect)
        .onComplete([promise](const async::Outcome<std::int64_t>& o) mutable {
            if (o.ok()) promise.setValue();
            else promise.setError(o.error());
        });
    return promise.future();
}

async::Future<domain::GameState> PalomirAppRoundCore::gameStateSnapshot() {
    return app_.gameStateRepository()->snapshot();
}

// Needs both the facade's manager and a queue function. A function given to the constructor does
// not make this true when the facade has no manager.
bool PalomirAppRoundCore::hasSyncManager() const { return app_.syncManager() != nullptr && bool(enqueue_); }

async::Future<void> PalomirAppRoundCore::enqueueAnswer(RoundAnswerEvent event) {
    // The error arrives through the future and is not thrown, so callers handle it in the same
    // place as a failed enqueue.
    if (!enqueue_) {
        async::Promise<void> p;
        p.setError(std::make_exception_ptr(std::logic_error("No sync manager")));
        return p.future();
    }
    return enqueue_(std::move(event));
}

// As with the sync manager, a given function alone is not enough; the facade must have the remote
// store.
bool PalomirAppRoundCore::hasRemoteProgress() const {
    return app_.remoteProgressRepository() != nullptr && bool(studySeconds_);
}

async::Future<std::int64_t> PalomirAppRoundCore::studySecondsToday() {
    // Without a source the answer is 0 seconds, not an error as in enqueueAnswer.
    if (!studySeconds_) return async::readyFuture<std::int64_t>(0);
    return studySeconds_();
}

async::Future<RadioCatalogue> PalomirAppRoundCore::radioAreas(std::string license) {
    async::Promise<RadioCatalogue> promise;
    // Copies the areas and the total into the interface's own type, so the screens do not depend
    // on the use case's result type. Errors are passed on unchanged.
    app_.radioAreas()->invoke(std::move(license)).onComplete(
        [promise](const async::Outcome<usecase::RadioAreasUseCase::Katalog>& o) mutable {
            if (!o.ok()) {
                promise.setError(o.error());
                return;
            }
            promise.setValue(RadioCatalogue{o.value().areas, o.value().total});
        });
    return promise.future();
}

}  // namespace brevanto::app
