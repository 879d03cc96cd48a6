#pragma once
// Decodes a seed document on several threads: the top-level array is cut at
// its element boundaries and each element is read strictly on its own. Any
// irregularity falls back to the one-thread reader, so the result and every
// error are those of reading the whole document at once.
#include <string_view>
#include <vector>

#include "core/domain/Question.h"

namespace palomir::trainer::usecase {

struct SeedDecoder {
    // Where each element of a top-level JSON array starts and ends, or false
    // when the text is not a well-delimited array (then nothing is promised).
    static bool splitArray(std::string_view text, std::vector<std::string_view>& elements);
    static std::vector<domain::Question> decode(std::string_view text);
};

}  // namespace palomir::trainer::usecase
