#pragma once
// A price text scaled by one of the import solutions' scalings and printed with two decimals:
// code 1..3 multiply by 10, 100, 1000, code 4..6 divide by 10, 100, 1000, any other code leaves
// the number as it is. The hundredfold value is rounded up unless it lies within 0.005 above a
// whole number (12.341 gives 12.35, 12.34 stays 12.34); a text that is no number gives 0.00.
// Negative numbers print as "-12.34"; values beyond the 32-bit hundredfold range are held at
// its ends.

#include <QString>

#include <string>
#include <string_view>

QString ScaleDecimalText(const QString &text, int code);

namespace products::convert {
// The same on GBK bytes, appended to out.
void appendScaledDecimal(std::string &out, std::string_view text, int code);
} // namespace products::convert
