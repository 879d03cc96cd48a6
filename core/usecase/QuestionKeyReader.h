#pragma once
// Light reads for round starts and area counts: ids, subjects and licence
// lists without decoding the texts, the recent mistakes by walking the answer
// history backwards, and full questions only for the few ids a round keeps.
// Every read gives the same rows, in the same order, as the repositories do.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/QuestionRepository.h"
#include "core/db/PalomirDatabase.h"
#include "core/domain/Question.h"
#include "core/domain/Subject.h"

namespace palomir::trainer::usecase {

struct QuestionKey {
    std::string id;
    domain::Subject subject;
    std::string licenses;  // stored form: comma-separated

    const std::string& questionId() const { return id; }
    // Whether `license` is one whole element of the list.
    bool hasLicense(std::string_view license) const;
    // Whether no element is a radio licence (an empty list qualifies).
    bool withoutRadioLicense() const;
};

// A pool row as a round start needs it: the id, and the two licence tests
// answered for the one licence asked about while the row was read.
struct PoolKey {
    std::string id;
    bool withLicense = false;
    bool noRadioLicense = false;
};

class QuestionKeyReader {
public:
    QuestionKeyReader(std::shared_ptr<db::PalomirDatabase> db, std::shared_ptr<data::QuestionRepository> questions);

    // Synchronous: callers run them on the worker pool. Unknown stored
    // subjects fail as the repository's mapping does.
    std::vector<QuestionKey> all() const;
    std::vector<QuestionKey> bySubject(domain::Subject subject) const;
    // The same rows as all() / bySubject(), without keeping the licence lists.
    std::vector<PoolKey> poolAll(std::string_view license) const;
    std::vector<PoolKey> poolBySubject(domain::Subject subject, std::string_view license) const;
    // Ids of up to `limit` questions whose latest answer was wrong, newest first.
    std::vector<std::string> recentIncorrectIds(std::int32_t limit) const;
    // The stored questions of `ids`, in that order; a missing id fails.
    std::vector<domain::Question> questionsByIds(const std::vector<std::string>& ids) const;
    // Runs `body` with every read on one snapshot of the database.
    void snapshot(const std::function<void()>& body) const;

    db::PalomirDatabase& database() const { return *db_; }

private:
    std::vector<QuestionKey> readKeys(std::string_view file, const db::SqlParams& params) const;
    std::vector<PoolKey> readPool(std::string_view file, const db::SqlParams& params, std::string_view license) const;

    std::shared_ptr<db::PalomirDatabase> db_;
    std::shared_ptr<data::QuestionRepository> questions_;
};

// Exact element test on a stored licence list, without splitting it.
bool licenseListContains(std::string_view stored, std::string_view license);

}  // namespace palomir::trainer::usecase
