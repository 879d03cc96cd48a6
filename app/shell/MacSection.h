#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace brevanto::app {

// The ten sidebar sections, in sidebar, menu and shortcut order.
enum class MacSection { cockpit, flightPath, topics, radio, statistics, logbook, community, schools, shop, settings };

struct MacSectionGroup {
    std::optional<std::string_view> titleKey;
    std::vector<MacSection> sections;
};

namespace mac_section {
const std::array<MacSection, 10>& allCases();
std::size_t position(MacSection s);
std::string_view rawValue(MacSection s);  // also its id
std::optional<MacSection> fromRawValue(std::string_view raw);
std::string_view titleKey(MacSection s);
std::string_view symbol(MacSection s);  // name of the system symbol the mac build shows
// "1" to "9" for the first nine sections; none after that.
std::optional<char> shortcut(MacSection s);
const std::vector<MacSectionGroup>& groups();
}  // namespace mac_section

}  // namespace brevanto::app

template <>
struct std::hash<brevanto::app::MacSection> {
    std::size_t operator()(brevanto::app::MacSection s) const noexcept {
        return std::hash<std::string_view>{}(brevanto::app::mac_section::rawValue(s));
    }
};
