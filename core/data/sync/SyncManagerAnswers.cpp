// The answer queue: every answer is queued for the account it was given
// under and uploaded in batches for that account only; a batch the server
// refuses as invalid is halved until its bad answers stand alone and are
// dropped, while a failing network is retried with back-off.
#include "core/data/sync/SyncManager.h"

#include <deque>

#include "core/data/auth/BackendErrors.h"

namespace palomir::trainer::data::sync {

namespace {

// The server refused the batch for what it holds: sending it again as it is
// cannot help. Sign-in, rights, rate limits, time-outs and a missing
// procedure say nothing about the answers, so those are retried.
bool refusedAsInvalid(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const auth::RestApiError& e) {
        const int s = e.status();
        return s >= 400 && s < 500 && s != 401 && s != 403 && s != 404 && s != 408 && s != 429;
    } catch (...) {
        return false;
    }
}

bool accountChanged(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const remote::AccountChanged&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

async::Future<void> SyncManager::enqueueAnswer(AnswerEvent event) {
    // Fixed now: the answer belongs to the account it was given under.
    const auto account = signedInAccount();
    if (!account) return async::readyFuture();
    if (!flag(pullDone_)) pullNeuStarten();
    const std::size_t waiting = answers_.add({*account, std::move(event)});
    if (waiting < static_cast<std::size_t>(BATCH_SIZE)) return async::readyFuture();
    return runForCaller<void>(
        callerScope_, [this] { failureOf([&] { flushAnswerQueue(); }); }, [] {});
}

void SyncManager::flushAnswerQueue() {
    {
        std::lock_guard lock(fieldsMutex_);
        if (flushPausedUntil_ && clock_->nowMs() < *flushPausedUntil_) return;
        flushPausedUntil_.reset();
    }
    const auto account = signedInAccount();
    if (!account) return;
    auto batch = answers_.take(*account);
    if (batch.empty()) return;
    const Upload up = uploadAnswers(*account, std::move(batch), MAX_RETRIES);
    // What was not sent goes back to the head of the queue, unless a sign-out
    // dropped it meanwhile; this runs also while the task is being cancelled.
    for (auto it = up.left.rbegin(); it != up.left.rend(); ++it) answers_.giveBack(*account, *it);
    if (!up.left.empty() && up.failures >= MAX_RETRIES) {
        std::lock_guard lock(fieldsMutex_);
        flushPausedUntil_ = clock_->nowMs() + FLUSH_PAUSE.count();
    }
    if (up.cancelled) throw Cancelled();
    if (up.left.empty() && !up.signedOut) status_.set(SyncIdle{});
}

SyncManager::Upload SyncManager::uploadAnswers(const std::string& account, std::vector<AnswerEvent> batch,
                                               std::int32_t attempts) {
    const bool final = attempts <= 1;
    Upload up;
    up.left.push_back(std::move(batch));
    while (!up.left.empty() && up.failures < attempts) {
        // Signed out: the answers go, as the sign-out drops them. Another
        // account signed in: they wait for their own.
        const auto now = signedInAccount();
        if (!now) {
            for (const auto& piece : up.left) answers_.settle(account, piece);
            up.left.clear();
            up.signedOut = true;
            break;
        }
        if (*now != account || uid() != account) break;
        const std::vector<AnswerEvent> piece = up.left.front();
        std::exception_ptr failed;
        try {
            await(remote_->pushAnswerBatch(piece, account));
        } catch (const Cancelled&) {
            up.cancelled = true;
            break;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!failed) {
            up.left.pop_front();
            answers_.settle(account, piece);
            continue;
        }
        if (accountChanged(failed)) break;
        if (refusedAsInvalid(failed)) {
            up.left.pop_front();
            if (piece.size() == 1) {
                answers_.settle(account, piece);
                log_->line("[Sync] answer dropped, the server refused it: " + piece.front().toString() + ": " +
                           messageOf(failed, "invalid"));
                continue;
            }
            const auto half = piece.begin() + std::ptrdiff_t(piece.size() / 2);
            up.left.push_front({half, piece.end()});
            up.left.push_front({piece.begin(), half});
            continue;
        }
        ++up.failures;
        // The final upload makes one attempt, with no wait and no status.
        if (final) break;
        status_.set(SyncFailed{"answer-batch attempt " + std::to_string(up.failures) + ": " +
                               messageOf(failed, "null")});
        try {
            clock_->sleepFor(retryWaitMs(up.failures));
        } catch (const Cancelled&) {
            up.cancelled = true;
            break;
        }
    }
    return up;
}

void SyncManager::flushLoop() {
    for (;;) {
        clock_->sleepFor(FLUSH_INTERVAL_MS);
        checkCancelled();
        flushAnswerQueue();
    }
}

bool SyncManager::antwortenHochladen() {
    const auto account = uid();
    if (!account) return true;
    // Those another flush has in flight go along; that flush still owns them.
    auto batch = answers_.inFlight(*account);
    auto pending = answers_.take(*account);
    if (pending.empty() && batch.empty()) return true;
    batch.insert(batch.end(), pending.begin(), pending.end());
    const Upload up = uploadAnswers(*account, std::move(batch), 1);
    // Only what it took from the queue goes back there.
    answers_.giveBack(*account, pending);
    if (up.cancelled) throw Cancelled();
    return up.left.empty();
}

}  // namespace palomir::trainer::data::sync
