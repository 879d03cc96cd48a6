/*
 * Decides which subjects a licence covers by looking only at the radio list: isRadio classifies
 * the code, supports applies the restriction and subjectsFor filters with it.
 */
#include "core/domain/LicenseCatalog.h"

#include <algorithm>

namespace palomir::trainer::domain {

bool LicenseCatalog::isRadio(std::optional<std::string_view> license) {
    if (!license) return false;
    return std::find(RADIO.begin(), RADIO.end(), *license) != RADIO.end();
}

bool LicenseCatalog::supports(std::optional<std::string_view> license, Subject subject) {
    // Anything that is not a radio code supports every subject, while "AZF" passes only
    // COMMUNICATION.
    if (!isRadio(license)) return true;
    return std::find(RADIO_SUBJECTS.begin(), RADIO_SUBJECTS.end(), subject) != RADIO_SUBJECTS.end();
}

std::vector<Subject> LicenseCatalog::subjectsFor(std::optional<std::string_view> license,
                                                 const std::vector<Subject>& order) {
    std::vector<Subject> out;
    for (Subject s : order)
        if (supports(license, s)) out.push_back(s);
    return out;
}

}  // namespace palomir::trainer::domain
