// Fetchpost's look-ups (UDP request -> database -> answer) with 10 000 PLUs, one scale asking
// at a steady pace, against pgbench running the same prepared select with one client at the
// same pace on the same server, and a bare UDP echo at that pace: pgbench's time plus the echo's
// is what a server that sleeps between the two hops could reach (the ceiling; goal 0.9 of it
// as a rate). Answer times p50 and p99 (goal p99 < 5 ms on a busy machine), and the server's
// processor time per look-up beside pgbench's client time per transaction (goal: at most
// twice). Each round runs every side once, so a change in the machine's load hits them all;
// the sides are also run with the servers polling for the database's answer for a short while
// before they sleep (--spin, microseconds), to weigh what that buys against what it costs.
//
//   bench_lookup [--rate requests/s (500)] [--spin us (200)] [--rounds n (7)]
#include "bench/support/BenchCluster.h"
#include "bench/support/PacedLoad.h"
#include "servers/lookup/LookupServer.h"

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
    constexpr int Plus = 10000;
    const double rate = option(argc, argv, "--rate", 500);
    const int spin = int(option(argc, argv, "--spin", 200));
    const int rounds = int(option(argc, argv, "--rounds", 7));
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

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server.boundPort());
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> pick(1, uint32_t(Plus));
    const auto next = [&] { return request(pick(rng)); };
    const auto ignore = [](bool) {};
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

    // Warm up the statement and the caches.
    pacedRequests(fd, to, rate, 500, rng, next, 286, ignore);
    // Fetchpost sleeping at once on the database's answer, and polling for it first.
    const PacedRounds r = runPacedRounds(
            "Fetchpost, sleeps at once", "Fetchpost, polls first", fd, to, echo, pg, script, rate,
            rounds, SliceSeconds, spin, [](int us) { servers::shell::SetAnswerSpinMicros(us); },
            rng, next, 286, ignore);
    ::close(fd);
    server.stop();

    std::printf("look-ups with %d PLUs, one scale, %d rounds of %d s slices (polling %d us), "
                "medians of the slices\n",
                Plus, rounds, SliceSeconds, spin);
    printPaced(rate, r.ours, r.pgTimes, r.pgMeans, median(r.pgCpu), r.echoTimes, r.echoMeans,
               "transaction");
    return 0;
}
