/*
 * Reads a price as a floating-point number, scales it, rounds it to whole hundredths and prints
 * those with integer arithmetic, so no float formatting touches the result.
 */
#include "products/convert/ScaleDecimalText.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace products::convert {

void appendScaledDecimal(std::string &out, std::string_view text, int code)
{
    bool ok = false;
    double v = QByteArray(text.data(), static_cast<qsizetype>(text.size())).trimmed().toDouble(&ok);
    // "nan" and "inf" parse successfully, so they need their own test.
    if (!ok || !std::isfinite(v))
        v = 0;
    static constexpr double Factors[] = { 1, 10, 100, 1000, 0.1, 0.01, 0.001 };
    if (code >= 1 && code <= 3)
        v *= Factors[code];
    else if (code >= 4 && code <= 6)
        v /= Factors[code - 3];
    // Up means towards positive: -12.341 gives -12.34.
    double c = std::ceil(v * 100 - 0.005);
    constexpr double Lo = std::numeric_limits<std::int32_t>::min();
    constexpr double Hi = std::numeric_limits<std::int32_t>::max();
    // A product that overflowed to infinity becomes 0, not the upper end.
    c = std::isfinite(c) ? std::clamp(c, Lo, Hi) : 0;
    const auto h = static_cast<std::int64_t>(c);
    const std::int64_t a = h < 0 ? -h : h;
    // Written separately because -5 / 100 is 0 and would lose the sign of -0.05.
    if (h < 0)
        out += '-';
    out += std::to_string(a / 100);
    out += '.';
    const auto cents = static_cast<int>(a % 100);
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
}

} // namespace products::convert

QString ScaleDecimalText(const QString &text, int code)
{
    std::string out;
    const QByteArray b = text.toLatin1();
    products::convert::appendScaledDecimal(
            out, std::string_view(b.constData(), static_cast<std::size_t>(b.size())), code);
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}
