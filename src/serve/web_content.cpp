/*
 * Answers a path with one of the page's files, the panel layout as JSON or a panel picture, and
 * with nothing when the path is unknown. The get method does the routing and hands a picture's
 * name to picture, which has pictureOf turn it into an image number and a density, draws it on the
 * first request and keeps the PNG. That store of drawn pictures is the state requests share, and
 * the mutex guards it; the other answers are built anew for each call.
 */
#include "serve/web_content.h"

#include "core/adapter_lines.h"
#include "panel/model/panel_cells.h"
#include "panel/model/panel_layout.h"
#include "panel/pictures/line_pictures.h"
#include "panel/pictures/png_writer.h"
#include "serve/api_error.h"
#include "serve/web_files.h"

#include <array>
#include <charconv>

namespace korvan::serve {

namespace {

// The densities a page may ask for: those of common screens and phones.
constexpr std::array<int, 8> PictureDpis { 96, 120, 144, 168, 192, 240, 288, 384 };

std::string text(std::span<const unsigned char> bytes) { return { bytes.begin(), bytes.end() }; }

HttpResponse file(std::string contentType, std::span<const unsigned char> bytes)
{
    HttpResponse response { 200, std::move(contentType), text(bytes), {} };
    // With no-cache a browser may keep the file but must ask again before using it, so a changed
    // page is not hidden by an old copy.
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

nlohmann::json rectJson(const panel::Rect& rect)
{
    return { { "left", rect.left }, { "top", rect.top }, { "width", rect.width }, { "height", rect.height } };
}

std::string layoutJson()
{
    nlohmann::json cells = nlohmann::json::array();
    for (const panel::PanelCell& cell : panel::PanelCells) {
        const core::AdapterLine& line = panel::lineOf(cell);
        // A cell has one picture rectangle, taken from its closed image; the open image gets no
        // rectangle of its own in the layout.
        cells.push_back({
            { "line", line.name },
            { "label", line.label },
            { "on", rectJson(panel::buttonRect(cell.onButton, panel::DesignDpi)) },
            { "off", rectJson(panel::buttonRect(cell.offButton, panel::DesignDpi)) },
            { "picture", rectJson(panel::imageRect(cell.closedImage, panel::DesignDpi)) },
        });
    }
    // The dpis entry is the same table that pictureOf checks against, so a page choosing from it
    // asks for a density that is accepted. The sizes are not scaled by it.
    return nlohmann::json {
        { "width", panel::ClientWidth },
        { "height", panel::ClientHeight },
        { "buttonFontPixels", panel::ButtonFontPixels },
        { "dpis", PictureDpis },
        { "cells", cells }
    }.dump();
}

// "pin15-closed@144" as the picture's number and density.
std::optional<std::pair<int, int>> pictureOf(std::string_view name)
{
    const auto at = name.find('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    int dpi = 0;
    const std::string_view dpiText = name.substr(at + 1);
    // from_chars stops at the first character that is no digit and still reports success, so
    // "144x" is caught only by comparing end with the end of the text.
    const auto [end, error] = std::from_chars(dpiText.data(), dpiText.data() + dpiText.size(), dpi);
    // One spelling per density ("096" is not 96): each spelling would be a picture drawn and kept.
    if (error != std::errc {} || end != dpiText.data() + dpiText.size() || dpiText != std::to_string(dpi)
        || std::find(PictureDpis.begin(), PictureDpis.end(), dpi) == PictureDpis.end())
        return std::nullopt;
    const std::string_view picture = name.substr(0, at);
    for (const panel::PanelCell& cell : panel::PanelCells) {
        const std::string_view line = panel::lineOf(cell).name;
        // The whole name has to match: for a line named pin15, "pin15-closed@144" gives that
        // cell's closed image and 144.
        if (picture == std::string(line) + "-closed")
            return std::pair { cell.closedImage, dpi };
        if (picture == std::string(line) + "-open")
            return std::pair { cell.openImage, dpi };
    }
    return std::nullopt;
}

} // namespace

std::optional<HttpResponse> WebContent::picture(std::string_view name)
{
    // The name is checked before anything is stored, so unknown names cannot make the map grow.
    const auto picture = pictureOf(name);
    if (!picture)
        return std::nullopt;
    // The lock is held while drawing too: two first requests for one picture draw it once, and
    // requests for other pictures wait meanwhile.
    const std::lock_guard lock(mutex_);
    auto found = pictures_.find(*picture);
    if (found == pictures_.end()) {
        const auto png = pictures::encodePng(pictures::renderLinePicture(picture->first, picture->second));
        found = pictures_.emplace(*picture, std::string(png.begin(), png.end())).first;
    }
    HttpResponse response { 200, "image/png", found->second, {} };
    // A browser may reuse a picture for a day without asking, unlike the page's files.
    response.headers.emplace_back("Cache-Control", "max-age=86400");
    return response;
}

std::optional<HttpResponse> WebContent::get(std::string_view path)
{
    if (path == "/" || path == "/index.html")
        return file("text/html; charset=utf-8", indexHtml());
    if (path == "/desk.js")
        return file("text/javascript; charset=utf-8", deskJs());
    if (path == "/desk.css")
        return file("text/css; charset=utf-8", deskCss());
    if (path == "/layout.json")
        return HttpResponse { 200, "application/json", layoutJson(), {} };
    if (path == "/api/v1/openapi.json")
        return file("application/json", openApiJson());
    constexpr std::string_view pictures = "/pictures/";
    // The prefix ends in '/' and the suffix begins with '.', so they cannot overlap and the
    // subtraction cannot wrap: "/pictures/.png" gives an empty name, which pictureOf refuses for
    // want of an '@'.
    if (path.starts_with(pictures) && path.ends_with(".png"))
        return picture(path.substr(pictures.size(), path.size() - pictures.size() - 4));
    return std::nullopt;
}

} // namespace korvan::serve
