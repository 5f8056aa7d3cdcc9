#include "serve/http_messages.h"

#include "serve/api_error.h"

#include <boost/beast/http/error.hpp>

namespace korvan::serve {

namespace http = boost::beast::http;

namespace {

std::string headerOf(const BeastRequest& message, http::field field)
{
    const auto found = message.find(field);
    return found == message.end() ? std::string {} : std::string(found->value());
}

} // namespace

void limitRequest(RequestParser& parser, std::size_t headerBytes, std::size_t bodyBytes)
{
    parser.header_limit(static_cast<std::uint32_t>(headerBytes));
    parser.body_limit(bodyBytes);
}

HttpRequest requestOf(BeastRequest& message)
{
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.host = headerOf(message, http::field::host);
    request.origin = headerOf(message, http::field::origin);
    request.authorization = headerOf(message, http::field::authorization);
    request.contentType = headerOf(message, http::field::content_type);
    const auto lease = message.find("Korvan-Lease");
    request.lease = lease == message.end() ? std::string {} : std::string(lease->value());
    request.body = std::move(message.body());
    return request;
}

// The page runs only its own files, in no other site's frame, and nothing
// is guessed from content.
void setCommonHeaders(http::response_header<>& header)
{
    header.set(http::field::server, "korvan-serve");
    header.set("X-Content-Type-Options", "nosniff");
    header.set("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'; base-uri 'none'");
    header.set("Referrer-Policy", "no-referrer");
}

BeastResponse messageOf(HttpResponse response, unsigned version, bool keepAlive)
{
    BeastResponse message { static_cast<http::status>(response.status), version };
    setCommonHeaders(message.base());
    message.set(http::field::content_type, response.contentType);
    if (response.contentType == "application/json")
        message.set(http::field::cache_control, "no-store");
    for (const auto& [name, value] : response.headers)
        message.set(name, value);
    message.body() = std::move(response.body);
    message.keep_alive(keepAlive);
    message.prepare_payload();
    return message;
}

std::optional<HttpResponse> answerToUnreadable(const boost::beast::error_code& error)
{
    if (error == http::error::body_limit || error == http::error::header_limit)
        return errorResponse(ErrorKind::TooLarge, "the request is too large");
    const bool closed = error == http::error::end_of_stream || error == http::error::partial_message;
    if (!closed && error.category() == http::make_error_code(http::error::bad_method).category())
        return errorResponse(ErrorKind::Usage, "not an HTTP request: " + error.message());
    return std::nullopt;
}

} // namespace korvan::serve
