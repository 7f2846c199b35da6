#include "core/base/ShowMsg.h"

#include <QDebug>
#include <QMutex>

namespace msg {
namespace {

QMutex sinkMutex;

// Without a user interface nobody can answer: log the text and take the cautious answer
// (No for a question, Cancel when that is offered, OK otherwise).
int logSink(const QString &text, const QString &caption, int flags)
{
    qWarning().noquote() << caption << ":" << text;
    if ((flags & ButtonMask) == MB_YESNOCANCEL)
        return IDCANCEL;
    return (flags & ButtonMask) == MB_YESNO ? IDNO : IDOK;
}

Sink &current()
{
    static Sink sink = logSink;
    return sink;
}

} // namespace

Sink setSink(Sink sink)
{
    QMutexLocker lock(&sinkMutex);
    Sink old = current();
    current() = sink ? std::move(sink) : Sink(logSink);
    return old;
}

int show(const QString &text, const QString &caption, int flags)
{
    Sink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = current();
    }
    return sink(text, caption, flags);
}

} // namespace msg
