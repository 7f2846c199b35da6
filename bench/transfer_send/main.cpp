// Sending a PLU data file of 100 000 records with SendDataToScale to 1 and to 10 simulated
// scales on loopback (127.0.0.1 .. 127.0.0.10), against a raw TCP stream of the same frame bytes
// into a socket that only reads. Prints the times and the ratios; the goal is that 10 scales
// take at most 1.5 times as long as one.
#include "core/base/ProfileIni.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The reference: one connection that carries all frames back to back, read and discarded on
// the other side. Returns the time in ms until the reader has seen every byte.
double rawStream(const std::vector<uint8_t> &bytes)
{
    const int ls = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(ls, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    ::listen(ls, 1);
    socklen_t len = sizeof sa;
    ::getsockname(ls, reinterpret_cast<sockaddr *>(&sa), &len);
    QElapsedTimer t;
    t.start();
    std::thread reader([&] {
        const int fd = ::accept(ls, nullptr, nullptr);
        std::vector<char> buf(1 << 16);
        while (::recv(fd, buf.data(), buf.size(), 0) > 0) {
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    reader.join();
    ::close(ls);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;

    RecordRowSource rows({ "PluNr", "EAN", "Name1", "Name2", "UnitPrice1", "LabelNr1" }, {});
    for (int i = 1; i <= count; ++i)
        rows.append({ i, QString::number(6900000000000LL + i), QString("红富士苹果%1").arg(i),
                      QString("产地：山东烟台 %1").arg(i), 12.34 + i % 100, 1 });
    const QString file = dir.filePath("plu.bin");
    if (WritePluFile(rows, {}, file, 2, 2) != 0)
        return 1;

    std::vector<std::unique_ptr<simscale::SimScale>> scales;
    ProfileIni ini(dir.filePath("ScaleAddress.ini"));
    for (int n = 1; n <= 10; ++n) {
        auto s = std::make_unique<simscale::SimScale>();
        const std::string ip = "127.0.0." + std::to_string(n);
        if (!s->start(ip, 0)) {
            std::fprintf(stderr, "cannot listen on %s\n", ip.c_str());
            return 1;
        }
        ini.writeString(QString::number(n), "IP", QString::fromStdString(ip));
        ini.writeInteger(QString::number(n), "Port", s->port());
        scales.push_back(std::move(s));
    }
    ini.save();
    transfer::TransferSettings settings;
    settings.addressFolder = dir.path();
    transfer::SetTransferSettings(settings);

    // The frame bytes a send puts on the wire, for the reference.
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray raw = f.readAll();
    std::vector<ScaleFrame> frames;
    ReadDataBlockFile(std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(raw.constData()),
                                               std::size_t(raw.size())),
                      frames);
    std::vector<uint8_t> wire;
    for (const ScaleFrame &fr : frames) {
        const auto e = fr.encode();
        wire.insert(wire.end(), e.begin(), e.end());
    }

    const QByteArray path = QFile::encodeName(file);
    double one = 1e18, ten = 1e18, ref = 1e18;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        if (SendDataToScale("1", 1207, path.constData(), 1) != 0)
            return 2;
        one = std::min(one, double(t.nsecsElapsed()) / 1e6);
        t.start();
        if (SendDataToScale("1,2,3,4,5,6,7,8,9,10", 1207, path.constData(), 1) != 0)
            return 3;
        ten = std::min(ten, double(t.nsecsElapsed()) / 1e6);
        ref = std::min(ref, rawStream(wire));
    }
    std::printf("PLU records: %d, frames: %zu, bytes on the wire per scale: %zu\n", count,
                frames.size(), wire.size());
    std::printf("SendDataToScale, 1 scale:   %10.1f ms\n", one);
    std::printf("SendDataToScale, 10 scales: %10.1f ms  (%.2fx one scale; goal <= 1.5x)\n", ten,
                ten / one);
    std::printf("raw TCP stream, same bytes: %10.1f ms  (one scale takes %.1fx the stream)\n", ref,
                one / ref);
    return 0;
}
