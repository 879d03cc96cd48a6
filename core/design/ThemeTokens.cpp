/*
 * Gives a theme its text form and its hash, both written out field by field. Equality is defaulted
 * in the header and picks up a new field by itself, whereas the two functions here have to be
 * extended by hand.
 */
#include "core/design/ThemeTokens.h"

#include <sstream>

#include "core/design/HashCombine.h"

namespace palomir::trainer::design {

std::string ThemeTokens::toString() const {
    std::ostringstream o;
    const auto b = [](bool v) { return v ? "true" : "false"; };
    o << "ThemeTokens(id=" << id << ", displayName=" << displayName << ", sky=[";
    // The separator goes before every colour but the first, so an empty sky prints as "[]".
    for (std::size_t i = 0; i < sky.size(); ++i) o << (i ? ", " : "") << sky[i];
    o << "], accent=" << accent << ", onAccent=" << onAccent << ", onSkyDeep=" << onSkyDeep
      << ", text=" << text << ", softText=" << softText << ", cardBg=" << cardBg
      << ", cardBorder=" << cardBorder << ", correctBg=" << correctBg << ", wrongBg=" << wrongBg
      << ", warningBg=" << warningBg << ", panel2=" << panel2 << ", line=" << line
      << ", lineHi=" << lineHi << ", accentText=" << accentText << ", onState=" << onState
      << ", isDark=" << b(isDark) << ", artFamily=" << artFamily << ", shadow=" << shadow
      << ", isFlat=" << b(isFlat) << ", artPaper=" << artPaper << ")";
    return o.str();
}

// The order of the calls is part of the result, so moving a field changes the hash of an unchanged
// theme.
std::size_t ThemeTokens::hash() const {
    std::size_t h = 0;
    using detail::hashCombine;
    hashCombine(h, id);
    hashCombine(h, displayName);
    for (Argb c : sky) hashCombine(h, c);
    // The braces form a std::initializer_list, which needs one common type, so only Argb fields
    // can join this list.
    for (Argb c : {accent, onAccent, onSkyDeep, text, softText, cardBg, cardBorder, correctBg, wrongBg,
                   warningBg, panel2, line, lineHi, accentText, onState})
        hashCombine(h, c);
    hashCombine(h, isDark);
    hashCombine(h, artFamily);
    hashCombine(h, shadow);
    hashCombine(h, isFlat);
    hashCombine(h, artPaper);
    return h;
}

}  // namespace palomir::trainer::design
