#pragma once
// Lengths of the label editor. Element geometry lives in screen pixels at 96 per inch; the paper
// size is whole millimetres; the scale counts printer dots at 8 per millimetre. A Length keeps
// one value in pixels and says which unit it is read in, so the three never mix by accident.

#include <cmath>
#include <cstdint>

namespace labeldesign::convert {

inline constexpr double kMmPerPixel = 0.26458333333333333; // 25.4 / 96
inline constexpr double kPixelsPerMm = 3.77953; // the editor's rounded factor for pages
inline constexpr double kPixelsPerMmExact = 96.0 / 25.4;
inline constexpr int kDotsPerMm = 8;

// Nearest whole number, halves to the even neighbour; not-a-number and infinities give 0 and
// huge values saturate, so a value read from a file can never make the conversion undefined.
inline std::int64_t roundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v > 9.0e15)
        return 9000000000000000LL;
    if (v < -9.0e15)
        return -9000000000000000LL;
    const double r = std::nearbyint(v); // the default rounding mode rounds halves to even
    return static_cast<std::int64_t>(r);
}

// The millimetres per pixel as the scales' own conversion holds them: the literal in extended
// precision. In double, 30, 150, 270, ... pixels (every 120 from 30) come out as exact halves and
// round up; in extended precision they lie just below the half and round down, as the scales do.
inline constexpr long double kMmPerPixelExtended = 0.26458333333333333L;

inline std::int64_t pixelsToDots(double pixels)
{
    const long double dots = static_cast<long double>(pixels) * kMmPerPixelExtended * kDotsPerMm;
    if (!std::isfinite(dots))
        return 0;
    if (dots > 9.0e15L)
        return 9000000000000000LL;
    if (dots < -9.0e15L)
        return -9000000000000000LL;
    return static_cast<std::int64_t>(std::nearbyint(dots)); // halves to even
}

inline double dotsToPixels(double dots)
{
    return dots / kDotsPerMm / kMmPerPixel;
}

class Length
{
public:
    constexpr Length() = default;
    static constexpr Length pixels(double px) { return Length(px); }
    static constexpr Length mm(double mm) { return Length(mm * kPixelsPerMmExact); }
    static constexpr Length dots(double d) { return Length(d / kDotsPerMm / kMmPerPixel); }

    constexpr double px() const { return m_px; }
    constexpr double mm() const { return m_px * kMmPerPixel; }
    std::int64_t wholeDots() const { return pixelsToDots(m_px); }

    constexpr Length operator+(Length o) const { return Length(m_px + o.m_px); }
    constexpr Length operator-(Length o) const { return Length(m_px - o.m_px); }
    constexpr bool operator==(const Length &) const = default;

private:
    constexpr explicit Length(double px) : m_px(px) { }
    double m_px = 0;
};

// Page size in pixels from whole millimetres, as the page keeps it.
inline double pagePixels(int mm)
{
    return static_cast<double>(roundHalfEven(mm * kPixelsPerMm));
}

} // namespace labeldesign::convert
