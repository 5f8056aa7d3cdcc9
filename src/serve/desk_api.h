// The service's API: what each request means, and the answer it gets.
//
// A request is first routed, without touching any port: refused, answered
// at once (the adapter list, the page, a lease), or turned into work for one
// adapter. The transport runs an adapter's work in that adapter's queue, one
// piece after the other, never two at once, so the exchanges of two clients
// never interleave on one port. Each piece of work is one cycle of the core:
// open the port, identify the adapter, read its state, write (for a switch),
// read back, close; between two requests diagnostic software can take the
// port. An answer carries what the adapter reported, never what was asked.
// Every state read and every lease change is published, for the pages that
// show it live.
#pragma once

#include "discovery/adapter_selector.h"
#include "link/adapter_link.h"
#include "serve/adapter_roster.h"
#include "serve/http_exchange.h"
#include "serve/lease_book.h"
#include "serve/request_guard.h"
#include "serve/web_content.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::serve {

struct DeskEnvironment {
    RegistryFactory registry;
    // A link for an adapter's queue; called once per adapter id.
    std::function<std::unique_ptr<link::AdapterLink>()> makeLink;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    // An event for the live pages: its name ("state", "lease") and its JSON data.
    std::function<void(std::string_view event, const std::string& data)> publish = [](auto, const auto&) {};
};

struct RoutedRequest {
    std::optional<HttpResponse> answer; // answered at once
    std::string queue;                  // else: the adapter whose queue runs work
    std::function<HttpResponse()> work;
    bool events = false; // the client asks for the event stream, and may have it
};

class DeskApi {
public:
    DeskApi(std::vector<discovery::AdapterSelector> selectors, AccessRules access, DeskEnvironment environment);

    [[nodiscard]] RoutedRequest route(const HttpRequest& request);
    // Routes, then runs the work in this thread: for tests and for callers
    // that queue nothing.
    [[nodiscard]] HttpResponse handle(const HttpRequest& request);

private:
    RoutedRequest routeApi(const HttpRequest& request, std::string_view path);
    RoutedRequest routeAdapter(const HttpRequest& request, std::string_view id, std::string_view rest);
    HttpResponse readAdapter(const ServedAdapter& adapter);
    HttpResponse switchLines(const ServedAdapter& adapter, std::uint8_t on, std::uint8_t off, const std::string& lease);
    HttpResponse takeLease(const ServedAdapter& adapter, const HttpRequest& request);
    HttpResponse giveLeaseBack(const ServedAdapter& adapter, const HttpRequest& request);
    link::AdapterLink& linkFor(const std::string& id);
    void publishLease(const std::string& id);

    AdapterRoster roster_;
    AccessRules access_;
    DeskEnvironment environment_;
    WebContent web_;
    LeaseBook leases_;
    std::mutex linksMutex_;
    std::map<std::string, std::unique_ptr<link::AdapterLink>> links_;
};

} // namespace korvan::serve
