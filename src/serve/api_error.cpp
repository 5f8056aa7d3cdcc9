#include "serve/api_error.h"

namespace korvan::serve {

std::string_view kindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Usage:
        return "usage";
    case ErrorKind::Unauthorized:
        return "unauthorized";
    case ErrorKind::Forbidden:
        return "forbidden";
    case ErrorKind::NotFound:
        return "not-found";
    case ErrorKind::Method:
        return "method";
    case ErrorKind::NotOffered:
        return "not-offered";
    case ErrorKind::TooLarge:
        return "too-large";
    case ErrorKind::MediaType:
        return "media-type";
    case ErrorKind::Leased:
        return "leased";
    case ErrorKind::Port:
        return "port";
    case ErrorKind::Silent:
        return "silent";
    case ErrorKind::Busy:
        return "busy";
    case ErrorKind::Internal:
        return "internal";
    }
    return "usage";
}

int statusOf(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Usage:
        return 400;
    case ErrorKind::Unauthorized:
        return 401;
    case ErrorKind::Forbidden:
        return 403;
    case ErrorKind::NotFound:
        return 404;
    case ErrorKind::Method:
        return 405;
    case ErrorKind::NotOffered:
        return 409;
    case ErrorKind::TooLarge:
        return 413;
    case ErrorKind::MediaType:
        return 415;
    case ErrorKind::Leased:
        return 423;
    case ErrorKind::Port:
    case ErrorKind::Silent:
    case ErrorKind::Busy:
        return 503;
    case ErrorKind::Internal:
        return 500;
    }
    return 400;
}

std::string jsonText(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpResponse jsonResponse(int status, const nlohmann::json& body)
{
    return { status, "application/json", jsonText(body), {} };
}

HttpResponse errorResponse(ErrorKind kind, std::string message, nlohmann::json details)
{
    details["kind"] = kindName(kind);
    details["message"] = std::move(message);
    HttpResponse response = jsonResponse(statusOf(kind), { { "error", std::move(details) } });
    if (kind == ErrorKind::Unauthorized)
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
    if (kind == ErrorKind::Port || kind == ErrorKind::Busy)
        response.headers.emplace_back("Retry-After", "1");
    return response;
}

} // namespace korvan::serve
