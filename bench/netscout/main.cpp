// The finder's scan of a whole /24 over loopback (three classic simulated scales and one smart
// one answering, every other address refusing) against the same connects done plainly: 15
// threads, each taking the next address, one blocking connect to 3001 and, when refused, one to
// 5555. The scan runs twice: with the window's pacing (3 ms after each probe started) and
// without it. Best of seven interleaved runs each (the figures are a few milliseconds, so a
// loaded machine's scheduling shows in single runs).
//
//   build/bench/bench_netscout

#include "nettools/probe/Unit_scalefindthread.h"
#include "transfer/sim/SimScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

bool plainConnect(const std::string &address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

double plainRun(const std::string &prefix, int *found)
{
    std::atomic<int> next{ 1 };
    std::atomic<int> hits{ 0 };
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> workers;
    for (int w = 0; w < 15; ++w)
        workers.emplace_back([&] {
            for (int n = next++; n <= 254; n = next++) {
                const std::string a = prefix + '.' + std::to_string(n);
                if (plainConnect(a, 3001) || plainConnect(a, 5555))
                    ++hits;
            }
        });
    for (auto &w : workers)
        w.join();
    *found = hits;
    return double(t.nsecsElapsed()) / 1e6;
}

double scanRun(const QString &prefix, int gapMs, int *found)
{
    TProbeScan scan;
    nettools::probe::ProbeTiming timing;
    timing.startGapMs = gapMs;
    timing.doneTailMs = 0;
    scan.SetTiming(timing);
    int reports = 0;
    int hits = 0;
    QEventLoop loop;
    QObject::connect(&scan, &TProbeScan::probeReported, [&](const nettools::probe::ProbeResult &r) {
        ++reports;
        hits += r.state == nettools::probe::ProbeAnswered || r.state == nettools::probe::ProbeSmart;
        if (reports == 254)
            loop.quit();
    });
    QElapsedTimer t;
    t.start();
    scan.Start(prefix, 1, 254);
    loop.exec();
    *found = hits;
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string prefix = "127.29." + std::to_string(20 + ::getpid() % 200);
    std::vector<std::unique_ptr<transfer::sim::SimScale>> scales;
    for (int n : { 3, 77, 254, 100 }) {
        auto s = std::make_unique<transfer::sim::SimScale>();
        if (!s->start(prefix + '.' + std::to_string(n), n == 100 ? 5555 : 3001)) {
            std::fprintf(stderr, "cannot listen on %s.%d\n", prefix.c_str(), n);
            return 1;
        }
        scales.push_back(std::move(s));
    }
    double plain = 1e18, paced = 1e18, unpaced = 1e18;
    int f1 = 0, f2 = 0, f3 = 0;
    for (int run = 0; run < 7; ++run) {
        plain = std::min(plain, plainRun(prefix, &f1));
        if (run < 3) // a second each: three are plenty
            paced = std::min(paced, scanRun(QString::fromStdString(prefix), 3, &f2));
        unpaced = std::min(unpaced, scanRun(QString::fromStdString(prefix), 0, &f3));
    }
    std::printf("plain connects, 15 threads:   %8.1f ms (%d found)\n", plain, f1);
    std::printf("scan, 3 ms pacing (window):   %8.1f ms (%d found)  %.2fx\n", paced, f2,
                paced / plain);
    std::printf("scan, no pacing:              %8.1f ms (%d found)  %.2fx\n", unpaced, f3,
                unpaced / plain);
    return 0;
}
