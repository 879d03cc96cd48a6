/*
 * Decides whether the stored catalogue stays, is replaced by the seed document, or is filled from
 * the built-in sample. A load first counts what is stored; a populated catalogue is kept and
 * topped up unless it turns out to be only the sample, while an empty or forced one goes through
 * reseed. The steps are asynchronous callbacks that share one Parts object. Failures are turned
 * into a count along the way, so the caller gets a number in either case.
 */
#include "core/usecase/LoadQuestionsUseCase.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/data/JsonModule.h"
#include "core/data/catalog/FallbackQuestions.h"
#include "core/domain/LicenseCatalog.h"
#include "core/usecase/Chain.h"
#include "core/usecase/SeedDecoder.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::usecase {

using domain::Question;

namespace {
// Counts are 64-bit but reported as 32-bit; clamping turns 3000000000 into 2147483647 instead of a
// negative number.
std::int32_t narrow(std::int64_t n) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, INT32_MAX));
}

// Built once, on first use. If the sample cannot be decoded the set is empty; a stored count of 1
// or more then exceeds its size, and a catalogue without a record is kept.
const std::set<std::string>& sampleIds() {
    static const std::set<std::string> ids = [] {
        std::set<std::string> out;
        try {
            for (const auto& q : LoadQuestionsUseCase::decode(data::FallbackQuestions::JSON)) out.insert(q.id());
        } catch (...) {
        }
        return out;
    }();
    return ids;
}

bool listsRadioLicense(const Question& q) {
    return std::any_of(q.licenses().begin(), q.licenses().end(),
                       [](const std::string& l) { return domain::LicenseCatalog::isRadio(l); });
}
}  // namespace

// Callbacks hold this object through shared_from_this, which needs an owning shared_ptr; the
// constructor therefore creates it with make_shared.
struct LoadQuestionsUseCase::Parts : std::enable_shared_from_this<Parts> {
    using Decoded = std::shared_ptr<std::vector<domain::Question>>;

    std::shared_ptr<data::QuestionRepository> repository_;
    std::shared_ptr<data::QuestionSeedSource> seedSource_;

    async::Future<std::int32_t> invoke(bool force);
    async::Future<Decoded> decodedSeed();
    async::Future<void> nachliefern();
    async::Future<std::int32_t> seed();
    async::Future<std::int32_t> reseed();
    async::Future<std::int32_t> keep(std::int64_t stored);
    async::Future<std::int32_t> fallBack();
};

LoadQuestionsUseCase::LoadQuestionsUseCase(std::shared_ptr<data::QuestionRepository> repository,
                                           std::shared_ptr<data::QuestionSeedSource> seedSource)
    : parts_(std::make_shared<Parts>()) {
    parts_->repository_ = std::move(repository);
    parts_->seedSource_ = std::move(seedSource);
}

std::vector<Question> LoadQuestionsUseCase::decode(std::string_view text) {
    return SeedDecoder::decode(text);
}

async::Future<std::int32_t> LoadQuestionsUseCase::invoke(bool force) {
    return chain::keeping(parts_->invoke(force), parts_);
}

async::Future<std::int32_t> LoadQuestionsUseCase::Parts::invoke(bool force) {
    auto self = shared_from_this();
    return chain::always(repository_->count(), [self, force](const async::Outcome<std::int64_t>& first) {
        // A forced load skips all checks of the stored catalogue, even when the count failed, and
        // goes straight to reseed.
        if (!force && first.ok() && first.value() >= 1) {
            const std::int64_t stored = first.value();
            return chain::always(self->repository_->seedRecord(),
                                 [self, stored](const async::Outcome<std::optional<std::string>>& record) {
                // A seed cut short (a full disk) left the sample: seed again.
                // Without a record (an older catalogue) the stored ids say
                // whether it is the sample. A record that cannot be read
                // changes nothing.
                if (!record.ok()) return self->keep(stored);
                if (record.value()) {
                    if (*record.value() == data::QuestionRepository::SEED_SAMPLE) return self->reseed();
                    return self->keep(stored);
                }
                // A count above the number of sample ids settles it without loading every
                // question: if the sample had 20 ids, 21 stored questions could not all be from
                // it.
                if (stored > static_cast<std::int64_t>(sampleIds().size())) return self->keep(stored);
                return chain::always(self->repository_->all(),
                                     [self, stored](const async::Outcome<std::vector<Question>>& all) {
                    // A failed read gives false, so the catalogue is kept. An empty list gives
                    // true, so a catalogue emptied since the count is seeded.
                    const bool onlySample =
                        all.ok() && std::all_of(all.value().begin(), all.value().end(), [](const Question& q) {
                            return sampleIds().count(q.id()) > 0;
                        });
                    return onlySample ? self->reseed() : self->keep(stored);
                });
            });
        }
        // A count that fails says nothing about what is stored: write nothing.
        if (!force && !first.ok()) return async::readyFuture<std::int32_t>(0);
        return self->reseed();
    });
}

// Any failure of the seed, whether in reading, decoding or storing, leads to fallBack. That writes
// only into an empty catalogue, so a forced load with a broken seed reports the questions already
// stored.
async::Future<std::int32_t> LoadQuestionsUseCase::Parts::reseed() {
    return chain::always(seed(), [self = shared_from_this()](const async::Outcome<std::int32_t>& seeded) {
        if (seeded.ok()) return async::readyFuture(seeded.value());
        return self->fallBack();
    });
}

