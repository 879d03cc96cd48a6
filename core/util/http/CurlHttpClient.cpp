#include <curl/curl.h>

#include <array>
#include <mutex>
#include <vector>

#include "core/util/http/HttpClient.h"

namespace palomir::trainer::http {

std::string describeRequest(const HttpRequest& request) {
    std::string path = request.url;
    auto scheme = path.find("://");
    if (scheme != std::string::npos) {
        auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    // The query may carry values the caller chose; leave it out.
    auto q = path.find_first_of("?#");
    if (q != std::string::npos) path.resize(q);
    return request.method + " " + path;
}

namespace {

size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Transfers share one connection cache (with the name and TLS session
// caches), so a request to a host already talked to reuses its connection:
// HTTP/1.1 keep-alive, HTTP/2 where the server offers it over TLS. Finished
// transfer handles are kept for the next request.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlOptions options) : options_(std::move(options)) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        share_ = curl_share_init();
        if (share_) {
            curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lockShare);
            curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlockShare);
            curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    }
    ~CurlHttpClient() override {
        // Handles first: each gives its connections back to the share.
        for (CURL* c : idle_) curl_easy_cleanup(c);
        if (share_) curl_share_cleanup(share_);
    }
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpResponse send(const HttpRequest& request) override {
        CURL* curl = take();
        if (!curl) throw TransportError(describeRequest(request) + ": cannot start a transfer");
        HttpResponse response;
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        // The backend wants a length on every body-carrying request, also 0.
        if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH")
            headers = curl_slist_append(headers, ("Content-Length: " + std::to_string(request.body.size())).c_str());
        headers = curl_slist_append(headers, "Expect:");
        if (share_) curl_easy_setopt(curl, CURLOPT_SHARE, share_);
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "GET") curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        else if (request.method != "DELETE" || !request.body.empty()) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caBundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.caBundle.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
        CURLcode rc = curl_easy_perform(curl);
        long status = 0, connects = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
        curl_slist_free_all(headers);
        give(curl);
        if (rc != CURLE_OK) throw TransportError(describeRequest(request) + ": " + curl_easy_strerror(rc));
        response.status = static_cast<int>(status);
        response.connectionsOpened = static_cast<int>(connects);
        return response;
    }

private:
    static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<CurlHttpClient*>(self)->lockFor(data).lock();
    }
    static void unlockShare(CURL*, curl_lock_data data, void* self) {
        static_cast<CurlHttpClient*>(self)->lockFor(data).unlock();
    }
    std::mutex& lockFor(curl_lock_data data) {
        const auto i = static_cast<std::size_t>(data);
        return shareLocks_[i < shareLocks_.size() ? i : 0];
    }

    CURL* take() {
        {
            std::lock_guard lock(idleMutex_);
            if (!idle_.empty()) {
                CURL* c = idle_.back();
                idle_.pop_back();
                return c;
            }
        }
        return curl_easy_init();
    }
    // Options are cleared; connections, caches and the handle stay for reuse.
    void give(CURL* curl) {
        curl_easy_reset(curl);
        std::lock_guard lock(idleMutex_);
        if (idle_.size() < kIdleHandles) idle_.push_back(curl);
        else curl_easy_cleanup(curl);
    }

    static constexpr std::size_t kIdleHandles = 8;
    const CurlOptions options_;
    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks_;
    std::mutex idleMutex_;
    std::vector<CURL*> idle_;
};

}  // namespace

std::shared_ptr<HttpClient> makeCurlHttpClient(CurlOptions options) {
    return std::make_shared<CurlHttpClient>(std::move(options));
}

}  // namespace palomir::trainer::http
