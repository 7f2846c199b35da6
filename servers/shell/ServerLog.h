#pragma once
// Log lines of the tray servers. Two styles: the look-up server puts the newest line on top,
// stamped "MM-dd HH:mm:ss:zzz" and a tab; the transaction receiver appends lines stamped
// "MM-dd HH:mm:ss" and three blanks. Either memo is emptied before a line is added once it
// holds more than 300 lines.

#include <QDateTime>
#include <QString>

namespace servers {

enum class LogStyle {
    NewestOnTop, // "MM-dd HH:mm:ss:zzz\t" + text, inserted as the first line
    Appended, // "MM-dd HH:mm:ss" + three blanks + text, appended
};

inline constexpr int LogMemoLimit = 300;

QString StampLogLine(LogStyle style, const QDateTime &now, const QString &text);

} // namespace servers
