#pragma once
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/Entities.h"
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
    // One catalogue question straight into its stored row, the bytes
    // decodeQuestionFast and the row mapping would give: texts are viewed in
    // `text` where they already are in stored form, the others are written
    // to `owned`. Gives nothing for anything decodeQuestionFast would not
    // read, for escapes the compact writer would not write, and for a
    // question that breaks a rule: the decoding path decides those.
    static std::optional<db::QuestionEntityView> storedQuestionFast(std::string_view text,
                                                                    std::deque<std::string>& owned);
};

struct JsonModule {
    static const JsonFormat& json();
};

}  // namespace palomir::trainer::data
