/*
 * Turns each HTTP request into an immediate answer, a request for the event stream, or a closure
 * that works on one adapter later. route applies the access rules and splits off the web pages;
 * routeApi and routeAdapter then check path, method, adapter and body, in that order, so a bad
 * request never costs a turn in a queue. The closures carry copies of what they need and end in
 * readAdapter or switchLines, which reach the port through the link kept for that adapter id.
 * Leases are changed during routing but judged again by switchLines when its turn comes, so both
 * sides share the lease book.
 */
#include "serve/desk_api.h"

#include "core/adapter_lines.h"
#include "core/identification.h"
#include "core/line_names.h"
#include "core/line_switch.h"
#include "core/failure.h"
#include "core/number_word.h"
#include "core/switch_cycle.h"
#include "report/adapter_json.h"
#include "serve/api_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <set>
#include <variant>

namespace korvan::serve {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::string_view ApiRoot = "/api/v1";

ordered_json textOrNull(const std::string& text) { return text.empty() ? ordered_json(nullptr) : ordered_json(text); }

// variant, port, serial and location are present in each summary, null when unknown, so clients
// can rely on the keys; selector and problem appear only when they have text.
ordered_json adapterSummary(const ServedAdapter& adapter)
{
    ordered_json summary {
        { "id", adapter.id },
        { "variant",
          adapter.variant ? ordered_json(*adapter.variant == discovery::Variant::Bridge ? "bridge" : "hub")
                          : ordered_json(nullptr) },
        { "port", textOrNull(adapter.port) },
        { "serial", textOrNull(adapter.serial) },
        { "location", textOrNull(adapter.location) },
    };
    if (!adapter.selector.empty())
        summary["selector"] = adapter.selector;
    if (!adapter.problem.empty())
        summary["problem"] = adapter.problem;
    return summary;
}

// Null when there is no lease. The time is rounded up, so 59.3 seconds left reads 60 and 0.2 reads
// 1, not 0 while the lease still runs. The lease id is left out on purpose of this shape: it also
// goes into published events and state answers, which reach clients other than the holder.
json leaseJson(const std::optional<Lease>& lease, Clock::time_point now)
{
    if (!lease)
        return nullptr;
    const auto left = std::chrono::ceil<std::chrono::seconds>(lease->ends - now);
    return { { "holder", lease->holder }, { "seconds_left", left.count() } };
}

// The adapter as listed, then its state as korvanctl --json prints it
// (firmware, generation, mask, lines offered, lines).
ordered_json stateJson(const ServedAdapter& adapter, std::uint16_t firmware, std::uint8_t mask)
{
    ordered_json state = adapterSummary(adapter);
    // update adds the new keys after those of the summary, and where both have a key the value
    // from AdapterState wins.
    state.update(ordered_json(report::AdapterState { adapter.port, firmware, mask }));
    return state;
}

HttpResponse stateResponse(const ordered_json& state)
{
    return { 200, "application/json", report::jsonText(state), {} };
}

// An identification that gave no adapter with a line state, as an answer.
HttpResponse identificationFailure(const core::Identification& identified)
{
    // Only the Port failure group is reported as a port error; each other group is answered as a
    // silent adapter.
    const bool portFailed = core::failureGroup(identified) == core::FailureGroup::Port;
    json details = json::object();
    if (const std::string advice = core::failureAdvice(identified); !advice.empty())
        details["advice"] = advice;
    return errorResponse(portFailed ? ErrorKind::Port : ErrorKind::Silent, core::failureReason(identified),
                         std::move(details));
}

// Two masks with one bit per line. Once parseLineRequest returns them they share no bit and are
// not both zero; a line in neither mask was not named by the client.
struct LineRequest {
    std::uint8_t on = 0;
    std::uint8_t off = 0;
};

// A body as JSON; discarded when malformed or when an object names a key
// twice, which parsers read differently (the last wins here, the first
// elsewhere), so that no client is ever told one thing and done another.
json parseBody(const std::string& body)
{
    // A stack with one set of names per object still open, so the same key in a nested object and
    // in its parent is no repeat: {"a":{"on":1},"on":2} passes, {"on":[],"on":[]} does not. Each
    // insert runs before the old flag is consulted, so a repeat once found stays found.
    std::vector<std::set<std::string>> keys;
    bool repeated = false;
    // The final false makes malformed text come back as a discarded value instead of an exception.
    json parsed = json::parse(
        body,
        [&](int, json::parse_event_t event, json& value) {
            if (event == json::parse_event_t::object_start)
                keys.emplace_back();
            else if (event == json::parse_event_t::object_end && !keys.empty())
                keys.pop_back();
            else if (event == json::parse_event_t::key && !keys.empty())
                repeated = !keys.back().insert(value.get<std::string>()).second || repeated;
            // True keeps the parsed value; false would drop it from the result.
            return true;
        },
        false);
    // A repeated key gives the same discarded value as malformed text, so callers need a single
    // test, and is_object() is already false for it.
    return repeated ? json(json::value_t::discarded) : parsed;
}

// A holder's name: 1 to LongestHolderName characters (not bytes: the JSON
// parser has checked it is UTF-8), none of them a control character.
bool isHolderName(std::string_view name)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
        // points: "é" is C3 A9 and adds one.
        if ((byte & 0xC0) != 0x80)
            ++characters;
        // The control characters U+0080 to U+009F are encoded as C2 80 to C2 9F, so the lead byte
        // has to be judged with the one after it. C2 A0, the no-break space, passes.
        const bool c1 = byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (byte < 0x20 || byte == 0x7F || c1)
            return false;
    }
    return characters >= 1 && characters <= LongestHolderName;
}

