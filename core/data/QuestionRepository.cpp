#include "core/data/QuestionRepository.h"

#include <algorithm>
#include <unordered_set>

#include "core/data/QuestionKeyTable.h"
#include "core/domain/Errors.h"
#include "core/util/Trim.h"

namespace palomir::trainer::data {

namespace {
// Keeps the low 32 bits instead of clamping: 4294967297 becomes 1, while -1 stays -1.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
}  // namespace

// queries_ is taken from db_, so db_ must stay declared before it. The JSON format and the pool
// are held by reference and the jobs capture `this`: all of them must outlive the last pending
// job.
QuestionRepository::QuestionRepository(std::shared_ptr<db::PalomirDatabase> db, const JsonFormat& json,
                                       async::WorkerPool& pool)
    : db_(std::move(db)), queries_(db_->palomirDatabaseQueries()), json_(json), pool_(pool) {}

// Cuts at commas and drops empty pieces, so "PPL_A,,SPL" gives two entries and an empty text gives
// none.
std::vector<std::string> QuestionRepository::splitLicenses(const std::string& text) {
    std::vector<std::string> out;
    std::string_view rest = text;
    for (;;) {
        auto comma = rest.find(',');
        auto piece = trim(rest.substr(0, comma));
        if (!piece.empty()) out.emplace_back(piece);
        // Must come before the cut below: npos + 1 wraps to 0, so nothing would be removed and the
        // loop would not end.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

db::QuestionEntity QuestionRepository::toEntity(const Question& q) const {
    db::QuestionEntity e;
    e.id = q.id();
    e.subjectId = std::string(domain::storageId(q.subject()));
    e.translations = json_.encodeTranslations(q.translations());
    e.correctIndex = q.correctIndex();
    // Joined without escaping, so a licence must not contain a comma: splitLicenses would read it
    // back as two.
    for (std::size_t i = 0; i < q.licenses().size(); ++i) {
        if (i) e.licenses += ',';
        e.licenses += q.licenses()[i];
    }
    e.imageRef = q.imageRef();
    e.explanation = q.explanation();
    e.difficulty = q.difficulty();
    e.isFree = q.isFree() ? 1 : 0;
    return e;
}

QuestionRepository::Question QuestionRepository::toDomain(const db::QuestionEntity& row) const {
    auto subject = domain::subjectFromStorageId(row.subjectId);
    // Through mapAll, a single such row fails the whole list rather than being left out.
    if (!subject) throw domain::ArgumentError("Unknown subjectId in DB: " + row.subjectId);
    auto translations = json_.decodeTranslations(row.translations);
    // A stored difficulty of 0 reads as 1 and one of 7 as 3. Only exactly 1 in isFree counts as
    // free.
    return Question(row.id, *subject, low32(row.correctIndex), std::move(translations), splitLicenses(row.licenses),
                    row.imageRef, std::clamp(low32(row.difficulty), 1, 3), row.isFree == 1, row.explanation);
}

std::vector<QuestionRepository::Question> QuestionRepository::mapAll(const std::vector<db::QuestionEntity>& rows) const {
    std::vector<Question> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(toDomain(r));
    return out;
}

// The result points into `qs` and keeps its order, so the vector must outlive the result and must
// not be resized meanwhile.
std::vector<const QuestionRepository::Question*> QuestionRepository::firstOfEachId(const std::vector<Question>& qs) {
    std::vector<const Question*> kept;
    kept.reserve(qs.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(qs.size());
    for (const auto& q : qs) {
        if (seen.insert(q.id()).second) kept.push_back(&q);
    }
    return kept;
}

// Call this after the last row change of a write: the stored keys are copied from the rows, and a
// row changed later would not be in the copy.
void QuestionRepository::settled() {
    auto& driver = db_->driver();
    db::settleMovedQuestions(driver);
    // In the write's own transaction: the stored keys and the rows they
    // copy are committed together or not at all.
    QuestionKeyTable::store(driver);
}

async::Future<std::int64_t> QuestionRepository::count() {
    return pool_.submit([this] { return queries_.countQuestions().executeAsOne(); });
}
async::Future<std::vector<QuestionRepository::Question>> QuestionRepository::all() {
    return pool_.submit([this] { return mapAll(queries_.allQuestions().executeAsList()); });
}
async::Future<std::vector<QuestionRepository::Question>> QuestionRepository::bySubject(domain::Subject subject) {
    return pool_.submit([this, subject] {
        return mapAll(queries_.questionsBySubject(std::string(domain::storageId(subject))).executeAsList());
    });
}
async::Future<std::vector<QuestionRepository::Question>> QuestionRepository::byLicense(std::string license) {
    return pool_.submit([this, license] { return mapAll(queries_.questionsByLicense(license).executeAsList()); });
}
async::Future<std::int64_t> QuestionRepository::countForLicense(std::string license) {
    return pool_.submit([this, license] { return queries_.countQuestionsForLicense(license).executeAsOne(); });
}
async::Future<std::optional<QuestionRepository::Question>> QuestionRepository::byId(std::string id) {
    return pool_.submit([this, id] {
        std::optional<Question> out;
        // An unknown id gives an empty optional, but a row that is found and cannot be mapped
        // still fails the future.
        if (auto row = queries_.questionById(id).executeAsOneOrNull()) out.emplace(toDomain(*row));
        return out;
    });
}
async::Future<void> QuestionRepository::deleteNonFree() {
    return pool_.submit([this] {
        queries_.transaction([&] {
            queries_.deleteNonFreeQuestions();
            settled();
        });
        written();
    });
}

void QuestionRepository::replaceAllNow(const std::vector<Question>& questions, const std::string* seedRecord) {
    auto kept = firstOfEachId(questions);
    replaceAllNow([&] {
        for (const Question* q : kept) queries_.insertQuestion(toEntity(*q));
    }, seedRecord);
}

void QuestionRepository::replaceAllNow(const std::function<void()>& insertRows, const std::string* seedRecord) {
    queries_.transaction([&] {
        // A whole catalogue is tens of megabytes of new pages: with a small
        // writer cache they spill to the log as the transaction grows instead
        // of all being held in fresh memory until the commit. Spilled pages
        // of a transaction that never commits count for nothing afterwards.
        auto& driver = db_->driver();
        // The size in force before, put back on both ways out below.
        std::int64_t cache = 0;
        driver.query(db::SqliteDriver::kNoCache, "cache_size", "PRAGMA cache_size", {},
                     [&](const db::SqlRow& r) { cache = r.int64(0); });
        auto setCache = [&](std::int64_t pages) {
            driver.execute(db::SqliteDriver::kNoCache, "PRAGMA cache_size=" + std::to_string(pages), {});
        };
        // SQLite reads a negative cache_size as KiB, so this is 2 MiB whatever the page size.
        setCache(-2048);
        try {
            queries_.clearQuestions();
            insertRows();
            if (seedRecord) queries_.upsertSetting(KEY_SEED, *seedRecord);
            settled();
        } catch (...) {
            // The setting belongs to the connection and would outlast this transaction. The
            // exception is passed on so that the transaction fails too.
            setCache(cache);
            throw;
        }
        setCache(cache);
    });
    written();
}

async::Future<void> QuestionRepository::replaceAll(std::vector<Question> questions) {
    // Without a seed record, whatever record is already stored stays as it is.
    return pool_.submit([this, questions = std::move(questions)] { replaceAllNow(questions, nullptr); });
}

async::Future<void> QuestionRepository::replaceAll(std::vector<Question> questions, std::string seedRecord) {
    return pool_.submit([this, questions = std::move(questions), seedRecord = std::move(seedRecord)] {
        replaceAllNow(questions, &seedRecord);
    });
}

async::Future<void> QuestionRepository::replaceAll(std::shared_ptr<const SeedCatalogue> catalogue,
                                                  std::string seedRecord) {
    return pool_.submit([this, catalogue = std::move(catalogue), seedRecord = std::move(seedRecord)] {
        // Holds views of the catalogue's ids; the captured shared pointer keeps the catalogue
        // alive until the job is done.
        std::unordered_set<std::string_view> seen;
        seen.reserve(catalogue->size());
        replaceAllNow([&] {
            for (const auto& e : catalogue->entries) {
                if (!seen.insert(catalogue->idOf(e)).second) continue;  // the first of each id
                // A negative `decoded` means the entry's row is ready to insert. Otherwise it is
                // an index into catalogue->decoded, whose question has to be converted first.
                if (e.decoded < 0) queries_.insertQuestion(e.row);
                else queries_.insertQuestion(toEntity(catalogue->decoded[static_cast<std::size_t>(e.decoded)]));
            }
        }, &seedRecord);
    });
}

async::Future<std::optional<std::string>> QuestionRepository::seedRecord() {
    return pool_.submit([this] { return queries_.settingByKey(KEY_SEED).executeAsOneOrNull(); });
}

async::Future<void> QuestionRepository::mergeRemoteCatalog(std::vector<Question> questions) {
    return pool_.submit([this, questions = std::move(questions)] {
        auto kept = firstOfEachId(questions);
        queries_.transaction([&] {
            // Deleting first removes non-free questions that the new list no longer has. The
            // insert is an upsert because an incoming id may still be there as a free row.
            queries_.deleteNonFreeQuestions();
            for (const Question* q : kept) queries_.upsertQuestion(toEntity(*q));
            settled();
        });
        written();
    });
}

async::Future<void> QuestionRepository::addAll(std::vector<Question> questions) {
    return pool_.submit([this, questions = std::move(questions)] {
        auto kept = firstOfEachId(questions);
        queries_.transaction([&] {
            for (const Question* q : kept) queries_.upsertQuestion(toEntity(*q));
            settled();
        });
        written();
    });
}

}  // namespace palomir::trainer::data
