#include "nettools/probe/Unit_scalefindthread.h"

#include <QTimer>

#include <algorithm>

#include <utility>

TScaleFindThread::TScaleFindThread(const QString &address, int port,
                                   const nettools::probe::ProbeTiming &timing,
                                   std::shared_ptr<std::atomic<bool>> stop, Report report)
{
    m_thread = std::thread(
            [this, address, port, timing, stop = std::move(stop), report = std::move(report)] {
                report(nettools::probe::RunProbe(address, port, timing, stop.get()));
                m_done.store(true);
            });
}

TScaleFindThread::~TScaleFindThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

TProbeScan::TProbeScan(QObject *parent)
    : QObject(parent),
      m_stop(std::make_shared<std::atomic<bool>>(false)),
      m_noMore(std::make_shared<std::atomic<bool>>(false))
{
    qRegisterMetaType<nettools::probe::ProbeResult>();
}

TProbeScan::~TProbeScan()
{
    stopWorkers();
}

int TProbeScan::ThreadCount() const
{
    return static_cast<int>(m_workers.size() + m_crew.size());
}

void TProbeScan::stopWorkers()
{
    m_noMore->store(true);
    m_stop->store(true);
    m_workers.clear(); // joins each
    for (CrewMember &c : m_crew)
        c.thread.join();
    m_crew.clear();
}

void TProbeScan::reapCrew()
{
    for (auto it = m_crew.begin(); it != m_crew.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_crew.erase(it);
        } else {
            ++it;
        }
    }
}

void TProbeScan::Start(const QString &prefix, int first, int last)
{
    if (m_scanning)
        Stop();
    // Probes of an earlier scan still running report to no scan: they give up at their next
    // step. The new scan gets fresh flags.
    m_noMore->store(true);
    m_stop->store(true);
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_noMore = std::make_shared<std::atomic<bool>>(false);
    if (last < first)
        std::swap(first, last);
    m_prefix = prefix;
    m_first = first;
    m_last = last;
    m_next = first;
    m_running = 0;
    ++m_generation;
    m_stopRequested = false;
    m_scanning = true;
    m_stepPending = false;
    m_startedCount = 0;
    if (m_timing.startGapMs <= 0)
        startCrew();
    else
        schedule(0);
}

void TProbeScan::Stop()
{
    // Only no new probe starts: the running ones finish and report as usual.
    m_stopRequested = true;
    m_noMore->store(true);
    // The crew's scan ends here; the paced scan ends at its next step.
    if (m_scanning && m_timing.startGapMs <= 0)
        endScan(true);
}

void TProbeScan::endScan(bool stopped)
{
    m_scanning = false;
    const int tail = stopped ? m_timing.stoppedTailMs : m_timing.doneTailMs;
    QTimer::singleShot(tail, this, [this, stopped] { emit scanEnded(stopped); });
}

void TProbeScan::startCrew()
{
    auto job = std::make_shared<CrewJob>();
    job->prefix = m_prefix;
    job->first = m_first;
    job->count = m_last - m_first + 1;
    job->generation = m_generation;
    job->stop = m_stop;
    job->noMore = m_noMore;
    const int size = std::min(job->count, nettools::probe::kMaxRunningProbes);
    for (int i = 0; i < size; ++i) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread t([this, job, done, port = m_port, timing = m_timing] {
            QString address;
            while (claim(*job, &address)) {
                post({ job->generation, false, 0,
                       nettools::probe::RunProbe(address, port, timing, job->stop.get()) });
            }
            done->store(true);
        });
        m_crew.push_back({ std::move(done), std::move(t) });
    }
}

bool TProbeScan::claim(CrewJob &job, QString *address)
{
    bool wake = false;
    {
        // Taking the address and noting its start under one lock keeps the starts in address
        // order, as the log and the progress show them.
        std::lock_guard<std::mutex> lock(m_inboxLock);
        if (job.noMore->load() || job.stop->load() || job.next >= job.count)
            return false;
        const int n = job.next++;
        *address = job.prefix + u'.' + QString::number(job.first + n);
        m_inbox.push_back({ job.generation, true, (n + 1) * 100 / job.count, { *address, 0, {} } });
        wake = !m_wakePosted;
        m_wakePosted = true;
    }
    if (wake)
        QMetaObject::invokeMethod(this, &TProbeScan::drainInbox, Qt::QueuedConnection);
    return true;
}

void TProbeScan::post(Note note)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inbox.push_back(std::move(note));
        wake = !m_wakePosted;
        m_wakePosted = true;
    }
    // One queued call per batch: the GUI thread takes everything that is in by then. The call
    // runs on this object's thread and is dropped with the object.
    if (wake)
        QMetaObject::invokeMethod(this, &TProbeScan::drainInbox, Qt::QueuedConnection);
}

void TProbeScan::drainInbox()
{
    std::vector<Note> notes;
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        notes.swap(m_inbox);
        m_wakePosted = false;
    }
    for (const Note &n : notes) {
        // A note of an earlier scan that arrives after a new start belongs to no scan.
        if (n.generation != m_generation)
            continue;
        if (n.started)
            onStarted(n.result.address, n.percent);
        else
            onReported(n.result);
    }
    reapCrew();
}

void TProbeScan::onStarted(const QString &address, int percent)
{
    ++m_running;
    emit probeStarted(address, percent);
    // Every address has its probe: the scan is done handing out work.
    if (m_scanning && ++m_startedCount == m_last - m_first + 1)
        endScan(false);
}

void TProbeScan::step()
{
    m_stepPending = false;
    if (!m_scanning)
        return;
    if (m_stopRequested || m_next > m_last) {
        endScan(m_stopRequested);
        return;
    }
    if (m_running >= nettools::probe::kMaxRunningProbes) {
        schedule(m_timing.fullWaitMs);
        return;
    }
    startNext();
    schedule(m_timing.startGapMs);
}

void TProbeScan::schedule(int ms)
{
    if (m_stepPending)
        return;
    m_stepPending = true;
    QTimer::singleShot(ms, this, &TProbeScan::step);
}

void TProbeScan::startNext()
{
    const QString address = m_prefix + u'.' + QString::number(m_next);
    // A report of an earlier scan that arrives after a new start belongs to no scan. The
    // worker only posts: the call runs on this object's thread, and is dropped with it.
    const int generation = m_generation;
    auto report = [this, generation](const nettools::probe::ProbeResult &result) {
        QMetaObject::invokeMethod(
                this,
                [this, generation, result] {
                    if (generation == m_generation)
                        onReported(result);
                },
                Qt::QueuedConnection);
    };
    ++m_running;
    m_workers.push_back(std::make_unique<TScaleFindThread>(address, m_port, m_timing, m_stop,
                                                           std::move(report)));
    const int counter = m_next - m_first;
    emit probeStarted(address, (counter + 1) * 100 / (m_last - m_first + 1));
    ++m_next;
}

void TProbeScan::onReported(const nettools::probe::ProbeResult &result)
{
    --m_running;
    // Threads that have reported are done or about to be: join them.
    m_workers.remove_if([](const auto &w) { return w->Finished(); });
    emit probeReported(result);
}
