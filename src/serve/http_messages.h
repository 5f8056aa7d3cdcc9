// How the transport reads a request from the bytes a client sends, turns
// Beast's messages into the API's requests and the API's answers into
// Beast's messages, and what it answers a request it could not read. Apart
// from the sessions, so the fuzz target runs the very bytes a client sends
// through the same reader, limits and conversions.
//
// Every byte counts against a bound before it is kept: the body's payload
// against the body bound, everything else (the head, chunk sizes and
// extensions, trailers) against the header bound, and the bytes waiting to
// be parsed are never more than the header bound either, so no part of a
// request is held whole before it is judged. Whatever the parser throws is
// a malformed request, never the end of the service.
#pragma once

#include "serve/http_exchange.h"

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvan::serve {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;
using BeastResponse = boost::beast::http::response<boost::beast::http::string_body>;
using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// One request read from a connection's bytes, as they come.
class RequestReader {
public:
    RequestReader(std::size_t headerBytes, std::size_t bodyBytes);

    enum class Progress {
        NeedMore, // give it more bytes (at most room() of them)
        Done,     // message() is the request
        Refused,  // refusal() is the answer, after which the connection closes
    };

    // Parses what it can of bytes; returns how many it took, which may be
    // fewer than given: the rest must be given again with more after it.
    std::size_t put(std::string_view bytes, Progress& progress);
    // The client ended its side: a request left unfinished is refused or dropped.
    Progress putEndOfStream();

    // Bytes the reader may be given at once before it must parse some.
    std::size_t room() const { return headerBytes_; }
    // Whether the request's head (line and headers) has arrived whole.
    bool headDone() const { return parser_.is_header_done(); }
    bool started() const { return started_; }
    BeastRequest& message() { return parser_.get(); }
    // Empty when the client went without an answer owed.
    const std::optional<HttpResponse>& refusal() const { return refusal_; }

private:
    Progress refuse(const boost::beast::error_code& error);

    RequestParser parser_;
    std::size_t headerBytes_;
    std::size_t framing_ = 0; // bytes taken that are not the body's payload
    std::size_t headFields_ = 0;
    bool started_ = false;
    std::optional<HttpResponse> refusal_;
};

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
