#include "core/data/JsonModule.h"

namespace palomir::trainer::data {

std::string JsonFormat::encodeTranslations(const domain::Translations& t) const {
    return dumpJson(domain::Question::translationsToJson(t));
}

domain::Translations JsonFormat::decodeTranslations(std::string_view text) const {
    return domain::Question::translationsFromJson(parseJson(text));
}

std::vector<domain::Question> JsonFormat::decodeQuestions(std::string_view text) const {
    return domain::Question::listFromJsonText(text);
}

const JsonFormat& JsonModule::json() {
    static const JsonFormat format;
    return format;
}

}  // namespace palomir::trainer::data
