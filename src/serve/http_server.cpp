#include "serve/http_server.h"

#include "serve/api_error.h"
#include "serve/http_messages.h"
#include "serve/listen_socket.h"

#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <csignal>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <sstream>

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

class Session;

// How long a stopping service waits for answers still being written.
constexpr std::chrono::seconds StopGrace { 15 };
// What is read and dropped after refusing a request the client still sends.
constexpr std::chrono::seconds DrainTime { 2 };
constexpr std::size_t DrainBytes = 1024 * 1024;

template <class Message>
std::string serialized(const Message& message)
{
    std::ostringstream text;
    text << message;
    return text.str();
}

} // namespace

struct HttpServer::State {
    State(ServerLimits limits, std::shared_ptr<TlsIdentity> tls)
        : limits(limits)
        , tls(std::move(tls))
        , workers(limits.workers)
    {
    }

    ServerLimits limits;
    std::shared_ptr<TlsIdentity> tls;
    // What sessions use outlives the I/O context, whose end destroys the
    // sessions still waiting in it; the adapters' strands go before the pool
    // they run on.
    EventHub events;
    DeskApi* api = nullptr;
    std::function<void(const std::string&)> requestLog;
    std::atomic<bool> stopping { false };
    // Touched on the I/O thread only. Sessions still without a whole request
    // head, the one that has waited longest first.
    std::set<Session*> sessions;
    std::list<Session*> waitingForHead;
    std::size_t refusing = 0;
    asio::io_context io { 1 };
    tcp::acceptor acceptor { io };
    asio::steady_timer acceptPause { io };
    asio::steady_timer stopWatch { io };
    std::optional<asio::signal_set> signals;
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
    void admit(tcp::socket socket);
    void beginStop();
    void awaitSessionsGone(std::chrono::steady_clock::time_point deadline);
};

namespace {

// One client connection: read a request, answer it, and again while the
// client keeps the connection alive; or, for the event stream, write events
// until the client goes.
class Session : public std::enable_shared_from_this<Session> {
public:
    using State = HttpServer::State;

    Session(std::unique_ptr<ByteStream> stream, State& state)
        : stream_(std::move(stream))
        , state_(state)
    {
        state_.sessions.insert(this);
    }
    ~Session()
    {
        if (subscription_)
            state_.events.unsubscribe(subscription_);
        leaveHeadWait();
        state_.sessions.erase(this);
    }

    void start()
    {
        waitForHead();
        stream_->expiresAfter(std::min(state_.limits.headTime, state_.limits.requestTime));
        stream_->start([self = shared_from_this()](beast::error_code error) {
            if (error)
                return self->close();
            self->readRequest();
        });
    }

    // Makes room in a full service: this connection has no request to lose.
    void evict() { close(); }

    // The service stops: a connection with no work under way closes now; the
    // others once their answer is written.
    void stopGently()
    {
        if (!working_)
            close();
    }

private:
    void waitForHead()
    {
        leaveHeadWait();
        state_.waitingForHead.push_back(this);
        headWait_ = std::prev(state_.waitingForHead.end());
    }

    void leaveHeadWait()
    {
        if (headWait_) {
            state_.waitingForHead.erase(*headWait_);
            headWait_.reset();
        }
    }

    void readRequest()
    {
        if (closed_)
            return;
        reader_.emplace(state_.limits.headerBytes, state_.limits.bodyBytes);
        requestBegun_ = std::chrono::steady_clock::now();
        waitForHead();
        stream_->expiresAfter(std::min(state_.limits.headTime, state_.limits.requestTime));
        parseBuffered();
    }

    void parseBuffered()
    {
        RequestReader::Progress progress;
        const auto* bytes = static_cast<const char*>(buffer_.data().data());
        buffer_.consume(reader_->put({ bytes, buffer_.size() }, progress));
        afterParse(progress);
    }

