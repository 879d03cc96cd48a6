#pragma once
// A catalogue question with its texts in several languages. Every way of
// making one (constructor, with-copies, JSON reading) runs the same checks.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/InsertionOrdered.h"
#include "core/domain/Subject.h"
#include "core/util/Json.h"

namespace palomir::trainer::domain {

struct QuestionText {
    std::string q;
    std::vector<std::string> options;

    bool operator==(const QuestionText&) const = default;
    std::string toString() const;

    // Writes both members, "q" first.
    static Json toJson(const QuestionText& text);
    // Both members required; unknown members skipped.
    static QuestionText fromJson(const Json& value, std::string_view where = "QuestionText");
};

// Language code -> texts, in the catalogue's order.
using Translations = InsertionOrderedMap<std::string, QuestionText>;

class Question {
public:
    static constexpr std::string_view DEFAULT_LANG = "DE";
    static constexpr std::array<std::string_view, 7> SUPPORTED_LANGUAGES{"DE", "EN", "FR", "NL",
                                                                         "SL", "IC", "RO"};
    // Public path of the backend's question image store.
    static constexpr std::string_view IMAGE_PATH = "/storage/v1/object/public/question-images/";

    // Throws ArgumentError when translations are empty, correctIndex is not
    // 0..3 or difficulty is not 1..3 (checked in that order).
    Question(std::string id, Subject subject, std::int32_t correctIndex, Translations translations,
             std::vector<std::string> licenses = {}, std::optional<std::string> imageRef = {},
             std::int32_t difficulty = 1, bool isFree = true, std::string explanation = {});

    const std::string& id() const { return id_; }
    Subject subject() const { return subject_; }
    std::int32_t correctIndex() const { return correctIndex_; }
    const Translations& translations() const { return translations_; }
    const std::vector<std::string>& licenses() const { return licenses_; }
    const std::optional<std::string>& imageRef() const { return imageRef_; }
    std::int32_t difficulty() const { return difficulty_; }
    bool isFree() const { return isFree_; }
    const std::string& explanation() const { return explanation_; }

    // Translation for lang, else "DE", else "EN", else the first one.
    const QuestionText& pick(std::string_view lang) const;
    const std::string& textFor(std::string_view lang) const { return pick(lang).q; }
    const std::vector<std::string>& optionsFor(std::string_view lang) const {
        return pick(lang).options;
    }
    const std::string& text() const { return textFor(DEFAULT_LANG); }
    const std::vector<std::string>& options() const { return optionsFor(DEFAULT_LANG); }
    std::vector<std::string> availableLanguages() const { return translations_.keys(); }

    // Address of the image under the backend's public store, or nothing.
    // The reference comes from outside: one that is blank, absolute, rooted or
    // could leave the store ("..", "\\", "?", "#") gives no image, and each path
    // segment is percent-encoded.
    std::optional<std::string> imageUrl(std::string_view baseUrl) const;

    Question withId(std::string v) const;
    Question withSubject(Subject v) const;
    Question withCorrectIndex(std::int32_t v) const;
    Question withTranslations(Translations v) const;
    Question withLicenses(std::vector<std::string> v) const;
    Question withImageRef(std::optional<std::string> v) const;
    Question withDifficulty(std::int32_t v) const;
    Question withIsFree(bool v) const;
    Question withExplanation(std::string v) const;

    bool operator==(const Question&) const = default;
    std::size_t hash() const;
    std::string toString() const;

    // Catalogue form; members holding their default are left out.
    static Json toJson(const Question& question);
    // Throws JsonError for malformed, mistyped or missing members and unknown
    // subjects, ArgumentError for the record's own checks.
    static Question fromJson(const Json& value, std::string_view where = "Question");
    // A whole catalogue: a JSON array of questions; one bad entry fails it all.
    static std::vector<Question> listFromJson(const Json& value);
    static std::vector<Question> listFromJsonText(std::string_view text);

    // Translations map in its stored form (one object, one member per language).
    static Json translationsToJson(const Translations& translations);
    static Translations translationsFromJson(const Json& value,
                                             std::string_view where = "translations");

private:
    std::string id_;
    Subject subject_;
    std::int32_t correctIndex_;
    Translations translations_;
    std::vector<std::string> licenses_;
    std::optional<std::string> imageRef_;
    std::int32_t difficulty_;
    bool isFree_;
    std::string explanation_;
};

}  // namespace palomir::trainer::domain

template <>
struct std::hash<palomir::trainer::domain::QuestionText> {
    std::size_t operator()(const palomir::trainer::domain::QuestionText& t) const {
        return palomir::trainer::hashing::all(t.q, t.options);
    }
};

template <>
struct std::hash<palomir::trainer::domain::Question> {
    std::size_t operator()(const palomir::trainer::domain::Question& q) const { return q.hash(); }
};
