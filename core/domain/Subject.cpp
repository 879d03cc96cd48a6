/*
 * Holds the fixed texts of the subjects in one table and converts subjects to and from their
 * storage ids and JSON. The accessors pick a row by enum value, while reading an id searches the
 * table in the order of subjectEntries(). The storage id is also the JSON form, so changing one
 * makes previously written data unreadable.
 */
#include "core/domain/Subject.h"

namespace palomir::trainer::domain {

namespace {

// The views refer to string literals, so they stay valid for the whole run.
struct SubjectRow {
    std::string_view storageId, shortName, displayName, icao, tagline;
};

// Rows must stand in the enum's order, since row() uses the enum value as index; swapped rows
// would still compile.
constexpr std::array<SubjectRow, SUBJECT_COUNT> ROWS{{
    {"AIR_LAW", "Recht", "Luftrecht", "LAW", "Vorschriften · Lizenzen · ATC"},
    {"AIRCRAFT_GENERAL_KNOWLEDGE", "Technik", "Luftfahrzeugkunde", "AGK",
     "Zelle · Triebwerk · Instrumente"},
    {"FLIGHT_PLANNING", "Planung", "Flugplanung & Performance", "FPP",
     "Masse · Schwerpunkt · Leistung"},
    {"HUMAN_PERFORMANCE", "Mensch", "Menschliches Leistungsvermögen", "HPL",
     "Wahrnehmung · Stress · Sauerstoff"},
    {"METEOROLOGY", "Wetter", "Meteorologie", "MET", "Atmosphäre · Wetter · Vorhersage"},
    {"NAVIGATION", "Navi", "Navigation", "NAV", "Kurs · Kompass · Karten"},
    {"OPERATIONAL_PROCEDURES", "Verfahren", "Betriebliche Verfahren", "OPS",
     "Abläufe · Notfälle · Sicherheit"},
    {"PRINCIPLES_OF_FLIGHT", "Aerodyn.", "Aerodynamik", "POF", "Auftrieb · Widerstand · Stall"},
    {"COMMUNICATION", "Funk", "Kommunikation", "COM", "ATC · Phraseologie · Funk"},
}};

// There is no range check, so s must be a real enumerator.
const SubjectRow& row(Subject s) { return ROWS[static_cast<std::size_t>(s)]; }

}  // namespace

const std::array<Subject, SUBJECT_COUNT>& subjectEntries() {
    static constexpr std::array<Subject, SUBJECT_COUNT> entries{
        Subject::AIR_LAW,           Subject::AIRCRAFT_GENERAL_KNOWLEDGE,
        Subject::FLIGHT_PLANNING,   Subject::HUMAN_PERFORMANCE,
        Subject::METEOROLOGY,       Subject::NAVIGATION,
        Subject::OPERATIONAL_PROCEDURES, Subject::PRINCIPLES_OF_FLIGHT,
        Subject::COMMUNICATION,
    };
    return entries;
}

// The match is exact, including case; an unknown id gives nothing.
std::optional<Subject> subjectFromStorageId(std::string_view id) {
    for (Subject s : subjectEntries())
        if (row(s).storageId == id) return s;
    return std::nullopt;
}

std::string_view storageId(Subject s) { return row(s).storageId; }
std::string_view shortName(Subject s) { return row(s).shortName; }
std::string_view displayName(Subject s) { return row(s).displayName; }
std::string_view icao(Subject s) { return row(s).icao; }
std::string_view tagline(Subject s) { return row(s).tagline; }
std::string toString(Subject s) { return std::string(row(s).storageId); }

Json subjectToJson(Subject s) { return Json(std::string(storageId(s))); }

// Throws for an unknown id, with where as prefix to show which value was at fault.
Subject subjectFromJson(const Json& value, std::string_view where) {
    std::string id = json::toString(value, where);
    if (auto s = subjectFromStorageId(id)) return *s;
    throw JsonError(std::string(where) + ": unknown subject \"" + id + "\"");
}

}  // namespace palomir::trainer::domain