    void afterParse(RequestReader::Progress progress)
    {
        if (headWait_ && reader_->headDone()) {
            leaveHeadWait();
            stream_->expiresAfter(state_.limits.requestTime - (std::chrono::steady_clock::now() - requestBegun_));
        }
        if (progress == RequestReader::Progress::Done)
            return onRequest();
        if (progress == RequestReader::Progress::Refused) {
            if (const auto& refusal = reader_->refusal())
                return writeAnswer(*refusal, 11, false, false, true);
            return close();
        }
        readMore();
    }

    void readMore()
    {
        const std::size_t room = reader_->room() - buffer_.size();
        stream_->readSome(buffer_.prepare(room), [self = shared_from_this()](beast::error_code error, std::size_t n) {
            if (self->closed_)
                return;
            if (error == asio::error::eof && self->reader_->started())
                return self->afterParse(self->reader_->putEndOfStream());
            if (error)
                return self->close(); // gone, or too slow
            self->buffer_.commit(n);
            self->parseBuffered();
        });
    }

    void onRequest()
    {
        auto& message = reader_->message();
        const unsigned version = message.version();
        const bool keepAlive = message.keep_alive();
        const bool head = message.method() == http::verb::head;
        started_ = std::chrono::steady_clock::now();
        logged_ = loggedRequest(message);
        RoutedRequest routed = state_.api->route(requestOf(message));
        if (routed.events) {
            if (head)
                return writeAnswer({ 200, "text/event-stream", {}, {} }, version, false, true);
            return startEvents(version);
        }
        if (routed.answer)
            return writeAnswer(std::move(*routed.answer), version, keepAlive, head);
        runQueued(std::move(routed), version, keepAlive, head);
    }

    // The routed work, in its adapter's queue; the answer is written from
    // the I/O thread. Work whose turn comes once the service stops is not
    // begun.
    void runQueued(RoutedRequest routed, unsigned version, bool keepAlive, bool head)
    {
        std::shared_ptr<AdapterQueue> queue = state_.queueFor(routed.queue);
        if (queue->waiting.fetch_add(1) >= state_.limits.waitingPerAdapter) {
            --queue->waiting;
            return writeAnswer(errorResponse(ErrorKind::Busy, "too many requests wait for this adapter"), version,
                               keepAlive, head);
        }
        working_ = true;
        asio::post(
            queue->strand,
            [self = shared_from_this(), queue, work = std::move(routed.work), version, keepAlive, head]() mutable {
                HttpResponse response;
                if (self->state_.stopping) {
                    response = errorResponse(ErrorKind::Busy, "the service is stopping; nothing was done");
                    response.headers.emplace_back("Retry-After", "5");
                } else {
                    try {
                        response = work();
                    } catch (const std::exception& fault) {
                        response = errorResponse(ErrorKind::Internal, fault.what());
                    }
                }
                --queue->waiting;
                // The session moves on to the I/O thread: were this worker to
                // keep a reference, the last one could be let go here, and the
                // session's end touch the I/O thread's books from a worker.
                const auto io = self->stream_->executor();
                asio::post(io,
                           [self = std::move(self), response = std::move(response), version, keepAlive,
                            head]() mutable { self->writeAnswer(std::move(response), version, keepAlive, head); });
            });
    }

    // unread: the client may still be sending what was refused, which is
    // drained for a moment after the answer, so that closing with bytes
    // unread does not reset the connection before the client reads it.
    void writeAnswer(HttpResponse response, unsigned version, bool keepAlive, bool head, bool unread = false)
    {
        working_ = true;
        if (state_.requestLog && !logged_.empty()) {
            const auto taken
                = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
            state_.requestLog(logged_ + " " + std::to_string(response.status) + " " + std::to_string(taken.count())
                              + " ms");
            logged_.clear();
        }
        const bool again = keepAlive && !state_.stopping;
        const BeastResponse message = messageOf(std::move(response), version, again);
        // HEAD: the answer GET would have, without its body.
        writeThen(head ? serialized(message.base()) : serialized(message), [again, unread](Session& self) {
            self.working_ = false;
            if (unread)
                return self.drainThenClose();
            if (!again || self.state_.stopping)
                return self.close();
            self.readRequest();
        });
    }

