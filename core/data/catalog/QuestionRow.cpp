/*
 * Turns catalogue rows of the backend into questions of the domain in two stages. Parsing checks
 * the JSON shape and throws on the first row that does not fit, while toQuestion() checks the
 * content and gives none for a row that cannot be asked. A row can therefore parse well and still
 * yield no question, and a caller can drop it without losing the rest of the list.
 */
#include "core/data/catalog/QuestionRow.h"

#include <algorithm>

#include "core/util/Hash.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data {

std::string QuestionRow::toString() const {
    return textform::Fields("QuestionRow")
        .add("id", id)
        .add("subjectId", subjectId)
        .add("correctIndex", correctIndex)
        .add("translations", translations)
        .add("licenses", licenses)
        .add("imageRef", imageRef)
        .add("explanation", explanation)
        .add("difficulty", difficulty)
        .add("isFree", isFree)
        .str();
}

QuestionRow QuestionRow::fromJson(const Json& value, std::string_view where) {
    JsonObjectReader r(value, std::string(where));
    r.require({"id", "subject_id", "correct_index"});
    QuestionRow row;
    row.id = r.string("id");
    row.subjectId = r.string("subject_id");
    row.correctIndex = r.int32("correct_index");
    // Without this member the translations stay empty, and toQuestion() later refuses the row;
    // parsing itself does not fail.
    if (const Json* t = r.find("translations"))
        row.translations = domain::Question::translationsFromJson(*t, r.path("translations"));
    row.licenses = r.stringListOr("licenses", {});
    row.imageRef = r.nullableString("image_ref");
    row.explanation = r.stringOr("explanation", "");
    row.difficulty = r.int32Or("difficulty", 1);
    row.isFree = r.boolOr("is_free", false);
    return row;
}

std::vector<QuestionRow> QuestionRow::listFromJson(const Json& value) {
    const Json& list = json::expectArray(value, "rows");
    std::vector<QuestionRow> out;
    out.reserve(list.size());
    // The index names the row in an error, so a fault in the third row is reported under
    // "rows[2]". That error ends the whole list.
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(fromJson(list[i], "rows[" + std::to_string(i) + "]"));
    return out;
}

std::optional<domain::Question> QuestionRow::toQuestion() const {
    auto subject = domain::subjectFromStorageId(subjectId);
    // The index counts from zero over four options, so 3 is the last valid one and 4 gives none,
    // as does a subject id that the domain does not know.
    if (!subject || translations.empty() || correctIndex < 0 || correctIndex > 3) return std::nullopt;
    // One language with three or five options rejects the whole row, even if the others are
    // complete, since the single correctIndex has to fit them all.
    for (const auto& [lang, text] : translations)
        if (text.options.size() != 4) return std::nullopt;
    // Difficulty is brought into range instead of rejecting the row: 0 becomes 1 and 7 becomes 3.
    return domain::Question(id, *subject, correctIndex, translations, licenses, imageRef,
                            std::clamp(difficulty, 1, 3), isFree, explanation);
}

}  // namespace palomir::trainer::data

std::size_t std::hash<palomir::trainer::data::QuestionRow>::operator()(
    const palomir::trainer::data::QuestionRow& r) const {
    std::size_t h = palomir::trainer::hashing::all(r.id, r.subjectId, r.correctIndex, r.licenses, r.imageRef,
                                                   r.explanation, r.difficulty, r.isFree);
    // Each language is hashed together with its text and mixed into the running value, so the
    // translations count in the hash as they do in operator==.
    for (const auto& [lang, text] : r.translations)
        h = palomir::trainer::hashing::mix(h, palomir::trainer::hashing::all(lang, text));
    return h;
}
