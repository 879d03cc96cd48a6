/*
 * Looks up a subject's name, short label or tagline in the UI texts, keyed by storage id and
 * field. The calls by storage id first search a constant German table for a fallback, then share
 * one lookup with the templates in the header, which take the fallback from the subject itself.
 */
#include "core/i18n/SubjectStrings.h"

#include <array>

#include "core/i18n/UiStrings.h"

namespace palomir::trainer::i18n {

namespace {

struct BuiltIn {
    std::string_view storageId, displayName, shortName, tagline;
};

// The subjects' own German texts, in subject order.
constexpr std::array<BuiltIn, 9> kSubjects{{
    {"AIR_LAW", "Luftrecht", "Recht", "Vorschriften · Lizenzen · ATC"},
    {"AIRCRAFT_GENERAL_KNOWLEDGE", "Luftfahrzeugkunde", "Technik", "Zelle · Triebwerk · Instrumente"},
    {"FLIGHT_PLANNING", "Flugplanung & Performance", "Planung", "Masse · Schwerpunkt · Leistung"},
    {"HUMAN_PERFORMANCE", "Menschliches Leistungsvermögen", "Mensch", "Wahrnehmung · Stress · Sauerstoff"},
    {"METEOROLOGY", "Meteorologie", "Wetter", "Atmosphäre · Wetter · Vorhersage"},
    {"NAVIGATION", "Navigation", "Navi", "Kurs · Kompass · Karten"},
    {"OPERATIONAL_PROCEDURES", "Betriebliche Verfahren", "Verfahren", "Abläufe · Notfälle · Sicherheit"},
    {"PRINCIPLES_OF_FLIGHT", "Aerodynamik", "Aerodyn.", "Auftrieb · Widerstand · Stall"},
    {"COMMUNICATION", "Kommunikation", "Funk", "ATC · Phraseologie · Funk"},
}};

// The pointer leads into a constant table and stays valid; null means that no id matches exactly.
const BuiltIn* builtIn(std::string_view storageId) {
    for (const auto& s : kSubjects)
        if (s.storageId == storageId) return &s;
    return nullptr;
}

}  // namespace

const SubjectStrings& SubjectStrings::shared() {
    static const auto& instance = *new SubjectStrings();
    return instance;
}

std::string SubjectStrings::lookup(std::string_view lang, std::string_view storageId, std::string_view field,
                                   std::string_view fallback) {
    std::string key;
    // The 9 covers "subject." with 8 characters and the second dot. For "subject.AIR_LAW.name"
    // that is 9 + 7 + 4 = 20.
    key.reserve(9 + storageId.size() + field.size());
    key.append("subject.").append(storageId).append(".").append(field);
    std::string_view text = UiStrings::get(lang, std::string_view(key));
    // Getting the key back means that no text was found. Both results are copied, since text may
    // view the local key.
    if (text == key) return std::string(fallback);
    return std::string(text);
}

std::string SubjectStrings::name(std::string_view lang, std::string_view storageId) {
    const auto* s = builtIn(storageId);
    return lookup(lang, storageId, "name", s ? s->displayName : storageId);
}

std::string SubjectStrings::shortName(std::string_view lang, std::string_view storageId) {
    const auto* s = builtIn(storageId);
    // The field in the key is "short", not "shortName".
    return lookup(lang, storageId, "short", s ? s->shortName : storageId);
}

std::string SubjectStrings::tagline(std::string_view lang, std::string_view storageId) {
    const auto* s = builtIn(storageId);
    return lookup(lang, storageId, "tagline", s ? s->tagline : storageId);
}

}  // namespace palomir::trainer::i18n
