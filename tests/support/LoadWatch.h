#pragma once
// What a test under a flood of input watches while the event loop runs: the process's resident
// memory and the longest pause of the loop. The flood itself is the test's own.

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QTest>

#include <algorithm>

#include <unistd.h>

namespace testload {

// The resident memory of this process in bytes (0 when /proc cannot be read).
inline qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Takes the resident memory when made; run() then keeps the event loop going.
struct LoadWatch
{
    qint64 before = residentBytes();
    qint64 peak = before;
    qint64 worstGap = 0; // ms

    // Runs the event loop for ms milliseconds in steps of 50, noting the peak memory and the
    // longest step.
    void run(qint64 ms)
    {
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer tick;
        tick.start();
        while (clock.elapsed() < ms) {
            QTest::qWait(50);
            worstGap = std::max(worstGap, tick.restart());
            peak = std::max(peak, residentBytes());
        }
    }

    // The memory grew by less than 64 MiB and the loop never stood for 1.5 s.
    void checkSteady() const
    {
        QVERIFY2(peak - before < 64 * 1024 * 1024, qPrintable(QString::number(peak - before)));
        QVERIFY2(worstGap < 1500, qPrintable(QString::number(worstGap)));
    }
};

} // namespace testload
