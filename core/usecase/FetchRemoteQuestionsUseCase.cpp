/*
 * Chains four steps: read the device id, send it with the remote procedure call, turn the reply
 * into questions on the worker pool, and merge them into the repository. Each step needs the value
 * of the one before, so a failure skips the rest and reaches the final step, which turns it into
 * an empty optional.
 */
#include "core/usecase/FetchRemoteQuestionsUseCase.h"

#include "core/data/catalog/QuestionRow.h"
#include "core/usecase/Chain.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::usecase {

FetchRemoteQuestionsUseCase::FetchRemoteQuestionsUseCase(std::shared_ptr<data::auth::SupabaseClient> supabase,
                                                         std::shared_ptr<data::QuestionRepository> repository,
                                                         std::shared_ptr<data::SettingsRepository> settings)
    : parts_(std::make_shared<const Parts>(Parts{std::move(supabase), std::move(repository), std::move(settings)})) {}

async::Future<std::optional<std::int32_t>> FetchRemoteQuestionsUseCase::invoke() {
    auto body = chain::then(parts_->settings->deviceId(), [parts = parts_](const std::string& deviceId) {
        Json params = Json::object();
        params["p_device_id"] = deviceId;
        return parts->supabase->rpc(PROCEDURE, std::move(params));
    });
    auto mapped = chain::then(body, [](const Json& reply) {
        // The task takes its own copy of the reply, because it may run after this callback has
        // returned.
        return async::WorkerPool::shared().submit([reply] {
            std::vector<domain::Question> out;
            for (const auto& row : data::QuestionRow::listFromJson(reply))
                if (auto q = row.toQuestion()) out.push_back(std::move(*q));
            return out;
        });
    });
    auto merged = chain::then(mapped, [parts = parts_](const std::vector<domain::Question>& qs) {
        const auto n = static_cast<std::int32_t>(qs.size());
        // With no usable row the repository is not called, and the 0 stays distinct from the empty
        // optional of a failure.
        if (qs.empty()) return async::readyFuture<std::int32_t>(0);
        return chain::then(parts->repository->mergeRemoteCatalog(qs), [n] { return n; });
    });
    auto result = chain::always(merged, [](const async::Outcome<std::int32_t>& o) -> std::optional<std::int32_t> {
        if (!o.ok()) return std::nullopt;
        return o.value();
    });
    return chain::keeping(std::move(result), parts_);
}

}  // namespace palomir::trainer::usecase
