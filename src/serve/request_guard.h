// Who may use the API, decided before any route runs.
//
// Listening beyond this computer, the service needs the token on every API
// request. On the loopback address it needs none, but a web page from any
// site, open in a browser on this computer, could still send requests to
// it: a form's POST needs no permission, and a name that resolves to
// 127.0.0.1 makes another site's page same-origin to the service. So every
// request must name this service in its Host header (only when no token is
// needed: a token already proves the client), a request a browser marks as
// coming from another site's page (its Origin, or Sec-Fetch-Site:
// cross-site for an image or script that sends no Origin) is refused, and a
// body must be declared JSON, which a browser lets no other site send without asking first. No
// CORS header is ever sent, so a browser shows no answer to another site.
#pragma once

#include "serve/access_token.h"
#include "serve/http_exchange.h"

#include <optional>
#include <string>
#include <vector>

namespace korvan::serve {

struct AccessRules {
    std::optional<AccessToken> token;
    // The Host header values accepted when there is no token ("127.0.0.1:7361", ...).
    std::vector<std::string> hosts;
    // "https" when the service speaks TLS: the origin of its own page.
    std::string scheme = "http";
};

// The Host values by which a client on this computer names a service listening on port.
std::vector<std::string> loopbackHostNames(std::uint16_t port);

// The refusal of a request that may not go on, or nothing.
std::optional<HttpResponse> refusal(const AccessRules& rules, const HttpRequest& request, bool api);

} // namespace korvan::serve
