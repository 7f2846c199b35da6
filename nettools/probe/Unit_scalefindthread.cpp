#include "nettools/probe/Unit_scalefindthread.h"

#include <QTimer>

#include <utility>

TScaleFindThread::TScaleFindThread(const QString &address, int port,
                                   const probe::ProbeTiming &timing,
                                   std::shared_ptr<std::atomic<bool>> stop, Report report)
{
    m_thread = std::thread(
            [this, address, port, timing, stop = std::move(stop), report = std::move(report)] {
                report(probe::RunProbe(address, port, timing, stop.get()));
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
      m_stop(std::make_shared<std::atomic<bool>>(false))
{
    qRegisterMetaType<probe::ProbeResult>();
}

TProbeScan::~TProbeScan()
{
    stopWorkers();
}

int TProbeScan::ThreadCount() const
{
    return static_cast<int>(m_workers.size());
}

void TProbeScan::stopWorkers()
{
    m_stop->store(true);
    m_workers.clear(); // joins each
}

void TProbeScan::Start(const QString &prefix, int first, int last)
{
    if (m_scanning)
        Stop();
    // Workers of an earlier scan keep their own flag; the new scan gets a fresh one.
    m_stop = std::make_shared<std::atomic<bool>>(false);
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
    schedule(0);
}

void TProbeScan::Stop()
{
    m_stopRequested = true;
    m_stop->store(true);
}

void TProbeScan::step()
{
    m_stepPending = false;
    if (!m_scanning)
        return;
    // Without a pause between starts, every free place is filled in one pass.
    do {
        if (m_stopRequested || m_next > m_last) {
            m_scanning = false;
            const bool wasStopped = m_stopRequested;
            const int tail = wasStopped ? m_timing.stoppedTailMs : m_timing.doneTailMs;
            QTimer::singleShot(tail, this, [this, wasStopped] { emit scanEnded(wasStopped); });
            return;
        }
        if (m_running >= probe::kMaxRunningProbes) {
            // The next report starts the next probe; the timer is only the Part's fallback.
            schedule(m_timing.fullWaitMs);
            return;
        }
        startNext();
    } while (m_timing.startGapMs <= 0);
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
    auto report = [this, generation](const probe::ProbeResult &result) {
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

void TProbeScan::onReported(const probe::ProbeResult &result)
{
    --m_running;
    // Threads that have reported are done or about to be: join them.
    m_workers.remove_if([](const auto &w) { return w->Finished(); });
    emit probeReported(result);
    // A free place is filled at once rather than after the full-scan pause.
    if (m_scanning && m_running == probe::kMaxRunningProbes - 1 && m_timing.startGapMs <= 0) {
        m_stepPending = false;
        step();
    }
}
