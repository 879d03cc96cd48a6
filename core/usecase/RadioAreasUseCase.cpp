/*
 * Builds a licence's catalogue from the stored communication questions: the ids of those carrying
 * the licence are gathered, then counted per area. With a key reader the gathering and counting
 * run as one job on the shared worker pool; without one they are chained onto the repository's
 * future and go through whole questions. Both ways end in katalogOf, so they differ only in how
 * the ids are read.
 */
#include "core/usecase/RadioAreasUseCase.h"

#include <algorithm>

#include "core/usecase/Chain.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::usecase {

using domain::RadioAreas;

std::string RadioAreasUseCase::Katalog::toString() const {
    return "Katalog(areas=" + domain::toString(areas) + ", total=" + std::to_string(total) + ")";
}

RadioAreasUseCase::RadioAreasUseCase(std::shared_ptr<data::QuestionRepository> questions,
                                     std::shared_ptr<QuestionKeyReader> keys)
    : questions_(std::move(questions)), keys_(std::move(keys)) {}

namespace {
RadioAreasUseCase::Katalog katalogOf(const std::string& license, const std::vector<std::string>& ids) {
    // The total counts the ids as read, while areasFor counts each id once and passes over ids
    // outside the table, so the area counts may add up to less.
    return RadioAreasUseCase::Katalog{RadioAreas::areasFor(license, ids), static_cast<std::int32_t>(ids.size())};
}
}  // namespace

async::Future<RadioAreasUseCase::Katalog> RadioAreasUseCase::invoke(std::string license) {
    if (!RadioAreas::hasAreas(license)) return async::readyFuture(Katalog{});
    // The job holds the reader (and through it the database), never this use
    // case: the facade that owns it may be gone before the job runs.
    if (keys_) {
        return async::WorkerPool::shared().submit([keys = keys_, license] {
            std::vector<std::string> ids;
            for (auto& k : keys->bySubject(domain::Subject::COMMUNICATION))
                if (k.hasLicense(license)) ids.push_back(std::move(k.id));
            return katalogOf(license, ids);
        });
    }
    auto counted = chain::then(questions_->bySubject(domain::Subject::COMMUNICATION),
                               [license](const std::vector<domain::Question>& qs) {
                                   std::vector<std::string> ids;
                                   for (const auto& q : qs)
                                       if (std::find(q.licenses().begin(), q.licenses().end(), license) !=
                                           q.licenses().end())
                                           ids.push_back(q.id());
                                   return katalogOf(license, ids);
                               });
    // The continuation captures the licence alone, so the repository is handed on here beside the
    // future.
    return chain::keeping(std::move(counted), questions_);
}

}  // namespace palomir::trainer::usecase
