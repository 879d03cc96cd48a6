#include "backend/gateway/BoundedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace brevanto::backend {
namespace {

using Clock = std::chrono::steady_clock;

// Set by a handler on the connection's own thread: the reply it is writing
// ends the connection.
thread_local bool closeRequested = false;

class Connection;
// The connection this worker serves a request of, whose reply the logger
// sends before it writes its line.
thread_local Connection* serving = nullptr;

std::string lowerTrimmed(std::string_view s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t");
  std::string out(s.substr(b, e - b + 1));
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

int millis(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

// Waits for `events` on `fd` up to `ms`; true when it came.
bool waitFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, ms);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return false;
  }
}

std::string address(const sockaddr_storage& a, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  port = 0;
  if (a.ss_family == AF_INET) {
    auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (a.ss_family == AF_INET6) {
    auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  return text;
}

// A connection's two ends, asked of the kernel once, not at every request.
struct Addresses {
  std::string remote, local;
  int remotePort = -1, localPort = -1;
};

// One accepted connection, plain or TLS, on a non-blocking socket: every
// wait is bounded by the server's time-outs. While a request head is read,
// each byte handed to the library is counted against the limits; past one,
// reads and writes fail so the library gives up, and the loop answers.
class Connection final : public httplib::Stream {
 public:
  // `early`: bytes the lobby read already; `deadline`: when the request
  // that begins with them must be in.
  Connection(socket_t sock, SSL* ssl, int readMs, int writeMs, const HeadLimits& limits, std::string early,
             Clock::time_point deadline, Addresses& addresses)
      : sock_(sock), ssl_(ssl), readMs_(readMs), writeMs_(writeMs), limits_(limits), early_(std::move(early)),
        deadline_(deadline), addresses_(addresses) {}

  int refusal() const { return refusal_; }

  // A new request head starts with the next byte.
  void startRequest() {
    inHead_ = true;
    firstLine_ = true;
    lineBytes_ = headBytes_ = 0;
    line_.clear();
    framingBad_ = false;
    lengths_ = codings_ = 0;
    scanned_ = ready_ = off_;
    headEnd_ = refuseAt_ = kNone;
  }

  void setDeadline(Clock::time_point t) { deadline_ = t; }

  // Bytes of a next request already here, read but not handed on.
  bool buffered() const { return off_ < len_ || earlyOff_ < early_.size() || (ssl_ && SSL_pending(ssl_) > 0); }
  std::string takeBuffered() {
    std::string out(buf_.data() + off_, len_ - off_);
    out.append(early_, earlyOff_);
    off_ = len_ = earlyOff_ = ready_ = 0;
    early_.clear();
    return out;
  }

  bool is_readable() const override {
    // A reply held back (a 100 Continue) goes before the wait for more.
    if (!out_.empty() && !const_cast<Connection*>(this)->flush()) return false;
    return buffered() || waitFor(sock_, POLLIN, readWait());
  }
  bool is_writable() const override { return out_.size() < kOutCap || waitFor(sock_, POLLOUT, writeMs_); }

  ssize_t read(char* ptr, size_t size) override {
    // The library reads a request head a byte at a time: bytes counted
    // already, with no reply waiting to go out, are handed on at once.
    if (size == 1 && off_ < ready_) {
      *ptr = buf_[off_++];
      return 1;
    }
    return readChecked(ptr, size);
  }

  // Out of line, so the per-byte path above saves no registers.
  __attribute__((noinline)) ssize_t readChecked(char* ptr, size_t size) {
    if (refusal_) return -1;
    if (size == 0) return 0;
    // The head ended at the last byte handed on; what follows is no head's,
    // in this block or the next.
    if (inHead_ && off_ == headEnd_) inHead_ = false;
    if (!out_.empty() && !flush()) return -1;
    if (off_ == len_) {
      ssize_t n = fill();
      if (n <= 0) return n;
    }
    size_t stop = len_;
    if (inHead_) {
      // The head's bytes are counted ahead of the library, and a refusal
      // comes when it reaches the byte that passed a limit.
      if (off_ == scanned_ && refuseAt_ == kNone) scanHead();
      if (off_ == refuseAt_) {
        refusal_ = refuseStatus_;
        return -1;
      }
      stop = refuseAt_ != kNone ? refuseAt_ : headEnd_ != kNone ? headEnd_ : scanned_;
    }
    ready_ = stop;
    size_t n = std::min(size, stop - off_);
    std::memcpy(ptr, buf_.data() + off_, n);
    off_ += n;
    return static_cast<ssize_t>(n);
  }

  // The library writes a reply's head and its body apart: both are kept
  // until the reply is done (or past kOutCap), so they leave in one segment
  // and the client wakes once.
  ssize_t write(const char* ptr, size_t size) override {
    if (refusal_ || failed_) return -1;
    ready_ = 0;  // a read sends this first
    out_.append(ptr, size);
    if (out_.size() >= kOutCap && !flush()) return -1;
    return static_cast<ssize_t>(size);
  }

  // Sends what write() kept; false when the peer is gone.
  bool flush() {
    if (failed_) return false;
    bool ok = sendAll(out_);
    out_.clear();
    if (out_.capacity() > 2 * kOutCap) std::string().swap(out_);
    failed_ = !ok;
    return ok;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    if (addresses_.remotePort < 0) {
      sockaddr_storage a{};
      socklen_t len = sizeof a;
      if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
      addresses_.remote = address(a, addresses_.remotePort);
    }
    ip = addresses_.remote;
    port = addresses_.remotePort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    if (addresses_.localPort < 0) {
      sockaddr_storage a{};
      socklen_t len = sizeof a;
      if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
      addresses_.local = address(a, addresses_.localPort);
    }
    ip = addresses_.local;
    port = addresses_.localPort;
  }
  socket_t socket() const override { return sock_; }

  // Writes all of `data` past any refusal; false when the peer is gone.
  bool sendAll(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = send(data.data() + done, data.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Ends our side and reads what the peer still sends for a short while, so
  // the reply is not lost to a reset from unread input.
  void lingerClose() {
    flush();
    if (ssl_) SSL_shutdown(ssl_);
    ::shutdown(sock_, SHUT_WR);
    auto end = Clock::now() + std::chrono::milliseconds(1000);
    size_t drained = 0;
    char sink[4096];
    while (drained < (1u << 20)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 || !waitFor(sock_, POLLIN, static_cast<int>(left))) break;
      ssize_t n = ::recv(sock_, sink, sizeof sink, 0);
      if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) break;
      if (n > 0) drained += static_cast<size_t>(n);
    }
  }

 private:
  // Counts the unread bytes from scanned_ on as the head's, a line at a
  // time, up to where the head ends or the byte that passes a limit.
  void scanHead() {
    size_t i = scanned_;
    while (i < len_) {
      const char* p = buf_.data() + i;
      const auto* nl = static_cast<const char*>(std::memchr(p, '\n', len_ - i));
      const size_t text = nl ? static_cast<size_t>(nl - p) : len_ - i;  // bytes before the line end
      // The first of them that would pass the line's limit (the line end
      // still to come would) or the head's.
      const size_t lineLimit = firstLine_ ? limits_.requestLine : limits_.headerLine;
      const size_t lineCut = lineBytes_ + 1 >= lineLimit ? 0 : lineLimit - lineBytes_ - 1;
      const size_t headCut = headBytes_ >= limits_.head ? 0 : limits_.head - headBytes_;
      if (std::min(lineCut, headCut) < text) {
        refuseAt_ = i += std::min(lineCut, headCut);
        refuseStatus_ = lineCut <= headCut && firstLine_ ? 414 : 431;
        break;
      }
      if (!firstLine_) line_.append(p, text);
      lineBytes_ += text;
      headBytes_ += text;
      i += text;
      if (!nl) break;
      ++lineBytes_;
      ++headBytes_;
      bool ended = false;
      if (firstLine_) {
        firstLine_ = false;
      } else if (lineBytes_ <= 2) {  // "\n" or "\r\n"
        ended = true;
        if (!framingSound()) {
          refuseAt_ = i;
          refuseStatus_ = 400;
          break;
        }
      } else {
        line_ += '\n';
        noteHeader();
      }
      line_.clear();
      lineBytes_ = 0;
      if (headBytes_ > limits_.head) {
        refuseAt_ = i;
        refuseStatus_ = 431;
        break;
      }
      ++i;
      if (ended) {
        headEnd_ = i;
        break;
      }
    }
    scanned_ = i;
  }

  // How the body is framed, as RFC 9112 has a server check it: a length
  // given twice, signed or not a number, a transfer coding other than
  // chunked, or a length beside one, would let the two sides of a proxy
  // disagree on where this request ends and the next begins.
  void noteHeader() {
    std::string_view l(line_);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
    auto colon = l.find(':');
    if (l.empty() || l.front() == ' ' || l.front() == '\t' || colon == std::string_view::npos || colon == 0 ||
        l[colon - 1] == ' ' || l[colon - 1] == '\t') {
      // A folded line or a name with white space before its colon.
      framingBad_ = true;
      return;
    }
    std::string name = lowerTrimmed(l.substr(0, colon));
    // Only the framing headers' values matter here (a token's is long).
    if (name == "content-length") {
      ++lengths_;
      std::string value = lowerTrimmed(l.substr(colon + 1));
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) framingBad_ = true;
    } else if (name == "transfer-encoding") {
      ++codings_;
      if (lowerTrimmed(l.substr(colon + 1)) != "chunked") framingBad_ = true;
    }
  }

  bool framingSound() const { return !framingBad_ && lengths_ <= 1 && codings_ <= 1 && !(lengths_ && codings_); }

  // The read time-out, cut short by the request's deadline.
  int readWait() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, readMs_));
  }

  ssize_t fill() {
    off_ = len_ = scanned_ = ready_ = 0;
    if (earlyOff_ < early_.size()) {
      len_ = std::min(buf_.size(), early_.size() - earlyOff_);
      std::memcpy(buf_.data(), early_.data() + earlyOff_, len_);
      earlyOff_ += len_;
      return static_cast<ssize_t>(len_);
    }
    for (;;) {
      ssize_t n;
      short want = POLLIN;
      if (ssl_) {
        ERR_clear_error();
        int r = SSL_read(ssl_, buf_.data(), static_cast<int>(buf_.size()));
        if (r > 0) {
          n = r;
        } else {
          int e = SSL_get_error(ssl_, r);
          if (e == SSL_ERROR_ZERO_RETURN) return 0;
          if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return -1;
          if (e == SSL_ERROR_WANT_WRITE) want = POLLOUT;
          n = -2;
        }
      } else {
        n = ::recv(sock_, buf_.data(), buf_.size(), 0);
        if (n == 0) return 0;
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
          n = -2;
        }
      }
      if (n > 0) {
        len_ = static_cast<size_t>(n);
        return n;
      }
      int wait = want == POLLIN ? readWait() : writeMs_;
      if (wait <= 0 || !waitFor(sock_, want, wait)) return -1;
    }
  }

  ssize_t send(const char* ptr, size_t size) {
    for (;;) {
      short want = POLLOUT;
      if (ssl_) {
        ERR_clear_error();
        int r = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1u << 30)));
        if (r > 0) return r;
        int e = SSL_get_error(ssl_, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return -1;
        if (e == SSL_ERROR_WANT_READ) want = POLLIN;
      } else {
        ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      }
      if (!waitFor(sock_, want, writeMs_)) return -1;
    }
  }

  static constexpr size_t kOutCap = 64 * 1024;

  socket_t sock_;
  SSL* ssl_;
  int readMs_, writeMs_;
  std::string out_;  // reply bytes not sent yet
  bool failed_ = false;
  const HeadLimits& limits_;
  std::array<char, 4096> buf_{};
  size_t off_ = 0, len_ = 0;
  std::string early_;
  size_t earlyOff_ = 0;
  Clock::time_point deadline_;
  bool inHead_ = false, firstLine_ = true;
  size_t lineBytes_ = 0, headBytes_ = 0;
  static constexpr size_t kNone = ~size_t{0};
  // In buf_: where the count of head bytes stands, one past the head's last
  // byte, and the byte the head is refused at (kNone: not seen yet).
  size_t scanned_ = 0, headEnd_ = kNone, refuseAt_ = kNone;
  int refuseStatus_ = 0;
  size_t ready_ = 0;  // bytes before this go to the library unchecked
  std::string line_;  // the header line being read
  bool framingBad_ = false;
  int lengths_ = 0, codings_ = 0;
  int refusal_ = 0;
  Addresses& addresses_;
};

