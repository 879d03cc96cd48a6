// Requests a hostile client can send with nothing but the public key: they
// must get a clear refusal and leave the gateway alive and small. Each suite
// runs its own gateway on the shared database, so a crash stays here.
#include "tests/backend/TestSupport.h"

#include "backend/gateway/Crypto.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

namespace brevanto::testing {
namespace {

// A plain TCP connection for requests no HTTP client would send.
class RawConnection {
 public:
  explicit RawConnection(const std::string& url) {
    auto colon = url.rfind(':');
    int port = std::stoi(url.substr(colon + 1));
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool open() const { return fd_ >= 0; }

  // False once the peer stopped taking data.
  bool send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void finishSending() { ::shutdown(fd_, SHUT_WR); }

  bool readable(int timeoutMs) const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
  }

  // What arrives until the peer closes or goes quiet for `quietMs`.
  std::string receive(int quietMs = 2000) {
    std::string out;
    char buf[4096];
    while (readable(quietMs)) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      if (replyComplete(out)) break;
    }
    return out;
  }

  // Everything until the peer closes; `closed` tells whether it did within
  // `quietMs` of the last byte.
  std::string receiveAll(bool& closed, int quietMs = 10000) {
    std::string out;
    char buf[4096];
    closed = false;
    while (readable(quietMs)) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed = true;
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

  static int status(const std::string& reply) {
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
    return std::atoi(reply.substr(9, 3).c_str());
  }

 private:
  static bool replyComplete(const std::string& r) {
    auto end = r.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    auto cl = r.find("Content-Length: ");
    if (cl == std::string::npos || cl > end) return true;
    return r.size() >= end + 4 + std::stoul(r.substr(cl + 16));
  }
  int fd_ = -1;
};

std::string hostOf(const std::string& url) { return url.substr(url.find("//") + 2); }

class Hostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gateway_ = backend().gatewayWith({{"max_body_bytes", 1 << 20}, {"threads", 4}}).release();
  }
  static void TearDownTestSuite() {
    delete gateway_;
    gateway_ = nullptr;
  }
  static Api api() { return gateway_->api(); }
  static void expectAlive() {
    Reply r = api().get("/health");
    EXPECT_EQ(r.status, 200) << "gateway no longer answers; log:\n" << gateway_->log();
  }
  static std::string headers(const std::string& method, const std::string& path, bool withKey) {
    std::string h = method + " " + path + " HTTP/1.1\r\nHost: " + hostOf(gateway_->url()) + "\r\n";
    if (withKey) {
      h += "apikey: " + backend().anonKey + "\r\nAuthorization: Bearer " + backend().anonKey + "\r\n";
    }
    return h + "Content-Type: application/json\r\n";
  }
  static ExtraGateway* gateway_;
};
ExtraGateway* Hostile::gateway_ = nullptr;

TEST_F(Hostile, DeeplyNestedJsonIsRefusedOnEveryJsonPath) {
  Account a = signUp(api());
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Both within the smallest route's body cap.
  std::string deepObject;
  for (int i = 0; i < 40000; ++i) deepObject += "{\"a\":";
  deepObject += "1" + std::string(40000, '}');
  struct Case {
    const char* method;
    std::string path;
    bool asUser;
  };
  const Case cases[] = {
      {"POST", "/rest/v1/user_blocks", true},
      {"PATCH", "/rest/v1/profiles?id=" + eq(a.id), true},
      {"POST", "/rest/v1/rpc/batch_record_answers", true},
      {"POST", "/auth/v1/signup", false},
      {"PUT", "/auth/v1/user", true},
      {"POST", "/functions/v1/create-anon-account", false},
      {"POST", "/functions/v1/secure-guest-account", true},
  };
  for (const auto& c : cases) {
    for (const std::string* body : {&deep, &deepObject}) {
      Api client = c.asUser ? a.api : api();
      Reply r = client.send(c.method, c.path, *body, {});
      EXPECT_EQ(r.status, 400) << c.method << " " << c.path << ": " << r.text;
      EXPECT_NE(r.text.find("nest"), std::string::npos) << r.text;
    }
  }
  // Sixty levels are still fine.
  json sixty = 1;
  for (int i = 0; i < 60; ++i) sixty = json{{"x", sixty}};
  EXPECT_EQ(a.api.put("/auth/v1/user", {{"data", sixty}}).status, 200);
  expectAlive();
}

