/*
 * Keeps answers in two lists, waiting and in flight, and mirrors both into one file. take moves an
 * account's answers into flight, and the caller then ends the flight with settle or giveBack.
 * Changes to the set of answers raise version_ under mutex_ and call persist after releasing it;
 * persist compares that number with written_ to see whether a write is due. With a file, the log
 * must not be null.
 */
#include "core/data/sync/AnswerQueue.h"

#include <algorithm>

namespace palomir::trainer::data::sync {

AnswerQueue::AnswerQueue(std::shared_ptr<AnswerQueueFile> file, std::shared_ptr<SyncLog> log)
    : file_(std::move(file)), log_(std::move(log)) {
    if (!file_) return;
    auto loaded = file_->load();
    queue_.assign(loaded.answers.begin(), loaded.answers.end());
    if (loaded.problem.empty()) return;
    log_->line("[Sync] answer queue read failed: " + loaded.problem +
               (loaded.keptAs.empty() ? "" : "; the file is kept as " + loaded.keptAs));
    // The good entries replace the file now that a copy of it is kept.
    if (!loaded.keptAs.empty()) {
        // Both counters start at 0, so without this step persist would see nothing new and skip
        // the write.
        ++version_;
        persist();
    }
}

std::size_t AnswerQueue::add(QueuedAnswer answer) {
    std::size_t waiting;
    {
        std::lock_guard lock(mutex_);
        // Copied first, because the move on the next line takes the answer's contents away.
        const std::string account = answer.accountId;
        queue_.push_back(std::move(answer));
        ++version_;
        waiting = std::size_t(
            std::count_if(queue_.begin(), queue_.end(), [&](const QueuedAnswer& a) { return a.accountId == account; }));
    }
    persist();
    return waiting;
}

// Neither raises version_ nor writes: the file holds waiting and flying answers alike, so moving
// between the lists loses nothing if the program ends during a flight.
std::vector<AnswerEvent> AnswerQueue::take(const std::string& accountId) {
    std::vector<AnswerEvent> batch;
    std::lock_guard lock(mutex_);
    std::deque<QueuedAnswer> rest;
    for (auto& a : queue_) {
        if (a.accountId == accountId) {
            batch.push_back(a.event);
            inFlight_.push_back(std::move(a));
        } else {
            rest.push_back(std::move(a));
        }
    }
    queue_.swap(rest);
    return batch;
}

std::vector<AnswerEvent> AnswerQueue::inFlight(const std::string& accountId) const {
    std::vector<AnswerEvent> out;
    std::lock_guard lock(mutex_);
    for (const auto& a : inFlight_)
        if (a.accountId == accountId) out.push_back(a.event);
    return out;
}

// The caller must hold mutex_. Only the first match goes, so of two equal answers one stays.
bool AnswerQueue::removeFromFlight(const QueuedAnswer& a) {
    auto it = std::find(inFlight_.begin(), inFlight_.end(), a);
    if (it == inFlight_.end()) return false;
    inFlight_.erase(it);
    return true;
}

void AnswerQueue::settle(const std::string& accountId, const std::vector<AnswerEvent>& events) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // The call stands left of the ||; the other way round, the first hit would stop all later
        // removals.
        for (const auto& e : events) changed = removeFromFlight({accountId, e}) || changed;
        if (changed) ++version_;
    }
    if (changed) persist();
}

void AnswerQueue::giveBack(const std::string& accountId, const std::vector<AnswerEvent>& events) {
    std::lock_guard lock(mutex_);
    std::vector<QueuedAnswer> back;
    for (const auto& e : events) {
        QueuedAnswer a{accountId, e};
        if (removeFromFlight(a)) back.push_back(std::move(a));
    }
    // Inserted as one block, so the order of the events is kept: back 1, 2 before waiting 3 gives
    // 1, 2, 3.
    queue_.insert(queue_.begin(), back.begin(), back.end());
}

void AnswerQueue::dropAccount(const std::string& accountId) {
    {
        std::lock_guard lock(mutex_);
        auto mine = [&](const QueuedAnswer& a) { return a.accountId == accountId; };
        const std::size_t before = queue_.size() + inFlight_.size();
        std::erase_if(queue_, mine);
        std::erase_if(inFlight_, mine);
        // Nothing matched, so the file needs no rewrite.
        if (queue_.size() + inFlight_.size() == before) return;
        ++version_;
    }
    persist();
}

std::vector<QueuedAnswer> AnswerQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return {queue_.begin(), queue_.end()};
}

std::vector<QueuedAnswer> AnswerQueue::flying() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

void AnswerQueue::persist() {
    if (!file_) return;
    // Taken before mutex_, and held through the save so that an older snapshot cannot overwrite a
    // newer one. Callers must have released mutex_, which is locked again below and is not
    // recursive.
    std::lock_guard fileLock(fileMutex_);
    std::vector<QueuedAnswer> all;
    std::uint64_t version;
    {
        std::lock_guard lock(mutex_);
        // If two adds raise the version to 5 and 6 before either writes, the first write covers
        // both and the second call returns here.
        if (version_ == written_) return;
        version = version_;
        // Those in flight first: a failed flight puts them back at the head.
        all = inFlight_;
        all.insert(all.end(), queue_.begin(), queue_.end());
    }
    try {
        file_->save(all);
        // Set only after a successful save, and to the version of the snapshot, since version_ may
        // have moved on during the write.
        written_ = version;
        log_->succeeded("answer queue write");
    } catch (const std::exception& e) {
        // Still in memory; the next change writes them again.
        log_->failed("answer queue write", e.what());
    }
}

}  // namespace palomir::trainer::data::sync
