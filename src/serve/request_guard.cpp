/*
 * Decides whether a request goes on, returning the first refusal that applies or nothing. The Host
 * check comes first and covers pages as well as the API; the token, origin and body checks follow
 * for API requests only. The request's host, origin and fetch site are lowered before comparing,
 * so the hosts and scheme in the rules have to be lower case already.
 */
#include "serve/request_guard.h"

#include "core/ascii_case.h"
#include "serve/api_error.h"

#include <algorithm>

namespace korvan::serve {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The media type before any parameters, which may have blanks before their ';'.
bool declaresJson(std::string_view contentType)
{
    // Without a ';' find gives npos and substr keeps the whole value. "Application/JSON ;
    // charset=utf-8" comes down to "application/json".
    std::string_view type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && isBlank(type.front()))
        type.remove_prefix(1);
    while (!type.empty() && isBlank(type.back()))
        type.remove_suffix(1);
    return core::asciiLowered(type) == "application/json";
}

} // namespace

std::vector<std::string> loopbackHostNames(std::uint16_t port)
{
    const std::string suffix = ":" + std::to_string(port);
    return { "127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix };
}

std::optional<HttpResponse> refusal(const AccessRules& rules, const HttpRequest& request, bool api)
{
    const std::string host = core::asciiLowered(request.host);
    // Without a token, rules.hosts needs at least one entry, because the refusal names the first.
    if (!rules.token && std::find(rules.hosts.begin(), rules.hosts.end(), host) == rules.hosts.end())
        return errorResponse(ErrorKind::Forbidden, "this service answers only to " + rules.hosts.front());
    if (!api)
        return std::nullopt;
    if (rules.token && !rules.token->admits(request.authorization))
        return errorResponse(ErrorKind::Unauthorized, "send the service's token as 'Authorization: Bearer TOKEN'");
    // An <img> or <script> of another site's page sends no Origin; the browser still says where it comes from.
    const bool otherOrigin
        = !request.origin.empty() && core::asciiLowered(request.origin) != rules.scheme + "://" + host;
    if (otherOrigin || core::asciiLowered(request.fetchSite) == "cross-site")
        return errorResponse(ErrorKind::Forbidden, "requests from another site's pages are refused");
    // A request with an empty body needs no content type.
    if (!request.body.empty() && !declaresJson(request.contentType))
        return errorResponse(ErrorKind::MediaType, "send the body as application/json");
    return std::nullopt;
}

} // namespace korvan::serve
