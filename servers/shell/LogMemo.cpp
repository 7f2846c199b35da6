#include "servers/shell/LogMemo.h"

#include <QTextCursor>

namespace servers {

LogMemo::LogMemo(QPlainTextEdit *memo, LogStyle style) : m_memo(memo), m_style(style) { }

int LogMemo::lineCount() const
{
    return m_lines;
}

void LogMemo::addLine(const QString &line)
{
    if (m_lines > LogMemoLimit) {
        m_memo->clear();
        m_lines = 0;
    }
    if (m_style == LogStyle::Appended || m_lines == 0) {
        m_memo->appendPlainText(line);
    } else {
        QTextCursor c(m_memo->document());
        c.movePosition(QTextCursor::Start);
        c.insertText(line + u'\n');
    }
    ++m_lines;
}

} // namespace servers