// A reply the loop writes itself, and then closes the connection.
std::string refusalReply(int status) {
  struct Text {
    int status;
    const char* reason;
    const char* message;
  };
  static const Text texts[] = {
      {400, "Bad Request", "ambiguous or unsupported message framing"},
      {408, "Request Timeout", "the request took too long to arrive"},
      {414, "URI Too Long", "request line too long"},
      {431, "Request Header Fields Too Large", "request header fields too large"},
      {503, "Service Unavailable", "too many connections from this address"},
  };
  const Text* t = &texts[0];
  for (const auto& x : texts)
    if (x.status == status) t = &x;
  std::string body = std::string("{\"code\":") + std::to_string(status) + ",\"message\":\"" + t->message +
                     "\",\"msg\":\"" + t->message + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + t->reason +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

int selectHttp11(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in, unsigned int inlen,
                 void*) {
  static const unsigned char http11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
  unsigned char* chosen = nullptr;
  if (SSL_select_next_proto(&chosen, outlen, http11, sizeof http11, in, inlen) != OPENSSL_NPN_NEGOTIATED)
    return SSL_TLSEXT_ERR_NOACK;
  *out = chosen;
  return SSL_TLSEXT_ERR_OK;
}

std::string sslError() {
  unsigned long e = ERR_get_error();
  char text[256] = {};
  if (e) ERR_error_string_n(e, text, sizeof text);
  return e ? text : "unknown error";
}

}  // namespace

