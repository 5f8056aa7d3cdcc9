// How the transport turns Beast's messages into the API's requests and the
// API's answers into Beast's messages, and what it answers a request it
// could not read. Apart from the sessions, so the fuzz target runs the very
// bytes a client sends through the same parser, limits and conversions.
#pragma once

#include "serve/http_exchange.h"

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <optional>

namespace korvan::serve {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;
using BeastResponse = boost::beast::http::response<boost::beast::http::string_body>;
using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// Sets the parser's limits on headers and body.
void limitRequest(RequestParser& parser, std::size_t headerBytes, std::size_t bodyBytes);

// The request as the API sees it; the body is moved out of the message.
HttpRequest requestOf(BeastRequest& message);

// Headers every answer carries, the event stream's included.
void setCommonHeaders(boost::beast::http::response_header<>& header);

BeastResponse messageOf(HttpResponse response, unsigned version, bool keepAlive);

// The answer to a request whose reading failed with error, sent before the
// connection closes; none when the client went or was too slow, and the
// connection just closes.
std::optional<HttpResponse> answerToUnreadable(const boost::beast::error_code& error);

} // namespace korvan::serve
