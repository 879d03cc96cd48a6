// The libcurl client against a small local server: connections are kept and
// reused, also across threads, and a connection the server drops is replaced.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <set>
#include <thread>

#include "core/util/http/HttpClient.h"

using namespace palomir::trainer::http;

namespace {

// Answers every request with the client's port, so a test sees which
// connection carried it; "/close" also ends the connection.
struct Server {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    Server() {
        auto handler = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
            if (req.path == "/close") res.set_header("Connection", "close");
        };
        server.Get("/port", handler);
        server.Get("/close", handler);
        server.Post("/port", handler);
        server.set_keep_alive_max_count(1000);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    HttpRequest request(const std::string& path, const std::string& method = "GET") const {
        HttpRequest r;
        r.method = method;
        r.url = "http://127.0.0.1:" + std::to_string(port) + path;
        if (method == "POST") r.body = "{}";
        return r;
    }
};

}  // namespace

TEST(CurlHttpClient, KeepsTheConnectionForTheNextRequests) {
    Server s;
    auto client = makeCurlHttpClient();
    std::set<std::string> ports;
    for (int i = 0; i < 8; ++i) {
        auto reply = client->send(s.request("/port", i % 2 ? "POST" : "GET"));
        EXPECT_EQ(reply.status, 200);
        ports.insert(reply.body);
    }
    EXPECT_EQ(ports.size(), 1u);
}

TEST(CurlHttpClient, ThreadsShareTheKeptConnections) {
    Server s;
    auto client = makeCurlHttpClient();
    std::mutex m;
    std::set<std::string> ports;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                try {
                    auto reply = client->send(s.request("/port"));
                    if (reply.status != 200) ++failures;
                    std::lock_guard lock(m);
                    ports.insert(reply.body);
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // At most one connection per thread at a time; never one per request.
    EXPECT_LE(ports.size(), 4u);
}

TEST(CurlHttpClient, AConnectionTheServerEndsIsReplaced) {
    Server s;
    auto client = makeCurlHttpClient();
    const auto first = client->send(s.request("/close")).body;
    auto next = client->send(s.request("/port"));
    EXPECT_EQ(next.status, 200);
    EXPECT_NE(next.body, first);
    EXPECT_EQ(client->send(s.request("/port")).body, next.body);
}

TEST(CurlHttpClient, NoServerIsATransportErrorNamingTheRequest) {
    int port = 0;
    {
        Server s;
        port = s.port;
    }
    auto client = makeCurlHttpClient();
    HttpRequest r;
    r.method = "POST";
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/rest/v1/rows?secret=1";
    r.timeout = std::chrono::milliseconds{2000};
    for (int i = 0; i < 2; ++i) {  // also after a failed transfer went back to the pool
        try {
            client->send(r);
            ADD_FAILURE() << "no error";
        } catch (const TransportError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("POST /rest/v1/rows: ", 0), 0u) << e.what();
        }
    }
}

TEST(CurlHttpClient, AbortEndsATransferWaitingOnASilentPeerAndRefusesLaterOnes) {
    // A peer that accepts and never answers: the transfer would wait out its
    // whole time-out, and a quitting program with it.
    std::atomic<bool> stop{false};
    std::atomic<bool> asked{false};
    httplib::Server silent;
    silent.Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
        asked = true;
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content("late", "text/plain");
    });
    const int port = silent.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { silent.listen_after_bind(); });
    while (!silent.is_running()) std::this_thread::yield();

    auto client = makeCurlHttpClient();
    HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/hang";
    r.timeout = std::chrono::milliseconds{600000};
    std::atomic<bool> failed{false}, answered{false};
    std::thread waiting([&] {
        try {
            client->send(r);
            answered = true;
        } catch (const TransportError& e) {
            failed = std::string(e.what()).find("GET /hang") == 0;
        }
    });
    while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client->abortAll();
    waiting.join();  // without the abort: ten minutes, or the server's end
    EXPECT_TRUE(failed);
    EXPECT_FALSE(answered);
    EXPECT_THROW(client->send(r), TransportError);
    stop = true;
    silent.stop();
    serving.join();
}

// A server that answers without end, framed either way: the reply is cut at
// the client's bound instead of filling memory until the time-out.
TEST(CurlHttpClient, AReplyPastTheBoundIsATransportErrorSayingSo) {
    std::atomic<bool> stop{false};
    httplib::Server endless;
    const std::string block(64 * 1024, 'x');
    endless.Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
            return !stop && sink.write(block.data(), block.size());
        });
    });
    endless.Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(std::size_t{1} << 40, "application/json",
                                 [&](size_t, size_t, httplib::DataSink& sink) {
                                     return !stop && sink.write(block.data(), block.size());
                                 });
    });
    endless.set_keep_alive_timeout(0);
    const int port = endless.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { endless.listen_after_bind(); });
    while (!endless.is_running()) std::this_thread::yield();

    CurlOptions options;
    options.maxReplyBytes = 1 << 20;
    auto client = makeCurlHttpClient(options);
    for (const char* path : {"/chunked", "/sized"}) {
        HttpRequest r;
        r.url = "http://127.0.0.1:" + std::to_string(port) + path;
        r.timeout = std::chrono::milliseconds{120000};
        try {
            client->send(r);
            ADD_FAILURE() << path << ": no error";
        } catch (const TransportError& e) {
            EXPECT_NE(std::string(e.what()).find("reply larger than 1 MiB"), std::string::npos) << e.what();
        }
    }
    // The bound covers the body only: a reply under it still arrives whole.
    Server s;
    EXPECT_EQ(client->send(s.request("/port")).status, 200);
    client.reset();  // and the connections it keeps
    stop = true;
    endless.stop();
    serving.join();
}
