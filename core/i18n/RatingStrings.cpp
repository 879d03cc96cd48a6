/*
 * Turns a rank id or record into its name in a given language, using a constant grid of 28
 * language rows and seven columns. The grid is tied to its keys and language codes by index alone
 * and becomes one matrix inside a process-wide instance, built on first use. Requests by id first
 * find the built-in record, then follow the same path as requests by record: build the key,
 * resolve it in the matrix, else take the record's name.
 */
#include "core/i18n/RatingStrings.h"

#include <array>

#include "core/i18n/NameTableCodes.h"

namespace palomir::trainer::i18n {

namespace {

using Row = std::array<std::string_view, 7>;

// The order here fixes the columns of each row: "rank.night.name" is index 3, so FR gives
// "Qualification nuit". Moving a key means moving that column in all 28 rows.
constexpr std::array<std::string_view, 7> kKeys{
    "rank.student.name", "rank.solo.name", "rank.ppl.name",  "rank.night.name",
    "rank.ifr.name",     "rank.cpl.name",  "rank.atpl.name",
};

// Columns: student, solo, ppl, night, ifr, cpl, atpl.
constexpr std::array<Row, 28> kTexts{{
    {"Flugschüler", "Solo", "PPL", "Night Rating", "Instrument", "CPL", "ATPL Captain"},                         // DE
    {"Student Pilot", "Solo", "PPL", "Night Rating", "Instrument", "CPL", "ATPL Captain"},                       // EN
    {"Élève pilote", "Solo", "PPL", "Qualification nuit", "IFR", "CPL", "Commandant ATPL"},                     // FR
    {"Leerling-piloot", "Solo", "PPL", "Night Rating", "Instrument", "CPL", "ATPL Captain"},                     // NL
    {"Učenec pilot", "Solo", "PPL", "Night Rating", "IFR", "CPL", "ATPL kapitan"},                              // SL
    {"Flugnemi", "Einflug", "PPL", "Næturflugsáritun", "Blindflugsáritun", "CPL", "ATPL flugstjóri"},           // IC
    {"Elev pilot", "Solo", "PPL", "Night Rating", "IFR", "CPL", "Comandant ATPL"},                              // RO
    {"Alumno piloto", "Solo", "PPL", "Vuelo nocturno", "Vuelo instrumental", "CPL", "Comandante ATPL"},         // ES
    {"Allievo pilota", "Solo", "PPL", "Volo notturno", "Volo strumentale", "CPL", "Comandante ATPL"},           // IT
    {"Aluno piloto", "Voo solo", "PPL", "Voo noturno", "IFR", "CPL", "Comandante ATPL"},                        // PT
    {"Uczeń-pilot", "Solo", "PPL", "Uprawnienie nocne", "Uprawnienie IFR", "CPL", "Kapitan ATPL"},              // PL
    {"Žák pilot", "Sólo", "PPL", "Noční kvalifikace", "IFR kvalifikace", "CPL", "Kapitán ATPL"},                // CS
    {"Žiak-pilot", "Sólo", "PPL", "Nočná kvalifikácia", "IFR kvalifikácia", "CPL", "Kapitán ATPL"},             // SK
    {"Növendék pilóta", "Szóló", "PPL", "Éjszakai jogosítás", "Műszeres jogosítás", "CPL", "ATPL kapitány"},    // HU
    {"Flygelev", "Solo", "PPL", "Nattbehörighet", "Instrument", "CPL", "ATPL-kapten"},                          // SV
    {"Flyveelev", "Solo", "PPL", "Night Rating", "Instrument", "CPL", "ATPL-kaptajn"},                          // DA
    {"Lento-oppilas", "Soolo", "PPL", "Yölentokelpuutus", "Mittarilento", "CPL", "ATPL-kapteeni"},              // FI
    {"Lennuõpilane", "Soolo", "PPL", "Öölennupädevus", "Instrumentaallend", "CPL", "ATPL Kapten"},              // ET
    {"Pilota kursants", "Solo", "PPL", "Night Rating", "IFR", "CPL", "ATPL kapteinis"},                         // LV
    {"Pilotas mokinys", "Solo", "PPL", "Night Rating", "IFR skrydžiai", "CPL", "ATPL kapitonas"},               // LT
    {"Μαθητής πιλότος", "Σόλο", "PPL", "Νυχτερινή πτήση", "Πτήση με όργανα", "CPL", "ATPL Κυβερνήτης"},         // EL
    {"Ученик-пилот", "Соло", "PPL", "Нощни полети", "Полети по прибори", "CPL", "Капитан ATPL"},                // BG
    {"Učenik pilot", "Solo", "PPL", "Noćno letenje", "Letenje po IFR", "CPL", "ATPL kapetan"},                  // HR
    {"Dalta Eitilte", "Solo", "PPL", "Night Rating", "Instrument", "CPL", "Captaen ATPL"},                      // GA
    {"Student pilota", "Solo", "PPL", "Night Rating", "Instrument", "CPL", "Kaptan ATPL"},                      // MT
    {"Курсант", "Соло", "PPL", "Ночные полёты", "Приборные полёты", "CPL", "Капитан ATPL"},                     // RU
    {"طالب طيران", "طيران منفرد", "PPL", "الطيران الليلي", "الطيران الآلي", "CPL", "قائد ATPL"},               // AR
    {"飞行学员", "单飞", "PPL", "夜航等级", "仪表等级", "CPL", "ATPL 机长"},                                    // ZH
}};

// Row pointers in language order, computed at compile time. They carry no length, so reading must
// stay within the seven keys.
constexpr auto kRows = [] {
    std::array<const std::string_view*, 28> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = kTexts[i].data();
    return rows;
}();

// Has the id and name fields that the class's name template reads. The built-in names equal the EN
// row, not the DE one: "student" carries "Student Pilot", while DE has "Flugschüler".
struct BuiltIn {
    std::string_view id, name;
};

// The ladder's ids in order, with their built-in names.
constexpr std::array<BuiltIn, 7> kRanks{{
    {"student", "Student Pilot"},
    {"solo", "Solo"},
    {"ppl", "PPL"},
    {"night", "Night Rating"},
    {"ifr", "Instrument"},
    {"cpl", "CPL"},
    {"atpl", "ATPL Captain"},
}};

}  // namespace

namespace detail {
// Codes, keys and rows must agree in order, since nothing but the index connects them.
TextMatrix makeRatingMatrix() { return TextMatrix(kNameTableCodes, kKeys, kRows); }
}  // namespace detail

RatingStrings::RatingStrings() : matrix_(detail::makeRatingMatrix()) {}

const RatingStrings& RatingStrings::shared() {
    // Created once, also under concurrent first calls, and not destroyed at exit, so the names
    // remain usable during shutdown.
    static const auto& instance = *new RatingStrings();
    return instance;
}

// Returns a copy, so the result does not depend on the lifetime of the key or fallback. An
// English-looking result does not prove that a fallback was used: the NL row itself holds "Night
// Rating".
std::string RatingStrings::lookup(std::string_view lang, std::string_view key, std::string_view fallback) {
    auto text = shared().matrix_.resolve(lang, key);
    return std::string(text ? *text : fallback);
}

// Example: "PL" with "ifr" finds the fifth record, builds "rank.ifr.name" and gives "Uprawnienie
// IFR". Ids compare exactly, so "IFR" is returned as it came.
std::string RatingStrings::nameById(std::string_view lang, std::string_view ratingId) {
    for (const auto& rank : kRanks)
        if (rank.id == ratingId) return name(lang, rank);
    return std::string(ratingId);
}

}  // namespace palomir::trainer::i18n