TEST_F(Hostile, ChunkedBodiesAreCappedLikeSizedOnes) {
  // A chunked body within the cap is read as usual.
  {
    RawConnection c(gateway_->url());
    ASSERT_TRUE(c.open());
    std::string body = json{{"email", "chunked-" + uniqueSuffix() + "@example.com"}, {"password", "pw-" + uniqueSuffix()}}.dump();
    std::string half = body.substr(0, body.size() / 2), rest = body.substr(body.size() / 2);
    auto hex = [](std::size_t n) {
      char b[32];
      std::snprintf(b, sizeof b, "%zx", n);
      return std::string(b);
    };
    ASSERT_TRUE(c.send(headers("POST", "/auth/v1/signup", true) + "Transfer-Encoding: chunked\r\n\r\n" + hex(half.size()) +
                       "\r\n" + half + "\r\n" + hex(rest.size()) + "\r\n" + rest + "\r\n0\r\n\r\n"));
    std::string reply = c.receive();
    EXPECT_EQ(RawConnection::status(reply), 200) << reply;
  }
  // Past the cap: 413, and the gateway stops reading long before the end.
  for (bool withKey : {true, false}) {
    RawConnection c(gateway_->url());
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.send(headers("POST", "/rest/v1/rpc/batch_record_answers", withKey) + "Transfer-Encoding: chunked\r\n\r\n"));
    std::string chunk = "10000\r\n[" + std::string(0x10000 - 1, ' ') + "\r\n";
    std::size_t sent = 0;
    while (sent < (24u << 20) && !c.readable(0) && c.send(chunk)) sent += 0x10000;
    std::string reply = c.receive();
    EXPECT_EQ(RawConnection::status(reply), withKey ? 413 : 401) << reply.substr(0, 300);
    EXPECT_LT(sent, 8u << 20) << "the gateway kept reading";
  }
  expectAlive();
}

TEST_F(Hostile, BodiesAreNotReadBeforeTheKeyAndSizeAreChecked) {
  // Only the head is sent: the answer must come without the 60 MB.
  for (bool withKey : {false, true}) {
    RawConnection c(gateway_->url());
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.send(headers("POST", "/rest/v1/user_blocks", withKey) + "Content-Length: 62914560\r\n\r\n[{"));
    ASSERT_TRUE(c.readable(3000)) << "no answer before the body";
    std::string reply = c.receive();
    EXPECT_EQ(RawConnection::status(reply), withKey ? 413 : 401) << reply;
  }
  expectAlive();
}

TEST_F(Hostile, OverLongHeadsAreRefusedAtOnce) {
  const std::string start = "GET /health HTTP/1.1\r\nHost: " + hostOf(gateway_->url()) + "\r\n";
  struct Case {
    const char* what;
    std::string head;    // sent first
    std::string filler;  // then again and again, never a blank line
    int status;
  };
  const Case cases[] = {
      {"request line without an end", "GET /health?pad=", "a", 414},
      {"header line without an end", start + "X-Pad: ", "a", 431},
      {"headers without an end", start, "X-Pad: " + std::string(100, 'a') + "\r\n", 431},
  };
  for (const auto& c : cases) {
    RawConnection conn(gateway_->url());
    ASSERT_TRUE(conn.open());
    ASSERT_TRUE(conn.send(c.head));
    std::string filler;
    while (filler.size() < 4096) filler += c.filler;
    // Long before the input ends, and with the limit's status, not the 30 s
    // read time-out's.
    std::size_t sent = 0;
    while (sent < (16u << 20) && !conn.readable(0) && conn.send(filler)) sent += filler.size();
    ASSERT_TRUE(conn.readable(25000)) << c.what;
    std::string reply = conn.receive();
    EXPECT_EQ(RawConnection::status(reply), c.status) << c.what << ": " << reply.substr(0, 200);
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply.substr(0, 200);
    EXPECT_LT(sent, 8u << 20) << c.what << ": the gateway kept reading";
  }
  // Heads right at the limits still pass, on the same connection one after another.
  RawConnection conn(gateway_->url());
  ASSERT_TRUE(conn.open());
  std::string line = "GET /health?pad=";
  line += std::string(8192 - line.size() - std::string(" HTTP/1.1\r\n").size(), 'a') + " HTTP/1.1\r\n";
  ASSERT_EQ(line.size(), 8192u);
  std::string many;
  while (many.size() < 60000) many += "X-Pad: " + std::string(1000, 'b') + "\r\n";
  for (const std::string& head : {line + "Host: x\r\n\r\n", start + "X-Pad: " + std::string(8000, 'c') + "\r\n\r\n",
                                  start + many + "\r\n"}) {
    ASSERT_TRUE(conn.send(head));
    std::string reply = conn.receive();
    EXPECT_EQ(RawConnection::status(reply), 200) << reply.substr(0, 200);
  }
  expectAlive();
}

