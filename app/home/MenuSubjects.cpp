/*
 * Gives the subjects in home order, whole or filtered by the selected licence. The settings source
 * is process-wide state behind a mutex: setSettingsSource stores it, and the overload without
 * arguments copies it out, calls it and hands the result to the other overload.
 */
#include "app/home/MenuSubjects.h"

#include <mutex>

#include "core/domain/LicenseCatalog.h"

namespace brevanto::app {
namespace {
using palomir::trainer::domain::LicenseCatalog;

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}
MenuSubjects::SettingsSource& sourceSlot() {
    static MenuSubjects::SettingsSource s;
    return s;
}
}  // namespace

const std::vector<MenuSubjects::Subject>& MenuSubjects::all() {
    static const std::vector<Subject> order{
        Subject::AIR_LAW,     Subject::AIRCRAFT_GENERAL_KNOWLEDGE, Subject::FLIGHT_PLANNING,
        Subject::HUMAN_PERFORMANCE, Subject::METEOROLOGY,          Subject::NAVIGATION,
        Subject::OPERATIONAL_PROCEDURES, Subject::PRINCIPLES_OF_FLIGHT, Subject::COMMUNICATION,
    };
    return order;
}

std::vector<MenuSubjects::Subject> MenuSubjects::forSelectedLicense(
    const std::optional<palomir::trainer::data::AppSettings>& settings) {
    std::optional<std::string_view> license;
    if (settings) license = settings->selectedLicense;
    return LicenseCatalog::subjectsFor(license, all());
}

std::vector<MenuSubjects::Subject> MenuSubjects::forSelectedLicense() {
    SettingsSource source;
    {
        // The lock covers the copy alone: the source runs after it is released, so it may itself
        // call setSettingsSource without a deadlock.
        std::lock_guard lock(sourceMutex());
        source = sourceSlot();
    }
    return forSelectedLicense(source ? source() : std::nullopt);
}

void MenuSubjects::setSettingsSource(SettingsSource source) {
    std::lock_guard lock(sourceMutex());
    sourceSlot() = std::move(source);
}

}  // namespace brevanto::app
