// korvan-serve's handling of requests, from the bytes a client sends to the
// answer written back, over a scripted registry (a bridge adapter and a hub
// adapter) whose links are scripted adapters, so no device is touched.
//
// Section 0 holds settings: its first byte's bits ask for a token (0x01),
// raw HTTP bytes (0x02), a firmware that switches pin15 only (0x04),
// adapters that leave line-state reads unanswered (0x08) and small size
// limits (0x10); each further byte is the seconds the clock moves on before
// the request of that number, so leases run out. Each later section is one
// request: raw, the bytes go in pieces through the transport's reader (Beast's parser,
// its bounds) and conversions, and the answer through its serializer; otherwise
// the items are the method, the target, then fields named by their first
// byte (h Host, o Origin, a Authorization, c Content-Type, l Korvan-Lease,
// b the body), handed to the API as they are. A Korvan-Lease of
// "$" stands for the id of the lease last taken, which the fuzzer cannot
// guess.
//
// Promises: nothing throws; every status is one the API documents; a JSON
// answer is strict JSON, and an error's is {"error": {"kind", "message"}}
// with a status of 400 or more; no Access-Control header is ever sent; with
// a token, nothing under /api/v1 is answered but 401 to a request without
// it; an answer's mask is the adapter's own; what the transport writes reads
// back as one whole HTTP answer; every event published is strict JSON; the
// reader, fed the raw bytes in pieces (chunked bodies with extensions and
// trailers among them), never needs more room than its bound, never throws,
// and keeps a body no larger than its bound.
#include "fuzz_input.h"
#include "strict_json.h"
#include "support/scripted_adapter.h"
#include "support/scripted_registry.h"

#include "fuzzed_registry.h"
#include "serve/desk_api.h"
#include "serve/http_messages.h"
#include "serve/http_server.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

using korvan::fuzz::require;
namespace serve = korvan::serve;
namespace http = boost::beast::http;
using nlohmann::json;

