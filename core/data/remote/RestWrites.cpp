/*
 * Sends rows to a backend table as a POST on a worker thread and turns whatever goes wrong into a
 * backend error. writeRows queues the job and returns at once; writeNow builds the request, waits
 * for the reply and throws on failure, which fails the returned future.
 */
#include "core/data/remote/RestWrites.h"

#include "core/data/auth/AuthClient.h"
#include "core/data/auth/BackendErrors.h"
#include "core/util/async/WorkerPool.h"
#include "core/util/http/HttpClient.h"

namespace palomir::trainer::data::remote {

namespace {

// Identifiers of our own tables and columns: letters, digits, "_" and ",".
std::string checkedName(const std::string& s) {
    // The name goes into the URL unescaped, so a character such as "&" would change the query:
    // "a&b" throws.
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == ',';
        if (!ok) throw std::invalid_argument("Not a table or column name: " + s);
    }
    return s;
}

void writeNow(auth::SupabaseClient& client, const std::string& table, const std::string& columns, const Json& rows,
              WriteMode mode) {
    // The base address, keys and HTTP client are available only on AuthClient, so another kind of
    // client cannot write.
    auto* raw = dynamic_cast<auth::AuthClient*>(&client);
    if (!raw) throw auth::BackendError("Table writes are not available on this backend client");
    const std::string path = "/rest/v1/" + checkedName(table);
    http::HttpRequest request;
    request.method = "POST";
    request.url = raw->httpBase() + path + "?columns=" + checkedName(columns);
    request.body = dumpJson(rows);
    // With no session token, the public key takes its place as the bearer.
    const std::string token = raw->currentAccessToken().value_or(raw->publicKey());
    // Merging duplicates makes an existing row be overwritten; without it, a duplicate is an
    // error. The minimal form asks for no rows back.
    request.headers = {{"apikey", raw->publicKey()},
                       {"Authorization", "Bearer " + token},
                       {"Content-Type", "application/json"},
                       {"Prefer", mode == WriteMode::Upsert ? "resolution=merge-duplicates,return=minimal"
                                                            : "return=minimal"}};
    http::HttpResponse r;
    try {
        r = raw->http().send(request);
    } catch (const http::TransportError& e) {
        throw auth::BackendTransportError(e.what());
    } catch (const auth::BackendError&) {
        throw;
    } catch (const std::exception& e) {
        throw auth::BackendTransportError(http::describeRequest(request) + ": " + e.what());
    }
    // A redirect is not followed, so it stored nothing.
    if (r.status >= 200 && r.status < 300) return;
    std::string message = "HTTP " + std::to_string(r.status), details;
    // A body that is not JSON keeps the plain "HTTP 502" form. With message "duplicate" and
    // details "key exists" the text starts "duplicate (key exists)".
    try {
        Json j = parseJson(r.body);
        if (j.is_object()) {
            if (auto it = j.find("message"); it != j.end() && it->is_string()) message = it->get<std::string>();
            if (auto it = j.find("details"); it != j.end() && it->is_string()) details = it->get<std::string>();
        }
    } catch (...) {
    }
    if (!details.empty()) message += " (" + details + ")";
    throw auth::RestApiError(message + " [POST " + path + "]", r.status);
}

}  // namespace

async::Future<void> writeRows(std::shared_ptr<auth::SupabaseClient> client, std::string table, std::string columns,
                              Json rows, WriteMode mode, std::shared_ptr<std::atomic<bool>> skip) {
    return async::WorkerPool::shared().submit([client = std::move(client), table = std::move(table),
                                               columns = std::move(columns), rows = std::move(rows), mode,
                                               skip = std::move(skip)] {
        // Looked at once, when the job gets its turn: a request already being sent is not stopped.
        // A null flag means the job cannot be cancelled.
        if (skip && skip->load()) throw auth::BackendError("cancelled");
        writeNow(*client, table, columns, rows, mode);
    });
}

}  // namespace palomir::trainer::data::remote
