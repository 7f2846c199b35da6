// The firmware upload of TBurnwayThread (firmware-mode frame, then 1024-byte UDP blocks, each
// acknowledged, progress reports to the GUI thread) to one and to 64 simulated loaders on
// loopback addresses, against a plain stop-and-wait of the same blocks: one thread per loader,
// a connected UDP socket, send a block, wait for its acknowledgement, next. 1 MiB file; best of
// five interleaved runs.
//
//   build/bench/bench_burnway

#include "nettools/burn/Unit_burnwaythread.h"
#include "transfer/sim/FirmwareLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// 1 MiB makes 1024 full blocks, numbered 0 to 1023, so the block number needs both of its bytes.
constexpr int kFileSize = 1024 * 1024;
constexpr int kRuns = 5;

std::string address(int i)
{
    return "127.0.1." + std::to_string(10 + i);
}

// Nothing here calls accept: the kernel completes each connection and keeps it in the backlog of
// 64. The caller owns the returned descriptor; -1 means that bind or listen failed.
int tcpListener(const std::string &ip, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Times all uploads together, from before the first thread is created until the last one reports
// its end.
double runThreads(int count, const QString &path, const nettools::burn::Timing &timing)
{
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::unique_ptr<TBurnwayThread>> threads;
    int ended = 0;
    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        auto th = std::make_unique<TBurnwayThread>(path, false, QString::fromStdString(address(i)),
                                                   i + 1, stop, timing);
        // With loop as the context object, the lambda runs in this thread, so ended needs no lock.
        // A thread that finishes before exec() leaves its call queued, so it still counts.
        QObject::connect(th.get(), &QThread::finished, &loop, [&] {
            if (++ended == count)
                loop.quit();
        });
        th->start();
        threads.push_back(std::move(th));
    }
    loop.exec();
    return double(t.nsecsElapsed()) / 1e6;
}

double runPlain(int count, const QByteArray &file, int port)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    // i is copied because it changes while the threads start. The rest may be captured by
    // reference, since the threads are joined before this function returns.
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(static_cast<std::uint16_t>(port));
            ::inet_pton(AF_INET, address(i).c_str(), &sa.sin_addr);
            ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
            std::vector<char> block(2 + 1024);
            char ack[128];
            for (int n = 0; n * 1024 < file.size();) {
                // The last block may be shorter: 2500 bytes would go out as 1024, 1024 and 452.
                const int size = std::min(1024, int(file.size()) - n * 1024);
                // The block number travels low byte first: block 300 is sent as 0x2C, 0x01.
                block[0] = char(n & 0xFF);
                block[1] = char(n >> 8);
                std::memcpy(block.data() + 2, file.constData() + n * 1024, std::size_t(size));
                ::send(fd, block.data(), std::size_t(2 + size), 0);
                pollfd p{ fd, POLLIN, 0 };
                // n advances only on a reply whose first byte is 6. Otherwise the same block goes
                // out again, after at most two seconds and without a retry limit, so the loader
                // must be answering.
                if (::poll(&p, 1, 2000) == 1 && ::recv(fd, ack, sizeof ack, 0) > 0 && ack[0] == 6)
                    ++n;
            }
            ::close(fd);
        });
    for (auto &th : threads)
        th.join();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.dat"));
    QByteArray file(kFileSize, 0);
    // Keeps the low byte of the product: index 9 gives 279, stored as 23.
    for (int i = 0; i < kFileSize; ++i)
        file[i] = char(i * 31);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        return 1;
    // Closing writes out buffered data before the upload threads are given the path.
    f.close();

    constexpr int kMost = 64;
    std::vector<std::unique_ptr<transfer::sim::FirmwareLoader>> loaders;
    std::vector<int> listeners;
    int udpPort = 0;
    for (int i = 0; i < kMost; ++i) {
        auto l = std::make_unique<transfer::sim::FirmwareLoader>();
        // The first loader is started with port 0 and the others with the port it reports, because
        // timing carries one UDP port for all addresses.
        if (!l->start(address(i), udpPort)) {
            std::fprintf(stderr, "no loader on %s\n", address(i).c_str());
            return 1;
        }
        udpPort = l->port();
        loaders.push_back(std::move(l));
    }
    // Something accepts the firmware-mode frame at once, as a scale does.
    const int tcpPort = 40000 + int(::getpid() % 20000);
    // tcpPort lies between 40000 and 59999 and depends on the process id, so two benchmarks
    // running side by side seldom meet.
    for (int i = 0; i < kMost; ++i)
        listeners.push_back(tcpListener(address(i), tcpPort));
    nettools::burn::Timing timing;
    timing.tcpPort = tcpPort;
    timing.udpPort = udpPort;
    timing.settleMs = 0;

    for (int count : { 1, kMost }) {
        double threads = 1e18, plain = 1e18;
        // Both methods take turns within each round, so a passing load on the machine tends to
        // affect both; the fastest round of each counts.
        for (int r = 0; r < kRuns; ++r) {
            threads = std::min(threads, runThreads(count, path, timing));
            plain = std::min(plain, runPlain(count, file, udpPort));
        }
        // 64 loaders move 64 MiB in total; done in 500 ms, that prints as 128 MiB/s. A final ratio
        // above 1 means that the upload took longer than the plain exchange.
        const double mib = double(count) * kFileSize / (1024.0 * 1024.0);
        std::printf("%2d loader(s): upload %8.1f ms (%6.1f MiB/s)  plain %8.1f ms (%6.1f MiB/s)  "
                    "%.2fx\n",
                    count, threads, mib / threads * 1000, plain, mib / plain * 1000,
                    threads / plain);
    }
    for (int fd : listeners)
        if (fd >= 0)
            ::close(fd);
    return 0;
}
