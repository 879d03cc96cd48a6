#include "core/usecase/QuestionKeyReader.h"

#include <algorithm>
#include <limits>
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

std::string_view sql(std::string_view file) {
    auto text = db::embeddedSql(file);
    if (!text) throw db::SqlError("Missing statement " + std::string(file));
    return *text;
}

constexpr std::int64_t PAGE = 256;
}  // namespace

bool licenseListContains(std::string_view stored, std::string_view license) {
    return anyElement(stored, [&](std::string_view p) { return p == license; });
}

bool QuestionKey::hasLicense(std::string_view license) const { return licenseListContains(licenses, license); }

bool QuestionKey::withoutRadioLicense() const {
    return !anyElement(licenses, [](std::string_view p) {
        for (auto r : domain::LicenseCatalog::RADIO)
            if (p == r) return true;
        return false;
    });
}

QuestionKeyReader::QuestionKeyReader(std::shared_ptr<db::PalomirDatabase> db,
                                     std::shared_ptr<data::QuestionRepository> questions)
    : db_(std::move(db)), questions_(std::move(questions)) {}

std::vector<QuestionKey> QuestionKeyReader::readKeys(std::string_view file, const db::SqlParams& params) const {
    // The covering index hands the rows over in its own order; the table's
    // (rowid) order is the one the repositories read, and rounds shuffle it.
    std::vector<QuestionKey> read;
    std::vector<std::pair<std::int64_t, std::uint32_t>> order;
    db_->driver().query(db::SqliteDriver::kNoCache, file, sql(file), params, [&](const db::SqlRow& r) {
        std::string subjectId = r.text(2);
        auto subject = domain::subjectFromStorageId(subjectId);
        if (!subject) throw domain::ArgumentError("Unknown subjectId in DB: " + subjectId);
        order.emplace_back(r.int64(0), static_cast<std::uint32_t>(read.size()));
        read.push_back(QuestionKey{r.text(1), *subject, r.text(3)});
    });
    if (std::is_sorted(order.begin(), order.end())) return read;
    std::sort(order.begin(), order.end());
    std::vector<QuestionKey> out;
    out.reserve(read.size());
    for (const auto& o : order) out.push_back(std::move(read[o.second]));
    return out;
}

std::vector<PoolKey> QuestionKeyReader::readPool(std::string_view file, const db::SqlParams& params,
                                                 std::string_view license) const {
    // As readKeys, but the licence list is tested in place and dropped, and
    // the rows are put in table order through a narrow index array.
    std::vector<PoolKey> read;
    std::vector<std::pair<std::int64_t, std::uint32_t>> order;
    bool inOrder = true;
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    db_->driver().query(db::SqliteDriver::kNoCache, file, sql(file), params, [&](const db::SqlRow& r) {
        const auto subjectId = r.textView(2);
        if (!domain::subjectFromStorageId(subjectId))
            throw domain::ArgumentError("Unknown subjectId in DB: " + std::string(subjectId));
        const std::int64_t rowid = r.int64(0);
        inOrder = inOrder && rowid > last;
        last = rowid;
        order.emplace_back(rowid, static_cast<std::uint32_t>(read.size()));
        const auto licenses = r.textView(3);
        read.push_back(PoolKey{std::string(r.textView(1)), licenseListContains(licenses, license),
                               !anyElement(licenses, [](std::string_view p) {
                                   for (auto radio : domain::LicenseCatalog::RADIO)
                                       if (p == radio) return true;
                                   return false;
                               })});
    });
    if (inOrder) return read;
    std::sort(order.begin(), order.end());
    std::vector<PoolKey> out;
    out.reserve(read.size());
    for (const auto& o : order) out.push_back(std::move(read[o.second]));
    return out;
}

std::vector<PoolKey> QuestionKeyReader::poolAll(std::string_view license) const {
    return readPool("QuestionKeys_all.sql", {}, license);
}

std::vector<PoolKey> QuestionKeyReader::poolBySubject(domain::Subject subject, std::string_view license) const {
    return readPool("QuestionKeys_bySubject.sql", {std::string(domain::storageId(subject))}, license);
}

std::vector<QuestionKey> QuestionKeyReader::all() const { return readKeys("QuestionKeys_all.sql", {}); }

std::vector<QuestionKey> QuestionKeyReader::bySubject(domain::Subject subject) const {
    return readKeys("QuestionKeys_bySubject.sql", {std::string(domain::storageId(subject))});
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
        for (;;) {
            std::int64_t rows = 0;
            db_->driver().query(db::SqliteDriver::kNoCache, "answersBefore", text, {before, PAGE},
                                [&](const db::SqlRow& r) {
                                    ++rows;
                                    before = r.int64(0);
                                    if (static_cast<std::int32_t>(out.size()) >= limit) return;
                                    std::string qid = r.text(1);
                                    const bool wrong = r.int64(2) == 0;
                                    if (seen.insert(qid).second && wrong) out.push_back(std::move(qid));
                                });
            if (rows < PAGE || static_cast<std::int32_t>(out.size()) >= limit) break;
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

void QuestionKeyReader::snapshot(const std::function<void()>& body) const { db_->driver().readTransaction(body); }

}  // namespace palomir::trainer::usecase
