#pragma once
// The nine examination subjects. Stored and exchanged everywhere by their
// storage id, which is the entry's name ("AIR_LAW").
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/Json.h"

namespace palomir::trainer::domain {

enum class Subject {
    AIR_LAW,
    AIRCRAFT_GENERAL_KNOWLEDGE,
    FLIGHT_PLANNING,
    HUMAN_PERFORMANCE,
    METEOROLOGY,
    NAVIGATION,
    OPERATIONAL_PROCEDURES,
    PRINCIPLES_OF_FLIGHT,
    COMMUNICATION,
};

inline constexpr std::size_t SUBJECT_COUNT = 9;

// The entries in declaration order.
const std::array<Subject, SUBJECT_COUNT>& subjectEntries();
// Exact, case-sensitive match of the storage id; no trimming.
std::optional<Subject> subjectFromStorageId(std::string_view id);

std::string_view storageId(Subject s);
// The short German label (the field "short"; a reserved word in C++).
std::string_view shortName(Subject s);
std::string_view displayName(Subject s);
std::string_view icao(Subject s);
std::string_view tagline(Subject s);
// Position 0..8 in declaration order.
inline int position(Subject s) { return static_cast<int>(s); }

std::string toString(Subject s);

// JSON form: a string holding the storage id. Reading fails with JsonError on
// anything else.
Json subjectToJson(Subject s);
Subject subjectFromJson(const Json& value, std::string_view where = "subject");

}  // namespace palomir::trainer::domain
