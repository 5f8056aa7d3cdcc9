#include "serve/serve_options.h"

#include "core/number_word.h"

#include <boost/asio/ip/address.hpp>

namespace korvan::serve {

const std::string_view ServeUsage
    = "Usage: korvan-serve [--listen HOST:PORT] [--token-file FILE] [--adapter SELECTOR]...\n"
      "Serves the lines of KORVAN adapters over HTTP: a JSON API under /api/v1/ and the desk as a web page.\n"
      "\n"
      "  --listen HOST:PORT    address to listen on (default 127.0.0.1:7361); any address\n"
      "                        but the loopback one needs --token-file; [::1]:PORT for IPv6\n"
      "  --token-file FILE     every API request must carry 'Authorization: Bearer TOKEN',\n"
      "                        TOKEN being the file's first line (16 characters at least)\n"
      "  --adapter SELECTOR    serve this adapter: serial:NUMBER, usb:PLACE, port:DEVICE or\n"
      "                        a port; repeatable; without it, every adapter found\n"
      "  --version             show the version\n"
      "  -h, --help            show this text\n";

namespace {

// HOST:PORT, [IPV6]:PORT.
std::optional<OptionsError> parseListen(std::string_view text, ServeOptions& options)
{
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return OptionsError { "--listen: expected HOST:PORT, got '" + std::string(text) + "'" };
    std::string_view host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return OptionsError { "--listen: expected [ADDRESS]:PORT, got '" + std::string(text) + "'" };
        host = host.substr(1, host.size() - 2);
    }
    const auto port = core::parseNumberWord(text.substr(colon + 1), 65535);
    if (!port)
        return OptionsError { "--listen: not a port number: '" + std::string(text.substr(colon + 1)) + "'" };
    // A name could resolve to another address tomorrow; the address decides
    // who can reach the lines, so it is given as one.
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, error);
    if (error)
        return OptionsError { "--listen: not an IP address: '" + std::string(host) + "'" };
    options.listenHost = address.to_string();
    options.listenPort = static_cast<std::uint16_t>(*port);
    return std::nullopt;
}

} // namespace

bool isLoopbackHost(std::string_view host)
{
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(std::string(host), error);
    return !error && address.is_loopback();
}

std::variant<ServeOptions, OptionsError> parseServeOptions(std::span<const std::string_view> words)
{
    ServeOptions options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "-h" || word == "--help") {
            options.help = true;
            continue;
        }
        if (word == "--version") {
            options.version = true;
            continue;
        }
        const bool takesValue = word == "--listen" || word == "--token-file" || word == "--adapter";
        if (!takesValue)
            return OptionsError { "unknown option '" + std::string(word) + "'" };
        if (i + 1 == words.size())
            return OptionsError { std::string(word) + " needs a value" };
        const std::string_view value = words[++i];
        if (word == "--listen") {
            if (auto error = parseListen(value, options))
                return *error;
        } else if (word == "--token-file") {
            options.tokenFile = std::string(value);
        } else {
            auto selector = discovery::parseAdapterSelector(value);
            if (!selector)
                return OptionsError { "--adapter: not an adapter selector: '" + std::string(value) + "'" };
            options.adapters.push_back(std::move(*selector));
        }
    }
    if (!options.tokenFile && !isLoopbackHost(options.listenHost))
        return OptionsError { "listening on " + options.listenHost
                              + " lets other computers switch the lines: give --token-file FILE" };
    return options;
}

} // namespace korvan::serve
