#pragma once
// A small blocking HTTP interface, so the account layer can be tested with a
// fake transport. Error texts never hold bodies, headers or tokens.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace palomir::trainer::http {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout{10000};
};

struct HttpResponse {
    int status = 0;
    std::string body;
};

// No reply at all: no connection, time-out, TLS failure. The text names the
// method and path and the transport's own cause.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Blocks until a reply arrives (any status) or throws TransportError.
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

// libcurl; TLS peer and host verification stay on.
std::shared_ptr<HttpClient> makeCurlHttpClient();

// "POST /auth/v1/token": the method and the path without query, for error texts.
std::string describeRequest(const HttpRequest& request);

}  // namespace palomir::trainer::http
