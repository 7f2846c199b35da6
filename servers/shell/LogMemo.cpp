/*
 * Adds log lines to a text view it does not own, at the end or on top by style. m_lines counts
 * what was added without asking the document, so other code must not change the text.
 */
#include "servers/shell/LogMemo.h"

#include <QTextCursor>

#include <algorithm>

namespace servers::shell {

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
    // In an empty view, inserting the line with its newline would leave a blank last line.
    if (m_style == LogStyle::Appended || m_lines == 0) {
        m_memo->appendPlainText(line);
    } else {
        QTextCursor c(m_memo->document());
        c.movePosition(QTextCursor::Start);
        c.insertText(line + u'\n');
    }
    ++m_lines;
}

void LogMemo::addLines(const QStringList &lines)
{
    qsizetype next = 0;
    while (next < lines.size()) {
        if (m_lines > LogMemoLimit) {
            m_memo->clear();
            m_lines = 0;
        }
        // As many lines as go in before the memo is emptied again.
        const qsizetype room = qsizetype(LogMemoLimit + 1 - m_lines);
        // room is at least 1, so the loop advances: with a limit of 300, 300 held and 5 new, 1
        // goes in, then 4 after clearing.
        const qsizetype n = std::min(room, lines.size() - next);
        QStringList chunk = lines.mid(next, n);
        next += n;
        if (m_style == LogStyle::Appended) {
            m_memo->appendPlainText(chunk.join(u'\n'));
        } else {
            std::reverse(chunk.begin(), chunk.end());
            if (m_lines == 0) {
                m_memo->appendPlainText(chunk.join(u'\n'));
            } else {
                QTextCursor c(m_memo->document());
                c.movePosition(QTextCursor::Start);
                c.insertText(chunk.join(u'\n') + u'\n');
            }
        }
        m_lines += int(n);
    }
}

} // namespace servers::shell
