#pragma once
// The round-start keys of the stored questions (id, subject, licence list
// and place in the table), packed in one block of memory that is also their
// stored form: the catalogue writes keep a copy of every question's keys in
// the file, and the first start after launch reads that one value instead
// of a million rows.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/SqliteDriver.h"
#include "core/domain/Subject.h"

namespace palomir::trainer::data {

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

// Exact element test on a stored licence list, without splitting it.
bool licenseListContains(std::string_view stored, std::string_view license);

// The keys of the stored questions (all, or one subject's) at one state of
// the table, as rows in table order. Immutable once read; shared by the
// starts that see that state.
class QuestionKeyTable {
public:
    using Row = std::uint32_t;

    // The rows as the connection sees them now (inside a write transaction,
    // with its writes), off the covering index. `stop`, when given and set
    // by another thread, ends the read within a few hundred rows by
    // throwing Stopped.
    struct Stopped {};
    static std::shared_ptr<const QuestionKeyTable> read(db::SqliteDriver& driver, std::optional<domain::Subject> only,
                                                        const std::atomic<bool>* stop = nullptr);
    // The stored copy of every question's keys, when there is a sound one
    // for the table as it is: none for a file without one, a copy dropped
    // by a change to the table, or a damaged one.
    static std::shared_ptr<const QuestionKeyTable> stored(db::SqliteDriver& driver);
    // Stores every question's keys as the open write transaction has them,
    // unless the stored copy still holds (no row changed since it was
    // written). A failure fails the transaction's write with it.
    static void store(db::SqliteDriver& driver);

    std::size_t size() const { return n_; }
    // Whether it holds every question's keys, not one subject's only.
    bool whole() const { return whole_; }
    // The row's id as the table holds it; text made anew where ids are held as numbers.
    std::string id(Row row) const;
    domain::Subject subject(Row row) const { return domain::subjectEntries()[subjects_[row]]; }
    std::string_view licenses(Row row) const;
    // Rows of one subject, in table order; grouped at the first call.
    std::span<const Row> rowsOf(domain::Subject subject) const;
    // Every row, in table order, of a table of every question; fails as the
    // repository's mapping does when a stored row has an unknown subject.
    std::vector<Row> allRows() const;
    // Whether `license` is in a list, for each distinct list.
    std::vector<char> listsWith(std::string_view license) const;
    // Whether a list names no radio licence, for each distinct list.
    const std::vector<char>& listsWithoutRadio() const { return listWithoutRadio_; }
    // The rows of `subject` (or every row, failing as allRows does) whose
    // list is marked in `lists`, in table order, `count` of them when that
    // is known; and how many there are.
    std::vector<Row> rowsWhere(std::optional<domain::Subject> subject, const std::vector<char>& lists,
                               std::optional<std::size_t> count = std::nullopt) const;
    std::size_t countWhere(std::optional<domain::Subject> subject, const std::vector<char>& lists) const;
    // The row of the stored row `rowid`, if the table holds it.
    std::optional<Row> rowOfRowid(std::int64_t rowid) const;
    QuestionKey key(Row row) const;
    // The rows `build` gives, built once per `key` and kept with the table:
    // a start on kept keys then neither walks nor tests every row.
    std::shared_ptr<const std::vector<Row>> memo(const std::string& key,
                                                 const std::function<std::vector<Row>()>& build) const;

private:
    struct Layout;
    // Points the views into words_; false when the block is not a sound table.
    bool place(std::size_t words);
    static std::shared_ptr<QuestionKeyTable> readRows(db::SqliteDriver& driver, std::optional<domain::Subject> only,
                                                      const std::atomic<bool>* stop);
    static std::uint64_t digestOf(std::span<const std::uint64_t> words);
    std::string_view bytes() const;
    void checkWhole() const;
    void group() const;
    // Calls `f` with the rows' list indexes at the width they are stored in.
    template <class F>
    decltype(auto) withLists(F f) const {
        switch (listWidth_) {
            case 1: return f(static_cast<const std::uint8_t*>(listOf_));
            case 2: return f(static_cast<const std::uint16_t*>(listOf_));
            default: return f(static_cast<const std::uint32_t*>(listOf_));
        }
    }

    std::unique_ptr<std::uint64_t[]> words_;
    std::size_t wordCount_ = 0;
    std::size_t n_ = 0;
    // Ids that are decimal numbers are held as their values, one a row or
    // as runs of consecutive values (first row and value of each); any
    // others as text, where each row's id ends in idChars_.
    const std::uint32_t* idNumber_ = nullptr;
    std::span<const std::uint32_t> idRunRow_, idRunValue_;
    const std::uint32_t* idEnd_ = nullptr;
    const char* idChars_ = nullptr;
    const std::uint8_t* subjects_ = nullptr;  // positions among the subjects
    const void* listOf_ = nullptr;            // index into lists_, listWidth_ bytes each
    unsigned listWidth_ = 4;
    // Built from subjects_ when first asked for: a mixed start needs none.
    mutable std::once_flag grouped_;
    mutable std::vector<Row> subjectRows_;
    mutable std::array<std::span<const Row>, domain::SUBJECT_COUNT> bySubject_;
    std::vector<Row> unknownRows_;  // rows with an unknown subject, in no group
    // Runs of consecutive rowids: the first rowid and first row of each.
    std::span<const std::int64_t> runRowid_;
    std::span<const std::uint32_t> runRow_;
    std::vector<std::string_view> lists_;  // the distinct stored licence lists
    std::vector<char> listWithoutRadio_;
    std::optional<std::string> unknownSubject_;  // of the first such row
    bool whole_ = true;                          // else one subject's rows only
    mutable std::mutex memoMutex_;
    mutable std::vector<std::pair<std::string, std::shared_ptr<const std::vector<Row>>>> memo_;
};

}  // namespace palomir::trainer::data
