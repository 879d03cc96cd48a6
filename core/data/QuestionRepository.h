#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/JsonModule.h"
#include "core/data/catalog/SeedCatalogue.h"
#include "core/db/PalomirDatabase.h"
#include "core/domain/Question.h"
#include "core/util/async/Future.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data {

// The only way into the stored question catalogue. Reads map every row or
// fail whole; bulk writes run in one transaction each.
class QuestionRepository {
public:
    using Question = domain::Question;

    QuestionRepository(std::shared_ptr<db::PalomirDatabase> db, const JsonFormat& json = JsonModule::json(),
                       async::WorkerPool& pool = async::WorkerPool::shared());

    async::Future<std::int64_t> count();
    async::Future<std::vector<Question>> all();
    async::Future<std::vector<Question>> bySubject(domain::Subject subject);
    async::Future<std::vector<Question>> byLicense(std::string license);
    async::Future<std::int64_t> countForLicense(std::string license);
    async::Future<std::optional<Question>> byId(std::string id);
    async::Future<void> deleteNonFree();
    // The table holds exactly `questions` (first of each id) afterwards.
    async::Future<void> replaceAll(std::vector<Question> questions);
    // The same, and records in the same transaction what was stored
    // (SEED_FULL or SEED_SAMPLE), so a start after a failed seed knows.
    async::Future<void> replaceAll(std::vector<Question> questions, std::string seedRecord);
    // The same for a seed read into its stored form; the rows are bound
    // where they lie.
    async::Future<void> replaceAll(std::shared_ptr<const SeedCatalogue> catalogue, std::string seedRecord);
    // The record of the last seeding; none for a catalogue stored before
    // records were kept.
    async::Future<std::optional<std::string>> seedRecord();
    static constexpr const char* KEY_SEED = "catalog_seed";
    static constexpr const char* SEED_FULL = "full";
    static constexpr const char* SEED_SAMPLE = "sample";
    // Replaces the non-free part of the catalogue.
    async::Future<void> mergeRemoteCatalog(std::vector<Question> questions);
    // Adds or overwrites `questions`, leaves the other rows alone.
    async::Future<void> addAll(std::vector<Question> questions);

    // Called on the worker after each committed write to the catalogue,
    // before its future completes. Set once, before the repository is used.
    void setChangedListener(std::function<void()> listener) { changed_ = std::move(listener); }

    // Row mapping, synchronous.
    db::QuestionEntity toEntity(const Question& q) const;
    Question toDomain(const db::QuestionEntity& row) const;
    static std::vector<std::string> splitLicenses(const std::string& text);

private:
    std::vector<Question> mapAll(const std::vector<db::QuestionEntity>& rows) const;
    // The body of every replaceAll: `insertRows` writes the new rows;
    // `seedRecord` is stored too when given.
    void replaceAllNow(const std::function<void()>& insertRows, const std::string* seedRecord);
    void replaceAllNow(const std::vector<Question>& questions, const std::string* seedRecord);
    static std::vector<const Question*> firstOfEachId(const std::vector<Question>& questions);
    // Ends every catalogue write, inside its transaction.
    void settled();

    std::shared_ptr<db::PalomirDatabase> db_;
    db::PalomirDatabaseQueries& queries_;
    const JsonFormat& json_;
    async::WorkerPool& pool_;
    std::function<void()> changed_;
    void written() const {
        if (changed_) changed_();
    }
};

}  // namespace palomir::trainer::data