void BoundedServer::closeAfterReply() { closeRequested = true; }

void BoundedServer::sendReply() {
  if (serving) serving->flush();
}

void BoundedServer::useTls(const std::string& certChainFile, const std::string& keyFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("tls: cannot make a TLS context: " + sslError());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_use_certificate_chain_file(ctx, certChainFile.c_str()) != 1) {
    std::string why = sslError();
    SSL_CTX_free(ctx);
    throw std::runtime_error("tls: cannot use certificate " + certChainFile + ": " + why);
  }
  if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    std::string why = sslError();
    SSL_CTX_free(ctx);
    throw std::runtime_error("tls: cannot use key " + keyFile + ": " + why);
  }
  // Only HTTP/1.1 is spoken; say so to a client that offers h2 too.
  SSL_CTX_set_alpn_select_cb(ctx, selectHttp11, nullptr);
  if (ctx_) SSL_CTX_free(ctx_);
  ctx_ = ctx;
}

// A connection while no worker has it: new, between requests, or while its
// request head arrives.
struct BoundedServer::Client {
  socket_t sock = INVALID_SOCKET;
  SSL* ssl = nullptr;
  std::string peer;
  Addresses addresses;
  bool handshaken = false;
  bool wantWrite = false;
  bool idle = true;  // no byte of a next request yet
  // Its socket is in the lobby's epoll set: armed while it waits there,
  // disarmed (one-shot) since its last event. Closing the socket takes it out.
  bool registered = false;
  Clock::time_point deadline;
  std::string in;
  // Where the scan of `in` for the end of the head stands.
  size_t scanned = 0, lineStart = 0;
  bool firstLine = true;
  size_t requestsLeft = 0;
};