// A head that comes in behind another one is counted by the worker serving
// the first, not the lobby: the same limits, to the byte, across its reads.
TEST_F(Hostile, PipelinedHeadsMeetTheLimitsToTheByte) {
  const std::string first = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
  auto requestLine = [](std::size_t n) {
    std::string l = "GET /health?pad=";
    return l + std::string(n - l.size() - 11, 'a') + " HTTP/1.1\r\n";
  };
  auto headerLine = [](std::size_t n) { return "X-Pad: " + std::string(n - 9, 'b') + "\r\n"; };
  const std::string plain = "GET /health HTTP/1.1\r\n";
  const std::string rest = "Host: x\r\nConnection: close\r\n";
  // A whole head of `n` bytes, in header lines of at most 1000.
  auto headOf = [&](std::size_t n) {
    std::string h = plain + rest;
    std::size_t left = n - h.size() - 2;
    while (left > 0) {
      std::size_t line = left > 2000 ? 1000 : left;
      h += headerLine(line);
      left -= line;
    }
    return h + "\r\n";
  };
  struct Case {
    const char* what;
    std::string head;
    int status;
  };
  const Case cases[] = {
      {"request line at the limit", requestLine(8192) + rest + "\r\n", 200},
      {"request line a byte over", requestLine(8193) + rest + "\r\n", 414},
      {"header line at the limit", plain + rest + headerLine(8192) + "\r\n", 200},
      {"header line a byte over", plain + rest + headerLine(8193) + "\r\n", 431},
      {"head at the limit", headOf(64 * 1024), 200},
      {"head a byte over", headOf(64 * 1024 + 1), 431},
  };
  for (const auto& c : cases) {
    RawConnection conn(gateway_->url());
    ASSERT_TRUE(conn.open());
    ASSERT_TRUE(conn.send(first + c.head)) << c.what;
    bool closed = false;
    std::string replies = conn.receiveAll(closed);
    std::vector<int> statuses;
    for (auto at = replies.find("HTTP/1.1 "); at != std::string::npos; at = replies.find("HTTP/1.1 ", at + 1))
      statuses.push_back(RawConnection::status(replies.substr(at)));
    EXPECT_EQ(statuses, (std::vector<int>{200, c.status})) << c.what << ": " << replies.substr(0, 300);
    EXPECT_TRUE(closed) << c.what;
  }
  expectAlive();
}

// The worker reads a connection in blocks of its own: a head that ends right
// at a block's end is followed by its body, read as a body (a long line with
// no line end is no header line), wherever the blocks fall.
TEST_F(Hostile, ABodyAfterAHeadEndingAtABlockIsReadAsABody) {
  const std::string body = R"({"email":"not-an-address","password":")" + std::string(12000, 'p') + R"("})";
  for (std::size_t size : {4095u, 4096u, 4097u, 8192u}) {
    std::string head = headers("POST", "/auth/v1/signup", true) + "Content-Length: " + std::to_string(body.size()) +
                       "\r\n";
    const std::size_t pad = size - head.size() - std::string("X-Pad: \r\n\r\n").size();
    head += "X-Pad: " + std::string(pad, 'x') + "\r\n\r\n";
    ASSERT_EQ(head.size(), size);
    RawConnection conn(gateway_->url());
    ASSERT_TRUE(conn.open());
    ASSERT_TRUE(conn.send(head + body));
    std::string reply = conn.receive();
    EXPECT_EQ(RawConnection::status(reply), 400) << size << ": " << reply.substr(0, 300);
    EXPECT_NE(reply.find("Unable to validate email address"), std::string::npos) << size << ": " << reply.substr(0, 300);
  }
  expectAlive();
}

