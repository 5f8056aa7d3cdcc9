// korvan-serve: the desk over HTTP, for benches whose adapter hangs off one
// computer and whose test runners, dashboards and engineers sit at others.
// It prints the address it serves once it listens (a script waiting for it
// reads that line), logs each API request on stderr (the journal, as a
// service), and ends on Ctrl-C or SIGTERM.
#include "console/command_words.h"
#include "console/standard_streams.h"
#include "discovery/device_registry.h"
#include "korvan_version.h"
#include "serve/broken_pipe.h"
#include "serve/byte_stream.h"
#include "serve/desk_api.h"
#include "serve/http_server.h"
#include "serve/secret_file.h"
#include "serve/serve_options.h"

#include <boost/system/system_error.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace korvan;

// Bad options, TLS asked of a build without it, and a token or TLS file that cannot be used all
// end with 2; only a failure to listen ends with 1.
constexpr int ExitUsage = 2;
constexpr int ExitCannotListen = 1;

std::string hostAndPort(const std::string& host, std::uint16_t port)
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

int serveUntilStopped(const serve::ServeOptions& options, serve::AccessRules access,
                      std::shared_ptr<serve::TlsIdentity> tls, std::ostream& out, std::ostream& err)
{
    // Noted before tls is moved into the server: afterwards the pointer is null and the scheme
    // would come out as http.
    const bool secure = tls != nullptr;
    // Declared outside the try block so it outlives it, and before api so it is destroyed after
    // it: the publisher api is given points into the server's state.
    std::optional<serve::HttpServer> server;
    try {
        server.emplace(options.listenHost, options.listenPort, serve::ServerLimits {}, std::move(tls));
    } catch (const boost::system::system_error& error) {
        err << "korvan-serve: cannot listen on " << hostAndPort(options.listenHost, options.listenPort) << ": "
            << error.code().message() << '\n';
        return ExitCannotListen;
    }
    // The port is asked of the bound socket, since listening on port 0 lets the system choose one.
    const std::string address = hostAndPort(options.listenHost, server->port());
    // This assignment replaces the whole list, so the served address is inserted after it.
    access.hosts = serve::loopbackHostNames(server->port());
    access.hosts.insert(access.hosts.begin(), address);
    if (secure)
        access.scheme = "https";

    serve::DeskEnvironment environment { discovery::makeSystemDeviceRegistry,
                                         [] { return std::make_unique<link::AdapterLink>(); },
                                         [] { return serve::Clock::now(); }, server->publisher() };
    serve::DeskApi api(options.adapters, std::move(access), std::move(environment));
    // Set before run(), whose sessions read the log function without a lock.
    server->setRequestLog([&err](const std::string& line) { err << "korvan-serve: " << line << std::endl; });
    // The socket already listens, so a script may connect on reading this line even before run()
    // accepts; std::endl flushes it through a pipe at once.
    out << "korvan-serve: listening on " << (secure ? "https" : "http") << "://" << address << "/" << std::endl;
    server->run(api);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    serve::ignoreBrokenPipes();
    std::ostream& out = console::standardOutput();
    std::ostream& err = console::standardError();
    const std::vector<std::string> words = console::commandWords(argc, argv);
    // The views point into the strings of words, which must outlive them unchanged.
    const std::vector<std::string_view> views(words.begin(), words.end());
    const auto parsed = serve::parseServeOptions(views);
    if (const auto* error = std::get_if<serve::OptionsError>(&parsed)) {
        err << "korvan-serve: " << error->message << "\nTry 'korvan-serve --help'.\n";
        return ExitUsage;
    }
    const auto& options = std::get<serve::ServeOptions>(parsed);
    // Help and version are answered before any token or certificate file is touched.
    if (options.help) {
        out << serve::ServeUsage;
        return 0;
    }
    if (options.version) {
        out << "korvan-serve " << KORVAN_VERSION << '\n';
        return 0;
    }
    if (options.tlsCertificate && !serve::tlsSupported()) {
        err << "korvan-serve: this build has no TLS: --tls-cert is not supported; keep the service on the "
               "loopback address or behind a TLS proxy\n";
        return ExitUsage;
    }
    serve::AccessRules access;
    std::shared_ptr<serve::TlsIdentity> tls;
    try {
        if (options.tokenFile) {
            serve::requirePrivateFile(*options.tokenFile, "the token file");
            access.token = serve::AccessToken::fromFile(*options.tokenFile);
        }
        // Without a certificate tls stays null, which selects plain HTTP; with one, the options
        // must also hold a key, as tlsKey is dereferenced here.
        if (options.tlsCertificate)
            tls = serve::loadTlsIdentity(*options.tlsCertificate, *options.tlsKey);
    } catch (const std::runtime_error& error) {
        err << "korvan-serve: " << error.what() << '\n';
        return ExitUsage;
    }
    return serveUntilStopped(options, std::move(access), std::move(tls), out, err);
}
