#pragma once
// Paced load for the server benchmarks. A shop's scales ask now and then, so the server sleeps
// between requests and every request pays the wake-ups; a client asking as fast as it can keeps
// everything warm and measures something else. Here requests go out at a mean rate with
// exponential gaps (the schedule pgbench --rate uses), and the references are taken at the same
// pace: pgbench --rate running the same statement (its time per transaction without the lag of
// its own schedule) and a bare UDP echo. The ceiling at that pace is pgbench's time plus the
// echo's; as a rate, its inverse.

#include "bench/support/BenchCluster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

// Times of the answers of one slice, in microseconds.
struct AnswerTimes
{
    std::vector<double> us;
    int lost = 0;

    double mean() const
    {
        double sum = 0;
        for (double v : us)
            sum += v;
        return us.empty() ? 0 : sum / double(us.size());
    }
    void add(const AnswerTimes &o)
    {
        us.insert(us.end(), o.us.begin(), o.us.end());
        lost += o.lost;
    }
    // The q-quantile (0.5: median), 0 when empty.
    double quantile(double q) const
    {
        if (us.empty())
            return 0;
        std::vector<double> v = us;
        const auto at =
                v.begin() + std::ptrdiff_t(std::min(double(v.size() - 1), q * double(v.size())));
        std::nth_element(v.begin(), at, v.end());
        return *at;
    }
};

inline timespec addNanos(timespec t, long long ns)
{
    t.tv_sec += time_t(ns / 1000000000);
    t.tv_nsec += long(ns % 1000000000);
    if (t.tv_nsec >= 1000000000) {
        t.tv_nsec -= 1000000000;
        ++t.tv_sec;
    }
    return t;
}

// Requests from `next()` to `to` at `rate` a second for `ms` milliseconds, each sent at its
// scheduled time (or at once when the answer before it came late); an answer of `expected`
// bytes is waited for up to one second and timed from the send. answered(true/false) tells the
// caller whether the request was answered (a scale sends an unacknowledged line again).
template <class Next, class Answered>
AnswerTimes pacedRequests(int fd, const sockaddr_in &to, double rate, int ms, std::mt19937 &rng,
                          Next next, std::size_t expected, Answered answered)
{
    std::exponential_distribution<double> gap(rate);
    AnswerTimes out;
    uint8_t reply[2048];
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < ms) {
        due = addNanos(due, (long long)(gap(rng) * 1e9));
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        const std::vector<uint8_t> d = next();
        QElapsedTimer t;
        t.start();
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        pollfd p{ fd, POLLIN, 0 };
        const bool ok =
                ::poll(&p, 1, 1000) > 0 && ::recv(fd, reply, sizeof reply, 0) == ssize_t(expected);
        if (ok)
            out.us.push_back(double(t.nsecsElapsed()) / 1e3);
        else
            ++out.lost;
        answered(ok);
        // A late answer does not make the next requests bunch up to catch up.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > due.tv_sec || (now.tv_sec == due.tv_sec && now.tv_nsec > due.tv_nsec))
            due = now;
    }
    return out;
}

// pgbench with one client running `script` at `rate` transactions a second for `seconds`, on
// the benchmark cluster: the time of each transaction without its schedule lag, and the client's
// processor seconds per transaction into *cpu.
inline AnswerTimes pacedPgbench(const BenchCluster &pg, const QString &script, double rate,
                                int seconds, double *cpu)
{
    QDir bins(QStringLiteral("/usr/lib/postgresql"));
    const QStringList versions = bins.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    AnswerTimes out;
    if (versions.isEmpty())
        return out;
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("script.sql")));
    f.open(QIODevice::WriteOnly);
    f.write(script.toUtf8());
    f.close();
    const double children0 = cpuSeconds(RUSAGE_CHILDREN);
    QProcess p;
    p.start(bins.filePath(versions.last()) + QStringLiteral("/bin/pgbench"),
            { QStringLiteral("-n"),
              QStringLiteral("-c"),
              QStringLiteral("1"),
              QStringLiteral("-M"),
              QStringLiteral("prepared"),
              QStringLiteral("-R"),
              QString::number(rate),
              QStringLiteral("-T"),
              QString::number(seconds),
              QStringLiteral("-l"),
              QStringLiteral("--log-prefix=") + dir.filePath(QStringLiteral("tx")),
              QStringLiteral("-h"),
              pg.host(),
              QStringLiteral("-p"),
              QString::number(pg.port()),
              QStringLiteral("-U"),
              pg.user(),
              QStringLiteral("-f"),
              f.fileName(),
              pg.database() });
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "pgbench failed: %s\n", p.readAllStandardError().constData());
    const double children = cpuSeconds(RUSAGE_CHILDREN) - children0;
    // One line per transaction: client, number, time, script, epoch, microseconds, lag.
    for (const QString &name : QDir(dir.path()).entryList({ QStringLiteral("tx.*") })) {
        QFile log(dir.filePath(name));
        log.open(QIODevice::ReadOnly);
        while (!log.atEnd()) {
            const QList<QByteArray> fields = log.readLine().simplified().split(' ');
            if (fields.size() >= 7)
                out.us.push_back(fields[2].toDouble() - fields[6].toDouble());
        }
    }
    *cpu = children / double(std::max<std::size_t>(out.us.size(), 1));
    return out;
}

// The figures a paced server benchmark prints: each side's answer times, the ceiling, the ratio
// (as rates: the ceiling's time over ours) and the processor time per request.
struct PacedFigures
{
    const char *name; // "Fetchpost over UDP"
    AnswerTimes times;
    std::vector<double> sliceMeans; // per slice, for the median
    double cpu = 0; // median seconds per request
};

