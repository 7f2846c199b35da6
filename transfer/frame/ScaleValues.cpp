/*
 * Converts prices to scaled integers and dates to and from six bytes. Both price forms, text and
 * number, meet in one scaling function, so they round alike. They part only at the end:
 * PriceToScaled holds an oversized result at the 32-bit limit, while ScaledPriceIfFits reports it
 * as nullopt. The date functions mirror each other and must be given the same swap flag.
 */
#include "transfer/frame/ScaleValues.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The price scaled before it is fitted to 32 bits; nullopt gives 0 (no number, bad decimals).
std::optional<double> scaledValue(double value, int decimals)
{
    if (decimals < 0 || decimals > 5 || !std::isfinite(value))
        return std::nullopt;
    for (int i = 0; i < decimals; ++i)
        value *= 10.0;
    // Taking off 0.005 first keeps a product that lands a hair above a whole number from rounding
    // up. With 0 decimals 12.34 becomes 12.335 and then 13; negative values move towards zero, so
    // -1234.9 gives -1234.
    return std::ceil(value - 0.005);
}

std::optional<double> scaledValue(std::string_view text, int decimals)
{
    if (decimals < 0 || decimals > 5)
        return std::nullopt;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars accepts neither a leading plus sign nor leading blanks, so both are removed
    // beforehand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    // fixed: plain decimals only; "inf", "nan" and exponents are not prices.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                           std::chars_format::fixed);
    // The whole text must be used up: "12.3 kg" counts as no number, not as 12.3.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return scaledValue(value, decimals);
}

int32_t clamped(std::optional<double> scaled)
{
    if (!scaled)
        return 0;
    // The limits are tested before the cast, because converting a double outside the int32_t range
    // is undefined.
    if (*scaled >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (*scaled <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(*scaled);
}

std::optional<int32_t> fitted(std::optional<double> scaled)
{
    // No number is a price of 0 here too; nullopt is kept for a value that does not fit, so
    // callers can tell the two apart.
    if (!scaled)
        return 0;
    if (*scaled > 2147483647.0 || *scaled < -2147483648.0)
        return std::nullopt;
    return static_cast<int32_t>(*scaled);
}

} // namespace

int32_t PriceToScaled(std::string_view text, int decimals)
{
    return clamped(scaledValue(text, decimals));
}

int32_t PriceToScaled(double value, int decimals)
{
    return clamped(scaledValue(value, decimals));
}

std::optional<int32_t> ScaledPriceIfFits(std::string_view text, int decimals)
{
    return fitted(scaledValue(text, decimals));
}

std::optional<int32_t> ScaledPriceIfFits(double value, int decimals)
{
    return fitted(scaledValue(value, decimals));
}

void DateToBytes6(std::span<uint8_t, 6> target, bool swap, const ScaleDateTime &dt)
{
    const auto byte = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
    // The remainder of a negative year is negative, so 100 is added and reduced again: -1 gives
    // 99, 2024 gives 24.
    const uint8_t year = byte(((dt.year % 100) + 100) % 100);
    target[0] = swap ? byte(dt.day) : year;
    target[1] = byte(dt.month);
    target[2] = swap ? year : byte(dt.day);
    target[3] = byte(dt.hour);
    target[4] = byte(dt.minute);
    target[5] = byte(dt.second);
}

ScaleDateTime Bytes6ToDate(std::span<const uint8_t, 6> source, bool swap)
{
    ScaleDateTime dt;
    const int yy = swap ? source[2] : source[0];
    // The fields are not range-checked: a month byte of 13 is returned as 13.
    dt.year = yy == 99 ? 1899 : 2000 + yy;
    dt.month = source[1];
    dt.day = swap ? source[0] : source[2];
    dt.hour = source[3];
    dt.minute = source[4];
    dt.second = source[5];
    return dt;
}
