#include "panel/pictures/raster.h"

#include <algorithm>
#include <cmath>

namespace korvan::pictures {
namespace {

constexpr int SmoothSamples = 16; // points across one pixel, each way
// A pixel whose centre is farther than this from every edge of a region lies
// wholly on one side of it.
constexpr double HalfDiagonal = 0.7072;

// Inks the pixels of `area` (inclusive) as the region that `holds` tests
// covers them. `margin` is at most the distance from a point to the region's
// nearest edge, so that only pixels on an edge need counting point by point.
template <typename Holds, typename Margin>
void inkRegion(PixelBuffer& image, Box area, Edges edges, Holds holds, Margin margin)
{
    const int samples = edges == Edges::Hard ? 1 : SmoothSamples;
    const int total = samples * samples;
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x) {
            const double centreX = x + 0.5;
            const double centreY = y + 0.5;
            int inside = 0;
            if (edges == Edges::Hard || margin(centreX, centreY) > HalfDiagonal) {
                inside = holds(centreX, centreY) ? total : 0;
            } else {
                for (int j = 0; j < samples; ++j)
                    for (int i = 0; i < samples; ++i)
                        inside += holds(x + (i + 0.5) / samples, y + (j + 0.5) / samples) ? 1 : 0;
            }
            inkPixel(image, x, y, inside, total);
        }
    }
}

} // namespace

void fillBox(PixelBuffer& image, Box box)
{
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            image.setPixel(x, y, Black);
}

void capsuleOutline(PixelBuffer& image, Box bounds, int thickness, Edges edges)
{
    const double height = bounds.bottom - bounds.top + 1;
    const double outerRadius = height / 2.0;
    const double innerRadius = std::max(0.0, outerRadius - thickness);
    const double spineY = bounds.top + outerRadius;
    const double spineLeft = bounds.left + outerRadius;
    const double spineRight = bounds.right + 1 - outerRadius;
    // Squared distances from the spine, exact for the design's half-pixel
    // centres, decide what is in; plain distances only say how far off an edge.
    const auto squaredDistance = [&](double x, double y) {
        const double dx = x - std::clamp(x, spineLeft, spineRight);
        const double dy = y - spineY;
        return dx * dx + dy * dy;
    };
    inkRegion(
        image, bounds, edges,
        [&](double x, double y) {
            const double squared = squaredDistance(x, y);
            return squared <= outerRadius * outerRadius && squared >= innerRadius * innerRadius;
        },
        [&](double x, double y) {
            const double distance = std::sqrt(squaredDistance(x, y));
            return std::min(std::abs(distance - outerRadius), std::abs(distance - innerRadius));
        });
}

void slantedStroke(PixelBuffer& image, Spot from, Spot to, double width, Edges edges)
{
    const bool steep = std::abs(to.y - from.y) >= std::abs(to.x - from.x);
    // Along: the main direction; across: the other.
    const auto along = [steep](Spot p) { return steep ? p.y : p.x; };
    const auto across = [steep](Spot p) { return steep ? p.x : p.y; };
    const double half = width / 2.0;
    const double alongFirst = std::min(along(from), along(to)) - half;
    const double alongLast = std::max(along(from), along(to)) + half;
    const double alongDelta = along(to) - along(from);
    const Box area { static_cast<int>(std::floor(std::min(from.x, to.x) - half)),
                     static_cast<int>(std::floor(std::min(from.y, to.y) - half)),
                     static_cast<int>(std::ceil(std::max(from.x, to.x) + half)),
                     static_cast<int>(std::ceil(std::max(from.y, to.y) + half)) };
    // How far across the stroke's middle a point lies.
    const auto offset = [&](Spot p) {
        const double t = alongDelta == 0 ? 0.0 : std::clamp((along(p) - along(from)) / alongDelta, 0.0, 1.0);
        return across(p) - (across(from) + t * (across(to) - across(from)));
    };
    inkRegion(
        image, area, edges,
        [&](double x, double y) {
            const Spot p { x, y };
            if (along(p) < alongFirst || along(p) >= alongLast)
                return false;
            // Open below and closed above, so that a centre exactly between two
            // pixels goes to the later one, as rounding half away from zero does.
            return offset(p) > -half && offset(p) <= half;
        },
        [&](double x, double y) {
            // The slanted sides are at most 45 degrees off the main direction.
            const Spot p { x, y };
            return std::min({ std::abs(along(p) - alongFirst), std::abs(along(p) - alongLast),
                              std::abs(offset(p) - half) / std::sqrt(2.0),
                              std::abs(offset(p) + half) / std::sqrt(2.0) });
        });
}

} // namespace korvan::pictures
