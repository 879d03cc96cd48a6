// The libcurl client against the stand-in served over TLS, with a
// certificate authority made for this test: it verifies the server, keeps
// its connection, and refuses a server it cannot verify.
#include <gtest/gtest.h>

#include "core/data/auth/AccountOperations.h"
#include "core/util/http/HttpClient.h"
#include "tests/backend/client/ClientSupport.h"

namespace palomir::trainer::http {
namespace {

using brevanto::testing::BackendInstance;
using brevanto::testing::uniqueSuffix;

// A fresh certificate authority and server certificate in a folder of the instance.
std::string makeTls() {
    auto& b = BackendInstance::shared();
    // A new folder on each call, so several authorities can exist side by side; the refusal test
    // needs a second one.
    std::string dir = b.dir + "/tls-" + uniqueSuffix();
    std::string cmd = "'" + b.bin + "' make-tls --dir '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make-tls failed");
    return dir;
}

// The certificates and the gateway are made once for the suite and shared by its tests through
// static pointers. Tests may therefore read them but must not replace or stop them.
class TlsStandIn : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tls_ = new std::string(makeTls());
        // Only the two TLS settings change; the rest comes from the shared instance, including its
        // database and public key. release() hands the gateway to the static pointer, and the
        // delete in TearDownTestSuite stops the process.
        gateway_ = BackendInstance::shared()
                       .gatewayWith({{"tls_cert_file", *tls_ + "/cert.pem"}, {"tls_key_file", *tls_ + "/key.pem"}})
                       .release();
    }
    static void TearDownTestSuite() {
        delete gateway_;
        delete tls_;
    }
    // The query is appended as it is, so it has to bring its own "?".
    static HttpRequest health(const std::string& query = "") {
        HttpRequest r;
        r.url = gateway_->url() + "/health" + query;
        r.headers = {{"apikey", BackendInstance::shared().anonKey}};
        r.timeout = std::chrono::milliseconds(5000);
        return r;
    }
    static std::string* tls_;
    static brevanto::testing::ExtraGateway* gateway_;
};
std::string* TlsStandIn::tls_ = nullptr;
brevanto::testing::ExtraGateway* TlsStandIn::gateway_ = nullptr;

TEST_F(TlsStandIn, TheClientVerifiesItAndKeepsOneConnection) {
    // rfind with position 0 tests only the start of the string, so this checks the scheme and the
    // loopback address and leaves the port open.
    ASSERT_EQ(gateway_->url().rfind("https://127.0.0.1:", 0), 0u) << gateway_->url();
    auto client = makeCurlHttpClient({*tls_ + "/ca.pem"});
    std::vector<int> opened;
    for (int i = 0; i < 6; ++i) {
        auto reply = client->send(health());
        EXPECT_EQ(reply.status, 200) << reply.body;
        // Counts the connections opened for this one request: 1 for the first and 0 for the five
        // that reuse it.
        opened.push_back(reply.connectionsOpened);
    }
    EXPECT_EQ(opened, (std::vector<int>{1, 0, 0, 0, 0, 0}));
    // Over-long heads are refused over TLS as over plain HTTP.
    EXPECT_EQ(client->send(health("?pad=" + std::string(9000, 'a'))).status, 414);
    // After a refused request the same client must still get a normal answer.
    EXPECT_EQ(client->send(health()).status, 200);

    // The account layer over the same client.
    data::auth::BackendClientOptions o;
    // The account layer is given this very client, so sign-up also goes over TLS and is verified
    // against the same ca.pem.
    o.http = client;
    auto account = data::auth::testing::clientAt(gateway_->url(), nullptr, o);
    auto up = data::auth::AccountOperations(account).signUpEmail(data::auth::testing::freshEmail(), "long-enough-pw-1",
                                                                 std::nullopt);
    EXPECT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up));
    EXPECT_TRUE(account->currentSession().has_value());
}

TEST_F(TlsStandIn, AServerItCannotVerifyIsRefused) {
    // Made by the same tool in the same way, so this authority differs from the right one in its
    // keys and not in its form.
    const std::string otherRun = makeTls();
    struct Case {
        const char* what;
        CurlOptions options;
    };
    // A missing authority file has to end in a refusal too; falling back to no verification would
    // let the request through and be reported as answered.
    const Case cases[] = {
        {"the system's authorities", {}},
        {"the authority of another run", {otherRun + "/ca.pem"}},
        {"an authority file that is not there", {*tls_ + "/missing.pem"}},
    };
    for (const auto& c : cases) {
        auto client = makeCurlHttpClient(c.options);
        try {
            auto reply = client->send(health());
            ADD_FAILURE() << c.what << ": answered " << reply.status;
        } catch (const TransportError& e) {
            // The message must start with method and path, without host or port. Only
            // TransportError is caught, so any other exception type fails the test.
            EXPECT_EQ(std::string(e.what()).rfind("GET /health: ", 0), 0u) << c.what << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace palomir::trainer::http