    void drainThenClose()
    {
        stream_->shutdownSend();
        stream_->expiresAfter(DrainTime);
        drain(DrainBytes);
    }

    void drain(std::size_t left)
    {
        buffer_.clear();
        stream_->readSome(buffer_.prepare(std::min<std::size_t>(left, 16 * 1024)),
                          [self = shared_from_this(), left](beast::error_code error, std::size_t n) {
                              if (error || self->closed_ || n >= left)
                                  return self->close();
                              self->drain(left - n);
                          });
    }

    void writeThen(std::string text, std::function<void(Session&)> next)
    {
        auto written = std::make_shared<std::string>(std::move(text));
        stream_->expiresAfter(state_.limits.writeTime);
        stream_->write(
            asio::buffer(*written),
            [self = shared_from_this(), written, next = std::move(next)](beast::error_code error, std::size_t) {
                if (error || self->closed_)
                    return self->close();
                next(*self);
            });
    }

    void startEvents(unsigned version)
    {
        subscription_ = state_.events.subscribe(stream_->executor());
        if (!subscription_)
            return writeAnswer(errorResponse(ErrorKind::Busy, "too many event streams"), version, false, false);
        http::response<http::empty_body> header { http::status::ok, version };
        setCommonHeaders(header.base());
        header.set(http::field::content_type, "text/event-stream");
        header.set(http::field::cache_control, "no-store");
        // The stream ends when the connection does.
        header.keep_alive(false);
        watchHangUp();
        writeThen(serialized(header.base()) + "retry: 2000\n\n", [](Session& self) { self.awaitEvents(); });
    }

    // The client of an event stream sends nothing more; its end of the
    // connection closing frees the stream's place at once.
    void watchHangUp()
    {
        stream_->expiresNever();
        buffer_.clear();
        stream_->readSome(buffer_.prepare(512), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (self->closed_)
                return;
            if (error)
                return self->close();
            self->watchHangUp();
        });
    }

    void awaitEvents()
    {
        if (closed_)
            return;
        if (subscription_->overflowed())
            return close();
        if (std::string text = subscription_->take(); !text.empty())
            return writeThen(std::move(text), [](Session& self) { self.awaitEvents(); });
        subscription_->wakeUp().expires_after(state_.limits.eventHeartbeat);
        subscription_->wakeUp().async_wait([self = shared_from_this()](beast::error_code woken) {
            if (self->closed_)
                return;
            std::string text = self->subscription_->take();
            // A comment line now and then tells a dead client from a live one.
            if (text.empty() && woken != asio::error::operation_aborted)
                text = ": still here\n\n";
            if (text.empty())
                return self->awaitEvents();
            self->writeThen(std::move(text), [](Session& self) { self.awaitEvents(); });
        });
    }

    // "127.0.0.1 POST /api/v1/adapters/x/lines" for an API request, else
    // nothing; characters a log line should not hold are replaced.
    std::string loggedRequest(const BeastRequest& message)
    {
        const std::string_view target(message.target().data(), message.target().size());
        const std::string_view path = target.substr(0, target.find('?'));
        if (!path.starts_with("/api/"))
            return {};
        std::string line = stream_->peerAddress() + " " + std::string(message.method_string()) + " ";
        for (const char c : path.substr(0, 200))
            line += (c > ' ' && c < 0x7F) ? c : '?';
        return line;
    }

    void close()
    {
        if (closed_)
            return;
        closed_ = true;
        leaveHeadWait();
        if (subscription_)
            subscription_->wakeUp().cancel();
        stream_->close();
    }

