/*
 * Runs a job at set times of day from a timer on the event loop. start() arms the timer, and each
 * tick() asks isRunDue about the clock's time, calls run when it says so and arms the timer again.
 * m_tag is the on/off state they share: 0 lets tick() re-arm, 9 keeps it off.
 */
#include "autodownload/run/PushrunSchedule.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace autodownload::run {

bool isRunDue(const PushrunSettings &settings, const QTime &now)
{
    const int minute = now.minute();
    if (minute == 0 && settings.selTimeZhenDian)
        return true;
    if (minute == 30 && settings.selTimeBanDian)
        return true;
    for (int n = 1; n <= TimePointCount; ++n) {
        const QTime &t = settings.Time[std::size_t(n)];
        if (settings.selTime[std::size_t(n)] && t.hour() == now.hour() && t.minute() == minute)
            return true;
    }
    return false;
}

PushrunSchedule::PushrunSchedule(const PushrunSettings &settings, QObject *parent)
    : QObject(parent),
      m_settings(settings)
{
    clock = [] { return QDateTime::currentDateTime(); };
    pause = [](int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    };
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void PushrunSchedule::start()
{
    m_tag = 0;
    m_timer.setInterval(FirstTickMs);
    m_timer.start();
}

void PushrunSchedule::stop()
{
    m_tag = 9;
    m_timer.stop();
}

bool PushrunSchedule::tick()
{
    // Stopped first, since the run and the pause may process events and a timeout among them would
    // start a second run.
    m_timer.stop();
    const bool due = isRunDue(m_settings, clock().time());
    if (due) {
        if (run)
            run();
        // A run at 08:00:00 that takes no time ticks again at 08:01:00; without this second it
        // would be 08:00:59, still due.
        pause(PauseAfterRunMs);
    }
    m_timer.setInterval(TickMs);
    // "停止" pressed while the run let events run: the timer stays off.
    if (m_tag == 0)
        m_timer.start();
    return due;
}

} // namespace autodownload::run