// A request the gateway refuses, or whose end it cannot be sure of, ends the
// connection after its one reply: the bytes behind it are never answered as
// a request of their own.
TEST_F(Hostile, RefusedOrAmbiguouslyFramedBodiesEndTheConnection) {
  const std::string smuggled = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string n = std::to_string(smuggled.size());
  const std::string rpc = "/rest/v1/rpc/search_players";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"too large", headers("POST", rpc, true) + "Content-Length: 40000000\r\n\r\n" + smuggled, 413},
      {"no key", headers("POST", "/rest/v1/user_blocks", false) + "Content-Length: " + n + "\r\n\r\n" + smuggled, 401},
      {"wrong key",
       "POST /rest/v1/user_blocks HTTP/1.1\r\nHost: x\r\napikey: wrong\r\nContent-Length: " + n + "\r\n\r\n" + smuggled,
       401},
      {"two lengths", headers("POST", rpc, true) + "Content-Length: 0\r\nContent-Length: " + n + "\r\n\r\n" + smuggled, 400},
      {"the same length twice",
       headers("POST", rpc, true) + "Content-Length: " + n + "\r\nContent-Length: " + n + "\r\n\r\n" + smuggled, 400},
      {"signed length", headers("POST", rpc, true) + "Content-Length: +" + n + "\r\n\r\n" + smuggled, 400},
      {"length not a number", headers("POST", rpc, true) + "Content-Length: 0x10\r\n\r\n" + smuggled, 400},
      {"space before the colon", headers("POST", rpc, true) + "Content-Length : " + n + "\r\n\r\n" + smuggled, 400},
      {"unknown coding beside a length",
       headers("POST", rpc, true) + "Transfer-Encoding: xchunked\r\nContent-Length: " + n + "\r\n\r\n" + smuggled, 400},
      {"chunked beside a length",
       headers("POST", rpc, true) + "Transfer-Encoding: chunked\r\nContent-Length: " + n + "\r\n\r\n0\r\n\r\n" + smuggled,
       400},
      {"a coding before chunked", headers("POST", rpc, true) + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + smuggled,
       400},
      {"two codings",
       headers("POST", rpc, true) + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
       400},
      {"folded header line", headers("POST", rpc, true) + "Content-Length: 0\r\n " + n + "\r\n\r\n" + smuggled, 400},
      {"malformed chunk size", headers("POST", rpc, true) + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + smuggled, 400},
  };
  for (const auto& c : cases) {
    RawConnection conn(gateway_->url());
    ASSERT_TRUE(conn.open());
    ASSERT_TRUE(conn.send(c.request)) << c.what;
    bool closed = false;
    std::string replies = conn.receiveAll(closed);
    EXPECT_EQ(RawConnection::status(replies), c.status) << c.what << ": " << replies.substr(0, 300);
    EXPECT_NE(replies.find("Connection: close"), std::string::npos) << c.what << ": " << replies.substr(0, 300);
    EXPECT_EQ(replies.find("HTTP/1.1", 1), std::string::npos) << c.what << ": the body was answered:\n" << replies;
    EXPECT_TRUE(closed) << c.what << ": the connection stayed open";
  }
  // Soundly framed requests keep their connection.
  Account a = signUp(api());
  const std::string asUser = "POST " + rpc + " HTTP/1.1\r\nHost: x\r\napikey: " + backend().anonKey +
                             "\r\nAuthorization: Bearer " + a.api.token + "\r\nContent-Type: application/json\r\n";
  RawConnection conn(gateway_->url());
  ASSERT_TRUE(conn.open());
  std::string body = R"({"p_query":"a"})";
  ASSERT_TRUE(conn.send(asUser + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  EXPECT_EQ(RawConnection::status(conn.receive()), 200);
  ASSERT_TRUE(conn.send(asUser + "Transfer-Encoding: Chunked\r\n\r\nf\r\n" + body + "\r\n0\r\n\r\n"));
  EXPECT_EQ(RawConnection::status(conn.receive()), 200);
  ASSERT_TRUE(conn.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(RawConnection::status(conn.receive()), 200);
  expectAlive();
}

// Other accounts show a username verbatim: the backend holds the app's rule
// (ASCII letters, digits and _, 3 to 20 of them) whoever writes it.
TEST_F(Hostile, UsernamesFollowTheAppsRule) {
  Account a = signUp(api());
  auto sql = backend().sql();
  auto stored = [&] { return sql->value("SELECT coalesce(username, '<none>') FROM public.profiles WHERE id = $1::uuid", {a.id}); };
  const std::string tag = uniqueSuffix().substr(0, 6);
  const std::string good = "Pilot_" + tag;
  ASSERT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", good}}).status, 204);
  const std::string refused[] = {
      "ab",
      std::string(21, 'a'),
      std::string(10000, 'a'),
      "\u202e" + tag + "lin",  // right-to-left override
      "line\nfeed" + tag,
      "<b>" + tag + "</b>",
      "with space" + tag,
      "\xc3\x89" "lise" + tag,  // a letter outside ASCII
      "\xef\xbc\xa1" "bc" + tag,  // a full-width letter
      "zero\xe2\x80\x8bwidth",
      tag + "\n",
      " " + tag + " ",
  };
  for (const auto& name : refused) {
    Reply r = a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", name}});
    EXPECT_EQ(r.status, 400) << name.substr(0, 40) << ": " << r.text.substr(0, 200);
    EXPECT_NE(r.text.find("username_invalid"), std::string::npos) << r.text.substr(0, 200);
    EXPECT_EQ(stored(), good) << name.substr(0, 40);
  }
  for (const std::string name : {"q" + tag.substr(0, 2), tag + std::string(14, 'Z'), "_9_" + tag, good}) {
    EXPECT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", name}}).status, 204) << name;
    EXPECT_EQ(stored(), name);
  }
  // No name at all is still allowed.
  EXPECT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", nullptr}}).status, 204);
  EXPECT_EQ(stored(), "<none>");
}

// Clients that send their heads a line at a time wait without a worker:
// many more of them than there are workers leave the gateway serving others.
TEST_F(Hostile, SlowClientsHoldNoWorker) {
  const std::string start = "GET /health HTTP/1.1\r\nHost: " + hostOf(gateway_->url()) + "\r\n";
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 32; ++i) {  // the suite's gateway has 4 workers
    slow.push_back(std::make_unique<RawConnection>(gateway_->url()));
    ASSERT_TRUE(slow.back()->open());
    ASSERT_TRUE(slow.back()->send(start));
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& c : slow) c->send("X-Slow: 1\r\n");
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  for (int i = 0; i < 8; ++i) {
    RawConnection c(gateway_->url());
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.send(start + "\r\n"));
    // Far longer than any answer takes; only a held worker reaches it.
    std::string reply = c.receive(20000);
    EXPECT_EQ(RawConnection::status(reply), 200) << "request " << i << ": " << reply.substr(0, 200);
  }
  done = true;
  trickle.join();
  // A slow head that does end is answered as usual.
  ASSERT_TRUE(slow.front()->send("\r\n"));
  EXPECT_EQ(RawConnection::status(slow.front()->receive(20000)), 200);
  expectAlive();
}

