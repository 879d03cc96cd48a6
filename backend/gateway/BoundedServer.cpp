#include "backend/gateway/BoundedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace brevanto::backend {
namespace {

using Clock = std::chrono::steady_clock;

// Set by a handler on the connection's own thread: the reply it is writing
// ends the connection.
thread_local bool closeRequested = false;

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

// One accepted connection, plain or TLS, on a non-blocking socket: every
// wait is bounded by the server's time-outs. While a request head is read,
// each byte handed to the library is counted against the limits; past one,
// reads and writes fail so the library gives up, and the loop answers.
class Connection final : public httplib::Stream {
 public:
  Connection(socket_t sock, SSL* ssl, int readMs, int writeMs, const HeadLimits& limits)
      : sock_(sock), ssl_(ssl), readMs_(readMs), writeMs_(writeMs), limits_(limits) {}

  int refusal() const { return refusal_; }

  // A new request head starts with the next byte.
  void startRequest() {
    inHead_ = true;
    firstLine_ = true;
    lineBytes_ = headBytes_ = 0;
    line_.clear();
    framingBad_ = false;
    lengths_ = codings_ = 0;
  }

  // Waits until a next request may begin, the server stops or `ms` pass.
  bool awaitRequest(int ms, const std::atomic<socket_t>& listening) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (listening != INVALID_SOCKET) {
      if (off_ < len_ || (ssl_ && SSL_pending(ssl_) > 0)) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      // Short slices, so a stopping server is seen soon.
      if (waitFor(sock_, POLLIN, static_cast<int>(std::min<long long>(left, 100)))) return true;
    }
    return false;
  }

  bool is_readable() const override {
    return off_ < len_ || (ssl_ && SSL_pending(ssl_) > 0) || waitFor(sock_, POLLIN, readMs_);
  }
  bool is_writable() const override { return waitFor(sock_, POLLOUT, writeMs_); }

  ssize_t read(char* ptr, size_t size) override {
    if (refusal_) return -1;
    if (size == 0) return 0;
    if (off_ == len_) {
      ssize_t n = fill();
      if (n <= 0) return n;
    }
    size_t n = std::min(size, len_ - off_);
    if (inHead_) {
      // The library reads the head a byte at a time; count what it takes.
      for (size_t i = 0; i < n; ++i) {
        if (!countHeadByte(buf_[off_ + i])) return -1;
        if (!inHead_) {
          n = i + 1;
          break;
        }
      }
    }
    std::memcpy(ptr, buf_.data() + off_, n);
    off_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (refusal_) return -1;
    return send(ptr, size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = address(a, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = address(a, port);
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
  bool countHeadByte(char ch) {
    ++headBytes_;
    ++lineBytes_;
    if (!firstLine_) line_ += ch;
    if (ch == '\n') {
      bool empty = lineBytes_ <= 2;  // "\n" or "\r\n"
      if (firstLine_) {
        firstLine_ = false;
      } else if (empty) {
        inHead_ = false;
        if (!framingSound()) {
          refusal_ = 400;
          return false;
        }
      } else {
        noteHeader();
      }
      line_.clear();
      lineBytes_ = 0;
    } else if (firstLine_ ? lineBytes_ >= limits_.requestLine : lineBytes_ >= limits_.headerLine) {
      // The line end still to come would pass the limit.
      refusal_ = firstLine_ ? 414 : 431;
      return false;
    }
    if (headBytes_ > limits_.head) {
      refusal_ = 431;
      return false;
    }
    return true;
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
    std::string value = lowerTrimmed(l.substr(colon + 1));
    if (name == "content-length") {
      ++lengths_;
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) framingBad_ = true;
    } else if (name == "transfer-encoding") {
      ++codings_;
      if (value != "chunked") framingBad_ = true;
    }
  }

  bool framingSound() const { return !framingBad_ && lengths_ <= 1 && codings_ <= 1 && !(lengths_ && codings_); }

  ssize_t fill() {
    off_ = len_ = 0;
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
      if (!waitFor(sock_, want, want == POLLIN ? readMs_ : writeMs_)) return -1;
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

  socket_t sock_;
  SSL* ssl_;
  int readMs_, writeMs_;
  const HeadLimits& limits_;
  std::array<char, 4096> buf_{};
  size_t off_ = 0, len_ = 0;
  bool inHead_ = false, firstLine_ = true;
  size_t lineBytes_ = 0, headBytes_ = 0;
  std::string line_;  // the header line being read
  bool framingBad_ = false;
  int lengths_ = 0, codings_ = 0;
  int refusal_ = 0;
};

std::string refusalReply(int status) {
  const char* reason = status == 414   ? "URI Too Long"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Bad Request";
  const char* message = status == 414   ? "request line too long"
                        : status == 431 ? "request header fields too large"
                                        : "ambiguous or unsupported message framing";
  std::string body = std::string("{\"code\":") + std::to_string(status) + ",\"message\":\"" + message +
                     "\",\"msg\":\"" + message + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The handshake on the non-blocking socket, bounded by the read time-out.
bool acceptTls(SSL* ssl, socket_t sock, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    ERR_clear_error();
    int r = SSL_accept(ssl);
    if (r == 1) return true;
    int e = SSL_get_error(ssl, r);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0 || !waitFor(sock, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, static_cast<int>(left))) return false;
  }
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

BoundedServer::~BoundedServer() {
  if (ctx_) SSL_CTX_free(ctx_);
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

bool BoundedServer::process_and_close_socket(socket_t sock) {
  int flags = ::fcntl(sock, F_GETFL, 0);
  if (flags >= 0) ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
  const int readMs = millis(read_timeout_sec_, read_timeout_usec_);
  const int writeMs = millis(write_timeout_sec_, write_timeout_usec_);

  SSL* ssl = nullptr;
  bool ret = false;
  if (ctx_) {
    ssl = SSL_new(ctx_);
    if (!ssl || SSL_set_fd(ssl, sock) != 1 || !acceptTls(ssl, sock, readMs)) {
      if (ssl) SSL_free(ssl);
      ::shutdown(sock, SHUT_RDWR);
      ::close(sock);
      return false;
    }
  }
  {
    Connection conn(sock, ssl, readMs, writeMs, limits);
    const int keepAliveMs = static_cast<int>(keep_alive_timeout_sec_ * 1000);
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!conn.awaitRequest(keepAliveMs, svr_sock_)) break;
      conn.startRequest();
      bool closed = false;
      closeRequested = false;
      ret = process_request(conn, left == 1, closed, nullptr);
      if (conn.refusal()) {
        conn.sendAll(refusalReply(conn.refusal()));
        conn.lingerClose();
        ret = false;
        break;
      }
      if (closeRequested) {
        // What is left of a refused body must not be read as a request.
        conn.lingerClose();
        ret = false;
        break;
      }
      if (!ret || closed) break;
    }
    if (ssl && !conn.refusal()) SSL_shutdown(ssl);
  }
  if (ssl) SSL_free(ssl);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ret;
}

}  // namespace brevanto::backend
