#include "nettools/probe/Unit_scalefindthread.h"

#include <QTimer>

#include <utility>

TScaleFindThread::TScaleFindThread(const QString &address, int port,
                                   const probe::ProbeTiming &timing,
                                   std::shared_ptr<std::atomic<bool>> stop, QObject *parent)
    : QThread(parent),
      m_address(address),
      m_port(port),
      m_timing(timing),
      m_stop(std::move(stop))
{
}

void TScaleFindThread::run()
{
    emit reported(probe::RunProbe(m_address, m_port, m_timing, m_stop.get()));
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
    return static_cast<int>(findChildren<TScaleFindThread *>(Qt::FindDirectChildrenOnly).size());
}

void TProbeScan::stopWorkers()
{
    m_stop->store(true);
    for (TScaleFindThread *t : findChildren<TScaleFindThread *>(Qt::FindDirectChildrenOnly))
        t->wait();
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
    QTimer::singleShot(0, this, &TProbeScan::step);
}

void TProbeScan::Stop()
{
    m_stopRequested = true;
    m_stop->store(true);
}

void TProbeScan::step()
{
    if (!m_scanning)
        return;
    if (m_stopRequested || m_next > m_last) {
        m_scanning = false;
        const bool wasStopped = m_stopRequested;
        const int tail = wasStopped ? m_timing.stoppedTailMs : m_timing.doneTailMs;
        QTimer::singleShot(tail, this, [this, wasStopped] { emit scanEnded(wasStopped); });
        return;
    }
    if (m_running >= probe::kMaxRunningProbes) {
        QTimer::singleShot(m_timing.fullWaitMs, this, &TProbeScan::step);
        return;
    }
    const QString address = m_prefix + u'.' + QString::number(m_next);
    auto *thread = new TScaleFindThread(address, m_port, m_timing, m_stop, this);
    // A report of an earlier scan that arrives after a new start belongs to no scan.
    const int generation = m_generation;
    connect(
            thread, &TScaleFindThread::reported, this,
            [this, generation](const probe::ProbeResult &result) {
                if (generation == m_generation)
                    onReported(result);
            },
            Qt::QueuedConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    ++m_running;
    thread->start();
    const int counter = m_next - m_first;
    emit probeStarted(address, (counter + 1) * 100 / (m_last - m_first + 1));
    ++m_next;
    QTimer::singleShot(m_timing.startGapMs, this, &TProbeScan::step);
}

void TProbeScan::onReported(const probe::ProbeResult &result)
{
    --m_running;
    emit probeReported(result);
}
