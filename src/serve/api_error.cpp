/*
 * Builds the API's JSON responses. errorResponse takes both the name in the body and the status
 * from one table, wraps the details in an error object and adds the headers certain kinds call
 * for. jsonResponse makes the response itself, for errors as for other answers.
 */
#include "serve/api_error.h"

#include "report/adapter_json.h"

#include <algorithm>
#include <array>

namespace korvan::serve {

namespace {

struct KindEntry {
    ErrorKind kind;
    std::string_view name;
    int status;
};

// Each ErrorKind needs its row here: entryOf dereferences the search result without testing for
// the end.
constexpr std::array<KindEntry, 13> Kinds { {
    { ErrorKind::Usage, "usage", 400 },
    { ErrorKind::Unauthorized, "unauthorized", 401 },
    { ErrorKind::Forbidden, "forbidden", 403 },
    { ErrorKind::NotFound, "not-found", 404 },
    { ErrorKind::Method, "method", 405 },
    { ErrorKind::NotOffered, "not-offered", 409 },
    { ErrorKind::TooLarge, "too-large", 413 },
    { ErrorKind::MediaType, "media-type", 415 },
    { ErrorKind::Leased, "leased", 423 },
    { ErrorKind::Port, "port", 503 },
    { ErrorKind::Silent, "silent", 503 },
    { ErrorKind::Busy, "busy", 503 },
    { ErrorKind::Internal, "internal", 500 },
} };

const KindEntry& entryOf(ErrorKind kind)
{
    return *std::find_if(Kinds.begin(), Kinds.end(), [kind](const KindEntry& entry) { return entry.kind == kind; });
}

} // namespace

std::string_view kindName(ErrorKind kind) { return entryOf(kind).name; }

int statusOf(ErrorKind kind) { return entryOf(kind).status; }

std::string jsonText(const nlohmann::json& value) { return report::jsonText(value); }

HttpResponse jsonResponse(int status, const nlohmann::json& body)
{
    return { status, "application/json", jsonText(body), {} };
}

HttpResponse errorResponse(ErrorKind kind, std::string message, nlohmann::json details)
{
    // Set after the caller's details arrive, so kind and message replace any members of the same
    // name.
    details["kind"] = kindName(kind);
    details["message"] = std::move(message);
    HttpResponse response = jsonResponse(statusOf(kind), { { "error", std::move(details) } });
    if (kind == ErrorKind::Unauthorized)
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
    // Silent is also a 503 but gets no Retry-After; Port and Busy ask for one second's wait.
    if (kind == ErrorKind::Port || kind == ErrorKind::Busy)
        response.headers.emplace_back("Retry-After", "1");
    return response;
}

} // namespace korvan::serve
