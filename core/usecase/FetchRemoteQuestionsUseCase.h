#pragma once
// Merges the backend's full catalogue into the stored one. Invalid rows are
// skipped; any other failure leaves the catalogue as it was.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/data/QuestionRepository.h"
#include "core/data/SettingsRepository.h"
#include "core/data/auth/SupabaseClient.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

class FetchRemoteQuestionsUseCase {
public:
    static constexpr const char* PROCEDURE = "fetch_full_catalog";

    FetchRemoteQuestionsUseCase(std::shared_ptr<data::auth::SupabaseClient> supabase,
                                std::shared_ptr<data::QuestionRepository> repository,
                                std::shared_ptr<data::SettingsRepository> settings);

    // The number of questions merged, 0 when no row was usable, none when the
    // fetch or the merge failed. Never fails.
    async::Future<std::optional<std::int32_t>> invoke();

private:
    // What a fetch works on; the fetch holds it until it completes.
    struct Parts {
        std::shared_ptr<data::auth::SupabaseClient> supabase;
        std::shared_ptr<data::QuestionRepository> repository;
        std::shared_ptr<data::SettingsRepository> settings;
    };
    std::shared_ptr<const Parts> parts_;
};

}  // namespace palomir::trainer::usecase
