// Live state for every open page: server-sent events.
//
// Publishing never waits for a client: each subscriber has a short queue of
// events not yet written, and its connection is woken to write them. A
// client that reads too slowly to keep its queue short is dropped rather
// than buffered without end, and the number of subscribers is bounded; a
// page that lost its stream reconnects and reads the state afresh.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace korvan::serve {

inline constexpr std::size_t MaxSubscribers = 64;
inline constexpr std::size_t MaxQueuedEvents = 256;

class EventSubscription : public std::enable_shared_from_this<EventSubscription> {
public:
    explicit EventSubscription(boost::asio::any_io_executor executor);

    // The events queued since the last call, as text for the stream; empty
    // when none. overflowed: the client fell too far behind.
    std::string take();
    bool overflowed();
    boost::asio::steady_timer& wakeUp() { return wakeUp_; }

    void push(const std::string& event);

private:
    std::mutex mutex_;
    std::deque<std::string> queue_;
    bool overflowed_ = false;
    boost::asio::steady_timer wakeUp_;
};

class EventHub {
public:
    // Nothing when MaxSubscribers already listen.
    std::shared_ptr<EventSubscription> subscribe(boost::asio::any_io_executor executor);
    void unsubscribe(const std::shared_ptr<EventSubscription>& subscription);
    void publish(std::string_view event, const std::string& data);

private:
    std::mutex mutex_;
    std::set<std::shared_ptr<EventSubscription>> subscribers_;
};

// One event in the text/event-stream format.
std::string eventText(std::string_view event, std::string_view data);

} // namespace korvan::serve
