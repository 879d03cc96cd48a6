#pragma once
// One question of the backend's full catalogue, in its snake_case form.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/Question.h"
#include "core/util/Json.h"

namespace palomir::trainer::data {

struct QuestionRow {
    std::string id;
    std::string subjectId;
    std::int32_t correctIndex = 0;
    domain::Translations translations;
    std::vector<std::string> licenses;
    std::optional<std::string> imageRef;
    std::string explanation;
    std::int32_t difficulty = 1;
    bool isFree = false;

    bool operator==(const QuestionRow&) const = default;
    std::string toString() const;

    // "id", "subject_id" and "correct_index" required; null only for
    // "image_ref"; unknown members skipped. Throws JsonError.
    static QuestionRow fromJson(const Json& value, std::string_view where = "QuestionRow");
    static std::vector<QuestionRow> listFromJson(const Json& value);
    // The question this row stands for, or none when it is not a valid one.
    std::optional<domain::Question> toQuestion() const;
};

}  // namespace palomir::trainer::data

template <>
struct std::hash<palomir::trainer::data::QuestionRow> {
    std::size_t operator()(const palomir::trainer::data::QuestionRow& r) const;
};
