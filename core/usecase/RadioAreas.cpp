/*
 * Sorts radio questions into subject areas by their numeric id. An id is a licence's base plus a
 * question number, and a table for each base maps ranges of numbers to area names. areaOf finds
 * the table from the id itself, while areasFor takes it from the licence and counts how many of
 * the given questions fall into each area. Ids that don't parse or lie outside the table's window
 * are left out.
 */
#include "core/usecase/RadioAreas.h"

#include <set>

#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

namespace {
// The highest question number accepted above a base; numbers start at 1, so the base itself is no
// question.
constexpr std::int32_t WINDOW = 9999;
}

std::string RadioAreas::Area::toString() const {
    return "Area(id=" + id + ", count=" + std::to_string(count) + ")";
}

std::string toString(const std::vector<RadioAreas::Area>& areas) { return textform::of(areas); }

// Ranges include both ends, and an area may have several: atsUnits covers 62 to 63 and 164 to 169.
// The order of entries is the order in which areasFor lists areas. The vector is never freed, so
// the reference stays valid even during program exit.
const std::vector<RadioAreas::Entry>& RadioAreas::bzfTable() {
    static const auto& table = *new std::vector<Entry>{
        {"basics", {{1, 24}}},
        {"qcodes", {{25, 32}}},
        {"messages", {{33, 43}}},
        {"callsigns", {{44, 61}}},
        {"atsUnits", {{62, 63}, {164, 169}}},
        {"phraseology", {{64, 88}}},
        {"readback", {{89, 111}}},
        {"reports", {{112, 121}}},
        {"weather", {{122, 135}}},
        {"emergency", {{136, 152}}},
        {"equipment", {{153, 163}}},
        {"rules", {{170, 183}}},
        {"signals", {{184, 206}}},
        {"airspace", {{207, 232}}},
        {"navigation", {{233, 261}}},
    };
    return table;
}

// Numbered independently of the other table: 30 is in messages here but in qcodes there, so a
// number means nothing without its base.
const std::vector<RadioAreas::Entry>& RadioAreas::azfTable() {
    static const auto& table = *new std::vector<Entry>{
        {"basics", {{1, 17}}},
        {"qcodes", {{18, 27}}},
        {"messages", {{28, 41}}},
        {"callsigns", {{42, 66}}},
        {"phraseology", {{67, 112}}},
        {"readback", {{113, 138}}},
        {"weather", {{139, 156}}},
        {"emergency", {{157, 197}}},
        {"equipment", {{198, 205}}},
        {"atsUnits", {{206, 214}}},
        {"flightplan", {{215, 228}}},
        {"airspace", {{229, 257}}},
        {"navigation", {{258, 289}}},
    };
    return table;
}

std::optional<RadioAreas::Table> RadioAreas::tableFor(std::optional<std::string_view> license) {
    if (!license) return std::nullopt;
    if (*license == "BZF_II" || *license == "BZF_I") return Table{BZF_BASE, &bzfTable()};
    if (*license == "AZF") return Table{AZF_BASE, &azfTable()};
    return std::nullopt;
}

// Accepts an optional sign followed by digits only, within the 32-bit range. Spaces, an empty text
// or a lone sign give none.
std::optional<std::int32_t> RadioAreas::parseId(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked at each digit so that a long text cannot overflow value. 2147483648 passes here
        // because it is valid with a minus sign; the check after the loop rejects it without one.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

namespace {
bool contains(const RadioAreas::Entry& e, std::int32_t number) {
    for (const auto& r : e.ranges)
        if (r.first <= number && number <= r.last) return true;
    return false;
}
}  // namespace

std::optional<std::string> RadioAreas::areaOf(std::string_view questionId) {
    auto value = parseId(questionId);
    if (!value) return std::nullopt;
    const std::vector<Entry>* table = nullptr;
    std::int32_t base = 0;
    if (*value >= BZF_BASE + 1 && *value <= BZF_BASE + WINDOW) {
        table = &bzfTable();
        base = BZF_BASE;
    } else if (*value >= AZF_BASE + 1 && *value <= AZF_BASE + WINDOW) {
        table = &azfTable();
        base = AZF_BASE;
    } else {
        return std::nullopt;
    }
    const std::int32_t number = *value - base;
    for (const auto& e : *table)
        if (contains(e, number)) return std::string(e.id);
    return std::nullopt;
}

std::vector<RadioAreas::Area> RadioAreas::areasFor(std::optional<std::string_view> license,
                                                   const std::vector<std::string>& ids) {
    std::vector<Area> out;
    auto table = tableFor(license);
    if (!table) return out;
    // A set, so a question given twice, or written with leading zeros the second time, counts
    // once.
    std::set<std::int32_t> numbers;
    for (const auto& id : ids) {
        auto v = parseId(id);
        if (!v) continue;
        // Widened first, because subtracting the base from a very low negative id could overflow
        // 32 bits.
        const std::int64_t n = static_cast<std::int64_t>(*v) - table->base;
        if (n >= 1 && n <= WINDOW) numbers.insert(static_cast<std::int32_t>(n));
    }
    for (const auto& e : *table->entries) {
        std::int32_t count = 0;
        for (std::int32_t n : numbers)
            if (contains(e, n)) ++count;
        // Areas without a question are left out, and numbers that no range covers are not counted,
        // so the counts may add up to less than the ids given.
        if (count > 0) out.push_back(Area{std::string(e.id), count});
    }
    return out;
}

bool RadioAreas::hasAreas(std::optional<std::string_view> license) { return tableFor(license).has_value(); }

}  // namespace palomir::trainer::domain
