/*
 * Builds, checks and converts catalogue questions. JSON reading first validates the shape through
 * JsonObjectReader and then hands the values to the constructor, which holds the range checks; the
 * with-copies end in the same constructor, so neither route can skip them. Text lookups go through
 * pick, which relies on the constructor having refused empty translations. Writing leaves out
 * members that hold their default, and reading fills in the same defaults, so both sides must
 * change together.
 */
#include "core/domain/Question.h"

#include <cctype>

#include "core/domain/Errors.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

std::string QuestionText::toString() const {
    return textform::Fields("QuestionText").add("q", q).add("options", options).str();
}

Json QuestionText::toJson(const QuestionText& text) {
    Json j = Json::object();
    j["q"] = text.q;
    j["options"] = text.options;
    return j;
}

QuestionText QuestionText::fromJson(const Json& value, std::string_view where) {
    JsonObjectReader r(value, std::string(where));
    // Checked before any member is read, so a missing one is reported before a mistyped one.
    r.require({"q", "options"});
    return QuestionText{r.string("q"), json::toStringList(r.at("options"), r.path("options"))};
}

Question::Question(std::string id, Subject subject, std::int32_t correctIndex,
                   Translations translations, std::vector<std::string> licenses,
                   std::optional<std::string> imageRef, std::int32_t difficulty, bool isFree,
                   std::string explanation)
    : id_(std::move(id)),
      subject_(subject),
      correctIndex_(correctIndex),
      translations_(std::move(translations)),
      licenses_(std::move(licenses)),
      imageRef_(std::move(imageRef)),
      difficulty_(difficulty),
      isFree_(isFree),
      explanation_(std::move(explanation)) {
    // The checks and their messages use the members, since the parameters id and translations have
    // already been moved from at this point.
    if (translations_.empty())
        throw ArgumentError("Question " + id_ + " needs at least one translation");
    if (correctIndex_ < 0 || correctIndex_ > 3)
        throw ArgumentError("Question " + id_ + " correctIndex must be 0..3, got " +
                            std::to_string(correctIndex_));
    if (difficulty_ < 1 || difficulty_ > 3)
        throw ArgumentError("Question " + id_ + " difficulty must be 1..3, got " +
                            std::to_string(difficulty_));
}

const QuestionText& Question::pick(std::string_view lang) const {
    if (const auto* t = translations_.find(std::string(lang))) return *t;
    if (const auto* t = translations_.find("DE")) return *t;
    if (const auto* t = translations_.find("EN")) return *t;
    // Safe on front() because the constructor rejects empty translations. With only FR and NL
    // stored, a request for "SL" falls through to whichever of the two was inserted first.
    return translations_.front().second;
}

namespace {

bool isBlank(std::string_view s) {
    // Reading bytes as unsigned char keeps the argument of std::isspace in its valid range for
    // non-ASCII text. An empty string counts as blank.
    for (unsigned char c : s)
        if (!std::isspace(c)) return false;
    return true;
}

std::string percentEncodeSegment(std::string_view segment) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte on unsigned values, so c >> 4 and c & 0xF both stay within the 16 hex
    // digits. A space (0x20) becomes "%20", and a multi-byte UTF-8 character becomes one escape
    // per byte.
    for (unsigned char c : segment) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> Question::imageUrl(std::string_view baseUrl) const {
    // Also rules out the empty string, which the ref.front() call below depends on.
    if (!imageRef_ || isBlank(*imageRef_)) return std::nullopt;
    std::string_view ref = *imageRef_;
    if (ref.find("://") != std::string_view::npos || ref.front() == '/' ||
        ref.find("..") != std::string_view::npos ||
        ref.find_first_of("\\?#") != std::string_view::npos)
        return std::nullopt;
    std::string path;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = ref.find('/', start);
        // Segments are encoded one at a time so that the slashes between them survive: "a b/c.png"
        // becomes "a%20b/c.png". In the last segment slash is npos, and substr cuts the oversized
        // length at the end of the string.
        path += percentEncodeSegment(ref.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        path += '/';
        start = slash + 1;
    }
    return std::string(baseUrl) + std::string(IMAGE_PATH) + path;
}

// Each with-function changes one field in a copy and then rebuilds the question through the
// constructor. Returning the copy directly would skip the range checks, so withDifficulty(4) would
// yield an invalid question instead of throwing ArgumentError.
#define PALOMIR_WITH(Name, Type, field)                                                        \
    Question Question::with##Name(Type v) const {                                              \
        Question copy = *this;                                                                 \
        copy.field = std::move(v);                                                             \
        return Question(copy.id_, copy.subject_, copy.correctIndex_, copy.translations_,       \
                        copy.licenses_, copy.imageRef_, copy.difficulty_, copy.isFree_,        \
                        copy.explanation_);                                                    \
    }
