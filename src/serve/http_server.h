// The HTTP transport of the service, on Boost.Beast: no HTTP parsing of our own.
//
// One thread runs every connection's I/O, each connection a session; the
// adapters' work runs on a small pool, each adapter's in its own strand, so
// the requests for one adapter are queued in arrival order and never run at
// once, while two adapters are served side by side. The I/O thread never
// waits for a port.
//
// Limits keep a slow or hostile client from holding the service: a request's
// head must arrive within the head time and the whole request within the
// request time; every byte counts against the header or body bound before
// it is kept (see RequestReader); an idle kept-alive connection is closed;
// the number of requests waiting for one adapter is bounded (more are
// answered 503 at once). A client that stops reading its answer or its
// event stream is dropped after the write time, and an event stream whose
// client hangs up frees its place at once.
//
// The number of connections is bounded, and a full service makes room for a
// newcomer by closing the connection that has waited longest without
// sending a whole request head: slow clients, however many and from
// whatever address, only push each other out, while a client that sends its
// request at once is served. Only when every connection carries a request
// is a newcomer answered 503 with Retry-After.
//
// Stopping (stop(), SIGINT, SIGTERM) takes no new connections, answers work
// not yet begun 503, lets the work an adapter has begun finish and writes
// its answer, closes the rest, and then returns from run().
#pragma once

#include "serve/byte_stream.h"
#include "serve/desk_api.h"
#include "serve/event_hub.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvan::serve {

struct ServerLimits {
    std::chrono::milliseconds requestTime {
        10'000
    };                                            // the whole request, and the wait for one on a kept-alive connection
    std::chrono::milliseconds headTime { 5'000 }; // the request line and headers
    std::chrono::milliseconds writeTime { 10'000 };
    std::chrono::milliseconds eventHeartbeat { 15'000 };
    std::size_t headerBytes = 8 * 1024;
    std::size_t bodyBytes = 16 * 1024;
    std::size_t connections = 256;
    std::size_t waitingPerAdapter = 64;
    std::size_t workers = 4;
    // Answers "503, try again" written at once to newcomers of a full service.
    std::size_t refusing = 64;
};

class HttpServer {
public:
    // Binds and listens at once; throws boost::system::system_error when the
    // address cannot be had. The API's events are published to this
    // server's subscribers (see publisher()).
    // With a TLS identity, every connection speaks TLS.
    HttpServer(const std::string& address, std::uint16_t port, ServerLimits limits = {},
               std::shared_ptr<TlsIdentity> tls = nullptr);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // What the API publishes with, for DeskEnvironment::publish.
    std::function<void(std::string_view, const std::string&)> publisher();
    // Where one line per API request goes (client, method, path, status,
    // time taken), from the I/O thread; nowhere unless set. The query and the
    // headers are never logged: a client might put a secret there.
    void setRequestLog(std::function<void(const std::string&)> log);
    std::uint16_t port() const;

    // Serves until stop() or SIGINT/SIGTERM; stop() may be called from any
    // thread. Returns once no work for api runs any more: api may then go.
    // Runs once.
    void run(DeskApi& api);
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace korvan::serve
