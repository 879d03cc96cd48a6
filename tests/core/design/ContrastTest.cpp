#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/design/BrandTokens.h"
#include "tests/support/Contrast.h"

using namespace palomir::trainer::design;
using Themes = BrandTokens::Themes;

namespace {

using contrast::Rgb;
using contrast::kLarge;
using contrast::kText;
using contrast::over;
using contrast::channels;

double contrastOf(const Rgb& a, const Rgb& b) { return contrast::ratio(a, b); }

// One text or glyph colour on one backdrop, as a screen draws it.
struct Pair {
    std::string what;
    std::function<Argb(const ThemeTokens&)> ink;
    // The backdrops the ink can land on (a gradient gives each of its stops).
    std::function<std::vector<Rgb>(const ThemeTokens&)> backdrops;
    double minimum;
};

std::vector<Rgb> skyStops(const ThemeTokens& t) {
    std::vector<Rgb> out;
    for (Argb s : t.sky) out.push_back(over(s, {1, 1, 1}));
    return out;
}
std::vector<Rgb> cards(const ThemeTokens& t) {
    std::vector<Rgb> out;
    for (const Rgb& s : skyStops(t)) out.push_back(over(t.cardBg, s));
    return out;
}
std::vector<Rgb> panels(const ThemeTokens& t) {
    std::vector<Rgb> out;
    for (const Rgb& c : cards(t)) out.push_back(over(t.panel2, c));
    return out;
}
std::vector<Rgb> fill(Argb c) { return {over(c, {1, 1, 1})}; }

#define INK(field) [](const ThemeTokens& t) { return t.field; }

const std::vector<Pair>& pairs() {
    static const std::vector<Pair> list = {
        // Titles, hints and notices straight on the sky (settings, radio, logbook, statistics headers).
        {"text on sky", INK(text), skyStops, kText},
        {"onSkyDeep on sky", INK(onSkyDeep), skyStops, kText},
        {"softText on sky", INK(softText), skyStops, kText},
        // Glyphs in the accent ink on the bare sky: the settings account symbol (middle stop), the
        // radio screen's chevrons and antenna and the statistics table switch (top stop). Accent
        // words themselves stand on cards, never on the sky.
        {"accentText glyph on settings sky", INK(accentText),
         [](const ThemeTokens& t) { return std::vector<Rgb>{skyStops(t)[1]}; }, kLarge},
        {"accentText glyph on top of the sky", INK(accentText),
         [](const ThemeTokens& t) { return std::vector<Rgb>{skyStops(t)[0]}; }, kLarge},
        // Cards.
        {"text on card", INK(text), cards, kText},
        {"softText on card", INK(softText), cards, kText},
        {"accentText on card", INK(accentText), cards, kText},
        // Inputs and inner panels (the study-time box, rows inside cards).
        {"text on panel2", INK(text), panels, kText},
        {"softText on panel2", INK(softText), panels, kText},
        // Pills, selected chips and filled badges.
        {"onAccent on accent", INK(onAccent), [](const ThemeTokens& t) { return fill(t.accent); }, kText},
        // Answer and message states.
        {"onState on correctBg", INK(onState), [](const ThemeTokens& t) { return fill(t.correctBg); }, kText},
        {"onState on wrongBg", INK(onState), [](const ThemeTokens& t) { return fill(t.wrongBg); }, kText},
        {"onState on warningBg", INK(onState), [](const ThemeTokens& t) { return fill(t.warningBg); }, kText},
        // The theme chips: name and lock glyph on the chip's own middle sky stop.
        {"chip name on chip", INK(text), [](const ThemeTokens& t) { return std::vector<Rgb>{skyStops(t)[1]}; }, kText},
        // Glyphs drawn in the accent colour on cards (stat arrows aside: those use the state colours).
        {"accentText glyph on card", INK(accentText), cards, kLarge},
    };
    return list;
}

TEST(ThemeContrast, EveryTextAndGlyphPairMeetsAaInEveryTheme) {
    std::ostringstream failures;
    for (const ThemeTokens& t : Themes::all()) {
        for (const Pair& pair : pairs()) {
            const Rgb ink = over(pair.ink(t), {0, 0, 0});
            for (const Rgb& back : pair.backdrops(t)) {
                const double ratio = contrastOf(ink, back);
                if (ratio + 1e-9 < pair.minimum)
                    failures << t.id << ": " << pair.what << " = " << ratio << " < " << pair.minimum << "\n";
            }
        }
    }
    EXPECT_EQ(failures.str(), "");
}

TEST(ThemeContrast, RatioMatchesKnownValues) {
    EXPECT_NEAR(contrastOf({0, 0, 0}, {1, 1, 1}), 21.0, 1e-9);
    EXPECT_NEAR(contrastOf({1, 1, 1}, {1, 1, 1}), 1.0, 1e-9);
    // #767676 on white is the classic 4.54:1.
    EXPECT_NEAR(contrastOf(channels(0xFF767676), {1, 1, 1}), 4.54, 0.01);
    // Half-transparent black over white is mid grey.
    const Rgb grey = over(0x80000000, {1, 1, 1});
    EXPECT_NEAR(grey.r, 1 - 128.0 / 255.0, 1e-9);
}

}  // namespace
