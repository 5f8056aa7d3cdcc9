/*
 * Turns the command line into a ServeOptions, or into one OptionsError whose message says what is
 * wrong. CLI11 first collects the raw words; then the listening address, the TLS pair and the
 * adapter selectors are checked in turn, and the first failure ends the parse. The rule that an
 * address beyond loopback needs a token file comes last, since it depends on the final address and
 * on whether a token file was named. The token and TLS files are only named here, not opened.
 */
#include "serve/serve_options.h"

#include "core/number_word.h"

#include <CLI/CLI.hpp>
#include <boost/asio/ip/address.hpp>

namespace korvan::serve {

const std::string_view ServeUsage
    = "Usage: korvan-serve [--listen HOST:PORT] [--token-file FILE] [--tls-cert FILE --tls-key FILE]\n"
      "                    [--adapter SELECTOR]...\n"
      "Serves the lines of KORVAN adapters over HTTP: a JSON API under /api/v1/ and the desk as a web page.\n"
      "\n"
      "  --listen HOST:PORT    address to listen on (default 127.0.0.1:7361); any address\n"
      "                        but the loopback one needs --token-file; [::1]:PORT for IPv6\n"
      "  --token-file FILE     every API request must carry 'Authorization: Bearer TOKEN',\n"
      "                        TOKEN being the file's first line (16 characters at least);\n"
      "                        the file must be private to its owner (chmod 600)\n"
      "  --tls-cert FILE       serve HTTPS with this certificate (PEM; any chain after it)\n"
      "  --tls-key FILE        and this private key (PEM, private to its owner)\n"
      "  --adapter SELECTOR    serve this adapter: serial:NUMBER, usb:PLACE, port:DEVICE or\n"
      "                        a port; repeatable; without it, every adapter found\n"
      "  --version             show the version\n"
      "  -h, --help            show this text\n";

namespace {

// HOST:PORT, [IPV6]:PORT.
std::optional<OptionsError> parseListen(std::string_view text, ServeOptions& options)
{
    // The last colon separates the port, so the colons inside "[::1]:7361" stay with the host.
    // Refusing an empty host here is also what makes host.front() valid below.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return OptionsError { "--listen: expected HOST:PORT, got '" + std::string(text) + "'" };
    std::string_view host = text.substr(0, colon);
    if (host.front() == '[') {
        // There must be something between the brackets: "[]" is refused, "[::1]" becomes "::1".
        if (host.size() < 3 || host.back() != ']')
            return OptionsError { "--listen: expected [ADDRESS]:PORT, got '" + std::string(text) + "'" };
        host = host.substr(1, host.size() - 2);
    }
    // The limit of 65535 is what lets the value be narrowed to 16 bits below without loss.
    const auto port = core::parseNumberWord(text.substr(colon + 1), 65535);
    if (!port)
        return OptionsError { "--listen: not a port number: '" + std::string(text.substr(colon + 1)) + "'" };
    // A name could resolve to another address tomorrow; the address decides
    // who can reach the lines, so it is given as one.
    boost::system::error_code error;
    // "localhost" is the one name accepted, and it means the IPv4 loopback address, not ::1.
    const auto address = boost::asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, error);
    if (error)
        return OptionsError { "--listen: not an IP address: '" + std::string(host) + "'" };
    // The address is kept in the library's own spelling, so 0:0:0:0:0:0:0:1 is stored as ::1. Both
    // fields are set only after every check has passed.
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
    std::string listen;
    std::string tokenFile;
    std::string tlsCertificate;
    std::string tlsKey;
    std::vector<std::string> adapters;
    // CLI11 parses; the help text is ServeUsage, which the manual page follows.
    CLI::App app { "", "korvan-serve" };
    // Removes CLI11's built-in help flag, whose names would clash with the one added next and
    // which would end the parse with an exception instead of setting options.help.
    app.set_help_flag();
    app.add_flag("-h,--help", options.help);
    app.add_flag("--version", options.version);
    // Given twice, the last one holds: a script may add to options it was given.
    const auto last = CLI::MultiOptionPolicy::TakeLast;
    // The option pointers are kept for count(), which tells whether an option was given; the
    // strings cannot, as they start out empty.
    auto* listenOption = app.add_option("--listen", listen)->multi_option_policy(last);
    auto* tokenOption = app.add_option("--token-file", tokenFile)->multi_option_policy(last);
    auto* certificateOption = app.add_option("--tls-cert", tlsCertificate)->multi_option_policy(last);
    auto* keyOption = app.add_option("--tls-key", tlsKey)->multi_option_policy(last);
    // One value for each --adapter: a vector option would otherwise go on taking the plain words
    // that follow it.
    app.add_option("--adapter", adapters)->allow_extra_args(false);
    try {
        // CLI11 takes the words last first.
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        return OptionsError { error.what() };
    }
    // Help and version come before the values are checked, so "--help --listen x" still shows the
    // help. Words that CLI11 itself rejects have already ended in an error.
    if (options.help || options.version)
        return options;
    if (listenOption->count() > 0) {
        if (auto error = parseListen(listen, options))
            return *error;
    }
    if (tokenOption->count() > 0)
        options.tokenFile = tokenFile;
    // The two sides differ only when exactly one of the pair was given.
    if ((certificateOption->count() > 0) != (keyOption->count() > 0))
        return OptionsError { "--tls-cert and --tls-key go together" };
    if (certificateOption->count() > 0) {
        options.tlsCertificate = tlsCertificate;
        options.tlsKey = tlsKey;
    }
    for (const std::string& word : adapters) {
        auto selector = discovery::parseAdapterSelector(word);
        if (!selector)
            return OptionsError { "--adapter: not an adapter selector: '" + word + "'" };
        options.adapters.push_back(std::move(*selector));
    }
    if (!options.tokenFile && !isLoopbackHost(options.listenHost))
        return OptionsError { "listening on " + options.listenHost
                              + " lets other computers switch the lines: give --token-file FILE" };
    return options;
}

} // namespace korvan::serve
