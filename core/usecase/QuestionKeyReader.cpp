#include "core/usecase/QuestionKeyReader.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/db/EmbeddedSql.h"
#include "core/db/SqlError.h"
#include "core/domain/Errors.h"

namespace palomir::trainer::usecase {

namespace {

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

// The snapshot a thread has open through a reader, and the table stamp it
// was opened at (none when the stamp could not be pinned to it).
struct OpenSnapshot {
    const QuestionKeyReader* reader = nullptr;
    std::optional<db::TableStamp> stamp;
};
thread_local OpenSnapshot open;

// The stop flag of the warm-up running on this thread, if one is.
thread_local const std::atomic<bool>* warmStop = nullptr;

// A start reads a few dozen scattered pages, right after an answer was written.
constexpr auto kPages = db::SqliteDriver::ReadPages::Copied;

}  // namespace

QuestionKeyReader::QuestionKeyReader(std::shared_ptr<db::PalomirDatabase> db,
                                     std::shared_ptr<data::QuestionRepository> questions)
    : db_(std::move(db)), questions_(std::move(questions)) {}

std::shared_ptr<const QuestionKeyTable> QuestionKeyReader::readTable(std::optional<domain::Subject> only) const {
    // The stored copy holds every question's keys and reads in one go,
    // even where one subject's would do.
    if (auto stored = QuestionKeyTable::stored(db_->driver())) return stored;
    return QuestionKeyTable::read(db_->driver(), only, warmStop);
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
    }, kPages);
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
        (table->whole() ? whole : mine) = Kept{table, *stamp};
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
    } catch (const QuestionKeyTable::Stopped&) {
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
    }, kPages);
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
