// What the service serves that is the same for every client: the page, its
// script and style, the API's OpenAPI document, the panel's layout, and the
// panel's twelve pictures as PNG.
//
// The pictures are drawn by the same code as the window's, for the density
// the browser asks for, from a fixed set of densities, so the memory they
// take once drawn is bounded. The layout is the window's, at 96 DPI, so the
// page places each picture and button where the window does. None of it
// tells anything about an adapter, so it is served without the token:
// a browser has to load the page before the user can give one.
#pragma once

#include "serve/http_exchange.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvan::serve {

class WebContent {
public:
    [[nodiscard]] std::optional<HttpResponse> get(std::string_view path);

private:
    std::optional<HttpResponse> picture(std::string_view name);

    std::mutex mutex_;
    // By picture and density: at most one entry for each of the fixed set.
    std::map<std::pair<int, int>, std::string> pictures_;
};

} // namespace korvan::serve
