#pragma once
// The schedule of Pushrun: a tick at least once a minute that decides whether a run is due.
//
// Due: minute 0 with the full-hour flag, minute 30 with the half-hour flag, or an enabled time
// point whose hours and minutes equal the current ones (seconds ignored). After a tick the next
// one comes 59 s later; a tick that ran pauses 1 s first, so the next tick lies in a later
// minute and a due minute runs once. The timer is off while a run is in progress.
//
// The clock and the pause are injectable, so a test can walk through a whole day.

#include "autodownload/run/PushrunSettings.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace autodownload::run {

// Whether a run is due at this time of day.
bool isRunDue(const PushrunSettings &settings, const QTime &now);

class PushrunSchedule : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstTickMs = 1000;
    static constexpr int TickMs = 59000;
    static constexpr int PauseAfterRunMs = 1000;

    explicit PushrunSchedule(const PushrunSettings &settings, QObject *parent = nullptr);

    // The current time (default: the local clock).
    std::function<QDateTime()> clock;
    // The pause after a run (default: lets events run for that long).
    std::function<void(int ms)> pause;
    // The run itself.
    std::function<void()> run;

    void start(); // tag 0, first tick after one second
    void stop(); // tag 9, timer off
    bool isStarted() const { return m_tag == 0; }
    int tag() const { return m_tag; }
    QTimer &timer() { return m_timer; }

    // One tick; true when it ran.
    bool tick();

private:
    const PushrunSettings &m_settings;
    QTimer m_timer;
    int m_tag = 9;
};

} // namespace autodownload::run