// The lobby: one thread that waits on every waiting connection (epoll), so
// a client that sends its head a byte at a time costs no worker. A
// connection goes to a worker once its head is in whole (or is bound to be
// refused), and comes back when its request is served: the worker adds it
// to the wait set itself, without waking the lobby.
class BoundedServer::Lobby {
 public:
  explicit Lobby(BoundedServer& server) : server_(server) {
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;  // client ids start at 1
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    thread_ = std::thread([this] { run(); });
    for (size_t i = 0; i < std::max<size_t>(server.workers_, 1); ++i) workers_.emplace_back([this] { work(); });
  }
  ~Lobby() {
    {
      std::lock_guard lock(queueMutex_);
      stopping_ = true;
    }
    poke();
    ready_.notify_all();
    thread_.join();
    for (auto& w : workers_) w.join();
    for (auto& [id, c] : waiting_) drop(c);
    for (auto& c : queue_) drop(c);
    if (wake_ >= 0) ::close(wake_);
    if (epoll_ >= 0) ::close(epoll_);
  }

  // False when the peer has its share of connections already.
  bool admit(const std::string& peer) {
    std::lock_guard lock(peerMutex_);
    auto& n = perPeer_[peer];
    if (n >= server_.maxConnectionsPerPeer) return false;
    ++n;
    return true;
  }

