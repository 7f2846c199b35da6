#pragma once
// The one price and date encoding of every record sent to scales.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// A price text scaled to an integer of `decimals` implied decimals (the setting UnitPriceDotNum,
// 0..5): ceil(value * 10^decimals - 0.005). Anything beyond the stated decimals rounds up once it
// exceeds 0.005 of a unit: with 2 decimals "12.34" -> 1234, "12.341" -> 1235, "-1.5" -> -150.
// The text is a plain decimal number ("-12.5", blanks around it allowed, '.' as the point; the
// data tier hands database values over in this form). Empty or unparsable text, or decimals
// outside 0..5, give 0. A result beyond the 32-bit range is held at the range's end rather than
// wrapped into an unrelated price.
int32_t PriceToScaled(std::string_view text, int decimals);
// The same for a price already read as a number: the text form of a double that reads back as
// the same double scales to the same integer, so a double column needs no text in between.
// Infinite and NaN values give 0.
int32_t PriceToScaled(double value, int decimals);
// The same scaling for the writers and answers that send prices: nullopt when the scaled value
// does not fit the records' signed 32-bit field (999999.99 with 5 decimals), so the caller
// refuses the record instead of sending a price that was cut to the range's end.
[[nodiscard]] std::optional<int32_t> ScaledPriceIfFits(std::string_view text, int decimals);
[[nodiscard]] std::optional<int32_t> ScaledPriceIfFits(double value, int decimals);

// A date-time as the scale records carry it (milliseconds are not carried).
struct ScaleDateTime
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // A date column without a value counts as day 0 of the date system: 30 December 1899.
    static constexpr ScaleDateTime nullDate() { return {}; }
    bool operator==(const ScaleDateTime &) const = default;
};

// Six bytes: year % 100, month, day, hour, minute, second; with swap the first and third change
// places (day, month, year % 100, ...). The PLU and recognition records use it without swap,
// the clock with swap.
void DateToBytes6(std::span<uint8_t, 6> target, bool swap, const ScaleDateTime &dateTime);

// The reverse, for decoders. The two-digit year reads as 2000..2098, except 99, which reads as
// 1899 so that the empty date comes back as nullDate().
ScaleDateTime Bytes6ToDate(std::span<const uint8_t, 6> source, bool swap);

constexpr int32_t MinInt(int32_t a, int32_t b)
{
    return a < b ? a : b;
}
