#pragma once
// Light reads for round starts and area counts: ids, subjects and licence
// lists without decoding the texts, the recent mistakes by walking the answer
// history backwards, and full questions only for the few ids a round keeps.
// Every read gives the same rows, in the same order, as the repositories do.
//
// The keys are read once per state of the question table and kept: a start
// at 100k questions would otherwise spend nearly all its time on them. The
// kept keys are checked against the table's stamp on every snapshot, so any
// write to the table (through any code of this process, or by another
// connection to the file) is seen by the next start; answers leave them be.
// They are read from the copy the catalogue writes store in the file when
// it holds, and row by row otherwise.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/QuestionKeyTable.h"
#include "core/data/QuestionRepository.h"
#include "core/db/PalomirDatabase.h"
#include "core/domain/Question.h"
#include "core/domain/Subject.h"

namespace palomir::trainer::usecase {

using data::licenseListContains;
using data::QuestionKey;
using data::QuestionKeyTable;

class QuestionKeyReader {
public:
    QuestionKeyReader(std::shared_ptr<db::PalomirDatabase> db, std::shared_ptr<data::QuestionRepository> questions);

    // Synchronous: callers run them on the worker pool. Unknown stored
    // subjects fail as the repository's mapping does.
    std::vector<QuestionKey> all() const;
    std::vector<QuestionKey> bySubject(domain::Subject subject) const;
    // The keys as the current snapshot (or, outside one, the table now) holds
    // them: of every question, or of `subject`'s at least (a first subject
    // round reads no more than its own).
    std::shared_ptr<const QuestionKeyTable> keys(std::optional<domain::Subject> subject = std::nullopt) const;
    // Reads every question's keys now and keeps them, as a mixed start would,
    // so the first start after launch finds them. `stop` set by another
    // thread ends the read within a few hundred rows and keeps nothing; gives
    // whether the keys were read.
    bool warm(const std::atomic<bool>& stop) const;
    // Whether every question's keys are kept for the table as it is now.
    bool holdsCurrent() const;
    // The rows `table` (of the current snapshot) holds of `ids`, in that
    // order, looked up in the stored table's index of ids: the keys keep no
    // map of a million ids of their own.
    std::vector<QuestionKeyTable::Row> rowsOf(const QuestionKeyTable& table, const std::vector<std::string>& ids) const;
    // Ids of up to `limit` questions whose latest answer was wrong, newest first.
    std::vector<std::string> recentIncorrectIds(std::int32_t limit) const;
    // The stored questions of `ids`, in that order; a missing id fails.
    std::vector<domain::Question> questionsByIds(const std::vector<std::string>& ids) const;
    // Runs `body` with every read on one snapshot of the database.
    void snapshot(const std::function<void()>& body) const;

    db::PalomirDatabase& database() const { return *db_; }

private:
    std::shared_ptr<const QuestionKeyTable> readTable(std::optional<domain::Subject> subject) const;

    std::shared_ptr<db::PalomirDatabase> db_;
    std::shared_ptr<data::QuestionRepository> questions_;

    struct Kept {
        std::shared_ptr<const QuestionKeyTable> table;
        db::TableStamp stamp;
    };
    mutable std::mutex keptMutex_;
    mutable std::array<Kept, domain::SUBJECT_COUNT + 1> kept_;  // by subject, then every question
};

}  // namespace palomir::trainer::usecase
