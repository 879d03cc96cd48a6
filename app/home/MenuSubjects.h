#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "core/data/AppSettings.h"
#include "core/domain/Subject.h"

namespace brevanto::app {

// The home order of the nine subjects, and the subjects of the selected
// licence in that order. Every subject list of the app layer comes from here.
struct MenuSubjects {
    using Subject = palomir::trainer::domain::Subject;
    using SettingsSource = std::function<std::optional<palomir::trainer::data::AppSettings>()>;

    static const std::vector<Subject>& all();
    // The subjects the licence of `settings` offers; no record: all nine.
    static std::vector<Subject> forSelectedLicense(const std::optional<palomir::trainer::data::AppSettings>& settings);
    // The same over the installed settings source (none installed: all nine).
    static std::vector<Subject> forSelectedLicense();
    // The shell installs the settings repository's state once at start.
    static void setSettingsSource(SettingsSource source);
};

}  // namespace brevanto::app
