#include "serve/request_guard.h"

#include "core/ascii_case.h"
#include "serve/api_error.h"

#include <algorithm>

namespace korvan::serve {

namespace {

bool declaresJson(std::string_view contentType)
{
    const std::string type = core::asciiLowered(contentType.substr(0, contentType.find(';')));
    return type == "application/json";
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
    if (!rules.token && std::find(rules.hosts.begin(), rules.hosts.end(), host) == rules.hosts.end())
        return errorResponse(ErrorKind::Forbidden, "this service answers only to " + rules.hosts.front());
    if (!api)
        return std::nullopt;
    if (rules.token && !rules.token->admits(request.authorization))
        return errorResponse(ErrorKind::Unauthorized, "send the service's token as 'Authorization: Bearer TOKEN'");
    if (!request.origin.empty() && core::asciiLowered(request.origin) != "http://" + host)
        return errorResponse(ErrorKind::Forbidden, "requests from another site's pages are refused");
    if (!request.body.empty() && !declaresJson(request.contentType))
        return errorResponse(ErrorKind::MediaType, "send the body as application/json");
    return std::nullopt;
}

} // namespace korvan::serve
