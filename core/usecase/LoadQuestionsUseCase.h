#pragma once
// Seeds the stored catalogue from the seed document at first start, tops up
// the radio questions of an older catalogue, and falls back to the built-in
// sample only when nothing usable is stored.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/data/QuestionRepository.h"
#include "core/data/catalog/QuestionSeedSource.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

class LoadQuestionsUseCase {
public:
    LoadQuestionsUseCase(std::shared_ptr<data::QuestionRepository> repository,
                         std::shared_ptr<data::QuestionSeedSource> seedSource);

    // The number of questions stored or seeded; never fails. `force` replaces
    // a populated catalogue with the seed, but never with the sample.
    async::Future<std::int32_t> invoke(bool force);

    // The seed parser: one bad question fails the whole document.
    static std::vector<domain::Question> decode(std::string_view text);

private:
    // What a load works on; every step holds it until the load completes.
    struct Parts;
    std::shared_ptr<Parts> parts_;
};

}  // namespace palomir::trainer::usecase
