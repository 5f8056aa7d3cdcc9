#include "serve/http_server.h"

#include "serve/api_error.h"
#include "serve/http_messages.h"
#include "serve/listen_socket.h"

#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <csignal>
#include <map>
#include <optional>

namespace korvan::serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using Strand = asio::strand<asio::thread_pool::executor_type>;

struct AdapterQueue {
    explicit AdapterQueue(Strand strand)
        : strand(std::move(strand))
    {
    }
    Strand strand;
    std::atomic<std::size_t> waiting { 0 };
};

} // namespace

struct HttpServer::State {
    explicit State(ServerLimits limits)
        : limits(limits)
        , workers(limits.workers)
    {
    }

    ServerLimits limits;
    // What sessions use outlives the I/O context, whose end destroys the
    // sessions still waiting in it; the adapters' strands go before the pool
    // they run on.
    EventHub events;
    std::atomic<std::size_t> connections { 0 };
    DeskApi* api = nullptr;
    std::function<void(const std::string&)> requestLog;
    asio::io_context io { 1 };
    tcp::acceptor acceptor { io };
    asio::steady_timer acceptPause { io };
    asio::thread_pool workers;
    std::mutex queuesMutex;
    std::map<std::string, std::shared_ptr<AdapterQueue>> queues;

    std::shared_ptr<AdapterQueue> queueFor(const std::string& id)
    {
        const std::lock_guard lock(queuesMutex);
        auto& queue = queues[id];
        if (!queue)
            queue = std::make_shared<AdapterQueue>(asio::make_strand(workers.get_executor()));
        return queue;
    }

    void accept();
};

namespace {

// One client connection: read a request, answer it, and again while the
// client keeps the connection alive; or, for the event stream, write events
// until the client goes.
class Session : public std::enable_shared_from_this<Session> {
public:
    using State = HttpServer::State;

    Session(tcp::socket socket, State& state)
        : stream_(std::move(socket))
        , state_(state)
    {
        ++state_.connections;
    }
    ~Session()
    {
        if (subscription_)
            state_.events.unsubscribe(subscription_);
        --state_.connections;
    }

    void start() { readRequest(); }

private:
    void readRequest()
    {
        parser_.emplace();
        limitRequest(*parser_, state_.limits.headerBytes, state_.limits.bodyBytes);
        stream_.expires_after(state_.limits.requestTime);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->onRequest(error); });
    }

    void onRequest(beast::error_code error)
    {
        if (error) {
            if (auto answer = answerToUnreadable(error))
                return writeAnswer(std::move(*answer), 11, false);
            return close(); // closed, or too slow
        }

        auto& message = parser_->get();
        const unsigned version = message.version();
        const bool keepAlive = message.keep_alive();
        started_ = std::chrono::steady_clock::now();
        logged_ = loggedRequest(message);
        RoutedRequest routed = state_.api->route(requestOf(message));
        if (routed.events)
            return startEvents(version);
        if (routed.answer)
            return writeAnswer(std::move(*routed.answer), version, keepAlive);
        runQueued(std::move(routed), version, keepAlive);
    }

    // The routed work, in its adapter's queue; the answer is written from the I/O thread.
    void runQueued(RoutedRequest routed, unsigned version, bool keepAlive)
    {
        std::shared_ptr<AdapterQueue> queue = state_.queueFor(routed.queue);
        if (queue->waiting.fetch_add(1) >= state_.limits.waitingPerAdapter) {
            --queue->waiting;
            return writeAnswer(errorResponse(ErrorKind::Busy, "too many requests wait for this adapter"), version,
                               keepAlive);
        }
        asio::post(queue->strand,
                   [self = shared_from_this(), queue, work = std::move(routed.work), version, keepAlive]() mutable {
                       HttpResponse response;
                       try {
                           response = work();
                       } catch (const std::exception& fault) {
                           response = errorResponse(ErrorKind::Internal, fault.what());
                       }
                       --queue->waiting;
                       asio::post(self->stream_.get_executor(),
                                  [self, response = std::move(response), version, keepAlive]() mutable {
                                      self->writeAnswer(std::move(response), version, keepAlive);
                                  });
                   });
    }

    void writeAnswer(HttpResponse response, unsigned version, bool keepAlive)
    {
        if (state_.requestLog && !logged_.empty()) {
            const auto taken
                = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
            state_.requestLog(logged_ + " " + std::to_string(response.status) + " " + std::to_string(taken.count())
                              + " ms");
            logged_.clear();
        }
        auto answer
            = std::make_shared<http::response<http::string_body>>(messageOf(std::move(response), version, keepAlive));
        stream_.expires_after(state_.limits.writeTime);
        http::async_write(stream_, *answer, [self = shared_from_this(), answer](beast::error_code error, std::size_t) {
            if (error || !answer->keep_alive())
                return self->close();
            self->readRequest();
        });
    }

    void startEvents(unsigned version)
    {
        subscription_ = state_.events.subscribe(stream_.get_executor());
        if (!subscription_)
            return writeAnswer(errorResponse(ErrorKind::Busy, "too many event streams"), version, false);
        auto header = std::make_shared<http::response<http::empty_body>>(http::status::ok, version);
        setCommonHeaders(header->base());
        header->set(http::field::content_type, "text/event-stream");
        header->set(http::field::cache_control, "no-store");
        // The stream ends when the connection does.
        header->keep_alive(false);
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*header);
        stream_.expires_after(state_.limits.writeTime);
        http::async_write_header(stream_, *serializer,
                                 [self = shared_from_this(), header, serializer](beast::error_code error, std::size_t) {
                                     if (error)
                                         return self->close();
                                     self->writeEvents("retry: 2000\n\n");
                                 });
    }

    void writeEvents(std::string text)
    {
        auto buffered = std::make_shared<std::string>(std::move(text));
        stream_.expires_after(state_.limits.writeTime);
        asio::async_write(stream_, asio::buffer(*buffered),
                          [self = shared_from_this(), buffered](beast::error_code error, std::size_t) {
                              if (error || self->subscription_->overflowed())
                                  return self->close();
                              self->awaitEvents();
                          });
    }

    void awaitEvents()
    {
        if (std::string text = subscription_->take(); !text.empty())
            return writeEvents(std::move(text));
        subscription_->wakeUp().expires_after(state_.limits.eventHeartbeat);
        subscription_->wakeUp().async_wait([self = shared_from_this()](beast::error_code woken) {
            std::string text = self->subscription_->take();
            // A comment line now and then tells a dead client from a live one.
            if (text.empty() && woken != asio::error::operation_aborted)
                text = ": still here\n\n";
            if (text.empty())
                return self->awaitEvents();
            self->writeEvents(std::move(text));
        });
    }

    // "127.0.0.1 POST /api/v1/adapters/x/lines" for an API request, else
    // nothing; characters a log line should not hold are replaced.
    std::string loggedRequest(const http::request<http::string_body>& message)
    {
        const std::string_view target(message.target().data(), message.target().size());
        const std::string_view path = target.substr(0, target.find('?'));
        if (!path.starts_with("/api/"))
            return {};
        beast::error_code error;
        const auto peer = stream_.socket().remote_endpoint(error);
        std::string line = (error ? std::string("?") : peer.address().to_string()) + " "
            + std::string(message.method_string()) + " ";
        for (const char c : path.substr(0, 200))
            line += (c > ' ' && c < 0x7F) ? c : '?';
        return line;
    }

    void close()
    {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    State& state_;
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    std::shared_ptr<EventSubscription> subscription_;
    std::chrono::steady_clock::time_point started_;
    std::string logged_;
};

} // namespace

