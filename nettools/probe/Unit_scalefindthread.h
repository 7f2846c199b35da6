#pragma once
// TScaleFindThread, one probe of one address on a thread of its own, and TProbeScan, which
// walks an address range with at most kMaxRunningProbes probes at once.
//
// Reports travel as queued signals to TProbeScan on the GUI thread, so a report never reaches
// an object that is gone, and a worker never waits for the GUI thread. TProbeScan owns its
// workers: destroying it stops them and waits for them (each gives up at its next connect).

#include "nettools/probe/ScaleProbe.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(probe::ProbeResult)

class TScaleFindThread : public QThread
{
    Q_OBJECT

public:
    TScaleFindThread(const QString &address, int port, const probe::ProbeTiming &timing,
                     std::shared_ptr<std::atomic<bool>> stop, QObject *parent = nullptr);

    const QString &Address() const { return m_address; }

signals:
    void reported(const probe::ProbeResult &result);

protected:
    void run() override;

private:
    QString m_address;
    int m_port;
    probe::ProbeTiming m_timing;
    std::shared_ptr<std::atomic<bool>> m_stop;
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
    bool m_scanning = false;
    bool m_stopRequested = false;
    std::shared_ptr<std::atomic<bool>> m_stop;
};
