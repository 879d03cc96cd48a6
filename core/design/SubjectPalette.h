#pragma once

#include <cstddef>
#include <string>

#include "core/design/Argb.h"

namespace palomir::trainer::design {

// The fixed colours of one subject; independent of the selected theme.
struct SubjectPalette {
    Argb ink = 0;
    Argb paper = 0;
    Argb surface = 0;
    Argb accent = 0;
    Argb glow = 0;
    Argb mist = 0;
    std::string building;
    Argb onAccent = 0;

    bool operator==(const SubjectPalette&) const = default;
    // "SubjectPalette(ink=…, …)", colours in decimal.
    std::string toString() const;
    std::size_t hash() const;
};

}  // namespace palomir::trainer::design

template <>
struct std::hash<palomir::trainer::design::SubjectPalette> {
    std::size_t operator()(const palomir::trainer::design::SubjectPalette& p) const noexcept { return p.hash(); }
};
