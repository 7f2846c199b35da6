// Sale lines stored and acknowledged per second by Tallypost (UDP line -> insert with
// synchronous commit -> acknowledgement), one scale sending one line after the other, against
// pgbench doing the same single-row inserts with one client on the same server. The two run in
// alternating slices and their medians are compared. As for look-ups, a bare UDP echo gives the
// ceiling of a server that sleeps between its hops (goal 0.9 of it), and the server's processor
// time per line is set beside pgbench's client time per insert (goal: at most twice).
#include "bench/lookup/BenchCluster.h"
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

void applySchema(BenchCluster &pg)
{
    for (const char *folder : { "core", "servers" }) {
        const QString src =
                QStringLiteral(SUITE_SOURCE_DIR "/%1/schema.sql").arg(QLatin1String(folder));
        const QString dst = QDir::tempPath()
                + QStringLiteral("/bench-schema-%1.sql").arg(QLatin1String(folder));
        QFile::remove(dst);
        QFile::copy(src, dst);
        QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
        pg.psqlFile(dst);
        QFile::remove(dst);
    }
}

std::vector<uint8_t> line(uint32_t id)
{
    std::vector<uint8_t> d(241, 0);
    d[0] = 0x02;
    d[1] = 232;
    d[3] = 1;
    d[5] = 224;
    d[8] = 192;
    transfer::putLe32(d, 15, id);
    transfer::putLe32(d, 19, 1234);
    for (int i = 0; i < 13; ++i)
        d[23 + size_t(i)] = uint8_t('0' + i % 10);
    d[39] = 'A';
    transfer::putLe32(d, 99, 1250);
    transfer::putLe32(d, 103, 12345);
    transfer::putLe32(d, 107, 1543);
    d[115] = 6;
    d[116] = 8;
    d[117] = 21;
    d[118] = 10;
    transfer::putLe32(d, 127, 1);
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
    applySchema(pg);

    servers::TallyServer server;
    servers::DbSettings db;
    db.host = pg.host();
    db.port = pg.port();
    db.database = pg.database();
    db.user = pg.user();
    db.password.clear();
    server.setDbSettings(db);
    server.setLogEnabled(false);
    QSignalSpy listening(&server, &servers::TallyServer::listening);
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
        const double children0 = cpuSeconds(RUSAGE_CHILDREN);
        const double rate = pg.pgbench(script, SliceSeconds);
        refs.push_back(rate);
        refsCpu.push_back((cpuSeconds(RUSAGE_CHILDREN) - children0)
                          / std::max(rate * SliceSeconds, 1.0));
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
    const double echoRate = median(echoes);
    const double ceiling = sleepingCeiling(refRate, echoRate);
    std::printf("  UDP echo alone     : %8.0f round trips/s\n", echoRate);
    std::printf(
            "  ceiling            : %8.0f lines/s (pgbench plus the hop, one after the other)\n",
            ceiling);
    std::printf("  ratio to pgbench   : %8.2f\n", refRate > 0 ? oursRate / refRate : 0.0);
    std::printf("  ratio to ceiling   : %8.2f (goal >= 0.90)\n",
                ceiling > 0 ? oursRate / ceiling : 0.0);
    const double cpu = median(oursCpu), refCpu = median(refsCpu);
    std::printf("  CPU per request    : server %.1f us, pgbench client %.1f us per insert: "
                "%.2f (goal <= 2.00)\n",
                cpu * 1e6, refCpu * 1e6, refCpu > 0 ? cpu / refCpu : 0.0);
    return 0;
}
