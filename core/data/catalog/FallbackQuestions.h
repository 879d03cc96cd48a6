#pragma once
#include <string_view>

namespace palomir::trainer::data {

// Nine sample questions, one per subject, for a start without a usable
// catalogue file.
struct FallbackQuestions {
    static const std::string_view JSON;
};

}  // namespace palomir::trainer::data
