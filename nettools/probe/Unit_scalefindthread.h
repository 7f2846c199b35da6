#pragma once
// TScaleFindThread, one probe of one address on a thread of its own, and TProbeScan, which
// walks an address range with at most kMaxRunningProbes probes at once.
//
// Reports travel as queued calls to TProbeScan on the GUI thread, so a report never reaches
// an object that is gone, and a worker never waits for the GUI thread. TProbeScan owns its
// workers: destroying it stops them and waits for them (each gives up at its next connect);
// stopping a scan only starts no further probe, and those running finish and report.
//
// Without a pause between starts, a scan runs a fixed crew of at most kMaxRunningProbes plain
// threads that take the addresses in turn, one probe each at a time: starting a thread per
// address and waiting for the GUI thread to hand out the next address cost a /24 scan over a
// fast network several times its connects. Their start and result notes go into one inbox that
// the GUI thread empties in one pass per wake-up. With a pause (the window's old pacing), the
// GUI thread starts one worker per address as before.

#include "nettools/probe/ScaleProbe.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(nettools::probe::ProbeResult)

// One probe on a thread of its own, started at creation; the report function runs on that
// thread once the probe is done. Destruction waits for the thread.
class TScaleFindThread
{
public:
    using Report = std::function<void(const nettools::probe::ProbeResult &)>;
    TScaleFindThread(const QString &address, int port, const nettools::probe::ProbeTiming &timing,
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

    void SetTiming(const nettools::probe::ProbeTiming &timing) { m_timing = timing; }
    const nettools::probe::ProbeTiming &Timing() const { return m_timing; }
    void SetPort(int port) { m_port = port; }

    // Probes prefix + "." + n for n from first to last (swapped when last < first). A scan
    // still under way is stopped first.
    void Start(const QString &prefix, int first, int last);
    // No further probe starts; the running ones finish and report as usual.
    void Stop();

    bool Scanning() const { return m_scanning; }
    int RunningProbes() const { return m_running; }
    int ThreadCount() const; // worker threads that exist (running or not yet reaped)

signals:
    void probeStarted(const QString &address, int progressPercent);
    void probeReported(const nettools::probe::ProbeResult &result);
    void scanEnded(bool stopped);

private:
    // What a crew worker tells the GUI thread, in the order it happened.
    struct Note
    {
        int generation;
        bool started; // true: the probe of address started; false: result is its report
        int percent;
        nettools::probe::ProbeResult result;
    };

    void step();
    void schedule(int ms);
    void startNext();
    // One crew scan: its range, its stop flag and the next address to take (under the inbox
    // lock).
    struct CrewJob
    {
        QString prefix;
        int first = 0;
        int count = 0;
        int generation = 0;
        std::shared_ptr<std::atomic<bool>> stop; // the probes give up
        std::shared_ptr<std::atomic<bool>> noMore; // no further address is taken
        int next = 0;
    };

    void startCrew();
    bool claim(CrewJob &job, QString *address);
    void post(Note note);
    void drainInbox();
    void endScan(bool stopped);
    void onStarted(const QString &address, int percent);
    void onReported(const nettools::probe::ProbeResult &result);
    void stopWorkers();
    void reapCrew();

    nettools::probe::ProbeTiming m_timing;
    int m_port = nettools::probe::kScalePort;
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
    std::shared_ptr<std::atomic<bool>> m_stop; // the running probes give up (destruction)
    std::shared_ptr<std::atomic<bool>> m_noMore; // no further probe starts (stop)

    // The crew: its threads (each with its done flag, so finished ones are joined without
    // waiting) and its inbox. The crew of a scan shares that scan's next-address counter.
    struct CrewMember
    {
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    std::list<CrewMember> m_crew;
    int m_startedCount = 0;
    std::mutex m_inboxLock;
    std::vector<Note> m_inbox;
    bool m_wakePosted = false;
};