  void wait(Client c) {
    bool sooner;
    {
      std::lock_guard lock(waitMutex_);
      const std::uint64_t id = nextId_++;
      Client& in = waiting_.emplace(id, std::move(c)).first->second;
      if (arm(in, id, in.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD)) in.registered = true;
      else in.deadline = Clock::time_point{};  // dropped at once
      sooner = in.deadline < sweepAt_;
    }
    // Only a deadline before the lobby's next look needs it awake.
    if (sooner) poke();
  }

  void drop(Client& c) {
    if (c.ssl) SSL_free(c.ssl);
    if (c.sock != INVALID_SOCKET) {
      ::shutdown(c.sock, SHUT_RDWR);
      ::close(c.sock);
    }
    c.ssl = nullptr;
    c.sock = INVALID_SOCKET;
    std::lock_guard lock(peerMutex_);
    auto it = perPeer_.find(c.peer);
    if (it != perPeer_.end() && --it->second == 0) perPeer_.erase(it);
  }

 private:
  void poke() {
    uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  }

  enum class Step { Wait, Serve, Drop };

  // Reads what the client has sent; Serve once the head is in.
  Step progress(Client& c) {
    if (c.ssl && !c.handshaken) {
      ERR_clear_error();
      int r = SSL_accept(c.ssl);
      if (r != 1) {
        int e = SSL_get_error(c.ssl, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return Step::Drop;
        c.wantWrite = e == SSL_ERROR_WANT_WRITE;
        return Step::Wait;
      }
      c.handshaken = true;
      c.wantWrite = false;
    }
    char buf[16384];
    for (;;) {
      ssize_t n;
      if (c.ssl) {
        ERR_clear_error();
        int r = SSL_read(c.ssl, buf, sizeof buf);
        if (r > 0) {
          n = r;
        } else {
          int e = SSL_get_error(c.ssl, r);
          if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            c.wantWrite = e == SSL_ERROR_WANT_WRITE;
            return Step::Wait;
          }
          return Step::Drop;
        }
      } else {
        n = ::recv(c.sock, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::Wait;
        if (n <= 0) return Step::Drop;
      }
      if (c.idle) {
        // The whole head and body of this request must be in by then.
        c.idle = false;
        c.deadline = Clock::now() + std::chrono::milliseconds(server_.requestTimeoutMs);
      }
      c.in.append(buf, static_cast<size_t>(n));
      if (headIn(c)) return Step::Serve;
    }
  }

  // The end of the head, or a line or head past its limit (which a worker
  // refuses at once).
  bool headIn(Client& c) const {
    const HeadLimits& l = server_.limits;
    while (c.scanned < c.in.size()) {
      const char* data = c.in.data();
      const auto* nl = static_cast<const char*>(std::memchr(data + c.scanned, '\n', c.in.size() - c.scanned));
      const size_t end = nl ? static_cast<size_t>(nl - data) : c.in.size();  // the line end, or what is in
      // The first byte before the line end that passes the line's limit
      // (with the line end still to come) or the head's.
      const size_t lineLimit = c.firstLine ? l.requestLine : l.headerLine;
      const size_t lineCut = c.lineStart + std::max<size_t>(lineLimit, 1) - 1;
      if (std::min(lineCut, l.head) < end) return true;
      if (!nl) {
        c.scanned = end;
        return false;
      }
      if (end + 1 > l.head) return true;
      if (!c.firstLine && end - c.lineStart + 1 <= 2) return true;
      c.firstLine = false;
      c.lineStart = c.scanned = end + 1;
    }
    return false;
  }

  // One event of `c` at most, then it is disarmed: a connection that goes
  // to a worker needs no call to leave the set, and one that comes back one
  // to be armed again.
  bool arm(const Client& c, std::uint64_t id, int op) {
    epoll_event ev{};
    ev.events = (c.wantWrite ? EPOLLOUT : EPOLLIN) | EPOLLONESHOT;
    ev.data.u64 = id;
    return ::epoll_ctl(epoll_, op, c.sock, &ev) == 0;
  }

  // Takes a client out of the wait set: it goes to a worker or is dropped.
  // Its socket, disarmed since its event, stays registered.
  Client leave(std::uint64_t id) {
    std::lock_guard lock(waitMutex_);
    auto it = waiting_.find(id);
    Client c = std::move(it->second);
    waiting_.erase(it);
    return c;
  }

  void run() {
    std::array<epoll_event, 64> events;
    for (;;) {
      const bool listening = server_.svr_sock_ != INVALID_SOCKET;
      if (stopping_) break;
      // Only this thread writes sweepAt_ (under the lock, for the workers).
      long long waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(sweepAt_ - Clock::now()).count() + 1;
      // Short slices once the server stops listening, so waiting clients go soon.
      if (!listening) waitMs = std::min<long long>(waitMs, 100);
      int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                           static_cast<int>(std::clamp<long long>(waitMs, 0, 1000)));
      for (int i = 0; i < n; ++i) {
        const std::uint64_t id = events[static_cast<size_t>(i)].data.u64;
        if (id == 0) {
          uint64_t v;
          (void)!::read(wake_, &v, sizeof v);
          continue;
        }
        // Out of the wait set while it is read: one that goes on to a
        // worker, the most common case, takes the lock once.
        Client c;
        {
          std::lock_guard lock(waitMutex_);
          auto it = waiting_.find(id);
          if (it == waiting_.end()) continue;
          c = std::move(it->second);
          waiting_.erase(it);
        }
        Step step = listening ? progress(c) : Step::Drop;
        if (step == Step::Wait) {
          // Its event disarmed it; a socket that cannot be armed again ends.
          if (!arm(c, id, EPOLL_CTL_MOD)) {
            drop(c);
            continue;
          }
          // A head under way has its own deadline from its first byte.
          std::lock_guard lock(waitMutex_);
          sweepAt_ = std::min(sweepAt_, c.deadline);
          waiting_.emplace(id, std::move(c));
          continue;
        }
        if (step == Step::Serve) serve(std::move(c));
        else drop(c);
      }
      if (!listening || Clock::now() >= sweepAt_) sweep(listening);
    }
    std::vector<std::uint64_t> ids;
    {
      std::lock_guard lock(waitMutex_);
      for (auto& [id, c] : waiting_) ids.push_back(id);
    }
    for (auto id : ids) {
      Client c = leave(id);
      drop(c);
    }
  }