// A request head that takes longer than its bound gets 408 and a close; an
// address holding its share of connections gets no more until one ends.
TEST(GatewayConnections, SlowHeadsAreCutAndPeersCapped) {
  auto gw = backend().gatewayWith({{"threads", 2}, {"max_connections_per_peer", 4}, {"request_timeout_s", 1}});
  const std::string start = "GET /health HTTP/1.1\r\nHost: x\r\n";
  {
    RawConnection c(gw->url());
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(c.send(start));
    // A line every 100 ms keeps each read short; the whole head is what is bounded.
    for (int i = 0; i < 300 && !c.readable(100); ++i) c.send("X-Slow: 1\r\n");
    bool closed = false;
    std::string reply = c.receiveAll(closed);
    EXPECT_EQ(RawConnection::status(reply), 408) << reply.substr(0, 200);
    EXPECT_TRUE(closed);
  }
  std::vector<std::unique_ptr<RawConnection>> held;
  auto served = [&] {
    RawConnection c(gw->url());
    if (!c.open() || !c.send(start + "\r\n")) return 0;
    return RawConnection::status(c.receive(20000));
  };
  // The connection just cut may not be counted off yet: wait for the state.
  for (int i = 0; i < 200 && served() != 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The probes above closed their connections too, and a busy machine may
  // count them off after the next ones arrive: a refused one is tried again.
  for (int i = 0; i < 4; ++i) {
    int status = 0;
    for (int attempt = 0; attempt < 200 && status != 200; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      auto c = std::make_unique<RawConnection>(gw->url());
      ASSERT_TRUE(c->open());
      // Kept alive between requests, as a client's pool holds them.
      ASSERT_TRUE(c->send(start + "\r\n"));
      status = RawConnection::status(c->receive(20000));
      if (status == 200) held.push_back(std::move(c));
    }
    ASSERT_EQ(status, 200) << "held connection " << i;
  }
  {
    RawConnection fifth(gw->url());
    ASSERT_TRUE(fifth.open());
    fifth.send(start + "\r\n");
    bool closed = false;
    std::string reply = fifth.receiveAll(closed);
    EXPECT_EQ(RawConnection::status(reply), 503) << reply.substr(0, 200);
    EXPECT_TRUE(closed);
  }
  held.pop_back();
  int status = 0;
  for (int i = 0; i < 200 && (status = served()) != 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(status, 200) << "a connection ended, yet the address stays refused";
}

// One address, one account, whichever of its forms is typed: NFC, trimmed
// and lower-cased the same way on every path; characters that make one
// address look like another are refused.
TEST_F(Hostile, EmailAddressesAreOneAccountInEveryForm) {
  const std::string tag = uniqueSuffix().substr(0, 8);
  const std::string typed = "\xc3\x89lise-" + tag + "@Example.org";  // É, composed
  const std::string stored = "\xc3\xa9lise-" + tag + "@example.org";
  const std::string password = "pw-" + tag + "-long";
  Reply up = api().post("/auth/v1/signup", {{"email", typed}, {"password", password}});
  ASSERT_EQ(up.status, 200) << up.text;
  auto sql = backend().sql();
  EXPECT_EQ(sql->value("SELECT email FROM auth.users WHERE id = $1::uuid", {up.body["user"]["id"].get<std::string>()}), stored);
  const std::string forms[] = {
      typed,
      stored,
      "E\xcc\x81lise-" + tag + "@example.org",    // decomposed
      "e\xcc\x81LISE-" + tag + "@EXAMPLE.ORG",
      "  \xc3\x89LISE-" + tag + "@example.org\t",  // around it, white space
  };
  for (const auto& form : forms) {
    Reply in = passwordGrant(api(), form, password);
    EXPECT_EQ(in.status, 200) << form << ": " << in.text;
    Reply again = api().post("/auth/v1/signup", {{"email", form}, {"password", password}});
    EXPECT_EQ(again.status, 422) << form << ": " << again.text;
  }
  EXPECT_EQ(sql->count("SELECT count(*) FROM auth.users WHERE email LIKE $1", {"%lise-" + tag + "@example.org"}), 1);

  Account a = signUp(api());
  const std::string refused[] = {
      "zero\xe2\x80\x8bwidth-" + tag + "@example.org",
      "joined\xe2\x80\x8d-" + tag + "@example.org",
      "\xe2\x80\xae" "reversed-" + tag + "@example.org",  // right-to-left override
      "marked\xe2\x80\x8e-" + tag + "@example.org",    // left-to-right mark
      "isolate\xe2\x81\xa6-" + tag + "@example.org",
      "\xef\xbc\xa1" "full-" + tag + "@example.org",      // full-width A
      "no\xc2\xa0" "break-" + tag + "@example.org",
      "bom\xef\xbb\xbf-" + tag + "@example.org",
      "soft\xc2\xadhyphen-" + tag + "@example.org",
      "bell\x07-" + tag + "@example.org",
  };
  for (const auto& email : refused) {
    Reply r = api().post("/auth/v1/signup", {{"email", email}, {"password", password}});
    EXPECT_EQ(r.status, 400) << email << ": " << r.text;
    Reply change = a.api.put("/auth/v1/user", {{"email", email}});
    EXPECT_EQ(change.status, 400) << email << ": " << change.text;
    Reply recover = api().post("/auth/v1/recover", {{"email", email}});
    EXPECT_EQ(recover.status, 400) << email << ": " << recover.text;
  }
  Account g = guest(api());
  Reply secured = g.api.post("/functions/v1/secure-guest-account", {{"email", refused[0]}, {"password", password}});
  EXPECT_EQ(secured.status, 400) << secured.text;
  Reply taken = g.api.post("/functions/v1/secure-guest-account",
                           {{"email", "E\xcc\x81LISE-" + tag + "@example.org"}, {"password", password}});
  EXPECT_EQ(taken.status, 409) << taken.text;
}

TEST_F(Hostile, LoggedPathsCannotForgeLines) {
  std::string marker = "FORGED" + uniqueSuffix();
  api().get("/rest/v1/nothing%0A" + marker + "%20200%0D%1B[31m");
  // The line is written after the reply went out.
  std::string log;
  for (int i = 0; i < 3000 && log.find(marker) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = gateway_->log();
  }
  EXPECT_EQ(log.find("\n" + marker), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  EXPECT_NE(log.find("%0A" + marker), std::string::npos) << log;
}

TEST_F(Hostile, MalformedTextIsTheRequestsFault) {
  Account a = signUp(api());
  struct Case {
    const char* method;
    std::string path;
    std::string body;
  };
  const Case cases[] = {
      {"GET", "/rest/v1/profiles?%FF%FE=eq.1", ""},
      {"GET", "/rest/v1/profiles?id=%FF%FE.1", ""},
      {"GET", "/rest/v1/profiles?order=%FF", ""},
      {"POST", "/rest/v1/rpc/search_players", R"({"p_query":"a\u0000b"})"},
      {"POST", "/auth/v1/signup", R"({"email":"nul-)" + uniqueSuffix() + R"(@example.com","password":"long enough","data":{"name":"a\u0000b"}})"},
      {"POST", "/auth/v1/signup", R"({"email":"nul)" + uniqueSuffix() + R"(\u0000x@example.com","password":"long enough"})"},
      {"PUT", "/auth/v1/user", R"({"data":{"x":"\u0000"}})"},
  };
  for (const auto& c : cases) {
    Reply r = a.api.send(c.method, c.path, c.body, {});
    EXPECT_EQ(r.status, 400) << c.method << " " << c.path << " " << c.body << ": " << r.text;
  }
  expectAlive();
}

TEST_F(Hostile, ReportingAUserSaysNothingAboutWhetherTheAccountExists) {
  Account a = signUp(api());
  Account b = signUp(api());
  Reply known = a.api.post("/rest/v1/rpc/report_user", {{"p_user_id", b.id}, {"p_reason", nullptr}});
  Reply unknown = a.api.post("/rest/v1/rpc/report_user", {{"p_user_id", brevanto::backend::randomUuid()}, {"p_reason", nullptr}});
  EXPECT_EQ(known.status, 204);
  EXPECT_EQ(unknown.status, known.status);
  EXPECT_EQ(unknown.text, known.text);
}

TEST_F(Hostile, RandomRequestsLeaveTheGatewayAlive) {
  // Mutations of well-formed requests: flipped, cut and repeated bytes in the
  // request line, headers, chunk framing and JSON bodies.
  std::mt19937 rng(20261215);
  const std::vector<std::string> seeds = {
      headers("GET", "/rest/v1/profiles?select=id,username&id=eq.x&order=id.desc&limit=3", true) + "\r\n",
      headers("POST", "/rest/v1/rpc/search_players", true) + "Content-Length: 15\r\n\r\n{\"p_query\":\"a\"}",
      headers("POST", "/auth/v1/signup", true) + "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n3\r\n[1]\r\n1\r\n}\r\n0\r\n\r\n",
      headers("PATCH", "/rest/v1/profiles?id=in.(\"a,b\",c)", true) + "Content-Length: 17\r\n\r\n{\"username\":null}",
      headers("POST", "/functions/v1/create-anon-account", true) + "Content-Length: 2\r\n\r\n{}",
      headers("GET", "/storage/v1/object/public/avatars/../../x", false) + "Range: bytes=0-1,5-\r\n\r\n",
      headers("POST", "/rest/v1/rpc/batch_record_answers", true) + "Content-Length: 40000\r\n\r\n" +
          std::string(20000, '[') + std::string(20000, ']'),
  };
  const std::string alphabet = "{}[]\":,\\\r\n %0xff\x00\x7f\xc3\xa9-.=&?/";
  for (int i = 0; i < 3000; ++i) {
    std::string req = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && !req.empty(); ++e) {
      std::size_t at = rng() % req.size();
      switch (rng() % 5) {
        case 0: req[at] = alphabet[rng() % alphabet.size()]; break;
        case 1: req.erase(at, 1 + rng() % 8); break;
        case 2: req.insert(at, std::string(1 + rng() % 300, alphabet[rng() % alphabet.size()])); break;
        case 3: req.insert(at, req.substr(at, rng() % 64)); break;
        case 4: req[at] = static_cast<char>(rng() % 256); break;
      }
    }
    RawConnection c(gateway_->url());
    ASSERT_TRUE(c.open()) << "gateway stopped taking connections after " << i << " requests";
    c.send(req);
    c.finishSending();
    c.receive(100);
  }
  expectAlive();
}

// The peak memory of a process, from the kernel's own count.
std::size_t peakKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}

// Eight clients each sending a 30 MiB answer batch at once, sized and
// chunked: each is refused at the route's cap, and the gateway stays small.
TEST(GatewayMemory, LargeBatchesInParallelLeaveTheGatewaySmall) {
  auto gw = backend().gatewayWith({{"threads", 8}});
  Account a = signUp(gw->api());
  const std::string event =
      R"({"question_id":"1000","was_correct":true,"answered_at":"2026-12-01T10:00:00Z","client_uuid":")" +
      brevanto::backend::randomUuid() + R"("},)";
  std::string piece;
  while (piece.size() < (64u << 10)) piece += event;
  const std::size_t total = 30u << 20;
  const std::string head = "POST /rest/v1/rpc/batch_record_answers HTTP/1.1\r\nHost: x\r\napikey: " + backend().anonKey +
                           "\r\nAuthorization: Bearer " + a.api.token + "\r\nContent-Type: application/json\r\n";
  std::vector<int> statuses(8, 0);
  std::vector<std::thread> clients;
  for (int i = 0; i < 8; ++i) {
    clients.emplace_back([&, i] {
      RawConnection c(gw->url());
      if (!c.open()) return;
      const bool chunked = i % 2 == 1;
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      const std::string start = "{\"p_payload\":[";
      c.send(head + (chunked ? "Transfer-Encoding: chunked\r\n\r\ne\r\n" + start + "\r\n"
                             : "Content-Length: " + std::to_string(total) + "\r\n\r\n" + start));
      for (std::size_t sent = 0; sent < total && !c.readable(0); sent += piece.size()) {
        if (!c.send(chunked ? size + piece + "\r\n" : piece)) break;
      }
      statuses[i] = RawConnection::status(c.receive(20000));
    });
  }
  for (auto& t : clients) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(statuses[i], 413) << "client " << i;
  // A batch the size the app sends is still taken.
  json batch = json::array();
  for (int k = 0; k < 200; ++k)
    batch.push_back({{"question_id", "1000"}, {"was_correct", true}, {"answered_at", "2026-12-01T10:00:00Z"},
                     {"client_uuid", brevanto::backend::randomUuid()}});
  Api user = gw->api();
  user.token = a.api.token;
  EXPECT_EQ(user.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}}).status, 204);
  const std::size_t peak = peakKiB(gw->pid());
  std::printf("gateway peak memory: %zu KiB\n", peak);
  EXPECT_GT(peak, 0u);
  EXPECT_LT(peak, 200u << 10) << "peak " << peak / 1024 << " MiB";
}

