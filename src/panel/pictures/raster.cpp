#include "panel/pictures/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvan::pictures {

void fillBox(PixelBuffer& image, Box box, Rgba colour)
{
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            image.setPixel(x, y, colour);
}

void horizontalStroke(PixelBuffer& image, int xFrom, int xTo, int top, Rgba colour)
{
    fillBox(image, { std::min(xFrom, xTo), top, std::max(xFrom, xTo), top + StrokeWidth - 1 }, colour);
}

void verticalStroke(PixelBuffer& image, int left, int yFrom, int yTo, Rgba colour)
{
    fillBox(image, { left, std::min(yFrom, yTo), left + StrokeWidth - 1, std::max(yFrom, yTo) }, colour);
}

void slantedStroke(PixelBuffer& image, Point fromBlock, Point toBlock, Rgba colour)
{
    const int dx = toBlock.x - fromBlock.x;
    const int dy = toBlock.y - fromBlock.y;
    if (dx == 0 && dy == 0) {
        fillBox(image, { fromBlock.x, fromBlock.y, fromBlock.x + 1, fromBlock.y + 1 }, colour);
        return;
    }
    // Positions are measured from the centres of the end blocks, and clamped there,
    // so that each end is exactly its block.
    const bool steep = std::abs(dy) >= std::abs(dx);
    const int majorFrom = steep ? fromBlock.y : fromBlock.x;
    const int majorTo = steep ? toBlock.y : toBlock.x;
    const int minorFrom = steep ? fromBlock.x : fromBlock.y;
    const int majorDelta = majorTo - majorFrom;
    const int minorDelta = steep ? dx : dy;
    for (int major = std::min(majorFrom, majorTo); major <= std::max(majorFrom, majorTo) + 1; ++major) {
        const double t = std::clamp((major - majorFrom - 0.5) / majorDelta, 0.0, 1.0);
        const int minor = static_cast<int>(std::lround(minorFrom + t * minorDelta));
        for (int across = minor; across < minor + StrokeWidth; ++across) {
            if (steep)
                image.setPixel(across, major, colour);
            else
                image.setPixel(major, across, colour);
        }
    }
}

void capsuleOutline(PixelBuffer& image, Box bounds, int thickness, Rgba colour)
{
    // Continuous coordinates: pixel (x, y) covers [x, x+1) x [y, y+1).
    const double height = bounds.bottom - bounds.top + 1;
    const double outerRadius = height / 2.0;
    const double innerRadius = outerRadius - thickness;
    const double spineY = bounds.top + outerRadius;
    const double spineLeft = bounds.left + outerRadius;
    const double spineRight = bounds.right + 1 - outerRadius;
    for (int y = bounds.top; y <= bounds.bottom; ++y) {
        for (int x = bounds.left; x <= bounds.right; ++x) {
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            const double nearestX = std::clamp(cx, spineLeft, spineRight);
            const double distance = std::hypot(cx - nearestX, cy - spineY);
            if (distance <= outerRadius && distance >= innerRadius)
                image.setPixel(x, y, colour);
        }
    }
}

void ring(PixelBuffer& image, Point topLeft, Rgba colour)
{
    capsuleOutline(image, { topLeft.x, topLeft.y, topLeft.x + RingDiameter - 1, topLeft.y + RingDiameter - 1 },
                   StrokeWidth, colour);
}

void dot(PixelBuffer& image, Point topLeft, Rgba colour)
{
    capsuleOutline(image, { topLeft.x, topLeft.y, topLeft.x + DotDiameter - 1, topLeft.y + DotDiameter - 1 },
                   DotDiameter / 2, colour);
}

} // namespace korvan::pictures
