// The transport on a real loopback socket, on every system built for:
// kept-alive connections, the adapter's work answered from its queue, the
// event stream, and the limits that keep slow or oversized requests from
// holding the service. Short limits keep the test quick.
#include "serve/http_server.h"

#include "support/scripted_adapter.h"
#include "support/scripted_registry.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace korvan::serve {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Runs a real server on its own thread for each test, with the test's thread as the client.
// Members are built in the order they are declared, and that order matters: the API needs the
// server's port and publisher, and the thread needs both server and API.
class HttpServerTest : public ::testing::Test {
protected:
    // The thread starts while io_ and closed_ are still unbuilt, which is fine because run() is
    // given only server_ and api_. The one adapter is named by its path, /dev/ttyK0, and so
    // appears in the URLs below as port-ttyK0.
    HttpServerTest()
        : server_("127.0.0.1", 0, limits())
        , api_({ *discovery::parseAdapterSelector("/dev/ttyK0") }, { std::nullopt, loopbackHostNames(server_.port()) },
               { [] {
                    return std::make_unique<ctl::testing::ScriptedRegistry>(std::vector<std::string> {}, std::nullopt);
                },
                 [this] { return std::move(adapter_.link); }, [] { return Clock::now(); }, server_.publisher() })
        , serving_([this] { server_.run(api_); })
    {
    }
    ~HttpServerTest() override
    {
        // run() has to return before the join can, and the join has to come before the members go:
        // destroying a joinable thread ends the program.
        server_.stop();
        serving_.join();
    }

    // Static, because it is called from the initializer list before any member exists.
    static ServerLimits limits()
    {
        ServerLimits limits;
        limits.requestTime = 300ms;
        limits.bodyBytes = 1024;
        return limits;
    }

    tcp::socket connect()
    {
        tcp::socket socket(io_);
        socket.connect({ asio::ip::make_address("127.0.0.1"), server_.port() });
        return socket;
    }

    void send(tcp::socket& socket, const std::string& text) { asio::write(socket, asio::buffer(text)); }

    // What arrives until `wanted` is among it, the peer closes, or the time
    // is up; at least one read's worth.
    std::string receiveUntil(tcp::socket& socket, std::string_view wanted, std::chrono::milliseconds limit = 5s)
    {
        std::string received;
        std::array<char, 4096> buffer;
        // One deadline for the whole call, so a peer that trickles bytes cannot extend it.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            bool done = false;
            boost::system::error_code error;
            std::size_t count = 0;
            // An asynchronous read, because a blocking one could not be given up at the deadline.
            socket.async_read_some(asio::buffer(buffer), [&](boost::system::error_code e, std::size_t n) {
                error = e;
                count = n;
                done = true;
            });
            // An io_context that has run out of work stays stopped until it is restarted.
            io_.restart();
            io_.run_until(deadline);
            if (!done) {
                // The pending handler refers to locals of this call, so it is cancelled and run to
                // its end before they go out of scope.
                socket.cancel();
                io_.restart();
                io_.run();
                break;
            }
            received.append(buffer.data(), count);
            if (error) {
                // Any read error counts as closed. The flag is shared by all sockets of a test and
                // is not reset.
                closed_ = true;
                break;
            }
        } while (received.find(wanted) == std::string::npos);
        return received;
    }

    // One whole answer: its header, and as much body as it says.
    std::string receiveAnswer(tcp::socket& socket)
    {
        std::string answer = receiveUntil(socket, "\r\n\r\n");
        const auto length = answer.find("Content-Length: ");
        if (length == std::string::npos)
            return answer;
        // The body starts after the four characters of the blank line, and the number after the 16
        // of "Content-Length: "; stoul stops at the line's end. An empty search text is found at
        // once, so each call below makes a single read.
        const std::size_t bodyStart = answer.find("\r\n\r\n") + 4;
        const std::size_t bodySize = std::stoul(answer.substr(length + 16));
        while (answer.size() < bodyStart + bodySize && !closed_)
            answer += receiveUntil(socket, "");
        return answer;
    }

    std::string request(const std::string& method, const std::string& target, const std::string& body = {})
    {
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_.port())
            + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
            + body;
    }

    core::testing::ScriptedAdapter adapter_;
    HttpServer server_;
    DeskApi api_;
    std::thread serving_;
    asio::io_context io_;
    bool closed_ = false;
};

TEST_F(HttpServerTest, AKeptAliveConnectionCarriesRequestsAndTheAdaptersAnswers)
{
    tcp::socket client = connect();
    send(client, request("GET", "/api/v1/adapters"));
    EXPECT_NE(receiveAnswer(client).find("HTTP/1.1 200 OK"), std::string::npos);
    // Sent on the same socket as the first request. The answer gives pin9 as mask 0x04, which is
    // bit 2 alone.
    send(client, request("POST", "/api/v1/adapters/port-ttyK0/lines", R"({"on": ["pin9"]})"));
    const std::string answer = receiveAnswer(client);
    EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos);
    EXPECT_NE(answer.find(R"("mask":"0x04")"), std::string::npos) << answer;
    EXPECT_FALSE(closed_);
}

TEST_F(HttpServerTest, EveryOpenEventStreamHearsOfASwitch)
{
    tcp::socket listener = connect();
    send(listener, request("GET", "/api/v1/events"));
    // The stream must be open before the switch is made, or its event could go out with nobody
    // listening.
    EXPECT_NE(receiveUntil(listener, "retry:").find("text/event-stream"), std::string::npos);

    tcp::socket client = connect();
    send(client, request("POST", "/api/v1/adapters/port-ttyK0/lines", R"({"on": ["ddl-tx"]})"));
    receiveAnswer(client);
    // A blank line ends an event, so this waits for the whole of it.
    const std::string event = receiveUntil(listener, "\n\n");
    EXPECT_NE(event.find("event: state\ndata: {"), std::string::npos) << event;
    EXPECT_NE(event.find(R"("mask":"0x10")"), std::string::npos) << event;
}

TEST_F(HttpServerTest, ARequestThatNeverCompletesLosesItsConnection)
{
    tcp::socket slow = connect();
    // The blank line that ends a header is missing, so the server goes on waiting for the rest.
    send(slow, "POST /api/v1/adapters/port-ttyK0/lines HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const auto started = std::chrono::steady_clock::now();
    receiveUntil(slow, "never comes", 5s);
    EXPECT_TRUE(closed_);
    // The awaited text is never sent, so only a close or the 5 s limit ends the read. A bound of 4
    // s tells the two apart and leaves ample room above the 300 ms request time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);

    // Meanwhile and after, others are served.
    tcp::socket client = connect();
    send(client, request("GET", "/api/v1/adapters"));
    EXPECT_NE(receiveAnswer(client).find("200 OK"), std::string::npos);
}

TEST_F(HttpServerTest, AnOversizedBodyIsRefusedUnread)
{
    tcp::socket client = connect();
    // 2000 bytes against the limit of 1024 set in limits(). The body is blanks, yet the answer
    // must be about its size, and no frame may reach the adapter.
    send(client, request("POST", "/api/v1/adapters/port-ttyK0/lines", std::string(2000, ' ')));
    EXPECT_NE(receiveAnswer(client).find("HTTP/1.1 413"), std::string::npos);
    EXPECT_TRUE(adapter_.frames().empty());
}

} // namespace
} // namespace korvan::serve