namespace {

constexpr std::string_view Token = "fuzzed-token-0123456789";
constexpr std::uint16_t ServicePort = 7361;
constexpr std::size_t MostRequests = 8;

struct Settings {
    bool token = false;
    bool raw = false;
    bool oldFirmware = false;
    bool silentReads = false;
    bool smallLimits = false;
};

Settings settingsOf(std::string_view section)
{
    const auto bits = section.empty() ? 0u : static_cast<unsigned char>(section[0]);
    return { (bits & 0x01) != 0, (bits & 0x02) != 0, (bits & 0x04) != 0, (bits & 0x08) != 0, (bits & 0x10) != 0 };
}

bool startsWithCaseless(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

class Desk {
public:
    explicit Desk(const Settings& settings)
        : settings_(settings)
        , api_({}, accessRules(settings), environment())
    {
    }

    serve::HttpResponse handle(const serve::HttpRequest& request)
    {
        try {
            return api_.handle(request);
        } catch (...) {
            require(false, "handling a request throws nothing");
        }
        return {};
    }

    void advance(std::chrono::seconds seconds) { now_ += seconds; }

    // The mask of the adapter on port; none for a port no adapter is on.
    std::optional<std::uint8_t> maskOn(const std::string& port) const
    {
        const auto found = ports_.find(port);
        return found == ports_.end() ? std::nullopt : std::optional(found->second->mask);
    }

    std::string lastLease;

private:
    static serve::AccessRules accessRules(const Settings& settings)
    {
        serve::AccessRules rules;
        if (settings.token)
            rules.token.emplace(std::string(Token));
        rules.hosts = serve::loopbackHostNames(ServicePort);
        return rules;
    }

    serve::DeskEnvironment environment()
    {
        const std::string folder(korvan::fuzz::NowhereFolder);
        return {
            [folder] {
                return std::make_unique<korvan::ctl::testing::ScriptedRegistry>(std::vector { folder + "bridge" },
                                                                                folder + "hub");
            },
            // Links are made in the order adapters are first used; the port a
            // link is given is told only when it opens, so each adapter is
            // known by the port its link was last opened on.
            [this] {
                auto& adapter = adapters_.emplace_back();
                adapter.firmware = settings_.oldFirmware ? 0x0900 : 0x2000;
                adapter.answersReads = !settings_.silentReads;
                auto* scripted = &adapter;
                adapter.port->adapter = [this, scripted, reply = std::move(adapter.port->adapter)](
                                            auto& port, const auto& request, std::uint32_t baud) {
                    ports_[port.openedAs] = scripted;
                    reply(port, request, baud);
                };
                return std::move(adapter.link);
            },
            [this] { return now_; },
            [](std::string_view, const std::string& data) {
                require(korvan::fuzz::StrictJson::stringsUnder(data, "id").has_value(),
                        "every event published is strict JSON");
            },
        };
    }

    Settings settings_;
    // Before the API, whose links call back into them: they outlive it.
    std::deque<korvan::core::testing::ScriptedAdapter> adapters_;
    std::map<std::string, korvan::core::testing::ScriptedAdapter*> ports_;
    serve::Clock::time_point now_ {};
    serve::DeskApi api_;
};

void checkAnswer(const serve::HttpResponse& answer, Desk& desk)
{
    static const std::set<int> documented { 200, 400, 401, 403, 404, 405, 409, 413, 415, 423, 503 };
    require(documented.contains(answer.status), "every status is one the API documents");
    for (const auto& [name, value] : answer.headers)
        require(!startsWithCaseless(name, "access-control-"), "no Access-Control header is ever sent");
    if (answer.status >= 400)
        require(answer.contentType == "application/json", "an error is answered in JSON");
    if (answer.contentType != "application/json")
        return;
    require(korvan::fuzz::StrictJson::stringsUnder(answer.body, "kind").has_value(), "a JSON answer is strict JSON");
    const json body = json::parse(answer.body);
    const bool error = body.is_object() && body.contains("error");
    require(error == (answer.status >= 400), "an error has a status of 400 or more, and only an error");
    if (error) {
        const json& what = body["error"];
        require(what.is_object() && what.contains("kind") && what["kind"].is_string() && what.contains("message")
                    && what["message"].is_string(),
                "an error says its kind and message");
        return;
    }
    if (body.is_object() && body.contains("mask") && body.contains("port") && body["port"].is_string()) {
        const auto mask = desk.maskOn(body["port"].get<std::string>());
        require(mask && std::stoul(body["mask"].get<std::string>(), nullptr, 16) == *mask,
                "an answer's mask is the adapter's own");
    }
    if (body.is_object() && body.contains("lease") && body["lease"].is_string())
        desk.lastLease = body["lease"].get<std::string>();
}

void checkTokenKept(const Settings& settings, const serve::HttpRequest& request, const serve::HttpResponse& answer)
{
    if (!settings.token || request.authorization.find(Token) != std::string::npos)
        return;
    const std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
    if (path == "/api/v1" || path.starts_with("/api/v1/"))
        require(answer.status == 401, "with a token, nothing under /api/v1 is answered without it");
}

// Method, target, then fields each named by its first byte.
serve::HttpRequest structuredRequest(const std::vector<std::string_view>& items)
{
    serve::HttpRequest request;
    for (std::size_t n = 0; n < items.size(); ++n) {
        const std::string_view item = items[n];
        if (n < 2) {
            (n == 0 ? request.method : request.target) = std::string(item);
            continue;
        }
        const std::string value(item.empty() ? item : item.substr(1));
        switch (item.empty() ? '\0' : item[0]) {
        case 'h':
            request.host = value;
            break;
        case 'o':
            request.origin = value;
            break;
        case 'a':
            request.authorization = value;
            break;
        case 'c':
            request.contentType = value;
            break;
        case 'l':
            request.lease = value;
            break;
        case 'b':
            request.body = value;
            break;
        default:
            break;
        }
    }
    return request;
}

// What the transport writes reads back as one whole answer with its status and body.
void checkWritten(const serve::BeastResponse& message, const serve::HttpResponse& answer)
{
    for (const auto& field : message) {
        const std::string_view name(field.name_string().data(), field.name_string().size());
        require(!startsWithCaseless(name, "access-control-"), "no Access-Control header is ever sent");
    }
    std::ostringstream written;
    written << message;
    const std::string text = written.str();
    http::response_parser<http::string_body> parser;
    parser.eager(true);
    parser.body_limit(text.size());
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(text), error);
    require(!error && parser.is_done(), "the answer written is one whole HTTP answer");
    require(parser.get().result_int() == static_cast<unsigned>(answer.status) && parser.get().body() == answer.body,
            "the answer written carries the status and body");
}

// The raw request through the transport's reader, fed in pieces as a
// client might send it: the answer to send, if any.
void rawRequest(std::string_view bytes, const Settings& settings, Desk& desk)
{
    const serve::ServerLimits defaults;
    serve::RequestReader reader(settings.smallLimits ? 256 : defaults.headerBytes,
                                settings.smallLimits ? 128 : defaults.bodyBytes);
    // The transport keeps what the reader has not taken, and gives it again
    // with what comes next, never more than the reader's room.
    std::string pending;
    std::size_t sent = 0;
    auto progress = serve::RequestReader::Progress::NeedMore;
    while (progress == serve::RequestReader::Progress::NeedMore) {
        if (sent == bytes.size()) {
            progress = reader.putEndOfStream();
            break;
        }
        // Pieces of a size the input's own bytes choose, so splits fall everywhere.
        const std::size_t piece = std::min({ bytes.size() - sent, reader.room() - pending.size(),
                                             std::size_t { 1 } + static_cast<unsigned char>(bytes[sent]) * 64 });
        require(piece > 0, "the reader refuses before its room runs out");
        pending.append(bytes.substr(sent, piece));
        sent += piece;
        pending.erase(0, reader.put(pending, progress));
    }
    if (progress == serve::RequestReader::Progress::Refused) {
        if (const auto& answer = reader.refusal()) {
            checkAnswer(*answer, desk);
            checkWritten(serve::messageOf(*answer, 11, false), *answer);
        }
        return;
    }
    auto& message = reader.message();
    require(message.body().size() <= (settings.smallLimits ? 128 : defaults.bodyBytes), "the body kept is in bounds");
    const unsigned version = message.version();
    const bool keepAlive = message.keep_alive();
    serve::HttpRequest request = serve::requestOf(message);
    if (request.lease == "$")
        request.lease = desk.lastLease;
    const serve::HttpResponse answer = desk.handle(request);
    checkAnswer(answer, desk);
    checkTokenKept(settings, request, answer);
    if (answer.contentType != "text/event-stream")
        checkWritten(serve::messageOf(answer, version, keepAlive), answer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const korvan::fuzz::Sections input(data, size);
    const std::string_view settingsSection = input.section(0);
    const Settings settings = settingsOf(settingsSection);
    Desk desk(settings);
    for (std::size_t n = 1; n < input.parts.size() && n <= MostRequests; ++n) {
        if (n < settingsSection.size())
            desk.advance(std::chrono::seconds(static_cast<unsigned char>(settingsSection[n])));
        if (settings.raw) {
            rawRequest(input.section(n), settings, desk);
            continue;
        }
        serve::HttpRequest request = structuredRequest(input.items(n));
        if (request.lease == "$")
            request.lease = desk.lastLease;
        const serve::HttpResponse answer = desk.handle(request);
        checkAnswer(answer, desk);
        checkTokenKept(settings, request, answer);
    }
    return 0;
}
