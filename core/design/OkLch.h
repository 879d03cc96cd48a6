#pragma once

#include <cstdint>

#include "core/design/Argb.h"

namespace palomir::trainer::design {

// OKLCH colour math (original ten-decimal OKLab matrices), pure and thread-safe.
struct OkLch {
    // Opaque sRGB colour of (L, c, h degrees); chroma is lowered in 0.002 steps until it fits.
    static Argb color(double L, double c, double h);
    // As above with the low 8 bits of `alpha` as the alpha byte.
    static Argb color(double L, double c, double h, std::int32_t alpha);
    // Raises the OKLab lightness by `dl`, keeping chroma, hue and the alpha byte.
    static Argb shiftLightness(Argb argb, double dl);
};

}  // namespace palomir::trainer::design
