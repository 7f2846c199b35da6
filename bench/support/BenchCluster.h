#pragma once
// A PostgreSQL cluster of the benchmarks' own, with the server's default durability (fsync and
// synchronous commit on), unlike the test cluster. Started in a temporary folder on a free
// port, removed at the end. Run as root the server runs as the postgres user.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <vector>

class BenchCluster
{
public:
    BenchCluster()
    {
        QDir bins(QStringLiteral("/usr/lib/postgresql"));
        const QStringList versions = bins.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (versions.isEmpty())
            throw std::runtime_error("PostgreSQL server binaries not found");
        m_bin = bins.filePath(versions.last()) + QStringLiteral("/bin/");
        m_dir = QDir::tempPath() + QStringLiteral("/bench-pg-") + QString::number(::getpid());
        QDir().mkpath(m_dir);
        if (::getuid() == 0)
            run(QStringLiteral("chown"), { QStringLiteral("postgres:"), m_dir }, false);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        run(m_bin + QStringLiteral("initdb"),
            { QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-U"),
              QStringLiteral("bench"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8") });
        run(m_bin + QStringLiteral("pg_ctl"),
            { QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-l"),
              m_dir + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-o"),
              QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(m_port).arg(m_dir),
              QStringLiteral("start") });
        m_started = true;
        psql(QStringLiteral("postgres"), QStringLiteral("create database bench"));
    }
    ~BenchCluster()
    {
        if (m_started)
            run(m_bin + QStringLiteral("pg_ctl"),
                { QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"),
                  QStringLiteral("fast"), QStringLiteral("stop") },
                true, false);
        QDir(m_dir).removeRecursively();
    }

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString user() const { return QStringLiteral("bench"); }
    QString database() const { return QStringLiteral("bench"); }
    // The cluster in a server's connection settings (host, port, database, user, password).
    template <class Settings>
    Settings connection() const
    {
        Settings db;
        db.host = host();
        db.port = port();
        db.database = database();
        db.user = user();
        db.password.clear();
        return db;
    }

    void psql(const QString &db, const QString &sql)
    {
        run(m_bin + QStringLiteral("psql"),
            { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
              QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host(), QStringLiteral("-p"),
              QString::number(m_port), QStringLiteral("-U"), user(), QStringLiteral("-d"), db,
              QStringLiteral("-c"), sql });
    }
    void psqlFile(const QString &file)
    {
        run(m_bin + QStringLiteral("psql"),
            { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
              QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host(), QStringLiteral("-p"),
              QString::number(m_port), QStringLiteral("-U"), user(), QStringLiteral("-d"),
              database(), QStringLiteral("-f"), file });
    }
    // Applies <sourceDir>/<folder>/schema.sql of each folder, in order, from a copy in the
    // temporary folder that the server's user can read.
    void applySchemas(const QString &sourceDir, std::initializer_list<const char *> folders)
    {
        for (const char *folder : folders) {
            const QString src =
                    sourceDir + QStringLiteral("/%1/schema.sql").arg(QLatin1String(folder));
            const QString dst = QDir::tempPath()
                    + QStringLiteral("/bench-schema-%1.sql").arg(QLatin1String(folder));
            QFile::remove(dst);
            QFile::copy(src, dst);
            QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
            psqlFile(dst);
            QFile::remove(dst);
        }
    }

    // Runs pgbench with one client for `seconds` on a script; returns its transactions/s.
    double pgbench(const QString &script, int seconds)
    {
        const QString file = m_dir + QStringLiteral("/script.sql");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::WriteOwner);
        const QString out =
                run(m_bin + QStringLiteral("pgbench"),
                    { QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"),
                      QStringLiteral("-M"), QStringLiteral("prepared"), QStringLiteral("-T"),
                      QString::number(seconds), QStringLiteral("-h"), host(), QStringLiteral("-p"),
                      QString::number(m_port), QStringLiteral("-U"), user(), QStringLiteral("-f"),
                      file, database() });
        const qsizetype at = out.indexOf(QStringLiteral("tps = "));
        return at < 0 ? 0 : out.mid(at + 6).section(u' ', 0, 0).toDouble();
    }

private:
    QString run(const QString &program, QStringList args, bool asOwner = true, bool check = true)
    {
        QProcess p;
        if (asOwner && ::getuid() == 0) {
            args.prepend(program);
            args.prepend(QStringLiteral("--"));
            args.prepend(QStringLiteral("postgres"));
            args.prepend(QStringLiteral("-u"));
            p.start(QStringLiteral("runuser"), args);
        } else {
            p.start(program, args);
        }
        p.waitForFinished(-1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (check && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                         p.readAllStandardError().constData());
            throw std::runtime_error("bench cluster command failed");
        }
        return out;
    }

    QString m_bin;
    QString m_dir;
    int m_port = 0;
    bool m_started = false;
};

// The median of the slices a benchmark alternated with its reference (0 for none).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

// Processor seconds (user and system) of the whole process, of the calling thread, and of the
// child processes waited for so far (pgbench).
inline double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
            + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A bare UDP echo on loopback, answering every datagram with `answerBytes` bytes: what the
// scale's hop alone costs, for the ceiling of a server that sleeps between its two hops.
class UdpEcho
{
public:
    explicit UdpEcho(std::size_t answerBytes)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        m_addr.sin_family = AF_INET;
        m_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&m_addr), sizeof m_addr);
        socklen_t len = sizeof m_addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&m_addr), &len);
        m_thread = std::thread([this, answerBytes] {
            uint8_t buf[2048] = {};
            while (!m_stop.load()) {
                pollfd p{ m_fd, POLLIN, 0 };
                if (::poll(&p, 1, 200) <= 0)
                    continue;
                sockaddr_in from{};
                socklen_t fromLen = sizeof from;
                if (::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from),
                               &fromLen)
                    > 0)
                    ::sendto(m_fd, buf, answerBytes, 0, reinterpret_cast<sockaddr *>(&from),
                             fromLen);
            }
        });
    }
    ~UdpEcho()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    const sockaddr_in &address() const { return m_addr; }

