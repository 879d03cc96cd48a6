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

// The keys of the stored questions (all, or one subject's) at one state of
// the table, as rows in table order. Immutable once read; shared by the
// starts that see that state.
class QuestionKeyTable {
public:
    using Row = std::uint32_t;

    std::size_t size() const { return subjects_.size(); }
    std::string_view id(Row row) const;
    domain::Subject subject(Row row) const { return subjects_[row]; }
    std::string_view licenses(Row row) const { return lists_[listOf_[row]]; }
    bool withoutRadioLicense(Row row) const { return listWithoutRadio_[listOf_[row]] != 0; }
    // Rows of one subject, in table order.
    const std::vector<Row>& rowsOf(domain::Subject subject) const;
    // Every row, in table order, of a table of every question; fails as the
    // repository's mapping does when a stored row has an unknown subject.
    std::vector<Row> allRows() const;
    // Whether `license` is in a list, for each distinct list (see listOf).
    std::vector<char> listsWith(std::string_view license) const;
    std::uint32_t listOf(Row row) const { return listOf_[row]; }
    // The row of the stored row `rowid`, if the table holds it.
    std::optional<Row> rowOfRowid(std::int64_t rowid) const;
    QuestionKey key(Row row) const;
    // The rows `build` gives, built once per `key` and kept with the table:
    // a start on kept keys then neither walks nor tests every row.
    std::shared_ptr<const std::vector<Row>> memo(const std::string& key,
                                                 const std::function<std::vector<Row>()>& build) const;

private:
    friend class QuestionKeyReader;
    std::string idChars_;              // every id back to back
    std::vector<std::uint32_t> idEnd_;  // where each row's id ends in idChars_
    std::vector<domain::Subject> subjects_;
    std::vector<std::uint32_t> listOf_;  // index into lists_
    std::vector<std::string> lists_;     // the distinct stored licence lists
    std::vector<char> listWithoutRadio_;
    std::array<std::vector<Row>, domain::SUBJECT_COUNT> bySubject_;
    std::vector<std::int64_t> rowids_;  // ascending: rows are in table order
    std::optional<std::string> unknownSubject_;  // of the first such row
    bool whole_ = true;                          // else one subject's rows only
    mutable std::mutex memoMutex_;
    mutable std::vector<std::pair<std::string, std::shared_ptr<const std::vector<Row>>>> memo_;
};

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

// Exact element test on a stored licence list, without splitting it.
bool licenseListContains(std::string_view stored, std::string_view license);

}  // namespace palomir::trainer::usecase
