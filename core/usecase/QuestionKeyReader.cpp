#include "core/usecase/QuestionKeyReader.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/db/EmbeddedSql.h"
#include "core/db/SqlError.h"
#include "core/domain/Errors.h"
#include "core/domain/LicenseCatalog.h"
#include "core/util/Trim.h"

namespace palomir::trainer::usecase {

namespace {

template <class F>
bool anyElement(std::string_view stored, F pred) {
    for (;;) {
        auto comma = stored.find(',');
        auto piece = trim(stored.substr(0, comma));
        if (!piece.empty() && pred(piece)) return true;
        if (comma == std::string_view::npos) return false;
        stored.remove_prefix(comma + 1);
    }
}

bool anyRadio(std::string_view stored) {
    return anyElement(stored, [](std::string_view p) {
        for (auto r : domain::LicenseCatalog::RADIO)
            if (p == r) return true;
        return false;
    });
}

std::string_view sql(std::string_view file) {
    auto text = db::embeddedSql(file);
    if (!text) throw db::SqlError("Missing statement " + std::string(file));
    return *text;
}

// The history is read backwards a page at a time: a few dozen rows usually
// hold the mistakes asked for, so the pages start small and grow.
constexpr std::int64_t FIRST_PAGE = 32;
constexpr std::int64_t PAGE = 256;
constexpr std::string_view TABLE = "QuestionEntity";

[[noreturn]] void unknownSubject(const std::string& stored) {
    throw domain::ArgumentError("Unknown subjectId in DB: " + stored);
}

// The snapshot a thread has open through a reader, and the table stamp it
// was opened at (none when the stamp could not be pinned to it).
struct OpenSnapshot {
    const QuestionKeyReader* reader = nullptr;
    std::optional<db::TableStamp> stamp;
};
thread_local OpenSnapshot open;

// The stop flag of the warm-up running on this thread, if one is.
thread_local const std::atomic<bool>* warmStop = nullptr;
struct WarmStopped {};
constexpr std::size_t STOP_CHECK_ROWS = 256;

}  // namespace

bool licenseListContains(std::string_view stored, std::string_view license) {
    return anyElement(stored, [&](std::string_view p) { return p == license; });
}

bool QuestionKey::hasLicense(std::string_view license) const { return licenseListContains(licenses, license); }
bool QuestionKey::withoutRadioLicense() const { return !anyRadio(licenses); }

std::string_view QuestionKeyTable::id(Row row) const {
    const std::uint32_t begin = row ? idEnd_[row - 1] : 0;
    return std::string_view(idChars_).substr(begin, idEnd_[row] - begin);
}

const std::vector<QuestionKeyTable::Row>& QuestionKeyTable::rowsOf(domain::Subject subject) const {
    return bySubject_[static_cast<std::size_t>(domain::position(subject))];
}

std::vector<QuestionKeyTable::Row> QuestionKeyTable::allRows() const {
    if (!whole_) throw std::logic_error("Keys of one subject read as all keys");
    if (unknownSubject_) unknownSubject(*unknownSubject_);
    std::vector<Row> rows(size());
    std::iota(rows.begin(), rows.end(), Row{0});
    return rows;
}

std::vector<char> QuestionKeyTable::listsWith(std::string_view license) const {
    std::vector<char> out(lists_.size());
    for (std::size_t i = 0; i < lists_.size(); ++i) out[i] = licenseListContains(lists_[i], license) ? 1 : 0;
    return out;
}

std::optional<QuestionKeyTable::Row> QuestionKeyTable::rowOfRowid(std::int64_t rowid) const {
    auto it = std::lower_bound(rowids_.begin(), rowids_.end(), rowid);
    if (it == rowids_.end() || *it != rowid) return std::nullopt;
    return static_cast<Row>(it - rowids_.begin());
}

QuestionKey QuestionKeyTable::key(Row row) const {
    return QuestionKey{std::string(id(row)), subject(row), std::string(licenses(row))};
}

std::shared_ptr<const std::vector<QuestionKeyTable::Row>> QuestionKeyTable::memo(
    const std::string& key, const std::function<std::vector<Row>()>& build) const {
    {
        std::lock_guard lock(memoMutex_);
        for (const auto& [k, rows] : memo_)
            if (k == key) return rows;
    }
    auto rows = std::make_shared<const std::vector<Row>>(build());
    std::lock_guard lock(memoMutex_);
    // A few licences and subjects are asked for in practice; at a million
    // rows each list is megabytes, so only the latest few stay.
    constexpr std::size_t kKept = 6;
    if (memo_.size() >= kKept) memo_.erase(memo_.begin());
    memo_.emplace_back(key, rows);
    return rows;
}

QuestionKeyReader::QuestionKeyReader(std::shared_ptr<db::PalomirDatabase> db,
                                     std::shared_ptr<data::QuestionRepository> questions)
    : db_(std::move(db)), questions_(std::move(questions)) {}

std::shared_ptr<const QuestionKeyTable> QuestionKeyReader::readTable(std::optional<domain::Subject> only) const {
    // Read as the covering index hands the rows over, then put in the
    // table's (rowid) order, the one the repositories read: rounds shuffle it.
    struct Read {
        std::int64_t rowid;
        std::uint32_t idBegin, idLength, list;
        int subject;  // -1: unknown, its stored text in `unknown`
    };
    std::vector<Read> read;
    std::string chars;
    std::deque<std::string> lists;  // stable, so the index can hold views of them
    std::unordered_map<std::string_view, std::uint32_t> listIndex;
    std::vector<std::string> unknown;
    // Rows come grouped by subject from the index: the last lookups are reused.
    std::string lastSubjectId;
    std::optional<domain::Subject> lastSubject;
    const auto file = only ? "QuestionKeys_bySubject.sql" : "QuestionKeys_all.sql";
    db::SqlParams params;
    if (only) params.emplace_back(std::string(domain::storageId(*only)));
    db_->driver().query(db::SqliteDriver::kNoCache, file, sql(file), params, [&](const db::SqlRow& r) {
        if (warmStop && read.size() % STOP_CHECK_ROWS == 0 && warmStop->load(std::memory_order_relaxed))
            throw WarmStopped{};
        const auto subjectId = r.textView(2);
        if (read.empty() || subjectId != lastSubjectId) {
            lastSubjectId = subjectId;
            lastSubject = domain::subjectFromStorageId(subjectId);
        }
        const auto subject = lastSubject;
        const auto id = r.textView(1);
        const auto licenses = r.textView(3);
        auto it = listIndex.find(licenses);
        if (it == listIndex.end()) {
            lists.emplace_back(licenses);
            it = listIndex.emplace(lists.back(), static_cast<std::uint32_t>(lists.size() - 1)).first;
        }
        int s = -1;
        if (subject) {
            s = domain::position(*subject);
        } else {
            s = -1 - static_cast<int>(unknown.size());
            unknown.emplace_back(subjectId);
        }
        read.push_back(Read{r.int64(0), static_cast<std::uint32_t>(chars.size()), static_cast<std::uint32_t>(id.size()),
                            it->second, s});
        chars.append(id);
    });
    const auto byRowid = [](const Read& a, const Read& b) { return a.rowid < b.rowid; };
    if (!std::is_sorted(read.begin(), read.end(), byRowid)) {
        // Rowids are distinct and, unless many rows were deleted, about as
        // many as the rows: each row is put straight at its place.
        const auto [low, high] = std::minmax_element(read.begin(), read.end(), byRowid);
        const auto span = static_cast<std::uint64_t>(high->rowid) - static_cast<std::uint64_t>(low->rowid) + 1;
        if (span <= 4 * static_cast<std::uint64_t>(read.size())) {
            const std::int64_t first = low->rowid;
            std::vector<std::uint32_t> at(span, std::numeric_limits<std::uint32_t>::max());
            for (std::size_t k = 0; k < read.size(); ++k)
                at[static_cast<std::size_t>(read[k].rowid - first)] = static_cast<std::uint32_t>(k);
            std::vector<Read> sorted;
            sorted.reserve(read.size());
            for (auto k : at)
                if (k != std::numeric_limits<std::uint32_t>::max()) sorted.push_back(read[k]);
            read = std::move(sorted);
        } else {
            std::sort(read.begin(), read.end(), byRowid);
        }
    }

    auto t = std::make_shared<QuestionKeyTable>();
    t->whole_ = !only;
    t->idChars_.reserve(chars.size());
    t->idEnd_.reserve(read.size());
    t->subjects_.reserve(read.size());
    t->listOf_.reserve(read.size());
    t->rowids_.reserve(read.size());
    for (std::size_t row = 0; row < read.size(); ++row) {
        const auto& k = read[row];
        t->rowids_.push_back(k.rowid);
        t->idChars_.append(chars, k.idBegin, k.idLength);
        t->idEnd_.push_back(static_cast<std::uint32_t>(t->idChars_.size()));
        t->listOf_.push_back(k.list);
        if (k.subject >= 0) {
            t->subjects_.push_back(domain::subjectEntries()[static_cast<std::size_t>(k.subject)]);
            t->bySubject_[static_cast<std::size_t>(k.subject)].push_back(static_cast<QuestionKeyTable::Row>(row));
        } else {
            // Kept out of every subject, so only reads of all rows fail on it.
            t->subjects_.push_back(domain::Subject::AIR_LAW);
            if (!t->unknownSubject_) t->unknownSubject_ = unknown[static_cast<std::size_t>(-1 - k.subject)];
        }
    }
    t->lists_.assign(std::make_move_iterator(lists.begin()), std::make_move_iterator(lists.end()));
    t->listWithoutRadio_.reserve(t->lists_.size());
    for (const auto& l : t->lists_) t->listWithoutRadio_.push_back(anyRadio(l) ? 0 : 1);
    return t;
}

void QuestionKeyReader::snapshot(const std::function<void()>& body) const {
    if (open.reader == this) {
        body();
        return;
    }
    auto& driver = db_->driver();
    // The stamp is taken before the snapshot opens and again after: equal,
    // no write to the table fell between, so the snapshot holds exactly the
    // table the stamp names. Inside a snapshot opened elsewhere it cannot be
    // pinned, and the keys are read afresh.
    std::optional<db::TableStamp> stamp;
    if (!driver.inReadTransaction()) stamp = driver.tableStamp(TABLE);
    driver.readTransaction([&] {
        const OpenSnapshot outer = open;
        struct Restore {
            OpenSnapshot saved;
            ~Restore() { open = saved; }
        } restore{outer};
        if (stamp) {
            const auto opener = "QuestionKeys_openSnapshot.sql";
            driver.query(static_cast<int>(db::Stmt::questionKeysOpenSnapshot), opener, sql(opener), {},
                         [](const db::SqlRow&) {});
            if (driver.tableStamp(TABLE) != stamp) stamp.reset();
        }
        open = OpenSnapshot{this, stamp};
        body();
    });
}

std::shared_ptr<const QuestionKeyTable> QuestionKeyReader::keys(std::optional<domain::Subject> subject) const {
    if (open.reader != this) {
        std::shared_ptr<const QuestionKeyTable> out;
        snapshot([&] { out = keys(subject); });
        return out;
    }
    const auto stamp = open.stamp;
    auto& whole = kept_.back();
    auto& mine = subject ? kept_[static_cast<std::size_t>(domain::position(*subject))] : whole;
    if (stamp) {
        std::lock_guard lock(keptMutex_);
        if (whole.table && whole.stamp == *stamp) return whole.table;
        if (mine.table && mine.stamp == *stamp) return mine.table;
    }
    auto table = readTable(subject);
    if (stamp) {
        std::lock_guard lock(keptMutex_);
        mine = Kept{table, *stamp};
    }
    return table;
}

bool QuestionKeyReader::warm(const std::atomic<bool>& stop) const {
    if (stop.load()) return false;
    struct Scope {
        explicit Scope(const std::atomic<bool>* s) { warmStop = s; }
        ~Scope() { warmStop = nullptr; }
    } scope(&stop);
    try {
        keys();
    } catch (const WarmStopped&) {
        return false;
    }
    return true;
}

bool QuestionKeyReader::holdsCurrent() const {
    const auto stamp = db_->driver().tableStamp(TABLE);
    std::lock_guard lock(keptMutex_);
    const auto& whole = kept_.back();
    return whole.table && whole.stamp == stamp;
}

std::vector<QuestionKey> QuestionKeyReader::all() const {
    auto t = keys();
    std::vector<QuestionKey> out;
    out.reserve(t->size());
    for (auto row : t->allRows()) out.push_back(t->key(row));
    return out;
}

std::vector<QuestionKey> QuestionKeyReader::bySubject(domain::Subject subject) const {
    auto t = keys(subject);
    std::vector<QuestionKey> out;
    out.reserve(t->rowsOf(subject).size());
    for (auto row : t->rowsOf(subject)) out.push_back(t->key(row));
    return out;
}

std::vector<QuestionKeyTable::Row> QuestionKeyReader::rowsOf(const QuestionKeyTable& table,
                                                              const std::vector<std::string>& ids) const {
    std::vector<QuestionKeyTable::Row> out;
    const auto text = sql("QuestionKeys_rowidOf.sql");
    for (const auto& id : ids) {
        db_->driver().query(static_cast<int>(db::Stmt::questionKeysRowidOf), "rowidOf", text, {id},
                            [&](const db::SqlRow& r) {
            if (auto row = table.rowOfRowid(r.int64(0))) out.push_back(*row);
        });
    }
    return out;
}

std::vector<std::string> QuestionKeyReader::recentIncorrectIds(std::int32_t limit) const {
    if (limit < 0) throw domain::ArgumentError("Failed requirement.");
    std::vector<std::string> out;
    if (limit == 0) return out;
    // The first row of a question met walking backwards is its latest answer.
    std::unordered_set<std::string> seen;
    std::int64_t before = std::numeric_limits<std::int64_t>::max();
    const auto text = sql("QuestionKeys_answersBefore.sql");
    db_->driver().readTransaction([&] {
        for (std::int64_t page = FIRST_PAGE;; page = std::min(page * 2, PAGE)) {
            std::int64_t rows = 0;
            db_->driver().query(static_cast<int>(db::Stmt::questionKeysAnswersBefore), "answersBefore", text,
                                {before, page},
                                [&](const db::SqlRow& r) {
                                    ++rows;
                                    before = r.int64(0);
                                    if (static_cast<std::int32_t>(out.size()) >= limit) return;
                                    std::string qid = r.text(1);
                                    const bool wrong = r.int64(2) == 0;
                                    if (seen.insert(qid).second && wrong) out.push_back(std::move(qid));
                                });
            if (rows < page || static_cast<std::int32_t>(out.size()) >= limit) break;
        }
    });
    return out;
}

std::vector<domain::Question> QuestionKeyReader::questionsByIds(const std::vector<std::string>& ids) const {
    std::vector<domain::Question> out;
    out.reserve(ids.size());
    auto& queries = db_->palomirDatabaseQueries();
    for (const auto& id : ids) {
        auto row = queries.questionById(id).executeAsOneOrNull();
        if (!row) throw db::SqlError("Question " + id + " vanished while a round was built");
        out.push_back(questions_->toDomain(*row));
    }
    return out;
}

}  // namespace palomir::trainer::usecase
