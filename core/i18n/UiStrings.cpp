/*
 * Builds the language tables once and answers text lookups and device language choices from them.
 * The first call of UiStrings::shared() joins the base languages and the three packs into one
 * list, all viewing a single text matrix, and derives the sorted codes from it. get() asks the
 * matrix directly, so the list's order has no effect on its fallbacks. The shared objects are
 * never deleted, so views into them stay valid even during static destruction.
 */
#include "core/i18n/UiStrings.h"

#include <algorithm>
#include <array>

#include "core/i18n/GeneratedUiTexts.h"

namespace palomir::trainer::i18n {

namespace {

constexpr std::array<std::string_view, 7> kBaseCodes{"DE", "EN", "FR", "NL", "SL", "IC", "RO"};
constexpr std::array<std::array<std::string_view, 7>, 3> kPackCodes{{
    {"ES", "IT", "PT", "PL", "CS", "SK", "HU"},
    {"SV", "DA", "FI", "ET", "LV", "LT", "EL"},
    {"BG", "HR", "GA", "MT", "RU", "AR", "ZH"},
}};

std::vector<LanguageEntry> entriesFor(std::span<const std::string_view> codes) {
    const auto& matrix = detail::uiTextMatrix();
    std::vector<LanguageEntry> out;
    out.reserve(codes.size());
    for (auto code : codes) {
        int index = matrix.languageIndex(code);
        // A code without a row is skipped, so the result can be shorter than `codes`. The stored
        // code views the matrix's storage, not the argument.
        if (index >= 0) out.push_back({matrix.codes()[index], matrix.table(index)});
    }
    return out;
}

// Left entries first, then the right ones; a code on both sides takes the
// right side's table in the left one's place.
void join(std::vector<LanguageEntry>& into, const std::vector<LanguageEntry>& more) {
    for (const auto& entry : more) {
        auto it = std::find_if(into.begin(), into.end(), [&](const LanguageEntry& e) { return e.code == entry.code; });
        if (it != into.end())
            it->table = entry.table;
        else
            into.push_back(entry);
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

namespace detail {

TextMatrix makeUiTextMatrix() {
    const auto& data = generated::uiTextData();
    return TextMatrix(data.codes, data.keys, data.texts);
}

const TextMatrix& uiTextMatrix() {
    static const auto& matrix = *new TextMatrix(makeUiTextMatrix());
    return matrix;
}

}  // namespace detail

// N counts from 1 but the rows from 0, so pack 1 takes row 0.
template <int N>
UiStringsPack<N>::UiStringsPack() : tables_(entriesFor(kPackCodes[N - 1])) {}

template <int N>
const UiStringsPack<N>& UiStringsPack<N>::shared() {
    static const auto& instance = *new UiStringsPack();
    return instance;
}

// The member bodies are defined in this source file, so other files link against these three
// instances.
template class UiStringsPack<1>;
template class UiStringsPack<2>;
template class UiStringsPack<3>;

UiStrings::UiStrings() : matrix_(&detail::uiTextMatrix()), base_(entriesFor(kBaseCodes)) {
    tables_ = base_;
    join(tables_, UiStringsPack1::shared().tables());
    join(tables_, UiStringsPack2::shared().tables());
    join(tables_, UiStringsPack3::shared().tables());
    supported_.reserve(tables_.size());
    for (const auto& entry : tables_) supported_.push_back(entry.code);
    std::sort(supported_.begin(), supported_.end());
}

const UiStrings& UiStrings::shared() {
    static const auto& instance = *new UiStrings();
    return instance;
}

const LanguageTable* UiStrings::table(std::string_view code) const {
    for (const auto& entry : tables_)
        if (entry.code == code) return &entry.table;
    return nullptr;
}

std::string_view UiStrings::get(std::string_view lang, std::string_view key) {
    if (auto text = shared().matrix_->resolve(lang, key)) return *text;
    return key;
}

std::span<const std::string_view> UiStrings::supportedLanguages() { return shared().supported_; }

std::string_view UiStrings::deviceDefault(std::optional<std::string_view> tag) {
    std::string_view t = tag.value_or(std::string_view{});
    // Cutting at '-' and then at '_' handles both separators: "zh-Hans-CN" gives "zh", "pt_BR"
    // gives "pt". Without a separator, find returns npos and substr keeps the whole text.
    t = t.substr(0, t.find('-'));
    t = t.substr(0, t.find('_'));
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    if (t.empty()) return "EN";

    // Only two-letter codes have tables. Icelandic's code is "IC", not "IS".
    if (t.size() != 2) return "EN";
    std::string code;
    // Only ASCII letters change, whatever the locale; a two-byte non-ASCII character passes the
    // size check but languageIndex rejects it, giving "EN".
    for (char c : t) code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (code == "IS") code = "IC";
    if (code == "AR") return "EN";
    const auto& matrix = *shared().matrix_;
    int index = matrix.languageIndex(code);
    // `code` is a local string, so the returned view must come from the matrix, which outlives
    // this call.
    return index >= 0 ? matrix.codes()[index] : std::string_view("EN");
}

}  // namespace palomir::trainer::i18n
