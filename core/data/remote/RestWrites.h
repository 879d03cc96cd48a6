#pragma once
// Inserts and upserts of table rows. The backend client offers selects and
// procedure calls only, so these go out through its raw HTTP facility with
// the same key, token and error forms.
#include <atomic>
#include <memory>
#include <string>

#include "core/data/auth/SupabaseClient.h"
#include "core/util/Json.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::data::remote {

enum class WriteMode {
    Insert,  // a row whose key exists is refused
    Upsert,  // a row whose primary key exists is merged
};

// POST rest/v1/<table>?columns=<columns> with `rows` (a JSON array), no rows
// returned. Runs on the worker pool; skipped (failing with the text
// "cancelled") when `skip` is set before the request goes out. Fails with
// the client's error families (RestApiError, BackendTransportError).
async::Future<void> writeRows(std::shared_ptr<auth::SupabaseClient> client, std::string table,
                              std::string columns, Json rows, WriteMode mode,
                              std::shared_ptr<std::atomic<bool>> skip = nullptr);

}  // namespace palomir::trainer::data::remote