    std::unique_ptr<ByteStream> stream_;
    State& state_;
    beast::flat_buffer buffer_;
    std::optional<RequestReader> reader_;
    std::optional<std::list<Session*>::iterator> headWait_;
    std::shared_ptr<EventSubscription> subscription_;
    std::chrono::steady_clock::time_point requestBegun_;
    std::chrono::steady_clock::time_point started_;
    std::string logged_;
    bool working_ = false; // a request is being answered
    bool closed_ = false;
};

// A newcomer to a service whose every connection carries a request: told
// to come back, never just reset.
void refuseNewcomer(tcp::socket socket, HttpServer::State& state)
{
    // Over TLS the answer would need a handshake first: the newcomer of a
    // full service is closed.
    if (state.tls || state.refusing >= state.limits.refusing)
        return;
    ++state.refusing;
    BeastResponse message
        = messageOf(errorResponse(ErrorKind::Busy, "the service is full; try again shortly"), 11, false);
    message.set(http::field::retry_after, "1");
    auto text = std::make_shared<std::string>(serialized(message));
    auto stream = std::shared_ptr<ByteStream>(plainStream(std::move(socket)));
    stream->expiresAfter(std::chrono::seconds(1));
    stream->write(asio::buffer(*text), [stream, text, &state](beast::error_code, std::size_t) {
        --state.refusing;
        stream->close();
    });
}

} // namespace

void HttpServer::State::accept()
{
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || stopping)
            return;
        if (error) {
            // Out of file descriptors, say: try again in a moment, not in a busy loop.
            acceptPause.expires_after(std::chrono::milliseconds(100));
            acceptPause.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void HttpServer::State::admit(tcp::socket socket)
{
    if (sessions.size() >= limits.connections) {
        if (waitingForHead.empty())
            return refuseNewcomer(std::move(socket), *this);
        // Closing takes it out of the list, and its place is free at once.
        Session* longest = waitingForHead.front();
        longest->evict();
        sessions.erase(longest);
    }
    auto stream = tls ? tlsStream(std::move(socket), tls) : plainStream(std::move(socket));
    std::make_shared<Session>(std::move(stream), *this)->start();
}

void HttpServer::State::beginStop()
{
    if (stopping.exchange(true))
        return;
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptPause.cancel();
    if (signals)
        signals->cancel(ignored);
    for (Session* session : std::vector<Session*>(sessions.begin(), sessions.end()))
        session->stopGently();
    awaitSessionsGone(std::chrono::steady_clock::now() + StopGrace);
}

void HttpServer::State::awaitSessionsGone(std::chrono::steady_clock::time_point deadline)
{
    if (sessions.empty() && refusing == 0)
        return; // nothing left: run() returns
    if (std::chrono::steady_clock::now() >= deadline)
        return io.stop();
    stopWatch.expires_after(std::chrono::milliseconds(20));
    stopWatch.async_wait([this, deadline](beast::error_code) { awaitSessionsGone(deadline); });
}

HttpServer::HttpServer(const std::string& address, std::uint16_t port, ServerLimits limits,
                       std::shared_ptr<TlsIdentity> tls)
    : state_(std::make_unique<State>(limits, std::move(tls)))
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
    // Ctrl-C in a console, or the service manager stopping the service.
    state_->signals.emplace(state_->io, SIGINT, SIGTERM);
    state_->signals->async_wait([this](const beast::error_code& error, int) {
        if (!error)
            state_->beginStop();
    });
    state_->accept();
    state_->io.run();
    // The API may end as soon as this returns (korvan-serve's main destroys
    // it before the server), so no work of its may run past here: work not
    // begun is dropped, and work running ends its exchange first.
    state_->stopping = true;
    state_->workers.stop();
    state_->workers.join();
}

void HttpServer::stop()
{
    asio::post(state_->io, [state = state_.get()] { state->beginStop(); });
}

} // namespace korvan::serve
