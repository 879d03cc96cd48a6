#pragma once
#include <QString>

#include <string>
#include <string_view>

namespace brevanto::app {

// UI text of a dotted key in a language: the language, else English, else
// German, else the key itself.
QString uiText(const std::string& lang, std::string_view key);
// The same in the current display language (L::lang()).
QString uiText(std::string_view key);
// The localized name of a subject by its storage id.
QString subjectName(const std::string& lang, std::string_view storageId);

}  // namespace brevanto::app
