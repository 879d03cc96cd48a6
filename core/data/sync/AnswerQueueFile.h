#pragma once
// The answers not yet uploaded, kept in a file of their own beside the
// database, so that a quit, a crash or a lost network loses none of them.
#include <string>
#include <vector>

#include "core/data/sync/AnswerEvent.h"

namespace palomir::trainer::data::sync {

// An answer with the account it was given under; it is uploaded for that
// account only.
struct QueuedAnswer {
    std::string accountId;
    AnswerEvent event;
    bool operator==(const QueuedAnswer&) const = default;
};

class AnswerQueueFile {
public:
    static constexpr const char* kFileName = "pending-answers.json";
    static constexpr int kFormat = 1;

    explicit AnswerQueueFile(std::string path);
    const std::string& path() const { return path_; }

    struct Loaded {
        std::vector<QueuedAnswer> answers;
        // Empty when the file was missing or read whole; otherwise what was
        // wrong. The file is then kept as `keptAs` and the good entries are in
        // `answers`.
        std::string problem;
        std::string keptAs;
    };
    // Never throws: a missing file is an empty queue.
    Loaded load() const;

    // Replaces the file at once and durably: a new file beside it is written,
    // synced and renamed over it, so a crash leaves the old or the new file,
    // never part of one. No answers removes the file. Throws std::runtime_error
    // with the system's reason.
    void save(const std::vector<QueuedAnswer>& answers) const;

    static std::string encode(const std::vector<QueuedAnswer>& answers);

private:
    std::string path_;
};

}  // namespace palomir::trainer::data::sync