TEST(GatewayDatabase, DroppedConnectionsAreReopened) {
  auto gw = backend().gatewayWith({{"threads", 3}});
  Api api = gw->api();
  for (int i = 0; i < 12; ++i) ASSERT_EQ(api.get("/rest/v1/app_config").status, 200);
  // What a PostgreSQL restart does to every idle connection.
  auto sql = backend().sql();
  std::string dropped = sql->value(
      "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = $1",
      {"brevanto-backend/" + std::to_string(gw->pid())});
  ASSERT_GE(std::stoi(dropped), 1);
  for (int i = 0; i < 12; ++i) {
    Reply r = api.get("/rest/v1/app_config");
    EXPECT_EQ(r.status, 200) << r.text;
  }
}

TEST(GatewayDatabase, UnavailableDatabaseIsNotDescribedToClients) {
  auto gw = backend().gatewayWith({{"db", {{"host", "/nonexistent/brevanto-sock"}, {"port", 5432}, {"name", "brevanto"},
                                           {"user", "brevanto_gateway"}, {"password_file", ""}}}});
  Api api = gw->api();
  for (const char* path : {"/rest/v1/app_config", "/auth/v1/recover"}) {
    Reply r = std::string(path) == "/auth/v1/recover" ? api.post(path, {{"email", "x@example.com"}}) : api.get(path);
    EXPECT_GE(r.status, 500) << path;
    EXPECT_EQ(r.text.find("nonexistent"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("socket"), std::string::npos) << r.text;
  }
  EXPECT_NE(gw->log().find("nonexistent"), std::string::npos) << "the cause belongs in the log";
}

}  // namespace
}  // namespace brevanto::testing
