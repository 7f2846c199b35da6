#include "servers/shell/ServerLog.h"

namespace servers {

QString StampLogLine(LogStyle style, const QDateTime &now, const QString &text)
{
    if (style == LogStyle::NewestOnTop)
        return now.toString(QStringLiteral("MM-dd HH:mm:ss:zzz")) + u'\t' + text;
    return now.toString(QStringLiteral("MM-dd HH:mm:ss")) + QStringLiteral("   ") + text;
}

} // namespace servers
