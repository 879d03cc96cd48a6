#pragma once
// The loaded directory: the decoded file, one folded search text per school
// and the schools sorted by name. Built once off the GUI thread, immutable
// afterwards, so any thread may query it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/data/schools/FlightSchool.h"
#include "core/data/schools/SchoolText.h"

namespace palomir::trainer::data {

class FlightSchoolDirectory {
public:
    struct Entry {
        const FlightSchool* school;
        std::string hay;  // qvFold(name + " " + city + " " + registration)
    };

    // Decodes and indexes the file's bytes; names sort in `icuLocale` (empty:
    // the user's locale). Throws FlightSchoolFileError on a broken file.
    static std::shared_ptr<const FlightSchoolDirectory> build(std::string_view bytes, std::string_view icuLocale = {});
    static std::shared_ptr<const FlightSchoolDirectory> build(FlightSchoolDatabase db, std::string_view icuLocale = {});

    const FlightSchoolDatabase& db() const { return db_; }
    const std::vector<Entry>& index() const { return index_; }

    // The first school of the file with exactly this id.
    const FlightSchool* school(std::string_view id) const;

    // Every token of the folded text in the school's search text, exact
    // country and kind when given, some contact text when asked; by name, or
    // by distance from `origin` (schools without a position last, by name).
    std::vector<const FlightSchool*> query(std::string_view text, std::string_view country, std::string_view kind,
                                           bool onlyContact, std::optional<Coordinate> origin) const;

private:
    FlightSchoolDirectory() = default;
    FlightSchoolDatabase db_;
    std::vector<Entry> index_;
    std::unordered_map<std::string, const FlightSchool*> byId_;
};

}  // namespace palomir::trainer::data