// The stored catalogue stays; only radio questions an older one lacks are added.
async::Future<std::int32_t> LoadQuestionsUseCase::Parts::keep(std::int64_t stored) {
    auto self = shared_from_this();
    // The outcome of the top-up is dropped here: if it fails, the stored questions are still
    // usable and the load goes on. The count is then taken again because the top-up may have added
    // some, with the earlier number as substitute if that count fails.
    auto topped = chain::always(nachliefern(), [](const async::Outcome<void>&) {});
    return chain::then(topped, [self, stored] {
        return chain::always(self->repository_->count(), [stored](const async::Outcome<std::int64_t>& again) {
            return narrow(again.ok() ? again.value() : stored);
        });
    });
}

async::Future<std::int32_t> LoadQuestionsUseCase::Parts::seed() {
    // The text is read where it lies (the mapped file, the finished read), not
    // copied, and most rows are stored straight from it.
    return chain::then(seedSource_->readText(), [self = shared_from_this()](const data::SeedText& t) {
        // A seed source that could not read its file hands over the sample.
        const bool sample = t.text == data::FallbackQuestions::JSON;
        // Capturing t by value keeps the owner of the text alive while the pool decodes it.
        auto decoded = async::WorkerPool::shared().submit([t] {
            auto c = std::make_shared<data::SeedCatalogue>(SeedDecoder::decodeStored(t.text));
            // The stored rows may point into the text, so the catalogue must hold its owner until
            // replaceAll is done with them.
            c->document = t.owner;
            return std::shared_ptr<const data::SeedCatalogue>(std::move(c));
        });
        return chain::then(decoded, [self, sample](const std::shared_ptr<const data::SeedCatalogue>& c) {
            const auto n = static_cast<std::int32_t>(c->size());
            // The record written with the rows steers the next load: SEED_SAMPLE makes invoke seed
            // again, SEED_FULL makes it keep the catalogue.
            return chain::then(
                self->repository_->replaceAll(c, sample ? data::QuestionRepository::SEED_SAMPLE
                                                        : data::QuestionRepository::SEED_FULL),
                [n] { return n; });
        });
    });
}

// The catalogue travels between the steps by pointer: copying ten thousand
// questions per step would cost more than the insert.
async::Future<LoadQuestionsUseCase::Parts::Decoded> LoadQuestionsUseCase::Parts::decodedSeed() {
    return chain::then(seedSource_->readText(), [](const data::SeedText& t) {
        return async::WorkerPool::shared().submit([t] { return std::make_shared<std::vector<Question>>(decode(t.text)); });
    });
}

async::Future<std::int32_t> LoadQuestionsUseCase::Parts::fallBack() {
    // The sample only fills an empty catalogue; stored questions stay.
    return chain::always(repository_->count(), [self = shared_from_this()](const async::Outcome<std::int64_t>& c) {
        // Without a count it is unknown whether questions would be overwritten, so nothing is
        // written.
        if (!c.ok()) return async::readyFuture<std::int32_t>(0);
        if (c.value() > 0) return async::readyFuture(narrow(c.value()));
        std::vector<Question> sample;
        try {
            sample = decode(data::FallbackQuestions::JSON);
        } catch (...) {
            return async::readyFuture<std::int32_t>(0);
        }
        const auto n = static_cast<std::int32_t>(sample.size());
        // A failed write is reported as 0 questions instead of being passed on as an error.
        return chain::always(self->repository_->replaceAll(std::move(sample), data::QuestionRepository::SEED_SAMPLE),
                             [n](const async::Outcome<void>& o) { return o.ok() ? n : 0; });
    });
}

// Decodes the seed only if no radio licence has a single stored question; one licence with
// questions is enough to skip the work. A failed count or read fails this future, and keep ignores
// that.
async::Future<void> LoadQuestionsUseCase::Parts::nachliefern() {
    // Stops at the first radio licence that already has questions.
    struct Step {
        // Walks the licence list by calling itself from the callback of each count, so the queries
        // run one after another. Running past the end means that none had questions.
        static async::Future<bool> anyRadio(std::shared_ptr<data::QuestionRepository> repo, std::size_t i) {
            if (i >= domain::LicenseCatalog::RADIO.size()) return async::readyFuture(false);
            return chain::then(repo->countForLicense(std::string(domain::LicenseCatalog::RADIO[i])),
                               [repo, i](const std::int64_t& n) {
                                   if (n > 0) return async::readyFuture(true);
                                   return anyRadio(repo, i + 1);
                               });
        }
    };
    return chain::then(Step::anyRadio(repository_, 0), [self = shared_from_this()](const bool& present) {
        if (present) return async::readyFuture();
        return chain::then(self->decodedSeed(), [self](const Decoded& qs) {
            std::vector<Question> radio;
            // The questions can be moved out because this step is the last to use the decoded
            // vector.
            for (auto& q : *qs)
                if (listsRadioLicense(q)) radio.push_back(std::move(q));
            if (radio.empty()) return async::readyFuture();
            return self->repository_->addAll(std::move(radio));
        });
    });
}

}  // namespace palomir::trainer::usecase
