#pragma once
// Decodes a seed document on several threads: the top-level array is cut at
// its element boundaries and each element is read strictly on its own. A
// malformed document fails whole (the one-thread reader gives the error and
// its position); a question that breaks the rules is skipped with one log
// line, and a document with no usable question fails.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/catalog/SeedCatalogue.h"
#include "core/domain/Question.h"

namespace palomir::trainer::usecase {

struct SeedDecoder {
    // Where each element of a top-level JSON array starts and ends, or false
    // when the text is not a well-delimited array (then nothing is promised).
    static bool splitArray(std::string_view text, std::vector<std::string_view>& elements);
    static std::vector<domain::Question> decode(std::string_view text);
    // The same questions (same rules, same log lines and errors) ready to
    // store: rows viewed in `text`, which must outlive the result.
    static data::SeedCatalogue decodeStored(std::string_view text);
    // One element, or none with `error` saying why: the construction rules,
    // at least four options per language and the correct one among them.
    static std::optional<domain::Question> element(const Json& value, std::size_t index, std::string& error);
};

}  // namespace palomir::trainer::usecase
