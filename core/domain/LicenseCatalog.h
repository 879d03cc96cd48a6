#pragma once
// Licence codes a student can choose, and which subjects a radio certificate
// covers. A code in neither list, like no licence, behaves as a pilot licence.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/domain/Subject.h"

namespace palomir::trainer::domain {

struct LicenseCatalog {
    static constexpr std::array<std::string_view, 6> PILOT{"PPL_A", "PPL_H", "SPL",
                                                           "BPLG",  "BPLH",  "GPL"};
    static constexpr std::array<std::string_view, 3> RADIO{"BZF_II", "BZF_I", "AZF"};
    static constexpr std::array<Subject, 1> RADIO_SUBJECTS{Subject::COMMUNICATION};

    static bool isRadio(std::optional<std::string_view> license);
    static bool supports(std::optional<std::string_view> license, Subject subject);
    // The subjects of `order` the licence supports, in the order given.
    static std::vector<Subject> subjectsFor(std::optional<std::string_view> license,
                                            const std::vector<Subject>& order);
};

}  // namespace palomir::trainer::domain