void HttpServer::State::accept()
{
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted)
            return;
        if (error) {
            // Out of file descriptors, say: try again in a moment, not in a busy loop.
            acceptPause.expires_after(std::chrono::milliseconds(100));
            acceptPause.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        // Past the limit the socket just closes as it goes out of scope.
        if (connections < limits.connections)
            std::make_shared<Session>(std::move(socket), *this)->start();
        accept();
    });
}

HttpServer::HttpServer(const std::string& address, std::uint16_t port, ServerLimits limits)
    : state_(std::make_unique<State>(limits))
{
    const tcp::endpoint endpoint { asio::ip::make_address(address), port };
    state_->acceptor.open(endpoint.protocol());
    setListenAddressUse(state_->acceptor);
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen(asio::socket_base::max_listen_connections);
}

HttpServer::~HttpServer()
{
    stop();
    state_->workers.join();
}

std::function<void(std::string_view, const std::string&)> HttpServer::publisher()
{
    return
        [state = state_.get()](std::string_view event, const std::string& data) { state->events.publish(event, data); };
}

void HttpServer::setRequestLog(std::function<void(const std::string&)> log) { state_->requestLog = std::move(log); }

std::uint16_t HttpServer::port() const { return state_->acceptor.local_endpoint().port(); }

void HttpServer::run(DeskApi& api)
{
    state_->api = &api;
    // Ctrl-C in a console, or the service manager stopping the service: stop
    // taking requests; work already running in a queue ends its exchange and
    // closes its port before the workers are joined.
    asio::signal_set signals { state_->io, SIGINT, SIGTERM };
    signals.async_wait([this](const beast::error_code& error, int) {
        if (!error)
            stop();
    });
    state_->accept();
    state_->io.run();
    // The API may end as soon as this returns (korvan-serve's main destroys
    // it before the server), so no work of its may run past here: work not
    // begun is dropped, and work running ends its exchange first.
    state_->workers.stop();
    state_->workers.join();
}

void HttpServer::stop()
{
    asio::post(state_->io, [state = state_.get()] {
        beast::error_code ignored;
        state->acceptor.close(ignored);
        state->io.stop();
    });
}

} // namespace korvan::serve