// {"on": [names], "off": [names]}: the lines to connect and to open.
std::variant<LineRequest, HttpResponse> parseLineRequest(const std::string& body)
{
    const json request = parseBody(body);
    if (request.is_discarded() || !request.is_object())
        return errorResponse(ErrorKind::Usage,
                             R"(expected a JSON object {"on": [LINE...], "off": [LINE...]}, each key once)");
    LineRequest lines;
    // Either member may be absent, which leaves its mask at zero, and a line named twice in one
    // array merely sets its bit again.
    for (const auto& [key, names] : request.items()) {
        if (key != "on" && key != "off")
            return errorResponse(ErrorKind::Usage, "unknown member '" + key + "'; expected \"on\" and \"off\"");
        if (!names.is_array())
            return errorResponse(ErrorKind::Usage, "\"" + key + "\" must be an array of line names");
        for (const json& name : names) {
            // An element that is not a string takes the same path as an unknown name, and dump()
            // shows it in the message as the client wrote it in JSON terms.
            const auto bit = name.is_string() ? core::lineBitByName(name.get<std::string>()) : std::nullopt;
            if (!bit)
                return errorResponse(ErrorKind::Usage,
                                     "unknown line " + name.dump() + "; lines: " + core::namesOfBits(0x3F),
                                     { { "line", name } });
            (key == "on" ? lines.on : lines.off) |= *bit;
        }
    }
    // One line cannot be both connected and opened. With on 0x05 and off 0x04 the overlap is 0x04,
    // and only that line is named in the refusal.
    if (lines.on & lines.off)
        return errorResponse(ErrorKind::Usage, "asked both on and off: " + core::namesOfBits(lines.on & lines.off));
    // {} and empty arrays get this far; they are refused so that no port is opened for a switch
    // that asks nothing.
    if (!(lines.on | lines.off))
        return errorResponse(ErrorKind::Usage, "no line named");
    return lines;
}

RoutedRequest answered(HttpResponse response) { return { std::move(response), {}, {}, false }; }

// The id picks the queue and must be the one the work passes to linkFor, since that pairing keeps
// a link in use by one queue alone.
RoutedRequest queued(std::string id, std::function<HttpResponse()> work)
{
    return { std::nullopt, std::move(id), std::move(work), false };
}

