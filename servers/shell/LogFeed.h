#pragma once
// What stands between the servers' log lines and the window: lines come in from any thread, one
// per event of the server, and the window takes them in batches on its own timer. A line whose
// text (stamp aside) repeats the one before is only counted; the count comes out as one line
// "… 12 345 more". At most `keep` lines wait: a flood of datagrams from the network costs a
// bounded amount of memory, and the window never handles one queued event per datagram.

#include "servers/shell/ServerLog.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>

namespace servers::shell {

class LogFeed
{
public:
    explicit LogFeed(LogStyle style, int keep = LogMemoLimit + 1);

    // A stamped line (StampLogLine); any thread.
    void push(const QString &line);
    // The waiting lines, oldest first, and a "… n more" line for repeats not yet shown.
    QStringList take(const QDateTime &now = QDateTime::currentDateTime());
    // Lines given up because more than `keep` were waiting.
    qint64 dropped() const;

    // "… 12 345 more": the count in groups of three digits.
    static QString moreText(qint64 repeats);

private:
    QString body(const QString &line) const;

    const LogStyle m_style;
    const int m_keep;
    mutable QMutex m_mutex;
    std::deque<QString> m_lines;
    QString m_lastBody;
    bool m_hasLast = false;
    qint64 m_repeats = 0;
    qint64 m_dropped = 0;
};

} // namespace servers::shell
