#pragma once
// cpp-httplib's routing over a connection loop of our own. The library reads
// a request line or header line up to its newline however long it grows
// (only the read time-out ends it); here the request head is bounded as it
// arrives and an over-long one is refused at once with 414 or 431, and a
// body framed in more than one way with 400. The same loop speaks TLS when
// given a certificate.
#include <httplib.h>
#include <openssl/ssl.h>

#include <cstddef>
#include <string>

namespace brevanto::backend {

struct HeadLimits {
  std::size_t requestLine = 8192;  // with its line end; the library's own URI limit
  std::size_t headerLine = 8192;
  std::size_t head = 64 * 1024;    // request line and all headers
};

class BoundedServer : public httplib::Server {
 public:
  BoundedServer() = default;
  ~BoundedServer() override;
  BoundedServer(const BoundedServer&) = delete;
  BoundedServer& operator=(const BoundedServer&) = delete;

  // Serves TLS (1.2 or later, HTTP/1.1 by ALPN) with the PEM certificate
  // chain and key; throws std::runtime_error naming the file at fault.
  void useTls(const std::string& certChainFile, const std::string& keyFile);
  bool tls() const { return ctx_ != nullptr; }

  HeadLimits limits;

  // Called by a handler: the connection ends once its reply is out.
  static void closeAfterReply();

 private:
  bool process_and_close_socket(socket_t sock) override;

  SSL_CTX* ctx_ = nullptr;
};

}  // namespace brevanto::backend