  // Ends the connections past their deadlines (all, once the server stops
  // listening) and sets when to look again.
  void sweep(bool listening) {
    const auto now = Clock::now();
    std::vector<std::uint64_t> expired;
    {
      std::lock_guard lock(waitMutex_);
      Clock::time_point next = now + std::chrono::seconds(1);
      for (auto& [id, c] : waiting_) {
        if (!listening || now >= c.deadline) expired.push_back(id);
        else next = std::min(next, c.deadline);
      }
      sweepAt_ = next;
    }
    for (auto id : expired) {
      Client c = leave(id);
      // A head still on its way is told why; an idle connection just ends.
      if (listening && !c.idle && !c.ssl) {
        std::string reply = refusalReply(408);
        (void)!::send(c.sock, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      drop(c);
    }
  }

  void serve(Client c) {
    {
      std::lock_guard lock(queueMutex_);
      queue_.push_back(std::move(c));
    }
    ready_.notify_one();
  }

  void work() {
    for (;;) {
      Client c;
      {
        std::unique_lock lock(queueMutex_);
        ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        c = std::move(queue_.front());
        queue_.pop_front();
      }
      server_.serve(c, *this);
    }
  }

  BoundedServer& server_;
  int wake_ = -1;
  int epoll_ = -1;
  // Apart, so a worker handing a connection back does not wait for one
  // taking the next from the queue.
  std::mutex queueMutex_;  // queue_, and stopping_ as ready_ sees it
  std::mutex waitMutex_;   // waiting_, nextId_, sweepAt_
  std::mutex peerMutex_;   // perPeer_
  std::condition_variable ready_;
  std::atomic<bool> stopping_{false};
  std::unordered_map<std::uint64_t, Client> waiting_;  // by id, in the epoll set
  std::uint64_t nextId_ = 1;
  Clock::time_point sweepAt_ = Clock::now();
  std::deque<Client> queue_;
  std::map<std::string, size_t> perPeer_;
  std::thread thread_;
  std::vector<std::thread> workers_;
};

void BoundedServer::setWorkers(size_t n) { workers_ = n; }

bool BoundedServer::process_and_close_socket(socket_t sock) {
  {
    std::lock_guard lock(lobbyMutex_);
    if (!lobby_) lobby_ = std::make_unique<Lobby>(*this);
  }
  int flags = ::fcntl(sock, F_GETFL, 0);
  if (flags >= 0) ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
  Client c;
  c.sock = sock;
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  int port = 0;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len) == 0) c.peer = address(a, port);
  if (!lobby_->admit(c.peer)) {
    // This address holds its share of connections already.
    if (!ctx_) {
      std::string reply = refusalReply(503);
      (void)!::send(sock, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return false;
  }
  if (ctx_) {
    c.ssl = SSL_new(ctx_);
    if (!c.ssl || SSL_set_fd(c.ssl, sock) != 1) {
      lobby_->drop(c);
      return false;
    }
  }
  c.deadline = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
  c.requestsLeft = keep_alive_max_count_;
  lobby_->wait(std::move(c));
  return true;
}

// On a worker: the requests whose heads are in, then back to the lobby to
// wait for the next one.
void BoundedServer::serve(Client& c, Lobby& lobby) {
  const int readMs = millis(read_timeout_sec_, read_timeout_usec_);
  const int writeMs = millis(write_timeout_sec_, write_timeout_usec_);
  bool keep = false;
  {
    Connection conn(c.sock, c.ssl, readMs, writeMs, limits, std::move(c.in), c.deadline, c.addresses);
    while (c.requestsLeft > 0) {
      --c.requestsLeft;
      conn.startRequest();
      bool closed = false;
      closeRequested = false;
      serving = &conn;
      bool ok = process_request(conn, c.requestsLeft == 0, closed, nullptr);
      serving = nullptr;
      if (!conn.refusal() && !conn.flush()) break;
      if (conn.refusal()) {
        conn.sendAll(refusalReply(conn.refusal()));
        conn.lingerClose();
        break;
      }
      if (closeRequested) {
        // What is left of a refused body must not be read as a request.
        conn.lingerClose();
        break;
      }
      if (!ok || closed || svr_sock_ == INVALID_SOCKET) break;
      if (!conn.buffered()) {
        keep = c.requestsLeft > 0;
        break;
      }
      // A pipelined request: its bytes are here already.
      conn.setDeadline(Clock::now() + std::chrono::milliseconds(requestTimeoutMs));
    }
    if (keep) c.in = conn.takeBuffered();
    else if (c.ssl && !conn.refusal()) SSL_shutdown(c.ssl);
  }
  if (!keep) return lobby.drop(c);
  c.idle = true;
  c.scanned = c.lineStart = 0;
  c.firstLine = true;
  c.deadline = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
  lobby.wait(std::move(c));
}

BoundedServer::BoundedServer() = default;

BoundedServer::~BoundedServer() {
  lobby_.reset();
  if (ctx_) SSL_CTX_free(ctx_);
}

}  // namespace brevanto::backend
