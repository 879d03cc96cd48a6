#pragma once
#include <cstdint>
#include <memory>

#include "core/data/auth/SupabaseClient.h"
#include "core/util/async/Future.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data::auth {

// Waits while the client's stored session is still loading, at most
// `timeoutMs`, and gives the status current then (possibly still Initializing).
async::Future<SessionStatus> sitzungGeladen(std::shared_ptr<SupabaseClient> client, std::int64_t timeoutMs,
                                            async::WorkerPool& pool = async::WorkerPool::shared());
// The same wait on the calling thread (for callers already on a worker).
SessionStatus sitzungGeladenNow(const SupabaseClient& client, std::int64_t timeoutMs);

}  // namespace palomir::trainer::data::auth
