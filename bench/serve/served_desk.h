// korvan-serve in this process, as the benchmark and the load run use it:
// an HttpServer on 127.0.0.1 at a port the system picks, its I/O on a thread
// of its own, and a DeskApi over the system's device registry and real
// links, serving the ports given by --adapter port:PATH as korvan-serve
// would. A client speaks HTTP through Beast's synchronous client on one
// kept-alive connection, as a test runner's HTTP library would.
#pragma once

#include "discovery/adapter_selector.h"
#include "discovery/device_registry.h"
#include "serve/adapter_roster.h"
#include "serve/desk_api.h"
#include "serve/http_server.h"
#include "serve/request_guard.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvan::bench {

class ServedDesk {
public:
    explicit ServedDesk(const std::vector<std::string>& ports)
        : server_("127.0.0.1", 0)
        , api_(selectorsOf(ports), accessRules(server_.port()), environment(server_))
        , thread_([this] { server_.run(api_); })
    {
    }
    ~ServedDesk()
    {
        server_.stop();
        thread_.join();
    }
    ServedDesk(const ServedDesk&) = delete;
    ServedDesk& operator=(const ServedDesk&) = delete;

    std::uint16_t port() const { return server_.port(); }
    // The id the service knows the adapter on port by.
    static std::string idOf(const std::string& port) { return serve::adapterIdOf(selectorOf(port)); }

private:
    static discovery::AdapterSelector selectorOf(const std::string& port)
    {
        const auto selector = discovery::parseAdapterSelector("port:" + port);
        if (!selector)
            throw std::invalid_argument("no selector for port " + port);
        return *selector;
    }
    static std::vector<discovery::AdapterSelector> selectorsOf(const std::vector<std::string>& ports)
    {
        std::vector<discovery::AdapterSelector> selectors;
        for (const std::string& port : ports)
            selectors.push_back(selectorOf(port));
        return selectors;
    }
    static serve::AccessRules accessRules(std::uint16_t port) { return { {}, serve::loopbackHostNames(port) }; }
    static serve::DeskEnvironment environment(serve::HttpServer& server)
    {
        return { discovery::makeSystemDeviceRegistry, [] { return std::make_unique<link::AdapterLink>(); },
                 [] { return serve::Clock::now(); }, server.publisher() };
    }

    serve::HttpServer server_;
    serve::DeskApi api_;
    std::thread thread_;
};

// One kept-alive connection to the service. Throws boost::system::system_error
// when the connection fails or closes.
class DeskClient {
public:
    explicit DeskClient(std::uint16_t port)
        : stream_(io_)
        , host_("127.0.0.1:" + std::to_string(port))
    {
        stream_.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        stream_.socket().set_option(boost::asio::ip::tcp::no_delay(true));
    }

    struct Answer {
        int status = 0;
        nlohmann::json body; // discarded when the body is not JSON
    };

    Answer request(boost::beast::http::verb verb, const std::string& target, const std::string& body = {})
    {
        namespace http = boost::beast::http;
        http::request<http::string_body> message { verb, target, 11 };
        message.set(http::field::host, host_);
        if (!body.empty())
            message.set(http::field::content_type, "application/json");
        message.body() = body;
        message.keep_alive(true);
        message.prepare_payload();
        http::write(stream_, message);
        http::response<http::string_body> answer;
        http::read(stream_, buffer_, answer);
        return { static_cast<int>(answer.result_int()), nlohmann::json::parse(answer.body(), nullptr, false) };
    }

    // POST /api/v1/adapters/{id}/lines, switching one line on or off.
    Answer switchLine(const std::string& id, std::string_view line, bool on)
    {
        const nlohmann::json body { { on ? "on" : "off", { line } } };
        return request(boost::beast::http::verb::post, "/api/v1/adapters/" + id + "/lines", body.dump());
    }

    Answer state(const std::string& id) { return request(boost::beast::http::verb::get, "/api/v1/adapters/" + id); }

private:
    boost::asio::io_context io_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::string host_;
};

// Whether an answer reports the line as switched on (true), off (false), or not at all.
inline std::optional<bool> reportedLine(const DeskClient::Answer& answer, std::string_view line)
{
    if (answer.status != 200 || !answer.body.is_object() || !answer.body.contains("lines"))
        return std::nullopt;
    const nlohmann::json& lines = answer.body["lines"];
    const auto found = lines.find(std::string(line));
    if (found == lines.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

} // namespace korvan::bench
