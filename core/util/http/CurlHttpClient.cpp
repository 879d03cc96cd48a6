// libcurl and its TLS and protocol libraries (some twenty) are loaded with
// the first request, not at program start: the program often runs offline.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <set>
#include <string>
#include <type_traits>
#include <mutex>
#include <vector>

#include "core/util/http/HttpClient.h"

namespace palomir::trainer::http {

std::string describeRequest(const HttpRequest& request) {
    // A GET for scheme, host and /a/b?x=1 becomes "GET /a/b": the host goes first, then everything
    // from the query or fragment on. A url with nothing after the host gives "/".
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

// The functions used here, resolved from the loaded library.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_share_init) share_init;
    decltype(&::curl_share_setopt) share_setopt;
    decltype(&::curl_share_cleanup) share_cleanup;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    std::string missing;  // why the library is not usable; empty when it is
};

// The static initialiser runs once even when several threads arrive together. A failed load is
// remembered too, so it is not tried again in this process.
const CurlApi& curlApi() {
    // Never unloaded: transfers may still run while the process exits.
    static const CurlApi api = [] {
        CurlApi a{};
        // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a transfer;
        // RTLD_LOCAL keeps the library's symbols from serving later loads.
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            a.missing = e ? e : "libcurl.so.4 not found";
            return a;
        }
        // Casts the looked-up address to the type of the field it fills. Only the first absent
        // name is kept for the error text.
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn && a.missing.empty()) a.missing = std::string("libcurl has no ") + name;
        };
        get(a.global_init, "curl_global_init");
        get(a.share_init, "curl_share_init");
        get(a.share_setopt, "curl_share_setopt");
        get(a.share_cleanup, "curl_share_cleanup");
        get(a.easy_init, "curl_easy_init");
        get(a.easy_setopt, "curl_easy_setopt");
        get(a.easy_perform, "curl_easy_perform");
        get(a.easy_getinfo, "curl_easy_getinfo");
        get(a.easy_reset, "curl_easy_reset");
        get(a.easy_cleanup, "curl_easy_cleanup");
        get(a.easy_strerror, "curl_easy_strerror");
        get(a.slist_append, "curl_slist_append");
        get(a.slist_free_all, "curl_slist_free_all");
        // Runs inside the one-time initialiser, so global setup is complete before a caller can
        // create a share or a transfer handle.
        if (a.missing.empty()) a.global_init(CURL_GLOBAL_DEFAULT);
        return a;
    }();
    return api;
}

// The body so far, up to its bound; a write past it stops the transfer.
struct Collected {
    std::string& body;
    std::size_t max;
    bool over = false;
};

size_t collect(char* data, size_t size, size_t n, void* out) {
    auto& c = *static_cast<Collected*>(out);
    // The body never exceeds max, so the subtraction cannot wrap. With max 10 and 8 bytes held, a
    // chunk of 2 is taken and one of 3 refused whole. Returning fewer bytes than offered makes
    // libcurl end the transfer with a write error; the flag tells send() why.
    if (size * n > c.max - c.body.size()) {
        c.over = true;
        return 0;
    }
    c.body.append(data, size * n);
    return size * n;
}

