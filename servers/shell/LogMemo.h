#pragma once
// The log memo of a tray server: a read-only text view that is emptied before a line is added
// once it holds more than 300 lines (so it never holds more than 301).

#include "servers/shell/ServerLog.h"

#include <QPlainTextEdit>

namespace servers::shell {

class LogMemo
{
public:
    LogMemo(QPlainTextEdit *memo, LogStyle style);
    void addLine(const QString &line);
    // The same as addLine for each line in turn, in as few edits of the text as that allows.
    void addLines(const QStringList &lines);
    int lineCount() const;

private:
    QPlainTextEdit *m_memo;
    LogStyle m_style;
    int m_lines = 0;
};

} // namespace servers::shell
