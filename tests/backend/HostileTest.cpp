// Requests a hostile client can send with nothing but the public key: they
// must get a clear refusal and leave the gateway alive and small. Each suite
// runs its own gateway on the shared database, so a crash stays here.
#include "tests/backend/TestSupport.h"

#include "backend/gateway/Crypto.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <random>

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
  std::string deepObject;
  for (int i = 0; i < 50000; ++i) deepObject += "{\"a\":";
  deepObject += "1" + std::string(50000, '}');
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
