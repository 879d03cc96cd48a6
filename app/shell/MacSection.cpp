/*
 * Describes the sections through one constant table indexed by the enum's numeric value, so the
 * lookups are plain array reads without a range check. The enum, kInfo and allCases must therefore
 * keep the same order. The hash of MacSection also reads the raw name from here.
 */
#include "app/shell/MacSection.h"

namespace brevanto::app::mac_section {
namespace {
struct Info {
    std::string_view raw;
    std::string_view titleKey;
    std::string_view symbol;
};
// A row in the wrong place gives a section another one's name, title and symbol. The views point
// at string literals, so they stay valid for the whole run.
constexpr std::array<Info, 10> kInfo = {{
    {"cockpit", "mac.nav.home", "gauge.with.dots.needle.67percent"},
    {"flightPath", "menu.flightPath", "point.topleft.down.to.point.bottomright.curvepath"},
    {"topics", "topics.title", "book.closed"},
    {"radio", "radio.title", "dot.radiowaves.left.and.right"},
    {"statistics", "stats.title", "chart.bar.xaxis"},
    {"logbook", "menu.logbook", "rosette"},
    {"community", "menu.community", "person.3"},
    {"schools", "schools.navCta", "mappin.and.ellipse"},
    {"shop", "menu.shop", "bag"},
    {"settings", "menu.settings", "gearshape"},
}};
}  // namespace

const std::array<MacSection, 10>& allCases() {
    static const std::array<MacSection, 10> all = {
        MacSection::cockpit,    MacSection::flightPath, MacSection::topics,    MacSection::radio,
        MacSection::statistics, MacSection::logbook,    MacSection::community, MacSection::schools,
        MacSection::shop,       MacSection::settings};
    return all;
}

std::size_t position(MacSection s) { return static_cast<std::size_t>(s); }
std::string_view rawValue(MacSection s) { return kInfo[position(s)].raw; }
std::string_view titleKey(MacSection s) { return kInfo[position(s)].titleKey; }
std::string_view symbol(MacSection s) { return kInfo[position(s)].symbol; }

std::optional<MacSection> fromRawValue(std::string_view raw) {
    // Compares exactly, including case: "flightPath" is found, "flightpath" or an empty string
    // gives nullopt.
    for (MacSection s : allCases())
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

std::optional<char> shortcut(MacSection s) {
    std::size_t p = position(s);
    // Position 0 gives '1' and 8 gives '9'; settings, at 9, would run past the digits to ':'.
    if (p > 8) return std::nullopt;
    return static_cast<char>('1' + p);
}

const std::vector<MacSectionGroup>& groups() {
    // Read from top to bottom, the groups repeat the order of allCases, so sidebar positions and
    // shortcut digits agree.
    static const std::vector<MacSectionGroup> g = {
        {std::nullopt, {MacSection::cockpit, MacSection::flightPath}},
        {"mac.nav.learn", {MacSection::topics, MacSection::radio}},
        {"mac.nav.progress", {MacSection::statistics, MacSection::logbook}},
        {"mac.nav.pilots", {MacSection::community, MacSection::schools}},
        {"settings.account", {MacSection::shop, MacSection::settings}},
    };
    return g;
}

}  // namespace brevanto::app::mac_section
