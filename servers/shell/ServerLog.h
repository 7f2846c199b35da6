#pragma once
// Log lines of the tray servers. Two styles: the look-up server puts the newest line on top,
// stamped "MM-dd HH:mm:ss:zzz" and a tab; the transaction receiver appends lines stamped
// "MM-dd HH:mm:ss" and three blanks. Either memo is emptied before a line is added once it
// holds more than 300 lines.

#include <QDateTime>
#include <QString>

#include <array>

namespace servers::shell {

enum class LogStyle {
    NewestOnTop, // "MM-dd HH:mm:ss:zzz\t" + text, inserted as the first line
    Appended, // "MM-dd HH:mm:ss" + three blanks + text, appended
};

inline constexpr int LogMemoLimit = 300;

QString StampLogLine(LogStyle style, const QDateTime &now, const QString &text);

// "yyyy-MM-dd HH:mm:ss" and a NUL, written by hand: QDateTime::toString goes through the locale
// and the calendar on every call, which the receiver would pay for every sale line. The log
// stamp "MM-dd HH:mm:ss" is the text from index 5.
using ClockText = std::array<char, 20>;
ClockText FormatClockText(const QDateTime &t);

} // namespace servers::shell
