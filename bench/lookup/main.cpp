// Look-ups per second and latency of Fetchpost's look-up (UDP request -> database -> answer)
// with 10 000 PLUs, one scale asking one request after the other, against pgbench running the
// same prepared select with one client on the same server. The two run in alternating slices,
// so a change in the machine's load hits both; the median slice of each is compared. A bare
// UDP echo on loopback shows what the scale's hop alone costs: pgbench plus that hop is what a
// server that sleeps between the hops could reach (the ceiling; goal 0.9 of it), and the
// server's processor time per look-up is set beside pgbench's client time per transaction
// (goal: at most twice).
#include "bench/support/BenchCluster.h"
#include "servers/lookup/LookupServer.h"

#include "transfer/frame/ScaleFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> request(uint32_t plu)
{
    std::vector<uint8_t> d(21, 0);
    d[0] = 0x02;
    d[8] = 207;
    d[10] = (100 * 16 + 2) & 0xFF;
    d[11] = (100 * 16 + 2) >> 8;
    for (int i = 0; i < 4; ++i)
        d[size_t(15 + i)] = uint8_t(plu >> (8 * i));
    const uint16_t crc = Crc16Xmodem(std::span<const uint8_t>(d).subspan(1, 18));
    d[19] = uint8_t(crc >> 8);
    d[20] = uint8_t(crc);
    return d;
}

struct Slice
{
    double rate = 0;
    std::vector<double> latencies; // ms
};

// One scale asking look-ups of random PLUs for `ms` milliseconds.
Slice askFor(int fd, const sockaddr_in &to, std::mt19937 &rng, int plus, int ms, int &lost,
             std::size_t expected)
{
    std::uniform_int_distribution<uint32_t> pick(1, uint32_t(plus));
    Slice out;
    uint8_t reply[2048];
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < ms) {
        const std::vector<uint8_t> d = request(pick(rng));
        QElapsedTimer t;
        t.start();
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        pollfd p{ fd, POLLIN, 0 };
        if (::poll(&p, 1, 1000) <= 0 || ::recv(fd, reply, sizeof reply, 0) != ssize_t(expected)) {
            ++lost;
            continue;
        }
        out.latencies.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    out.rate = double(out.latencies.size()) / (double(total.elapsed()) / 1000.0);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Plus = 10000;
    constexpr int Rounds = 7;
    constexpr int SliceSeconds = 2;
    BenchCluster pg;
    pg.applySchemas(QStringLiteral(SUITE_SOURCE_DIR), { "core", "products", "servers" });
    pg.psql(pg.database(),
            QStringLiteral("insert into plulist (filenr) values (1); "
                           "insert into pluinfo (filenr, plunr, ean, name1, unitprice1) "
                           "select 1, g, lpad(g::text, 13, '0'), 'PLU ' || g, g / 100.0 "
                           "from generate_series(1, %1) g; analyze pluinfo")
                    .arg(Plus));

    servers::lookup::LookupServer server;
    server.setDbSettings(pg.connection<servers::shell::DbSettings>());
    servers::lookup::LookupSettings s;
    s.DBType = 1; // config.ini's default: the data file compared as a number
    s.DataFileNr = QStringLiteral("1");
    server.setSettings(s);
    server.setLogEnabled(false);
    QSignalSpy listening(&server, &servers::lookup::LookupServer::listening);
    server.start(0);
    listening.wait(5000);

    // The scale's hop alone: an echo answering 286 bytes, like the server's answer.
    UdpEcho echo(286);
    const sockaddr_in echoAddr = echo.address();

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server.boundPort());
    std::mt19937 rng(7);
    const QString script =
            QStringLiteral(
                    "\\set nr random(1, %1)\n"
                    "select plunr, ean, departmentnr, name1, unitprice1, unitprice2, countunit, "
                    "labelnr1, labelnr2, plutype, changepriceflag, discountflag, "
                    "printpacketdateflag, printsellbydateflag, printusebydateflag, "
                    "traceablityprintflag, printusebydateoffset, printsellbydateoffset, "
                    "extracttextnr, nfnr, name2 from pluinfo where filenr = 1 "
                    "and plunr = :nr limit 1;\n")
                    .arg(Plus);
    std::vector<double> ours, refs, echoes, latencies, oursCpu, refsCpu;
    int lost = 0;
    int echoLost = 0;
    askFor(fd, to, rng, Plus, 500, lost, 286); // warm up the statement and the caches
    for (int round = 0; round < Rounds; ++round) {
        // The server thread's processor time: the process's less this (the scale's) thread's;
        // the echo sleeps meanwhile.
        const double process0 = cpuSeconds(RUSAGE_SELF), thread0 = cpuSeconds(RUSAGE_THREAD);
        Slice slice = askFor(fd, to, rng, Plus, SliceSeconds * 1000, lost, 286);
        const double serverCpu =
                cpuSeconds(RUSAGE_SELF) - process0 - (cpuSeconds(RUSAGE_THREAD) - thread0);
        ours.push_back(slice.rate);
        oursCpu.push_back(serverCpu / double(std::max<std::size_t>(slice.latencies.size(), 1)));
        latencies.insert(latencies.end(), slice.latencies.begin(), slice.latencies.end());
        pgbenchSlice(pg, script, SliceSeconds, refs, refsCpu);
        echoes.push_back(askFor(fd, echoAddr, rng, Plus, 500, echoLost, 286).rate);
    }
    ::close(fd);
    server.stop();

    std::sort(latencies.begin(), latencies.end());
    const double p50 = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    const double p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
    const double oursRate = median(ours);
    const double refRate = median(refs);
    const double echoRate = median(echoes);
    std::printf("look-ups with %d PLUs, one scale, %d alternating slices of %d s, medians\n", Plus,
                Rounds, SliceSeconds);
    std::printf(
            "  Fetchpost over UDP : %8.0f look-ups/s  p50 %.3f ms  p99 %.3f ms  (%d unanswered)\n",
            oursRate, p50, p99, lost);
    std::printf("  pgbench prepared   : %8.0f selects/s\n", refRate);
    printAgainstCeiling(oursRate, refRate, echoRate, "look-ups/s", median(oursCpu), median(refsCpu),
                        "transaction");
    return 0;
}
