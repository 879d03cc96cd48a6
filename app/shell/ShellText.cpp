/*
 * Looks up interface texts and subject names in the core's tables and converts them from UTF-8 to
 * QString for the widgets.
 */
#include "app/shell/ShellText.h"

#include "app/shell/L.h"
#include "core/i18n/SubjectStrings.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app {

using palomir::trainer::i18n::SubjectStrings;
using palomir::trainer::i18n::UiStrings;

QString uiText(const std::string& lang, std::string_view key) {
    std::string_view text = UiStrings::get(lang, key);
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString uiText(std::string_view key) { return uiText(L::lang(), key); }

QString subjectName(const std::string& lang, std::string_view storageId) {
    return QString::fromStdString(SubjectStrings::name(lang, storageId));
}

}  // namespace brevanto::app
