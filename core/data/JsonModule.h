#pragma once
#include <string>
#include <string_view>

#include "core/domain/Question.h"
#include "core/util/Json.h"

namespace palomir::trainer::data {

// The data layer's shared JSON reader and writer: strict well-formed JSON,
// undeclared members skipped, defaults not written, compact output.
class JsonFormat {
public:
    std::string encodeTranslations(const domain::Translations& t) const;
    // Keeps the stored member order; fails with the decoder's error.
    domain::Translations decodeTranslations(std::string_view text) const;
    std::vector<domain::Question> decodeQuestions(std::string_view text) const;
};

struct JsonModule {
    static const JsonFormat& json();
};

}  // namespace palomir::trainer::data
