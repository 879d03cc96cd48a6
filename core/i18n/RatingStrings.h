#pragma once
// Localized names of the seven pilot ranks, in all 28 languages. A table of its
// own; lookups fall back to English, then German, then the record's built-in
// name.
#include <string>
#include <string_view>

#include "core/i18n/TextTable.h"

namespace palomir::trainer::i18n {

class RatingStrings {
public:
    static const RatingStrings& shared();

    // `rating` is any record with the text fields id and name (the domain's
    // Rating).
    template <class R>
    static std::string name(std::string_view lang, const R& rating) {
        return lookup(lang, "rank." + std::string(rating.id) + ".name", rating.name);
    }
    // The name of the rank with exactly this id; an id that names no rank
    // comes back unchanged.
    static std::string nameById(std::string_view lang, std::string_view ratingId);

    static std::string lookup(std::string_view lang, std::string_view key, std::string_view fallback);

    const TextMatrix& tables() const { return matrix_; }

    RatingStrings(const RatingStrings&) = delete;
    RatingStrings& operator=(const RatingStrings&) = delete;

private:
    RatingStrings();
    TextMatrix matrix_;
};

namespace detail {
TextMatrix makeRatingMatrix();
}

}  // namespace palomir::trainer::i18n
