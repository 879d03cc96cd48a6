#pragma once
// cpp-httplib's routing over a connection loop of our own. Connections
// wait in a lobby of their own while no request of theirs is in whole, so
// slow or idle clients hold no worker. The library reads
// a request line or header line up to its newline however long it grows
// (only the read time-out ends it); here the request head is bounded as it
// arrives and an over-long one is refused at once with 414 or 431, and a
// body framed in more than one way with 400. The same loop speaks TLS when
// given a certificate.
#include <httplib.h>
#include <openssl/ssl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace brevanto::backend {

struct HeadLimits {
  std::size_t requestLine = 8192;  // with its line end; the library's own URI limit
  std::size_t headerLine = 8192;
  std::size_t head = 64 * 1024;    // request line and all headers
};

class BoundedServer : public httplib::Server {
 public:
  BoundedServer();
  ~BoundedServer() override;
  BoundedServer(const BoundedServer&) = delete;
  BoundedServer& operator=(const BoundedServer&) = delete;

  // Serves TLS (1.2 or later, HTTP/1.1 by ALPN) with the PEM certificate
  // chain and key; throws std::runtime_error naming the file at fault.
  void useTls(const std::string& certChainFile, const std::string& keyFile);
  bool tls() const { return ctx_ != nullptr; }

  HeadLimits limits;
  // Connections one address may hold at a time; more are refused with 503.
  std::size_t maxConnectionsPerPeer = 256;
  // From its first byte, a request's head and body must be in within this.
  int requestTimeoutMs = 20000;
  // Threads that serve requests once their heads are in (set before listening).
  void setWorkers(std::size_t n);

  // Called by a handler: the connection ends once its reply is out.
  static void closeAfterReply();
  // Sends the reply of the request this thread serves now, which is held
  // until the request is done: for the logger, so the client need not wait
  // for the log line.
  static void sendReply();

 private:
  struct Client;
  class Lobby;
  // Hands the new connection to the lobby; returns at once.
  bool process_and_close_socket(socket_t sock) override;
  void serve(Client& c, Lobby& lobby);

  SSL_CTX* ctx_ = nullptr;
  std::size_t workers_ = 8;
  std::mutex lobbyMutex_;
  std::unique_ptr<Lobby> lobby_;
};

}  // namespace brevanto::backend
