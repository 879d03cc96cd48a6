/*
 * Computes the colour themes from a short table of rungs, each a hue with a few switches. The
 * private constructor runs every rung through build() and keeps the results beside the rungs, and
 * instance() hands out that one finished ladder. build() reads nothing but its rung and the fixed
 * state colours, so calling it apart from the ladder gives the same theme again. Most colours come
 * from the rung's own hue, while a rotated accent comes from the hue opposite it.
 */
#include "core/design/ThemeLadder.h"

#include <cmath>
#include <sstream>

#include "core/design/HashCombine.h"
#include "core/design/OkLch.h"

namespace palomir::trainer::design {

std::string ThemeLadder::Rung::toString() const {
    std::ostringstream o;
    o << "Rung(id=" << id << ", name=" << name << ", hue=" << hue << ", dark=" << (dark ? "true" : "false")
      << ", art=" << art << ", rotateAccent=" << (rotateAccent ? "true" : "false") << ")";
    return o.str();
}

std::size_t ThemeLadder::Rung::hash() const {
    // Folds in the same six fields that the defaulted operator== compares; a new field must be
    // added here and in toString by hand.
    std::size_t h = 0;
    detail::hashCombine(h, id);
    detail::hashCombine(h, name);
    detail::hashCombine(h, hue);
    detail::hashCombine(h, dark);
    detail::hashCombine(h, art);
    detail::hashCombine(h, rotateAccent);
    return h;
}

std::vector<ThemeLadder::Rung> ThemeLadder::standardRungs() {
    return {
        {"cumulus", "Cumulus", 210, false, "clouds", false},
        {"mistral", "Mistral", 180, false, "aircraft", false},
        {"zephyr", "Zephyr", 150, false, "birds", false},
        {"meridian", "Meridian", 120, false, "aircraft", false},
        {"solano", "Solano", 90, false, "career", true},
        {"nimbus", "Nimbus", 265, true, "night", false},
        {"vector", "Vector", 210, true, "night", false},
        {"vortex", "Vortex", 195, true, "night", false},
        {"radar", "Radar", 150, true, "night", false},
        {"corona", "Corona", 60, true, "night", true},
        {"ember", "Ember", 30, true, "night", true},
        {"nadir", "Nadir", 330, true, "night", false},
        {"eclipse", "Eclipse", 300, true, "night", false},
    };
}

ThemeTokens ThemeLadder::build(const Rung& r) {
    const double h = r.hue;
    // The opposite hue, wrapped into 0..360: 210 gives 390 - 360 = 30, and 60 gives 240. Only
    // rungs with rotateAccent use it.
    const double p = std::fmod(h + 180.0, 360.0);
    const auto C = [](double L, double c, double x) { return OkLch::color(L, c, x); };
    // Clears the alpha byte so that a new one can be OR-ed in: the text colour with 0x2E on top is
    // the same colour at 46/255, about 18 % opacity.
    const auto low = [](Argb c) { return c & 0xFFFFFF; };

    ThemeTokens t;
    t.id = r.id;
    t.displayName = r.name;
    // Set ahead of the light/dark branch because the dark cards take their border from it.
    t.accent = r.rotateAccent ? C(0.745, 0.15, p) : Argb{0xFFF58220};
    t.onAccent = r.rotateAccent ? C(0.17, 0.03, p) : Argb{0xFF16100A};
    t.correctBg = kCorrect;
    t.wrongBg = kWrong;
    t.warningBg = kWarning;
    t.onState = 0xFFFFFFFF;
    t.isDark = r.dark;
    t.artFamily = r.art;
    t.isFlat = false;
    t.artPaper = 0xFFFFFFFF;
    if (!r.dark) {
        t.sky = {C(0.965, 0.03, h), C(0.93, 0.058, h), C(0.88, 0.085, h)};
        // Must come before cardBorder, line, lineHi and shadow, which are all derived from it.
        t.text = C(0.2, 0.03, h);
        t.softText = C(0.44, 0.04, h);
        t.cardBg = C(0.985, 0.008, h);
        t.cardBorder = t.text;
        t.panel2 = 0xFFFFFFFF;
        t.line = low(t.text) | 0x2E000000;
        t.lineHi = low(t.text) | 0x52000000;
        t.accentText = r.rotateAccent ? C(0.48, 0.14, p) : Argb{0xFF8A3B00};
        t.shadow = low(t.text) | 0x14000000;
    } else {
        t.sky = {C(0.285, 0.045, h), C(0.215, 0.038, h), C(0.14, 0.025, h)};
        t.text = C(0.95, 0.008, h);
        t.softText = C(0.7, 0.02, h);
        t.cardBg = C(0.215, 0.022, h);
        t.cardBorder = t.accent;
        t.panel2 = C(0.265, 0.022, h);
        t.line = low(t.text) | 0x1F000000;
        t.lineHi = low(t.text) | 0x40000000;
        t.accentText = r.rotateAccent ? C(0.8, 0.13, p) : Argb{0xFFFFB24D};
        t.shadow = 0x66000000;
    }
    // Stands after the branch since each side picks its own text colour.
    t.onSkyDeep = t.text;
    return t;
}

ThemeLadder::ThemeLadder() : rungs_(standardRungs()) {
    // Themes are added in rung order, so themes_[i] belongs to rungs_[i].
    themes_.reserve(rungs_.size());
    for (const Rung& r : rungs_) themes_.push_back(build(r));
}

const ThemeLadder& ThemeLadder::instance() {
    static const ThemeLadder ladder;
    return ladder;
}

}  // namespace palomir::trainer::design
