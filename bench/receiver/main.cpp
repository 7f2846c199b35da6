// Sale lines stored and acknowledged per second by Tallypost (UDP line -> insert with
// synchronous commit -> acknowledgement), one scale sending one line after the other, against
// pgbench doing the same single-row inserts with one client on the same server. The two run in
// alternating slices and their medians are compared. As for look-ups, a bare UDP echo gives the
// ceiling of a server that sleeps between its hops (goal 0.9 of it), and the server's processor
// time per line is set beside pgbench's client time per insert (goal: at most twice).
#include "bench/support/BenchCluster.h"
#include "servers/receiver/TallyServer.h"

#include "transfer/frame/ByteOrder.h"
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
#include <cstdio>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Rounds = 7;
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
    uint32_t id = 1;
    int acked = 0;
    UdpEcho echo(22);
    // One scale sending line after line for `ms` milliseconds; lines acknowledged per second.
    auto sendFor = [&](int ms, const sockaddr_in &target) {
        uint8_t reply[64];
        QElapsedTimer total;
        total.start();
        acked = 0;
        while (total.elapsed() < ms) {
            const std::vector<uint8_t> d = line(id);
            ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&target),
                     sizeof target);
            pollfd p{ fd, POLLIN, 0 };
            if (::poll(&p, 1, 200) > 0 && ::recv(fd, reply, sizeof reply, 0) == 22) {
                ++acked;
                ++id; // an unacknowledged line is sent again, as a scale does
            }
        }
        return acked / (double(total.elapsed()) / 1000.0);
    };

    pg.psql(pg.database(), QStringLiteral("create sequence bench_seq"));
    const QString script = QStringLiteral(
            "insert into scaleflowinfo (flownr, plunr, ean_nr, pluname, oldprice, "
            "currentprice, weight, count, totalprice, byweight, pricetype, pricetypedesc, "
            "operatorno, scalenr, tradetype, tradetypedesc, weightorcounttype, "
            "weightorcounttypedesc, papertype, delflag, tradetime, inserttime) values "
            "('ref_' || nextval('bench_seq'), 1234, '0123456789012', 'A', 0, 12.5, 1.2345, "
            "0, 15.43, 0, 0, '秤内价格', 0, 1, 0, '正常交易', 0, '计重', 1, 0, "
            "'2021-08-06 10:00:00', localtimestamp(0)) on conflict (flownr) do nothing;\n");
    // Alternating slices, so a change in the machine's load hits both sides; medians compared.
    std::vector<double> ours, refs, echoes, oursCpu, refsCpu;
    sendFor(500, to); // warm up the statement
    for (int round = 0; round < Rounds; ++round) {
        const double process0 = cpuSeconds(RUSAGE_SELF), thread0 = cpuSeconds(RUSAGE_THREAD);
        ours.push_back(sendFor(SliceSeconds * 1000, to));
        const double serverCpu =
                cpuSeconds(RUSAGE_SELF) - process0 - (cpuSeconds(RUSAGE_THREAD) - thread0);
        oursCpu.push_back(serverCpu / std::max(acked, 1));
        pgbenchSlice(pg, script, SliceSeconds, refs, refsCpu);
        echoes.push_back(sendFor(500, echo.address()));
    }
    ::close(fd);
    server.stop();
    const double oursRate = median(ours);
    const double refRate = median(refs);
    std::printf("sale lines stored and acknowledged, one scale, synchronous commit, "
                "%d alternating slices of %d s, medians\n",
                Rounds, SliceSeconds);
    std::printf("  Tallypost over UDP : %8.0f lines/s\n", oursRate);
    std::printf("  pgbench inserts    : %8.0f rows/s\n", refRate);
    printAgainstCeiling(oursRate, refRate, median(echoes), "lines/s", median(oursCpu),
                        median(refsCpu), "insert");
    return 0;
}