// Where GET is allowed, so is HEAD: the same answer without its body.
HttpResponse methodNotAllowed(std::string allowed)
{
    HttpResponse response = errorResponse(ErrorKind::Method, "use " + allowed);
    response.headers.emplace_back("Allow", allowed == "GET" ? "GET, HEAD" : std::move(allowed));
    return response;
}

// Without a query find gives npos and the whole target is returned. The result is a view into the
// target, so it must not outlive the request.
std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

} // namespace

// Members are initialised in the order of their declaration: roster_ takes its registry from
// environment before environment_ moves the rest away. Declaring environment_ ahead of roster_
// would hand the roster a moved-from factory.
DeskApi::DeskApi(std::vector<discovery::AdapterSelector> selectors, AccessRules access, DeskEnvironment environment)
    : roster_(std::move(selectors), environment.registry)
    , access_(std::move(access))
    , environment_(std::move(environment))
{
}

HttpResponse DeskApi::handle(const HttpRequest& request)
{
    RoutedRequest routed = route(request);
    // answer and events have to be tested before work is called, because in both of those cases
    // work is empty and calling it would throw.
    if (routed.answer)
        return std::move(*routed.answer);
    if (routed.events)
        return { 200, "text/event-stream", {}, {} };
    return routed.work();
}

RoutedRequest DeskApi::route(const HttpRequest& request)
{
    if (request.method == "HEAD") {
        // Routed as GET; the transport leaves out the body.
        HttpRequest get = request;
        // The changed method is on a copy, and as it is now GET the recursion goes one level deep
        // only.
        get.method = "GET";
        return route(get);
    }
    const std::string_view path = pathOf(request.target);
    // The added slash keeps a path such as /api/v10 out of the API. The bare root counts as API
    // and ends as an unknown resource.
    const bool api = path == ApiRoot || path.starts_with(std::string(ApiRoot) + "/");
    // Asked before any dispatch, so a refused request reaches neither the roster, the lease book
    // nor a link.
    if (auto refused = refusal(access_, request, api))
        return answered(std::move(*refused));
    if (api)
        return routeApi(request, path.substr(ApiRoot.size()));
    if (request.method != "GET")
        return answered(methodNotAllowed("GET"));
    if (auto content = web_.get(path))
        return answered(std::move(*content));
    return answered(errorResponse(ErrorKind::NotFound, "no such page"));
}

RoutedRequest DeskApi::routeApi(const HttpRequest& request, std::string_view path)
{
    if (path == "/openapi.json" || path == "/events" || path == "/adapters") {
        if (request.method != "GET")
            return answered(methodNotAllowed("GET"));
        if (path == "/openapi.json")
            return answered(*web_.get("/api/v1/openapi.json"));
        // No answer and no work, only the flag: the transport has to open the stream itself. The
        // access rules have already been applied in route.
        if (path == "/events")
            return { std::nullopt, {}, {}, true };
        json adapters = json::array();
        for (const ServedAdapter& adapter : roster_.list())
            adapters.push_back(json(adapterSummary(adapter)));
        return answered(jsonResponse(200, adapters));
    }
    constexpr std::string_view adapters = "/adapters/";
    if (!path.starts_with(adapters))
        return answered(errorResponse(ErrorKind::NotFound, "no such resource"));
    path.remove_prefix(adapters.size());
    // "/adapters/ab/lease" gives the id "ab" and the rest "/lease". Without a second slash the
    // rest is empty and means the adapter itself; a trailing slash leaves "/", which routeAdapter
    // answers as not found.
    const auto slash = path.find('/');
    const std::string_view id = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view {} : path.substr(slash);
    return routeAdapter(request, id, rest);
}

