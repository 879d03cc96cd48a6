#pragma once
// A small blocking HTTP interface, so the account layer can be tested with a
// fake transport. Error texts never hold bodies, headers or tokens.
#include <chrono>
#include <cstddef>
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
    // Connections opened to carry this request; 0 when a kept one did.
    int connectionsOpened = 0;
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
    // The program is ending: requests under way fail at once with a
    // TransportError instead of waiting out their time-out, and later ones
    // fail without being sent.
    virtual void abortAll() {}
};

struct CurlOptions {
    // PEM file of the certificate authorities to trust instead of the
    // system's (a private or test backend); empty: the system's store.
    std::string caBundle;
    // A reply body past this many bytes ends the transfer with a
    // TransportError: a server sending without end would otherwise fill
    // memory until the time-out (gigabytes within seconds on a fast link).
    // The largest reply, the whole catalogue, stays far below it even at
    // 30,000 questions in seven languages.
    std::size_t maxReplyBytes = std::size_t{1} << 30;
};

// libcurl; TLS peer and host verification stay on, whatever the options.
std::shared_ptr<HttpClient> makeCurlHttpClient(CurlOptions options = {});

// "POST /auth/v1/token": the method and the path without query, for error texts.
std::string describeRequest(const HttpRequest& request);

}  // namespace palomir::trainer::http
