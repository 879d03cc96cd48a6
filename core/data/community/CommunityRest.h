#pragma once
// Blocking REST exchanges of the community with the backend, as the signed-in
// account. The backend client's own interface reads only; writes and error
// replies with their "hint" need the raw transport it offers, so requests go
// through that when the client has one.
#include <memory>
#include <optional>
#include <string>

#include "core/data/auth/SupabaseClient.h"
#include "core/util/Json.h"

namespace palomir::trainer::data::community {

// An error reply of the REST interface, with the members the backend sent.
// what() is the summary of the failed request ("message (details) [METHOD path]").
class RestReplyError : public auth::BackendError {
public:
    RestReplyError(int status, std::optional<std::string> message, std::optional<std::string> details,
                   std::optional<std::string> hint, const std::string& summary)
        : auth::BackendError(summary), status_(status), message_(std::move(message)),
          details_(std::move(details)), hint_(std::move(hint)) {}
    int status() const { return status_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<std::string>& details() const { return details_; }
    const std::optional<std::string>& hint() const { return hint_; }

private:
    int status_;
    std::optional<std::string> message_, details_, hint_;
};

class CommunityRest {
public:
    using Query = auth::SupabaseClient::QueryParams;

    explicit CommunityRest(std::shared_ptr<auth::SupabaseClient> client) : client_(std::move(client)) {}

    // GET rest/v1/<table>; the parsed body.
    Json select(const std::string& table, const Query& query) const;
    // POST rest/v1/<table> with a JSON array of rows; reply not read. With
    // `ignoreDuplicates` a row already there (same key) is kept and no error.
    void insert(const std::string& table, const Json& rows, const Query& query, bool ignoreDuplicates = false) const;
    // PATCH rest/v1/<table>?<filters> with one JSON object; reply not read.
    void update(const std::string& table, const Query& filters, const Json& values) const;
    // DELETE rest/v1/<table>?<filters>; reply not read.
    void remove(const std::string& table, const Query& filters) const;
    // POST rest/v1/rpc/<name>; no params: no body at all. Null for an empty reply.
    Json rpc(const std::string& name, const std::optional<Json>& params) const;

    // Every name and value percent-encoded, so none can change the request.
    static std::string encodeQuery(const Query& query);

private:
    Json send(const std::string& method, const std::string& path, const Query& query, const std::string& body,
              const char* prefer = "return=minimal") const;

    std::shared_ptr<auth::SupabaseClient> client_;
};

}  // namespace palomir::trainer::data::community
