/*
 * Indexes a grid of constant texts so that a language code and a key lead straight to a cell. The
 * constructor checks the codes and fills every index once; later calls only read them. A
 * LanguageTable is just a matrix pointer and a row number, so its matrix must outlive it and stay
 * at the same address.
 */
#include "core/i18n/TextTable.h"

#include <stdexcept>

namespace palomir::trainer::i18n {

TextMatrix::TextMatrix(std::span<const std::string_view> codes, std::span<const std::string_view> keys,
                       std::span<const std::string_view* const> texts)
    : codes_(codes), keys_(keys), texts_(texts) {
    // Row numbers are stored as int8_t with -1 meaning no row, which caps the count at 127.
    if (texts.size() != codes.size() || codes.size() > 127)
        throw std::invalid_argument("text table: one row of texts per language code");
    languageSlots_.fill(-1);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        int slot = -1;
        if (codes[i].size() == 2) {
            // Unsigned subtraction wraps for characters below 'A', so one upper bound rejects both
            // sides. "DE" gives 3 * 26 + 4 = slot 82.
            unsigned a = static_cast<unsigned char>(codes[i][0]) - 'A';
            unsigned b = static_cast<unsigned char>(codes[i][1]) - 'A';
            if (a < 26 && b < 26) slot = static_cast<int>(a * 26 + b);
        }
        if (slot < 0) throw std::invalid_argument("text table: language codes are two upper-case letters");
        languageSlots_[slot] = static_cast<std::int8_t>(i);
    }
    keyIndex_.reserve(keys.size());
    // emplace keeps the first index if a key occurs twice.
    for (std::size_t k = 0; k < keys.size(); ++k) keyIndex_.emplace(keys[k], static_cast<std::uint32_t>(k));
    counts_.resize(codes.size());
    for (std::size_t l = 0; l < codes.size(); ++l)
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (!texts[l][k].empty()) ++counts_[l];
    // Needs the filled slots; a language without a row leaves -1, which resolve() skips.
    en_ = languageIndex("EN");
    de_ = languageIndex("DE");
}

std::optional<std::string_view> LanguageTable::find(std::string_view key) const {
    int k = matrix_->keyIndex(key);
    if (k < 0) return std::nullopt;
    auto text = matrix_->cell(language_, k);
    // An empty cell counts as absent, as in entries() and the counts.
    if (text.empty()) return std::nullopt;
    return text;
}

std::size_t LanguageTable::size() const { return matrix_->count(language_); }

std::vector<std::pair<std::string_view, std::string_view>> LanguageTable::entries() const {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    out.reserve(size());
    auto keys = matrix_->keys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        auto text = matrix_->cell(language_, static_cast<int>(k));
        if (!text.empty()) out.emplace_back(keys[k], text);
    }
    return out;
}

}  // namespace palomir::trainer::i18n
