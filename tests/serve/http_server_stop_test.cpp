/*
 * Holds one switch in the middle of its exchange with a scripted adapter, stops the server, and
 * checks that run() stays blocked until that exchange ends. The test's own thread is both the HTTP
 * client and the caller of stop(), while a second thread sits in run(). One mutex and condition
 * variable gate the exchange; another pair reports that run() has returned.
 */
#include "serve/desk_api.h"
#include "serve/http_server.h"
#include "serve/request_guard.h"
#include "support/scripted_adapter.h"
#include "support/scripted_registry.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace korvan::serve {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;

// korvan-serve's main destroys the API as soon as run() returns, before the
// server: a switch still running then would use a destroyed API.
TEST(HttpServerStop, RunReturnsOnlyOnceTheWorkRunningHasEnded)
{
    core::testing::ScriptedAdapter adapter;
    std::promise<void> exchangeBegun;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    auto reply = std::move(adapter.port->adapter);
    // The first exchange reports that it has begun and then blocks; later ones go straight to the
    // original reply. The flag also keeps set_value() to one call, since a second would throw.
    adapter.port->adapter = [&, first = true](auto& port, const auto& request, std::uint32_t baud) mutable {
        if (std::exchange(first, false)) {
            exchangeBegun.set_value();
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
        }
        reply(port, request, baud);
    };

    HttpServer server("127.0.0.1", 0);
    DeskEnvironment environment {
        [] {
            return std::make_unique<ctl::testing::ScriptedRegistry>(std::vector<std::string> { "bridge" },
                                                                    std::nullopt);
        },
        [&] { return std::move(adapter.link); },
    };
    // The server is built first because the API needs the port the system picked for port 0.
    DeskApi api({}, { {}, loopbackHostNames(server.port()) }, std::move(environment));

    std::mutex runMutex;
    std::condition_variable runEnded;
    bool returned = false;
    bool portOpenAtReturn = false;
    std::thread serving([&] {
        server.run(api);
        const std::lock_guard lock(runMutex);
        returned = true;
        // Sampled here, right after run() returns: looked at only after the join, a port closed
        // late would pass unnoticed.
        portOpenAtReturn = adapter.port->isOpen();
        runEnded.notify_all();
    });

    boost::asio::io_context io;
    beast::tcp_stream client(io);
    client.connect({ boost::asio::ip::make_address("127.0.0.1"), server.port() });
    http::request<http::string_body> request { http::verb::post, "/api/v1/adapters/serial-A0/lines", 11 };
    request.set(http::field::host, "127.0.0.1:" + std::to_string(server.port()));
    request.set(http::field::content_type, "application/json");
    request.body() = R"({"on": ["pin1"]})";
    request.prepare_payload();
    http::write(client, request);
    // stop() must find work in progress, so wait until the exchange has really begun.
    ASSERT_EQ(exchangeBegun.get_future().wait_for(10s), std::future_status::ready);

    server.stop();
    {
        std::unique_lock lock(runMutex);
        runEnded.wait_for(lock, 500ms, [&] { return returned; });
        // An EXPECT, so that a failure still goes on to release the exchange and join the thread.
        EXPECT_FALSE(returned) << "run() returned while a switch was still running";
    }
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    serving.join();
    EXPECT_FALSE(portOpenAtReturn) << "the switch had not closed its port when run() returned";
}

} // namespace
} // namespace korvan::serve
