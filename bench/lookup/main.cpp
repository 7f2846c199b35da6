// Look-ups per second and latency of Fetchpost's look-up (UDP request -> database -> answer)
// with 10 000 PLUs, one scale asking one request after the other, against pgbench running the
// same prepared select with one client on the same server.
#include "bench/lookup/BenchCluster.h"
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
#include <cstdio>
#include <random>
#include <vector>

namespace {

void applySchema(BenchCluster &pg)
{
    for (const char *folder : { "core", "products", "servers" }) {
        const QString src = QStringLiteral(SUITE_SOURCE_DIR "/%1/schema.sql").arg(QLatin1String(folder));
        const QString dst = QDir::tempPath() + QStringLiteral("/bench-schema-%1.sql").arg(QLatin1String(folder));
        QFile::remove(dst);
        QFile::copy(src, dst);
        QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
        pg.psqlFile(dst);
        QFile::remove(dst);
    }
}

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Plus = 10000;
    constexpr int Seconds = 10;
    BenchCluster pg;
    applySchema(pg);
    pg.psql(pg.database(),
            QStringLiteral("insert into plulist (filenr) values (1); "
                           "insert into pluinfo (filenr, plunr, ean, name1, unitprice1) "
                           "select 1, g, lpad(g::text, 13, '0'), 'PLU ' || g, g / 100.0 "
                           "from generate_series(1, %1) g; analyze pluinfo")
                    .arg(Plus));

    servers::LookupServer server;
    servers::DbSettings db;
    db.host = pg.host();
    db.port = pg.port();
    db.database = pg.database();
    db.user = pg.user();
    db.password.clear();
    server.setDbSettings(db);
    servers::LookupSettings s;
    s.DBType = 4;
    s.DataFileNr = QStringLiteral("1");
    server.setSettings(s);
    server.setLogEnabled(false);
    QSignalSpy listening(&server, &servers::LookupServer::listening);
    server.start(0);
    listening.wait(5000);
    const quint16 port = server.boundPort();

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> pick(1, Plus);
    std::vector<double> latencies;
    uint8_t reply[2048];
    QElapsedTimer total;
    total.start();
    int lost = 0;
    while (total.elapsed() < Seconds * 1000) {
        const std::vector<uint8_t> d = request(pick(rng));
        QElapsedTimer t;
        t.start();
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 1000) <= 0 || ::recv(fd, reply, sizeof reply, 0) != 286) {
            ++lost;
            continue;
        }
        latencies.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double ours = double(latencies.size()) / (double(total.elapsed()) / 1000.0);
    std::sort(latencies.begin(), latencies.end());
    const double p50 = latencies[latencies.size() / 2];
    const double p99 = latencies[latencies.size() * 99 / 100];
    ::close(fd);
    server.stop();

    const double ref = pg.pgbench(
            QStringLiteral("\\set nr random(1, %1)\n"
                           "select plunr, ean, departmentnr, name1, unitprice1, unitprice2, countunit, "
                           "labelnr1, labelnr2, plutype, changepriceflag, discountflag, "
                           "printpacketdateflag, printsellbydateflag, printusebydateflag, "
                           "traceablityprintflag, printusebydateoffset, printsellbydateoffset, "
                           "extracttextnr, nfnr, name2 from pluinfo where cast(filenr as text) = '1' "
                           "and plunr = :nr limit 1;\n")
                    .arg(Plus),
            Seconds);
    std::printf("look-ups with %d PLUs, one scale, %d s\n", Plus, Seconds);
    std::printf("  Fetchpost over UDP : %8.0f look-ups/s  p50 %.3f ms  p99 %.3f ms  (%d unanswered)\n",
                ours, p50, p99, lost);
    std::printf("  pgbench prepared   : %8.0f selects/s\n", ref);
    std::printf("  ratio              : %8.2f (goal >= 0.70)\n", ref > 0 ? ours / ref : 0.0);
    return 0;
}