PALOMIR_WITH(Id, std::string, id_)
PALOMIR_WITH(Subject, Subject, subject_)
PALOMIR_WITH(CorrectIndex, std::int32_t, correctIndex_)
PALOMIR_WITH(Translations, Translations, translations_)
PALOMIR_WITH(Licenses, std::vector<std::string>, licenses_)
PALOMIR_WITH(ImageRef, std::optional<std::string>, imageRef_)
PALOMIR_WITH(Difficulty, std::int32_t, difficulty_)
PALOMIR_WITH(IsFree, bool, isFree_)
PALOMIR_WITH(Explanation, std::string, explanation_)
#undef PALOMIR_WITH

std::size_t Question::hash() const {
    // Covers the same fields as the defaulted equality. The order of translations does not affect
    // the result, but the order of licenses counts in both.
    return hashing::all(id_, subject_, correctIndex_, translations_, licenses_, imageRef_,
                        difficulty_, isFree_, explanation_);
}

std::string Question::toString() const {
    return textform::Fields("Question")
        .add("id", id_)
        .add("subject", subject_)
        .add("correctIndex", correctIndex_)
        .add("translations", translations_)
        .add("licenses", licenses_)
        .add("imageRef", imageRef_)
        .add("difficulty", difficulty_)
        .add("isFree", isFree_)
        .add("explanation", explanation_)
        .str();
}

Json Question::translationsToJson(const Translations& translations) {
    Json j = Json::object();
    for (const auto& [lang, text] : translations) j[lang] = QuestionText::toJson(text);
    return j;
}

Translations Question::translationsFromJson(const Json& value, std::string_view where) {
    json::expectObject(value, where);
    Translations out;
    // The language code is appended to the path, so an error inside the French text is reported
    // under "translations.FR" when the default path is used.
    for (auto it = value.begin(); it != value.end(); ++it)
        out.put(it.key(), QuestionText::fromJson(it.value(), std::string(where) + "." + it.key()));
    return out;
}

Json Question::toJson(const Question& q) {
    Json j = Json::object();
    j["id"] = q.id_;
    j["subject"] = subjectToJson(q.subject_);
    j["correctIndex"] = q.correctIndex_;
    j["translations"] = translationsToJson(q.translations_);
    // From here on a member is written only when it differs from what fromJson assumes in its
    // absence. A question with difficulty 1 that is free and has no licences, image or explanation
    // ends up with just the four required members.
    if (!q.licenses_.empty()) j["licenses"] = q.licenses_;
    if (q.imageRef_) j["imageRef"] = *q.imageRef_;
    if (q.difficulty_ != 1) j["difficulty"] = q.difficulty_;
    if (!q.isFree_) j["isFree"] = false;
    if (!q.explanation_.empty()) j["explanation"] = q.explanation_;
    return j;
}

Question Question::fromJson(const Json& value, std::string_view where) {
    JsonObjectReader r(value, std::string(where));
    r.require({"id", "subject", "correctIndex", "translations"});
    std::string id = r.string("id");
    Subject subject = subjectFromJson(r.at("subject"), r.path("subject"));
    std::int32_t correctIndex = r.int32("correctIndex");
    Translations translations = translationsFromJson(r.at("translations"), r.path("translations"));
    // The defaults given here must stay equal to the ones toJson omits, or a written question
    // would read back differently. Range errors surface from this constructor call as
    // ArgumentError, not JsonError.
    return Question(std::move(id), subject, correctIndex, std::move(translations),
                    r.stringListOr("licenses", {}), r.nullableString("imageRef"),
                    r.int32Or("difficulty", 1), r.boolOr("isFree", true),
                    r.stringOr("explanation", ""));
}

std::vector<Question> Question::listFromJson(const Json& value) {
    json::expectArray(value, "questions");
    std::vector<Question> out;
    out.reserve(value.size());
    std::size_t i = 0;
    for (const auto& item : value) {
        // The index goes into the path, so a fault in the third entry is reported under
        // "questions[2]".
        out.push_back(fromJson(item, "questions[" + std::to_string(i) + "]"));
        ++i;
    }
    return out;
}

std::vector<Question> Question::listFromJsonText(std::string_view text) {
    return listFromJson(parseJson(text));
}

}  // namespace palomir::trainer::domain
