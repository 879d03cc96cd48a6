/*
 * Converts OKLCH lightness, chroma and hue in degrees to packed sRGB, and shifts the lightness of
 * an existing colour. The four-argument color and shiftLightness both finish in the three-argument
 * one, which fits the colour into the sRGB gamut.
 */
#include "core/design/OkLch.h"

#include <algorithm>
#include <cmath>

namespace palomir::trainer::design {
namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Linear light to an sRGB byte, rounded by adding a half: 0.5 encodes to 188. NaN becomes 0
// because casting it to int is undefined.
int encodeChannel(double v) {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, 0.0, 1.0);
    v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    const double scaled = v * 255.0 + 0.5;
    if (std::isnan(scaled)) return 0;
    return std::clamp(static_cast<int>(scaled), 0, 255);
}

double decodeChannel(std::int64_t byte) {
    const double v = static_cast<double>(byte) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

// Lowers chroma in steps of 0.002 until the channels fit, keeping lightness and hue: from 0.3 to a
// limit of 0.2 takes about 50 steps. The step cap also ends the loop for NaN chroma, which yields
// black.
Argb OkLch::color(double L, double c, double h) {
    const double x = h * kDegToRad;
    const double sinX = std::sin(x);
    const double cosX = std::cos(x);
    int steps = 0;
    double chroma = c;
    double r = 0, g = 0, b = 0;
    for (;;) {
        const double a = chroma * cosX;
        const double bb = chroma * sinX;
        const double l1 = L + 0.3963377774 * a + 0.2158037573 * bb;
        const double m1 = L - 0.1055613458 * a - 0.0638541728 * bb;
        const double s1 = L - 0.0894841775 * a - 1.2914855480 * bb;
        const double l = l1 * l1 * l1, m = m1 * m1 * m1, s = s1 * s1 * s1;
        r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
        g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
        b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
        if (std::max({r, g, b}) <= 1.000001 && std::min({r, g, b}) >= -0.000001) break;
        if (chroma <= 0) break;
        if (steps >= 401) break;
        ++steps;
        chroma -= 0.002;
        if (chroma < 0) chroma = 0;
    }
    return Argb{0xFF000000} | (Argb{encodeChannel(r)} << 16) | (Argb{encodeChannel(g)} << 8) |
           Argb{encodeChannel(b)};
}

// Only the low eight bits of alpha count: 256 becomes 0 and -1 becomes 255.
Argb OkLch::color(double L, double c, double h, std::int32_t alpha) {
    const Argb top = static_cast<Argb>(static_cast<std::uint32_t>(alpha) & 0xFFu) << 24;
    return top | (color(L, c, h) & 0xFFFFFF);
}

// Alpha and hue are kept and lightness is clamped to 0..1, but chroma may shrink where the new
// lightness cannot hold it.
Argb OkLch::shiftLightness(Argb argb, double dl) {
    const double r = decodeChannel((argb >> 16) & 0xFF);
    const double g = decodeChannel((argb >> 8) & 0xFF);
    const double b = decodeChannel(argb & 0xFF);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    const double L = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    const double A = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    const double B = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    const double C = std::sqrt(A * A + B * B);
    double hue = std::atan2(B, A) / kDegToRad;
    if (hue < 0) hue += 360;
    const double newL = std::clamp(L + dl, 0.0, 1.0);
    return (argb & 0xFF000000) | (color(newL, C, hue) & 0xFFFFFF);
}

}  // namespace palomir::trainer::design
