#include "panel/pictures/app_icon.h"

#include <array>
#include <cmath>
#include <algorithm>
#include <stdexcept>

namespace korvan::pictures {
namespace {

// Radii as fractions of the disc's radius.
constexpr double RimInner = 0.86;
constexpr double CentreDot = 0.20;
constexpr double SectorsStart = 0.32;
constexpr std::array EdgeRadii { 1.0, RimInner, SectorsStart, CentreDot };

// The sectors are 60 degrees wide around these unit directions (up, lower
// left, lower right): a point lies in one when its direction is within 30
// degrees, that is when its dot product with the direction is at least
// cos 30 times its distance. No trigonometry per sample keeps start-up quick.
constexpr double Cos30 = 0.86602540378443865;
struct Direction {
    double u;
    double v;
};
constexpr std::array<Direction, 3> SectorDirections { { { 0.0, 1.0 }, { -Cos30, -0.5 }, { Cos30, -0.5 } } };
// The sectors' sides lie on three lines through the centre, at 0, 60 and 120
// degrees; each is given by its unit normal.
constexpr std::array<Direction, 3> SideNormals { { { 0.0, 1.0 }, { -Cos30, 0.5 }, { -Cos30, -0.5 } } };

constexpr int SamplesPerSide = 8;

enum class Ink { None, Black, Yellow };

// u to the right, v upwards, both in disc radii from the centre.
Ink inkAt(double u, double v)
{
    const double r2 = u * u + v * v;
    if (r2 > 1.0)
        return Ink::None;
    if (r2 >= RimInner * RimInner || r2 <= CentreDot * CentreDot)
        return Ink::Black;
    if (r2 < SectorsStart * SectorsStart)
        return Ink::Yellow;
    const double r = std::sqrt(r2);
    for (const Direction& d : SectorDirections) {
        if (u * d.u + v * d.v >= Cos30 * r)
            return Ink::Black;
    }
    return Ink::Yellow;
}

// How far the point is from the nearest place where the ink may change.
double distanceToAnEdge(double u, double v)
{
    const double r = std::sqrt(u * u + v * v);
    double nearest = 2.0;
    for (double edge : EdgeRadii)
        nearest = std::min(nearest, std::abs(r - edge));
    for (const Direction& n : SideNormals)
        nearest = std::min(nearest, std::abs(u * n.u + v * n.v));
    return nearest;
}

struct Coverage {
    int black = 0;
    int yellow = 0;

    int inked() const { return black + yellow; }
};

constexpr int SampleCount = SamplesPerSide * SamplesPerSide;

Coverage sample(int x, int y, int size)
{
    const double radius = size / 2.0;
    Coverage coverage;
    // No edge within reach of the pixel's corners: every sample would agree.
    const double cu = (x + 0.5 - radius) / radius;
    const double cv = (radius - y - 0.5) / radius;
    if (distanceToAnEdge(cu, cv) > 0.75 / radius) {
        const Ink ink = inkAt(cu, cv);
        coverage.black = ink == Ink::Black ? SampleCount : 0;
        coverage.yellow = ink == Ink::Yellow ? SampleCount : 0;
        return coverage;
    }
    for (int sy = 0; sy < SamplesPerSide; ++sy) {
        for (int sx = 0; sx < SamplesPerSide; ++sx) {
            const double px = x + (sx + 0.5) / SamplesPerSide;
            const double py = y + (sy + 0.5) / SamplesPerSide;
            switch (inkAt((px - radius) / radius, (radius - py) / radius)) {
            case Ink::Black:
                ++coverage.black;
                break;
            case Ink::Yellow:
                ++coverage.yellow;
                break;
            case Ink::None:
                break;
            }
        }
    }
    return coverage;
}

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
    return { yellowLevel, yellowLevel, 0, alpha };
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
