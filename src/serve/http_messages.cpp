/*
 * Translates between Beast's HTTP messages and the plain request and response the API works with.
 * A RequestReader is fed raw bytes through put until it reports Done or Refused, or putEndOfStream
 * when the peer stops sending; requestOf then takes the finished message apart, and messageOf
 * builds the answer. Limits are enforced while parsing, and answerToUnreadable decides whether a
 * failed read deserves a reply at all.
 */
#include "serve/http_messages.h"

#include "serve/api_error.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

#include <iterator>

namespace korvan::serve {

namespace http = boost::beast::http;

namespace {

std::string headerOf(const BeastRequest& message, http::field field)
{
    const auto found = message.find(field);
    return found == message.end() ? std::string {} : std::string(found->value());
}

} // namespace

RequestReader::RequestReader(std::size_t headerBytes, std::size_t bodyBytes)
    : headerBytes_(headerBytes)
{
    parser_.header_limit(static_cast<std::uint32_t>(headerBytes));
    parser_.body_limit(bodyBytes);
    // Stops after the head, so the head's fields are counted before any trailer's.
    parser_.eager(false);
}

// Returns how many bytes were consumed; the caller keeps the rest and offers it again with more
// behind it. With the parser not eager, one call can stop at the end of the head, hence the loop.
std::size_t RequestReader::put(std::string_view bytes, Progress& progress)
{
    progress = Progress::NeedMore;
    if (!bytes.empty())
        started_ = true;
    std::size_t used = 0;
    while (!parser_.is_done()) {
        // Body sizes before and after the parser runs show how much of the input was content.
        const std::size_t bodyBefore = parser_.is_header_done() ? parser_.get().body().size() : 0;
        const bool headBefore = parser_.is_header_done();
        boost::beast::error_code error;
        std::size_t taken = 0;
        try {
            taken = parser_.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
        } catch (const std::exception&) {
            // A field Beast cannot hold, say: the request is malformed.
            error = http::error::bad_field;
        }
        used += taken;
        if (!headBefore && parser_.is_header_done()) {
            headFields_ = static_cast<std::size_t>(std::distance(parser_.get().begin(), parser_.get().end()));
            parser_.eager(true);
        }
        const std::size_t bodyAfter = parser_.is_header_done() ? parser_.get().body().size() : 0;
        // Counts each byte that is not body, across calls. The chunk "5\r\nhello\r\n" takes 10
        // bytes, 5 of them content, and adds 5. This bounds the chunk framing and trailers too,
        // which a limit on the body alone would let grow.
        framing_ += taken - (bodyAfter - bodyBefore);
        if (framing_ > headerBytes_) {
            progress = refuse(http::error::header_limit);
            return used;
        }
        // need_more is the normal result of a partial message, not a failure.
        if (error && error != http::error::need_more) {
            progress = refuse(error);
            return used;
        }
        // Nothing parsed from a full window: one element (a line, the head,
        // a trailer) is larger than the bound.
        if (taken == 0 && bytes.size() - used >= headerBytes_) {
            progress = refuse(http::error::header_limit);
            return used;
        }
        if (parser_.is_done())
            break;
        // Either the next element is incomplete or the input is used up; going round again without
        // new bytes would make no progress.
        if (taken == 0 || used == bytes.size())
            return used;
    }
    // Trailer fields are not the client's headers: they came after the
    // checks a browser makes, and nothing here needs them.
    auto& message = parser_.get();
    std::size_t n = 0;
    for (auto field = message.begin(); field != message.end();)
        field = n++ < headFields_ ? std::next(field) : message.erase(field);
    progress = Progress::Done;
    return used;
}

RequestReader::Progress RequestReader::putEndOfStream()
{
    boost::beast::error_code error;
    try {
        parser_.put_eof(error);
    } catch (const std::exception&) {
        error = http::error::partial_message;
    }
    // An end that raises no error but leaves the message unfinished is refused as partial.
    if (!error && parser_.is_done())
        return Progress::Done;
    return refuse(error ? error : http::error::partial_message);
}

RequestReader::Progress RequestReader::refuse(const boost::beast::error_code& error)
{
    // The stored refusal may be empty, as when the peer has gone; Refused then means there is
    // nothing to write back.
    refusal_ = answerToUnreadable(error);
    return Progress::Refused;
}

// Header values are copied, so the request can outlive the message, but the body is moved out and
// must not be read from the message afterwards. An absent header and an empty one both come out as
// an empty string.
HttpRequest requestOf(BeastRequest& message)
{
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.host = headerOf(message, http::field::host);
    request.origin = headerOf(message, http::field::origin);
    request.authorization = headerOf(message, http::field::authorization);
    const auto fetchSite = message.find("Sec-Fetch-Site");
    request.fetchSite = fetchSite == message.end() ? std::string {} : std::string(fetchSite->value());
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
    // JSON answers describe state that can change at any moment, so they are not to be cached.
    if (response.contentType == "application/json")
        message.set(http::field::cache_control, "no-store");
    // set replaces a field of the same name, so a response's own headers override the common ones.
    for (const auto& [name, value] : response.headers)
        message.set(name, value);
    message.body() = std::move(response.body);
    message.keep_alive(keepAlive);
    // Works out Content-Length from the body, so it has to follow the line that fills it.
    message.prepare_payload();
    return message;
}

std::optional<HttpResponse> answerToUnreadable(const boost::beast::error_code& error)
{
    if (error == http::error::body_limit || error == http::error::header_limit)
        return errorResponse(ErrorKind::TooLarge, "the request is too large");
    // A peer that closed early gets no answer.
    const bool closed = error == http::error::end_of_stream || error == http::error::partial_message;
    // The category comparison matches each error of Beast's HTTP parser at once; socket errors and
    // timeouts belong to other categories and fall through to no answer.
    if (!closed && error.category() == http::make_error_code(http::error::bad_method).category())
        return errorResponse(ErrorKind::Usage, "not an HTTP request: " + error.message());
    return std::nullopt;
}

} // namespace korvan::serve
