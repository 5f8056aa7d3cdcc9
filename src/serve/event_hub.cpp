/*
 * Copies each published event into the queue of every subscriber and wakes the connections to
 * write it. publish holds the hub's lock while push takes the subscription's, so code holding a
 * subscription's lock must not call into the hub. The woken connection drains its queue with take
 * and learns from overflowed whether it missed anything.
 */
#include "serve/event_hub.h"

#include <boost/asio/post.hpp>

namespace korvan::serve {

// The timer is set to the end of time, so a wait on it ends through the cancel in push.
EventSubscription::EventSubscription(boost::asio::any_io_executor executor)
    : wakeUp_(std::move(executor), boost::asio::steady_timer::time_point::max())
{
}

void EventSubscription::push(const std::string& event)
{
    {
        const std::lock_guard lock(mutex_);
        // The event that finds the queue full is lost, so the flag stays set even after take
        // empties the queue: the stream has a gap.
        if (queue_.size() >= MaxQueuedEvents)
            overflowed_ = true;
        else
            queue_.push_back(event);
    }
    // The timer is the connection's; it is woken on its own executor.
    boost::asio::post(wakeUp_.get_executor(), [self = shared_from_this()] { self->wakeUp_.cancel(); });
}

std::string EventSubscription::take()
{
    const std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& event : queue_)
        text += event;
    queue_.clear();
    return text;
}

bool EventSubscription::overflowed()
{
    const std::lock_guard lock(mutex_);
    return overflowed_;
}

std::shared_ptr<EventSubscription> EventHub::subscribe(boost::asio::any_io_executor executor)
{
    const std::lock_guard lock(mutex_);
    if (subscribers_.size() >= MaxSubscribers)
        return nullptr;
    auto subscription = std::make_shared<EventSubscription>(std::move(executor));
    subscribers_.insert(subscription);
    return subscription;
}

void EventHub::unsubscribe(const std::shared_ptr<EventSubscription>& subscription)
{
    const std::lock_guard lock(mutex_);
    subscribers_.erase(subscription);
}

void EventHub::publish(std::string_view event, const std::string& data)
{
    // Formatted once, before the lock is taken.
    const std::string text = eventText(event, data);
    const std::lock_guard lock(mutex_);
    for (const auto& subscriber : subscribers_)
        subscriber->push(text);
}

std::string eventText(std::string_view event, std::string_view data)
{
    // The data is one line of compact JSON; a line break in it would end the event early.
    std::string text = "event: " + std::string(event) + "\ndata: ";
    for (const char c : data)
        text += (c == '\n' || c == '\r') ? ' ' : c;
    return text + "\n\n";
}

} // namespace korvan::serve
