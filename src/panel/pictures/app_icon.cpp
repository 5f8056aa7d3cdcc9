#include "app_icon.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace korvan::pictures {
namespace {

// Radii as fractions of the disc's radius.
constexpr double RimInner = 0.86;
constexpr double CentreDot = 0.20;
constexpr double SectorsStart = 0.32;
constexpr double SectorHalfAngle = 30.0;
constexpr std::array SectorDirections{90.0, 210.0, 330.0}; // degrees, counter-clockwise from the right

constexpr int SamplesPerSide = 8;

enum class Ink { None, Black, Yellow };

bool inSector(double u, double v)
{
    const double angle = std::atan2(v, u) * 180.0 / std::numbers::pi;
    for (double direction : SectorDirections) {
        const double offset = std::remainder(angle - direction, 360.0);
        if (std::abs(offset) <= SectorHalfAngle)
            return true;
    }
    return false;
}

// u to the right, v upwards, both in disc radii from the centre.
Ink inkAt(double u, double v)
{
    const double r = std::hypot(u, v);
    if (r > 1.0)
        return Ink::None;
    if (r >= RimInner || r <= CentreDot)
        return Ink::Black;
    if (r < SectorsStart)
        return Ink::Yellow;
    return inSector(u, v) ? Ink::Black : Ink::Yellow;
}

struct Coverage {
    int black = 0;
    int yellow = 0;

    int inked() const { return black + yellow; }
};

Coverage sample(int x, int y, int size)
{
    const double radius = size / 2.0;
    Coverage coverage;
    for (int sy = 0; sy < SamplesPerSide; ++sy) {
        for (int sx = 0; sx < SamplesPerSide; ++sx) {
            const double px = x + (sx + 0.5) / SamplesPerSide;
            const double py = y + (sy + 0.5) / SamplesPerSide;
            switch (inkAt((px - radius) / radius, (radius - py) / radius)) {
            case Ink::Black: ++coverage.black; break;
            case Ink::Yellow: ++coverage.yellow; break;
            case Ink::None: break;
            }
        }
    }
    return coverage;
}

constexpr int SampleCount = SamplesPerSide * SamplesPerSide;

Rgba classicColour(const Coverage& coverage)
{
    if (coverage.inked() * 2 < SampleCount)
        return Transparent;
    const double yellowShare = static_cast<double>(coverage.yellow) / coverage.inked();
    if (yellowShare >= 0.7)
        return IconYellow;
    if (yellowShare <= 0.3)
        return Black;
    return IconDarkYellow;
}

Rgba smoothedColour(const Coverage& coverage)
{
    if (coverage.inked() == 0)
        return Transparent;
    // Straight alpha: the colour is that of the inked part alone.
    const auto yellowLevel = static_cast<std::uint8_t>(std::lround(255.0 * coverage.yellow / coverage.inked()));
    const auto alpha = static_cast<std::uint8_t>(std::lround(255.0 * coverage.inked() / SampleCount));
    return {yellowLevel, yellowLevel, 0, alpha};
}

} // namespace

PixelBuffer renderAppIcon(int size)
{
    if (size < MinIconSize || size > MaxIconSize)
        throw std::invalid_argument("renderAppIcon: size must be 16 to 256");
    PixelBuffer icon(size, size, Transparent);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Coverage coverage = sample(x, y, size);
            icon.setPixel(x, y, size == ClassicIconSize ? classicColour(coverage) : smoothedColour(coverage));
        }
    }
    return icon;
}

} // namespace korvan::pictures
