#pragma once
// Counts the stored questions of one radio licence per area of its catalogue.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/data/QuestionRepository.h"
#include "core/usecase/QuestionKeyReader.h"
#include "core/usecase/RadioAreas.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

class RadioAreasUseCase {
public:
    struct Katalog {
        std::vector<domain::RadioAreas::Area> areas;  // table order, only areas with questions
        std::int32_t total = 0;  // every stored question of the licence, in an area or not

        bool operator==(const Katalog&) const = default;
        std::string toString() const;
    };

    // With `keys` the ids are read without decoding the question texts.
    explicit RadioAreasUseCase(std::shared_ptr<data::QuestionRepository> questions,
                               std::shared_ptr<QuestionKeyReader> keys = nullptr);

    // A licence without areas gives an empty catalogue without reading.
    async::Future<Katalog> invoke(std::string license);

private:
    std::shared_ptr<data::QuestionRepository> questions_;
    std::shared_ptr<QuestionKeyReader> keys_;
};

}  // namespace palomir::trainer::usecase
