// Tallypost's sale lines (UDP line -> insert with synchronous commit -> acknowledgement), one
// scale sending at a steady pace, against pgbench doing the same single-row inserts with one
// client at the same pace on the same server, and a bare UDP echo at that pace: as for
// look-ups, pgbench's time plus the echo's is the ceiling of a server that sleeps between its
// hops (goal 0.9 of it as a rate), the answer times' p99 stays under 5 ms on a busy machine,
// and the server's processor time per line is at most twice pgbench's client time per insert.
// Each round runs every side once; the servers also run polling for the database's answer for
// a short while before they sleep (--spin, microseconds).
//
//   bench_receiver [--rate lines/s (200)] [--spin us (200)] [--rounds n (7)]
#include "bench/support/BenchCluster.h"
#include "bench/support/PacedLoad.h"
#include "servers/receiver/TallyServer.h"

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> line(uint32_t id)
{
    std::vector<uint8_t> d(241, 0);
    d[0] = 0x02;
    d[1] = 232;
    d[3] = 1;
    d[5] = 224;
    d[8] = 192;
    transfer::frame::putLe32(d, 15, id);
    transfer::frame::putLe32(d, 19, 1234);
    for (int i = 0; i < 13; ++i)
        d[23 + size_t(i)] = uint8_t('0' + i % 10);
    d[39] = 'A';
    transfer::frame::putLe32(d, 99, 1250);
    transfer::frame::putLe32(d, 103, 12345);
    transfer::frame::putLe32(d, 107, 1543);
    d[115] = 6;
    d[116] = 8;
    d[117] = 21;
    d[118] = 10;
    transfer::frame::putLe32(d, 127, 1);
    d[136] = 1;
    SealFrame(std::span<uint8_t>(d));
    return d;
}

// --name value of the command line, or the default.
double option(int argc, char **argv, const char *name, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atof(argv[i + 1]);
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double rate = option(argc, argv, "--rate", 200);
    const int spin = int(option(argc, argv, "--spin", 200));
    const int rounds = int(option(argc, argv, "--rounds", 7));
    constexpr int SliceSeconds = 2;
    BenchCluster pg;
    pg.applySchemas(QStringLiteral(SUITE_SOURCE_DIR), { "core", "servers" });

    servers::receiver::TallyServer server;
    server.setDbSettings(pg.connection<servers::shell::DbSettings>());
    server.setLogEnabled(false);
    QSignalSpy listening(&server, &servers::receiver::TallyServer::listening);
    server.start(0);
    listening.wait(5000);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server.boundPort());
    UdpEcho echo(22);
    std::mt19937 rng(7);
    uint32_t id = 1;
    const auto next = [&] { return line(id); };
    // An unacknowledged line is sent again, as a scale does.
    const auto answered = [&](bool ok) { id += ok ? 1u : 0u; };

    pg.psql(pg.database(), QStringLiteral("create sequence bench_seq"));
    const QString script = QStringLiteral(
            "insert into scaleflowinfo (flownr, plunr, ean_nr, pluname, oldprice, "
            "currentprice, weight, count, totalprice, byweight, pricetype, pricetypedesc, "
            "operatorno, scalenr, tradetype, tradetypedesc, weightorcounttype, "
            "weightorcounttypedesc, papertype, delflag, tradetime, inserttime) values "
            "('ref_' || nextval('bench_seq'), 1234, '0123456789012', 'A', 0, 12.5, 1.2345, "
            "0, 15.43, 0, 0, '秤内价格', 0, 1, 0, '正常交易', 0, '计重', 1, 0, "
            "'2021-08-06 10:00:00', localtimestamp(0)) on conflict (flownr) do nothing;\n");

    pacedRequests(fd, to, rate, 500, rng, next, 22, answered); // warm up the statement
    const PacedRounds r = runPacedRounds(
            "Tallypost, sleeps at once", "Tallypost, polls first", fd, to, echo, pg, script, rate,
            rounds, SliceSeconds, spin, [](int us) { servers::shell::SetAnswerSpinMicros(us); },
            rng, next, 22, answered);
    ::close(fd);
    server.stop();

    std::printf("sale lines stored and acknowledged, one scale, synchronous commit, %d rounds of "
                "%d s slices (polling %d us), medians of the slices\n",
                rounds, SliceSeconds, spin);
    printPaced(rate, r.ours, r.pgTimes, r.pgMeans, median(r.pgCpu), r.echoTimes, r.echoMeans,
               "insert");
    return 0;
}
