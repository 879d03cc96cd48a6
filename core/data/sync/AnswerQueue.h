#pragma once
// The answers waiting for upload and those in a batch under way, each with
// the account it was given under. With a file, every change that adds or
// removes an answer is written through, so what was not uploaded is there
// again at the next start.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/data/sync/AnswerQueueFile.h"
#include "core/data/sync/SyncLog.h"

namespace palomir::trainer::data::sync {

class AnswerQueue {
public:
    // Without `file` the answers live in memory only. What the file holds is
    // queued at once; a problem with it goes to `log`.
    AnswerQueue(std::shared_ptr<AnswerQueueFile> file, std::shared_ptr<SyncLog> log);

    // Appends; returns how many answers of that account now wait.
    std::size_t add(QueuedAnswer answer);
    // Moves every waiting answer of the account into flight, oldest first.
    std::vector<AnswerEvent> take(const std::string& accountId);
    // The account's answers in flight now.
    std::vector<AnswerEvent> inFlight(const std::string& accountId) const;
    // Done with for good (uploaded, or refused by the server): the answers
    // leave the flight and the file.
    void settle(const std::string& accountId, const std::vector<AnswerEvent>& events);
    // A flight that did not get through: those of `events` still in flight go
    // back to the head of the queue in their order. One that left the flight
    // meanwhile (settled, or dropped at a sign-out) stays gone.
    void giveBack(const std::string& accountId, const std::vector<AnswerEvent>& events);
    // Every answer of the account, waiting or in flight, is dropped.
    void dropAccount(const std::string& accountId);

    std::vector<QueuedAnswer> waiting() const;
    std::vector<QueuedAnswer> flying() const;

private:
    // Writes the answers as they are now, unless that was written already.
    void persist();
    bool removeFromFlight(const QueuedAnswer& a);

    std::shared_ptr<AnswerQueueFile> file_;
    std::shared_ptr<SyncLog> log_;

    // Short: never held across a request, a wait or the file write.
    mutable std::mutex mutex_;
    std::deque<QueuedAnswer> queue_;
    std::vector<QueuedAnswer> inFlight_;
    std::uint64_t version_ = 0;

    std::mutex fileMutex_;  // one write at a time, the newest last
    std::uint64_t written_ = 0;
};

}  // namespace palomir::trainer::data::sync
