#pragma once
// TScaleFindThread, one probe of one address on a thread of its own, and TProbeScan, which
// walks an address range with at most kMaxRunningProbes probes at once.
//
// Reports travel as queued calls to TProbeScan on the GUI thread, so a report never reaches
// an object that is gone, and a worker never waits for the GUI thread. TProbeScan owns its
// workers: destroying it stops them and waits for them (each gives up at its next connect).
// Workers are plain threads: a scan starts one per address, and a thread without an event
// loop of its own costs a fraction of a QThread.

#include "nettools/probe/ScaleProbe.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

Q_DECLARE_METATYPE(probe::ProbeResult)

// One probe on a thread of its own, started at creation; the report function runs on that
// thread once the probe is done. Destruction waits for the thread.
class TScaleFindThread
{
public:
    using Report = std::function<void(const probe::ProbeResult &)>;
    TScaleFindThread(const QString &address, int port, const probe::ProbeTiming &timing,
                     std::shared_ptr<std::atomic<bool>> stop, Report report);
    ~TScaleFindThread();
    TScaleFindThread(const TScaleFindThread &) = delete;
    TScaleFindThread &operator=(const TScaleFindThread &) = delete;

    bool Finished() const { return m_done.load(); }

private:
    std::atomic<bool> m_done{ false };
    std::thread m_thread;
};

class TProbeScan : public QObject
{
    Q_OBJECT

public:
    explicit TProbeScan(QObject *parent = nullptr);
    ~TProbeScan() override;

    void SetTiming(const probe::ProbeTiming &timing) { m_timing = timing; }
    const probe::ProbeTiming &Timing() const { return m_timing; }
    void SetPort(int port) { m_port = port; }

    // Probes prefix + "." + n for n from first to last (swapped when last < first). A scan
    // still under way is stopped first.
    void Start(const QString &prefix, int first, int last);
    // No further probe starts; the running ones end at their next step.
    void Stop();

    bool Scanning() const { return m_scanning; }
    int RunningProbes() const { return m_running; }
    int ThreadCount() const; // worker threads that exist (running or not yet reaped)

signals:
    void probeStarted(const QString &address, int progressPercent);
    void probeReported(const probe::ProbeResult &result);
    void scanEnded(bool stopped);

private:
    void step();
    void schedule(int ms);
    void startNext();
    void onReported(const probe::ProbeResult &result);
    void stopWorkers();

    probe::ProbeTiming m_timing;
    int m_port = probe::kScalePort;
    QString m_prefix;
    int m_first = 0;
    int m_last = -1;
    int m_next = 0;
    int m_running = 0;
    int m_generation = 0;
    std::list<std::unique_ptr<TScaleFindThread>> m_workers;
    bool m_scanning = false;
    bool m_stopRequested = false;
    bool m_stepPending = false;
    std::shared_ptr<std::atomic<bool>> m_stop;
};
