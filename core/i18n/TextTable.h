#pragma once
// Read-only text tables: language code -> (key -> text), built once from
// constants of the program. Shared by the UI texts and the badge and rank names.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace palomir::trainer::i18n {

class TextMatrix;

// The texts of one language. Iterates its entries in key-set order.
class LanguageTable {
public:
    LanguageTable(const TextMatrix& matrix, int language) : matrix_(&matrix), language_(language) {}

    std::optional<std::string_view> find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key).has_value(); }
    std::size_t size() const;
    // (key, text) pairs in key-set order.
    std::vector<std::pair<std::string_view, std::string_view>> entries() const;

private:
    const TextMatrix* matrix_;
    int language_;
};

struct LanguageEntry {
    std::string_view code;
    LanguageTable table;
};

// A grid of constant texts: one row per language, one column per key; an
// empty cell means the language lacks that key. The grid itself is never
// copied; construction only indexes the codes and keys.
class TextMatrix {
public:
    // texts[l] is the row of codes[l]: keys.size() texts, in key order.
    TextMatrix(std::span<const std::string_view> codes, std::span<const std::string_view> keys,
               std::span<const std::string_view* const> texts);

    // Index of an upper-case two-letter code with a row, else -1.
    int languageIndex(std::string_view code) const {
        if (code.size() != 2) return -1;
        unsigned a = static_cast<unsigned char>(code[0]) - 'A';
        unsigned b = static_cast<unsigned char>(code[1]) - 'A';
        if (a >= 26 || b >= 26) return -1;
        return languageSlots_[a * 26 + b];
    }
    // Index of a key of the key set, else -1.
    int keyIndex(std::string_view key) const {
        auto it = keyIndex_.find(key);
        return it == keyIndex_.end() ? -1 : static_cast<int>(it->second);
    }
    // The text of a key in a language; empty when the language lacks it.
    std::string_view cell(int language, int key) const { return texts_[language][key]; }

    // The text in `lang`, else in "EN", else in "DE"; nothing when none of
    // them holds the key.
    std::optional<std::string_view> resolve(std::string_view lang, std::string_view key) const {
        int k = keyIndex(key);
        if (k < 0) return std::nullopt;
        int l = languageIndex(lang);
        if (l >= 0 && !texts_[l][k].empty()) return texts_[l][k];
        if (en_ >= 0 && !texts_[en_][k].empty()) return texts_[en_][k];
        if (de_ >= 0 && !texts_[de_][k].empty()) return texts_[de_][k];
        return std::nullopt;
    }

    std::span<const std::string_view> codes() const { return codes_; }
    std::span<const std::string_view> keys() const { return keys_; }
    std::size_t count(int language) const { return counts_[language]; }
    LanguageTable table(int language) const { return LanguageTable(*this, language); }

private:
    std::span<const std::string_view> codes_;
    std::span<const std::string_view> keys_;
    std::span<const std::string_view* const> texts_;
    std::unordered_map<std::string_view, std::uint32_t> keyIndex_;
    std::array<std::int8_t, 26 * 26> languageSlots_{};
    std::vector<std::size_t> counts_;
    int en_ = -1;
    int de_ = -1;
};

}  // namespace palomir::trainer::i18n
