// Errors as the API answers them: a status code and a JSON body
// {"error": {"kind": ..., "message": ...}}. The kinds a failure with the
// adapter can end in are korvanctl's exit codes by name, so a script reads
// the same reasons from either; the message keeps the system's own words.
#pragma once

#include "serve/http_exchange.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace korvan::serve {

enum class ErrorKind {
    Usage,        // 400: the request is malformed, or names an unknown line
    Unauthorized, // 401: no valid token
    Forbidden,    // 403: a request from another site's page, or for another host
    NotFound,     // 404: no such adapter, or no such resource
    Method,       // 405
    NotOffered,   // 409: the firmware does not switch a line asked for; nothing written
    TooLarge,     // 413
    MediaType,    // 415: a body that is not JSON
    Leased,       // 423: another holder has the lines
    Port,         // 503: the port could not be opened (another program may hold it)
    Silent,       // 503: the adapter did not answer
    Busy,         // 503: too many requests wait for this adapter
    Internal,     // 500: a fault of the service's own
};

std::string_view kindName(ErrorKind kind);
int statusOf(ErrorKind kind);

// `details` adds members beside kind and message (the holder of a lease, say).
HttpResponse errorResponse(ErrorKind kind, std::string message, nlohmann::json details = nlohmann::json::object());

HttpResponse jsonResponse(int status, const nlohmann::json& body);
// Compact JSON text; bytes that are not UTF-8 (in a port name, say) are
// replaced rather than thrown on, so the text is always valid JSON.
std::string jsonText(const nlohmann::json& value);

} // namespace korvan::serve
