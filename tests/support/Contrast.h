#pragma once

// WCAG 2 contrast from colour tokens, the way the screens stack them: translucent layers are
// composited over what lies beneath before the ratio is taken.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace contrast {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

constexpr double kText = 4.5;   // body text
constexpr double kLarge = 3.0;  // large text, icons and glyphs

inline Rgb channels(std::int64_t c) {
    return {double((c >> 16) & 0xFF) / 255.0, double((c >> 8) & 0xFF) / 255.0, double(c & 0xFF) / 255.0};
}
inline double alphaOf(std::int64_t c) { return double((c >> 24) & 0xFF) / 255.0; }

// `top` with its own alpha times `opacity` over an opaque `under`.
inline Rgb over(std::int64_t top, const Rgb& under, double opacity = 1) {
    const Rgb t = channels(top);
    const double a = alphaOf(top) * opacity;
    return {t.r * a + under.r * (1 - a), t.g * a + under.g * (1 - a), t.b * a + under.b * (1 - a)};
}

inline double luminance(const Rgb& c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

inline double ratio(const Rgb& a, const Rgb& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace contrast
