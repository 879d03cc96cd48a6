#pragma once
// The UI texts as compiled by brevanto-i18n-gen from resources/i18n/<CODE>.json.
#include <span>
#include <string_view>

namespace palomir::trainer::i18n::generated {

struct UiTextData {
    // Language codes in table order.
    std::span<const std::string_view> codes;
    // The key set, in the order of the English file.
    std::span<const std::string_view> keys;
    // texts[language][key]: one entry per key; empty where the language lacks it.
    std::span<const std::string_view* const> texts;
};

const UiTextData& uiTextData();

}  // namespace palomir::trainer::i18n::generated
