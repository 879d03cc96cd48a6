#pragma once
#include <optional>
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
    // The stored form as this module writes it, read without building a
    // JSON tree. Anything else (escapes of code points, extra members,
    // duplicates, bad UTF-8, errors) gives nothing and the full reader decides.
    static std::optional<domain::Translations> decodeTranslationsFast(std::string_view text);
    // One catalogue question read the same way: plain members only, every
    // value in its simplest form. Gives nothing where the full reader must
    // decide (and name the error).
    static std::optional<domain::Question> decodeQuestionFast(std::string_view text);
};

struct JsonModule {
    static const JsonFormat& json();
};

}  // namespace palomir::trainer::data
