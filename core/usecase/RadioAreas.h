#pragma once
// The topic areas of the radio certificates' catalogues. A radio question's
// id is a base plus its number in the certificate's catalogue, and the number
// decides the area.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/Hash.h"

namespace palomir::trainer::domain {

class RadioAreas {
public:
    static constexpr std::string_view CATALOG_VERSION = "BNetzA 2024";
    static constexpr std::int32_t BZF_BASE = 900000;
    static constexpr std::int32_t AZF_BASE = 910000;

    struct Area {
        std::string id;
        std::int32_t count = 0;

        bool operator==(const Area&) const = default;
        std::string toString() const;
    };

    struct Range {
        std::int32_t first;
        std::int32_t last;
    };
    struct Entry {
        std::string_view id;
        std::vector<Range> ranges;
    };
    struct Table {
        std::int32_t base;
        const std::vector<Entry>* entries;
    };

    // The area id of a question id, or none.
    static std::optional<std::string> areaOf(std::string_view questionId);
    // The areas of the licence's table holding at least one of `ids`, in
    // table order, each id counted once.
    static std::vector<Area> areasFor(std::optional<std::string_view> license,
                                      const std::vector<std::string>& ids);
    static bool hasAreas(std::optional<std::string_view> license);

    static const std::vector<Entry>& bzfTable();
    static const std::vector<Entry>& azfTable();
    static std::optional<Table> tableFor(std::optional<std::string_view> license);
    // Whole text as a base-10 32-bit number: optional sign, digits only.
    static std::optional<std::int32_t> parseId(std::string_view text);
};

std::string toString(const std::vector<RadioAreas::Area>& areas);

}  // namespace palomir::trainer::domain

template <>
struct std::hash<palomir::trainer::domain::RadioAreas::Area> {
    std::size_t operator()(const palomir::trainer::domain::RadioAreas::Area& a) const {
        return palomir::trainer::hashing::all(a.id, a.count);
    }
};