RoutedRequest DeskApi::routeAdapter(const HttpRequest& request, std::string_view id, std::string_view rest)
{
    if (rest != "" && rest != "/lines" && rest != "/lease")
        return answered(errorResponse(ErrorKind::NotFound, "no such resource"));
    const bool lease = rest == "/lease";
    const std::string_view allowed = rest == "" ? "GET" : lease ? "POST, DELETE" : "POST";
    // allowed also serves as the text of the Allow header. For a lease it lists two methods and
    // could never equal one, so that case is compared by hand.
    const bool methodAllowed
        = lease ? request.method == "POST" || request.method == "DELETE" : request.method == allowed;
    if (!methodAllowed)
        return answered(methodNotAllowed(std::string(allowed)));

    auto adapter = roster_.find(id);
    if (!adapter)
        return answered(errorResponse(ErrorKind::NotFound, "no adapter '" + std::string(id) + "'"));
    // A listed adapter may have no port to open; its problem text then tells the client why.
    if (adapter->port.empty())
        return answered(errorResponse(ErrorKind::NotFound, adapter->problem));

    // A lease needs no port, so it is settled at once instead of waiting behind the adapter's
    // queued work. It can therefore take effect before a switch that was queued earlier.
    if (lease) {
        return answered(request.method == "POST" ? takeLease(*adapter, request) : giveLeaseBack(*adapter, request));
    }
    if (rest == "") {
        // The adapter is copied because the local one is gone when the work runs. this is captured
        // as a bare pointer, so the DeskApi must outlive all queued work.
        return queued(adapter->id, [this, served = *adapter] { return readAdapter(served); });
    }
    auto lines = parseLineRequest(request.body);
    if (auto* refused = std::get_if<HttpResponse>(&lines))
        return answered(std::move(*refused));
    const LineRequest asked = std::get<LineRequest>(lines);
    // The lease id is copied out of the request for the same reason: the request need not live
    // until the switch's turn.
    return queued(adapter->id, [this, served = *adapter, asked, lease = request.lease] {
        return switchLines(served, asked.on, asked.off, lease);
    });
}

// Makes the link on first use and keeps it. The lock guards only the map, not the exchange on the
// link, so adapters do not wait for each other. The reference stays valid after unlocking because
// entries are never erased and the link itself sits behind a pointer.
link::AdapterLink& DeskApi::linkFor(const std::string& id)
{
    const std::lock_guard lock(linksMutex_);
    auto& link = links_[id];
    if (!link)
        link = environment_.makeLink();
    return *link;
}

HttpResponse DeskApi::readAdapter(const ServedAdapter& adapter)
{
    const core::Identification identified = core::identifyOnPort(adapter.port, linkFor(adapter.id));
    // A good result without a line state still counts as a failure, since the state below is built
    // from that value.
    if (identified.result != link::ResultCode::LinkOk || !identified.lineState)
        return identificationFailure(identified);
    ordered_json state = stateJson(adapter, identified.firmware, *identified.lineState);
    // Published before the lease is added, so a state event holds the adapter's state alone; lease
    // changes travel in their own event.
    environment_.publish("state", report::jsonText(state));
    state["lease"] = leaseJson(leases_.current(adapter.id, environment_.now()), environment_.now());
    return stateResponse(state);
}

