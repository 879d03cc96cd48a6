#pragma once
// Every visible text is looked up by language code and dotted key. The tables
// of all 28 languages are compiled in and built once, at first use, on the
// calling thread; afterwards they never change and are read without locks.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/TextTable.h"

namespace palomir::trainer::i18n {

class UiStrings {
public:
    // The process-wide tables; the first call builds them (concurrent first
    // callers wait for that one build).
    static const UiStrings& shared();

    // The text of `key` in `lang`, else in "EN", else in "DE", else `key`
    // itself. Codes are case-sensitive ("fr" has no table). The result views
    // constant storage, or the caller's `key` when no table holds it.
    static std::string_view get(std::string_view lang, std::string_view key);
    static std::string_view get(std::string_view lang, const char* key) { return get(lang, std::string_view(key)); }
    // A temporary key could come back as the (then dangling) result.
    static std::string_view get(std::string_view lang, std::string&& key) = delete;

    // The display language for a device language tag such as "de-DE" or
    // "zh-Hans-CN"; always a code with a table. Arabic is never derived from
    // the device; anything unknown gives "EN".
    static std::string_view deviceDefault(std::optional<std::string_view> tag);

    // The 28 codes, sorted by character code: "AR" … "ZH".
    static std::span<const std::string_view> supportedLanguages();

    // The language tables in table order: the base languages, then the packs.
    const std::vector<LanguageEntry>& tables() const { return tables_; }
    // The table of one code, or null when it has none.
    const LanguageTable* table(std::string_view code) const;

    UiStrings(const UiStrings&) = delete;
    UiStrings& operator=(const UiStrings&) = delete;

private:
    UiStrings();

    const TextMatrix* matrix_;
    std::vector<LanguageEntry> base_;
    std::vector<LanguageEntry> tables_;
    std::vector<std::string_view> supported_;
};

// The three packs of seven languages each that the base table joins in:
// 1 = ES IT PT PL CS SK HU, 2 = SV DA FI ET LV LT EL, 3 = BG HR GA MT RU AR ZH.
template <int N>
class UiStringsPack {
public:
    static const UiStringsPack& shared();
    const std::vector<LanguageEntry>& tables() const { return tables_; }

    UiStringsPack(const UiStringsPack&) = delete;
    UiStringsPack& operator=(const UiStringsPack&) = delete;

private:
    UiStringsPack();
    std::vector<LanguageEntry> tables_;
};

using UiStringsPack1 = UiStringsPack<1>;
using UiStringsPack2 = UiStringsPack<2>;
using UiStringsPack3 = UiStringsPack<3>;

namespace detail {
// All compiled UI texts as one grid, built on first use.
const TextMatrix& uiTextMatrix();
// A fresh grid over the same texts (what the first use pays for).
TextMatrix makeUiTextMatrix();
}  // namespace detail

}  // namespace palomir::trainer::i18n
