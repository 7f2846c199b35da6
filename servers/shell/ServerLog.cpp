/*
 * Writes a clock reading as fixed-width text digit by digit and builds log lines from it:
 * StampLogLine takes the tail of FormatClockText's buffer from the month on, then adds the style's
 * separator and the message.
 */
#include "servers/shell/ServerLog.h"

namespace servers::shell {

namespace {

// An invalid date or time gives zeros.
void putDigits(char *out, int value, int width)
{
    value = qMax(value, 0);
    // Fills from the right: 7 in width 3 gives 007, and digits beyond the width are dropped.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

} // namespace

ClockText FormatClockText(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    ClockText out{};
    putDigits(out.data(), d.year() % 10000, 4);
    out[4] = '-';
    putDigits(out.data() + 5, d.month(), 2);
    out[7] = '-';
    putDigits(out.data() + 8, d.day(), 2);
    out[10] = ' ';
    putDigits(out.data() + 11, h.hour(), 2);
    out[13] = ':';
    putDigits(out.data() + 14, h.minute(), 2);
    out[16] = ':';
    putDigits(out.data() + 17, h.second(), 2);
    out[19] = '\0';
    return out;
}

QString StampLogLine(LogStyle style, const QDateTime &now, const QString &text)
{
    const ClockText clock = FormatClockText(now);
    QString line;
    // The longer stamp takes 14 + 4 + 1 = 19 characters, so 24 leaves room for either style.
    line.reserve(24 + text.size());
    line += QLatin1String(clock.data() + 5, 14);
    if (style == LogStyle::NewestOnTop) {
        char ms[4] = { ':', 0, 0, 0 };
        putDigits(ms + 1, now.time().msec(), 3);
        line += QLatin1String(ms, 4);
        line += u'\t';
    } else {
        line += QLatin1String("   ");
    }
    line += text;
    return line;
}

} // namespace servers::shell
