// A request and its answer as the API sees them, apart from any HTTP library:
// the transport fills these in and writes them out, so the API's decisions
// are tested, and fuzzed, without a socket.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvan::serve {

struct HttpRequest {
    std::string method; // "GET", "POST", ...
    std::string target; // path and query, as sent
    std::string host;   // the Host header
    std::string origin; // the Origin header a browser adds to cross-site requests; empty without one
    std::string authorization;
    std::string contentType;
    std::string lease; // the Korvan-Lease header
    std::string body;
    std::string fetchSite = {}; // Sec-Fetch-Site: where a browser says the request comes from
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // besides Content-Type and Content-Length
};

} // namespace korvan::serve