private:
    int m_fd = -1;
    sockaddr_in m_addr{};
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

// pgbench plus the bare hop, one after the other: what a server that sleeps can reach.
inline double sleepingCeiling(double pgbenchRate, double echoRate)
{
    return pgbenchRate > 0 && echoRate > 0 ? 1.0 / (1.0 / pgbenchRate + 1.0 / echoRate) : 0.0;
}

// One slice of pgbench on the script: its transactions per second into rates, its client's
// processor seconds per transaction into cpu.
inline void pgbenchSlice(BenchCluster &pg, const QString &script, int seconds,
                         std::vector<double> &rates, std::vector<double> &cpu)
{
    const double children0 = cpuSeconds(RUSAGE_CHILDREN);
    const double rate = pg.pgbench(script, seconds);
    rates.push_back(rate);
    cpu.push_back((cpuSeconds(RUSAGE_CHILDREN) - children0) / std::max(rate * seconds, 1.0));
}

// The lines a server benchmark ends with, after its own and pgbench's rate: the bare hop, the
// ceiling (in `perSecond`), the ratios and the processor time per request beside pgbench's per
// transaction (`transaction` names it).
inline void printAgainstCeiling(double oursRate, double refRate, double echoRate,
                                const char *perSecond, double cpu, double refCpu,
                                const char *transaction)
{
    const double ceiling = sleepingCeiling(refRate, echoRate);
    std::printf("  UDP echo alone     : %8.0f round trips/s\n", echoRate);
    std::printf("  ceiling            : %8.0f %s (pgbench plus the hop, one after the other)\n",
                ceiling, perSecond);
    std::printf("  ratio to pgbench   : %8.2f\n", refRate > 0 ? oursRate / refRate : 0.0);
    std::printf("  ratio to ceiling   : %8.2f (goal >= 0.90)\n",
                ceiling > 0 ? oursRate / ceiling : 0.0);
    std::printf("  CPU per request    : server %.1f us, pgbench client %.1f us per %s: "
                "%.2f (goal <= 2.00)\n",
                cpu * 1e6, refCpu * 1e6, transaction, refCpu > 0 ? cpu / refCpu : 0.0);
}