HttpResponse DeskApi::switchLines(const ServedAdapter& adapter, std::uint8_t on, std::uint8_t off,
                                  const std::string& lease)
{
    // Judged when the switch's turn comes, not when it was queued: a lease
    // taken meanwhile holds.
    const LeaseVerdict verdict = leases_.maySwitch(adapter.id, lease, environment_.now());
    // Refused before the link is touched, so a client without the lease causes no traffic on the
    // port.
    if (!verdict.allowed)
        return errorResponse(ErrorKind::Leased, "the lines are leased to " + verdict.current->holder,
                             { { "holder", verdict.current->holder } });

    const core::IdentifiedSwitch done = core::identifyAndSwitch(
        linkFor(adapter.id),
        [&](link::AdapterLink& link, core::AfterProbe after) {
            return core::identifyOnPort(adapter.port, link, after);
        },
        core::LineSwitch::lines(on, off));
    const core::Identification& identified = done.identified;
    // No outcome means the cycle ended at identification, so the answer is the one readAdapter
    // would give.
    if (!done.outcome)
        return identificationFailure(identified);
    const std::uint16_t firmware = identified.firmware;
    const core::SwitchOutcome& outcome = *done.outcome;
    switch (outcome.failure) {
    case core::SwitchFailure::None:
        break;
    case core::SwitchFailure::NotSwitchable:
        return errorResponse(ErrorKind::NotOffered,
                             "firmware " + core::hexWord(firmware, 4) + " switches only pin15; refused: "
                                 + core::namesOfBits(outcome.refused) + "; nothing written",
                             { { "refused", core::namesOfBits(outcome.refused) } });
    default:
        return errorResponse(ErrorKind::Silent, core::cycleFailureReason(outcome, adapter.port));
    }
    ordered_json state = stateJson(adapter, firmware, *outcome.after);
    // Sent before the next two members are added: the earlier mask belongs to this client's
    // answer, not to the live pages.
    environment_.publish("state", report::jsonText(state));
    state["before"] = core::hexWord(*outcome.before, 2);
    state["lease"] = leaseJson(leases_.current(adapter.id, environment_.now()), environment_.now());
    return stateResponse(state);
}

HttpResponse DeskApi::takeLease(const ServedAdapter& adapter, const HttpRequest& request)
{
    const json body = parseBody(request.body);
    // A size of two together with both names rules out extra members. contains must come before
    // each lookup, as reading an absent key of a const object is undefined.
    const bool wellFormed = body.is_object() && body.size() == 2 && body.contains("holder")
        && body["holder"].is_string() && body.contains("seconds") && body["seconds"].is_number_integer();
    if (!wellFormed)
        return errorResponse(ErrorKind::Usage, R"(expected {"holder": NAME, "seconds": N}, each key once)");
    const auto holder = body["holder"].get<std::string>();
    const auto seconds = body["seconds"].get<std::int64_t>();
    if (!isHolderName(holder))
        return errorResponse(ErrorKind::Usage,
                             "the holder's name must be 1 to " + std::to_string(LongestHolderName)
                                 + " characters, none of them a control character");
    // Checked before a duration is made from it. An integer too large for int64_t turns negative
    // in the conversion above and is refused here as well: 2^63 becomes -2^63.
    if (seconds < 1 || seconds > LongestLease.count())
        return errorResponse(ErrorKind::Usage,
                             "seconds must be 1 to " + std::to_string(LongestLease.count()) + " (a day)");

    // One clock reading serves the lease book and the answer, so seconds_left does not shrink by
    // the time spent in between.
    const auto now = environment_.now();
    const LeaseVerdict verdict = leases_.take(adapter.id, holder, std::chrono::seconds(seconds), request.lease, now);
    if (!verdict.allowed)
        return errorResponse(ErrorKind::Leased, "the lines are leased to " + verdict.current->holder,
                             { { "holder", verdict.current->holder } });
    publishLease(adapter.id);
    json answer = leaseJson(verdict.current, now);
    // Only the client that took the lease gets its id, which it must send back to switch lines;
    // the event published above names just the holder and the time left.
    answer["lease"] = verdict.current->id;
    return jsonResponse(200, answer);
}

HttpResponse DeskApi::giveLeaseBack(const ServedAdapter& adapter, const HttpRequest& request)
{
    const LeaseVerdict verdict = leases_.giveBack(adapter.id, request.lease, environment_.now());
    if (!verdict.allowed)
        return errorResponse(ErrorKind::Leased, "the lines are leased to " + verdict.current->holder,
                             { { "holder", verdict.current->holder } });
    publishLease(adapter.id);
    return jsonResponse(200, { { "lease", nullptr } });
}

void DeskApi::publishLease(const std::string& id)
{
    const auto now = environment_.now();
    environment_.publish("lease", jsonText({ { "id", id }, { "lease", leaseJson(leases_.current(id, now), now) } }));
}

} // namespace korvan::serve