inline void printPaced(double rate, const std::vector<PacedFigures> &ours, const AnswerTimes &pg,
                       const std::vector<double> &pgMeans, double pgCpu, const AnswerTimes &echo,
                       const std::vector<double> &echoMeans, const char *transaction)
{
    const double ceilingUs = median(pgMeans) + median(echoMeans);
    std::printf("  paced at %.0f requests/s (exponential gaps), answer times in ms\n", rate);
    std::printf("  %-26s %8s %8s %8s %10s %8s %8s\n", "", "p50", "p99", "mean", "as rate/s",
                "ratio", "CPU us");
    for (const PacedFigures &f : ours) {
        const double mean = median(f.sliceMeans);
        std::printf("  %-26s %8.3f %8.3f %8.3f %10.0f %8.2f %8.1f  (%d unanswered)\n", f.name,
                    f.times.quantile(0.5) / 1e3, f.times.quantile(0.99) / 1e3, mean / 1e3,
                    mean > 0 ? 1e6 / mean : 0.0, mean > 0 ? ceilingUs / mean : 0.0, f.cpu * 1e6,
                    f.times.lost);
    }
    std::printf("  %-26s %8.3f %8.3f %8.3f %10.0f %8s %8.1f  (per %s)\n",
                "pgbench --rate, same pace", pg.quantile(0.5) / 1e3, pg.quantile(0.99) / 1e3,
                median(pgMeans) / 1e3, median(pgMeans) > 0 ? 1e6 / median(pgMeans) : 0.0, "",
                pgCpu * 1e6, transaction);
    std::printf("  %-26s %8.3f %8.3f %8.3f %10.0f\n", "UDP echo, same pace",
                echo.quantile(0.5) / 1e3, echo.quantile(0.99) / 1e3, median(echoMeans) / 1e3,
                median(echoMeans) > 0 ? 1e6 / median(echoMeans) : 0.0);
    std::printf("  %-26s %8s %8s %8.3f %10.0f\n", "ceiling (pgbench + echo)", "", "",
                ceilingUs / 1e3, ceilingUs > 0 ? 1e6 / ceilingUs : 0.0);
    std::printf("  goals: ratio >= 0.90 (the ceiling's mean time over ours), p99 < 5 ms, "
                "CPU <= 2.00x pgbench's\n");
    // The typical request beside the rate: the ceiling's p50 (pgbench's plus the echo's) over ours.
    const double ceilingP50 = pg.quantile(0.5) + echo.quantile(0.5);
    for (const PacedFigures &f : ours)
        std::printf("  %-26s ratio %.2f (at p50 %.2f), p99 %.3f ms, CPU %.2fx pgbench\n", f.name,
                    median(f.sliceMeans) > 0 ? ceilingUs / median(f.sliceMeans) : 0.0,
                    f.times.quantile(0.5) > 0 ? ceilingP50 / f.times.quantile(0.5) : 0.0,
                    f.times.quantile(0.99) / 1e3, pgCpu > 0 ? f.cpu / pgCpu : 0.0);
}

// What the rounds of a paced server benchmark gave, ready for printPaced.
struct PacedRounds
{
    std::vector<PacedFigures> ours; // sleeping at once, polling first
    AnswerTimes pgTimes, echoTimes;
    std::vector<double> pgMeans, echoMeans, pgCpu;
};

// `rounds` rounds of slices of `sliceSeconds` at `rate`: our server sleeping at once on the
// database's answer, then polling for it `spin` µs first (setSpin sets that), then pgbench
// running `script` at the same pace, then half a slice of the bare UDP echo. The server's
// processor time per request is the process's less this (the scale's) thread's; the echo sleeps
// meanwhile. Each of our answers is `expected` bytes.
template <class Next, class Answered>
PacedRounds runPacedRounds(const char *sleeps, const char *polls, int fd, const sockaddr_in &to,
                           const UdpEcho &echo, const BenchCluster &pg, const QString &script,
                           double rate, int rounds, int sliceSeconds, int spin,
                           const std::function<void(int)> &setSpin, std::mt19937 &rng, Next next,
                           std::size_t expected, Answered answered)
{
    PacedRounds r;
    r.ours = { { sleeps, {}, {}, 0 }, { polls, {}, {}, 0 } };
    std::vector<std::vector<double>> oursCpu(r.ours.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t side = 0; side < r.ours.size(); ++side) {
            setSpin(side == 0 ? 0 : spin);
            const double process0 = cpuSeconds(RUSAGE_SELF), thread0 = cpuSeconds(RUSAGE_THREAD);
            const AnswerTimes t =
                    pacedRequests(fd, to, rate, sliceSeconds * 1000, rng, next, expected, answered);
            const double serverCpu =
                    cpuSeconds(RUSAGE_SELF) - process0 - (cpuSeconds(RUSAGE_THREAD) - thread0);
            oursCpu[side].push_back(serverCpu / double(std::max<std::size_t>(t.us.size(), 1)));
            r.ours[side].times.add(t);
            r.ours[side].sliceMeans.push_back(t.mean());
        }
        double cpu = 0;
        const AnswerTimes p = pacedPgbench(pg, script, rate, sliceSeconds, &cpu);
        r.pgTimes.add(p);
        r.pgMeans.push_back(p.mean());
        r.pgCpu.push_back(cpu);
        const AnswerTimes e = pacedRequests(fd, echo.address(), rate, sliceSeconds * 500, rng, next,
                                            expected, [](bool) {});
        r.echoTimes.add(e);
        r.echoMeans.push_back(e.mean());
    }
    for (std::size_t side = 0; side < r.ours.size(); ++side)
        r.ours[side].cpu = median(oursCpu[side]);
    return r;
}