std::string mebibytes(std::size_t bytes) {
    // The default bound of 1 << 30 reads "1024 MiB"; 1500 is no whole multiple and reads "1500
    // bytes".
    if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Transfers share one connection cache (with the name and TLS session
// caches), so a request to a host already talked to reuses its connection:
// HTTP/1.1 keep-alive, HTTP/2 where the server offers it over TLS. Finished
// transfer handles are kept for the next request.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlOptions options) : options_(std::move(options)) {}
    ~CurlHttpClient() override {
        // Without a successful start the function table is absent or incomplete, and there is
        // nothing to free.
        if (!started_) return;
        // Handles first: each gives its connections back to the share.
        for (CURL* c : idle_) curl_->easy_cleanup(c);
        if (share_) curl_->share_cleanup(share_);
    }
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpResponse send(const HttpRequest& request) override {
        if (aborted_) throw TransportError(describeRequest(request) + ": the program is ending");
        start(request);
        CURL* curl = take();
        if (!curl) throw TransportError(describeRequest(request) + ": cannot start a transfer");
        HttpResponse response;
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers)
            headers = curl_->slist_append(headers, (name + ": " + value).c_str());
        // The backend wants a length on every body-carrying request, also 0.
        if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH")
            headers = curl_->slist_append(headers, ("Content-Length: " + std::to_string(request.body.size())).c_str());
        // A name with no value removes the header libcurl may add itself for larger bodies, and
        // with it the wait for an interim 100 reply.
        headers = curl_->slist_append(headers, "Expect:");
        if (share_) curl_->easy_setopt(curl, CURLOPT_SHARE, share_);
        curl_->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        // This replaces only the method word sent. Whether a body goes along is decided by the
        // options below; a DELETE without a body sets neither of them.
        curl_->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "GET") curl_->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        else if (request.method != "DELETE" || !request.body.empty()) {
            // libcurl keeps this pointer without copying. That holds because the call blocks and
            // the request outlives it. The explicit size lets the body contain zero bytes.
            curl_->easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        curl_->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // Bounds the whole transfer, connecting included; libcurl takes zero as no limit.
        curl_->easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
        curl_->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
        // Keeps libcurl from using signals for time-outs, which would not suit requests sent from
        // several threads.
        curl_->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate match the host name in the url.
        curl_->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caBundle.empty()) curl_->easy_setopt(curl, CURLOPT_CAINFO, options_.caBundle.c_str());
        curl_->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect comes back to the caller as an ordinary reply with its 3xx status.
        curl_->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_->easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_->easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_->easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        // Writes go straight into the response. This object must live until give() has cleared the
        // handle's pointer to it.
        Collected collected{response.body, options_.maxReplyBytes};
        curl_->easy_setopt(curl, CURLOPT_WRITEDATA, &collected);
        // Every socket is known, so that abortAll can end a transfer that
        // waits on a silent peer at once.
        curl_->easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_->easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
        curl_->easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
        curl_->easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
        // Progress calls are off by default; without this line stopWhenAborted would not be
        // called.
        curl_->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopWhenAborted);
        curl_->easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        CURLcode rc = curl_->easy_perform(curl);
        long status = 0, connects = 0;
        // Read before give(), after which another thread may already be using the handle.
        curl_->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_->easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
        // The handle refers to this list without copying it, so it can be freed only once the
        // transfer is over.
        curl_->slist_free_all(headers);
        give(curl);
        // An abort or an oversized reply also surfaces as a libcurl error code, so both are told
        // apart before the general text. A transfer that completed despite an abort still returns
        // its reply.
        if (rc != CURLE_OK && aborted_) throw TransportError(describeRequest(request) + ": the program is ending");
        if (collected.over)
            throw TransportError(describeRequest(request) + ": reply larger than " + mebibytes(options_.maxReplyBytes));
        if (rc != CURLE_OK) throw TransportError(describeRequest(request) + ": " + curl_->easy_strerror(rc));
        response.status = static_cast<int>(status);
        response.connectionsOpened = static_cast<int>(connects);
        return response;
    }

    void abortAll() override {
        // Set before the lock is taken: openSocket checks the flag under the same lock, so a
        // socket is either in the set for the loop below or not opened at all.
        aborted_ = true;
        // A transfer blocked in poll wakes up on its shut socket now, not at
        // its next progress call.
        std::lock_guard lock(socketsMutex_);
        // Shut down but not closed: the descriptor still belongs to libcurl, which closes it
        // through closeSocket.
        for (curl_socket_t fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }

private:
    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address) {
        auto* me = static_cast<CurlHttpClient*>(self);
        std::lock_guard lock(me->socketsMutex_);
        if (me->aborted_) return CURL_SOCKET_BAD;
        // SOCK_CLOEXEC keeps the connection from leaking into programs the process executes.
        const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd != CURL_SOCKET_BAD) me->sockets_.insert(fd);
        return fd;
    }
    static int closeSocket(void* self, curl_socket_t fd) {
        auto* me = static_cast<CurlHttpClient*>(self);
        {
            std::lock_guard lock(me->socketsMutex_);
            // Removed before the close, because the system may hand the same number out again at
            // once. Otherwise abortAll could shut an unrelated descriptor, or this erase could
            // drop a newly opened socket.
            me->sockets_.erase(fd);
        }
        return ::close(fd);
    }
    static int stopWhenAborted(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // A non-zero result makes libcurl end the transfer.
        return static_cast<CurlHttpClient*>(self)->aborted_ ? 1 : 0;
    }

    // The library and the share, with the first request.
    void start(const HttpRequest& request) {
        std::call_once(startOnce_, [this] {
            curl_ = &curlApi();
            // Returning normally uses up the once flag with started_ still false, so later
            // requests fail with the same reason.
            if (!curl_->missing.empty()) return;
            share_ = curl_->share_init();
            // Without a share, requests still work, each handle keeping its own caches.
            if (share_) {
                curl_->share_setopt(share_, CURLSHOPT_LOCKFUNC, lockShare);
                curl_->share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlockShare);
                curl_->share_setopt(share_, CURLSHOPT_USERDATA, this);
                curl_->share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
                curl_->share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
                curl_->share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            }
            started_ = true;
        });
        if (!started_) throw TransportError(describeRequest(request) + ": " + curl_->missing);
    }

    static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        // The access mode is ignored: readers lock exclusively too. Lock and unlock pick the mutex
        // by data kind, so holding the connection cache does not block name lookups.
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
        // Created outside the lock; a null result is reported by send().
        return curl_->easy_init();
    }
    // Options are cleared; connections, caches and the handle stay for reuse.
    void give(CURL* curl) {
        // Clears the pointers to the finished request's headers, body and buffers before another
        // thread can take the handle.
        curl_->easy_reset(curl);
        std::lock_guard lock(idleMutex_);
        // This limits the handles kept, not the requests under way: if nine finish together, eight
        // are kept and the ninth is freed.
        if (idle_.size() < kIdleHandles) idle_.push_back(curl);
        else curl_->easy_cleanup(curl);
    }

    static constexpr std::size_t kIdleHandles = 8;
    const CurlOptions options_;
    const CurlApi* curl_ = nullptr;  // with the first request
    std::once_flag startOnce_;
    bool started_ = false;
    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks_;
    std::mutex idleMutex_;
    std::vector<CURL*> idle_;
    // Atomic because send() and the progress callback read it without a lock. It is not cleared
    // again, so an aborted client stays unusable.
    std::atomic<bool> aborted_{false};
    std::mutex socketsMutex_;
    std::set<curl_socket_t> sockets_;
};

}  // namespace

std::shared_ptr<HttpClient> makeCurlHttpClient(CurlOptions options) {
    return std::make_shared<CurlHttpClient>(std::move(options));
}

}  // namespace palomir::trainer::http
