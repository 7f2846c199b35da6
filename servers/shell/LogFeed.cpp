#include "servers/shell/LogFeed.h"

namespace servers::shell {

LogFeed::LogFeed(LogStyle style, int keep) : m_style(style), m_keep(keep < 1 ? 1 : keep) { }

QString LogFeed::body(const QString &line) const
{
    // The stamps: "MM-dd HH:mm:ss:zzz" and a tab, or "MM-dd HH:mm:ss" and three blanks.
    if (m_style == LogStyle::NewestOnTop) {
        const qsizetype tab = line.indexOf(u'\t');
        return tab < 0 ? line : line.mid(tab + 1);
    }
    return line.mid(17);
}

QString LogFeed::moreText(qint64 repeats)
{
    QString digits = QString::number(repeats);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return QStringLiteral("… %1 more").arg(digits);
}

void LogFeed::push(const QString &line)
{
    QString text = body(line);
    QMutexLocker lock(&m_mutex);
    if (m_hasLast && text == m_lastBody) {
        ++m_repeats;
        return;
    }
    if (m_repeats > 0) {
        // Stamped as the line that ends the run.
        m_lines.push_back(line.left(line.size() - text.size()) + moreText(m_repeats));
        m_repeats = 0;
    }
    m_lines.push_back(line);
    m_lastBody = std::move(text);
    m_hasLast = true;
    while (qsizetype(m_lines.size()) > m_keep) {
        m_lines.pop_front();
        ++m_dropped;
    }
}

QStringList LogFeed::take(const QDateTime &now)
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    out.reserve(qsizetype(m_lines.size()) + 1);
    for (QString &l : m_lines)
        out << std::move(l);
    m_lines.clear();
    if (m_repeats > 0) {
        // The run goes on: later repeats are counted again from 0.
        out << StampLogLine(m_style, now, moreText(m_repeats));
        m_repeats = 0;
    }
    return out;
}

qint64 LogFeed::dropped() const
{
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

} // namespace servers::shell
