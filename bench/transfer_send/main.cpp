// Sending a PLU data file with SendDataToScale to 1 and to 10 simulated scales on loopback
// (127.0.0.1 .. 127.0.0.10).
//
//   bench_transfer_send [records [paced records]]
//       (environment WINDOW: frames in flight, default 256; PACE_MS: the paced scales' time per
//       frame, default 1)
//
// The standing figure: 10 scales against one, every scale answering at a real scale's pace (the
// simscale program with --fault slow: each frame takes PACE_MS before its answer), 4 000 records
// by default; goal: 10 scales within 1.2 times one. Then, unpaced, 100 000 records by default
// against a raw TCP stream of the same frame bytes into a socket that only reads: the simulated
// scales inside this process, then the simscale program in a process of its own, so that scales
// and transfer layer do not share one process's threads and allocator; goal: one scale within 2
// times the stream (to the program).
#include "bench/support/RawStream.h"
#include "core/base/ProfileIni.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Processor time in ms, in user space and in the kernel.
struct Cpu
{
    double user = 0;
    double system = 0;
    double total() const { return user + system; }
    Cpu operator-(const Cpu &o) const { return { user - o.user, system - o.system }; }
};

Cpu least(const Cpu &a, const Cpu &b)
{
    return a.total() <= b.total() ? a : b;
}

struct Figures
{
    double one = 1e18;
    double ten = 1e18;
    double ref = 1e18;
    double prepare = 1e18; // the file read and checked, sent nowhere
    Cpu cpuTen{ 1e18, 1e18 }; // CPU time of this process during the ten-scale send
    Cpu simCpuTen{ 1e18, 1e18 }; // and of the simscale program
    Cpu refCpu{ 1e18, 1e18 }; // of the raw stream, both ends
};

Cpu cpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return { double(u.ru_utime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec) / 1e3,
             double(u.ru_stime.tv_sec) * 1e3 + double(u.ru_stime.tv_usec) / 1e3 };
}

// CPU time of the simscale program (0 when it runs inside this process).
qint64 g_simPid = 0;
Cpu simCpuMs()
{
    if (g_simPid == 0)
        return {};
    QFile f(QString("/proc/%1/stat").arg(g_simPid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {};
    const double tick = 1e3 / double(::sysconf(_SC_CLK_TCK));
    return { double(fields[11].toLongLong()) * tick, double(fields[12].toLongLong()) * tick };
}

// Best of three interleaved rounds: one scale, ten scales, the raw stream.
bool measure(const QByteArray &path, const std::vector<uint8_t> &wire, Figures &f)
{
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        if (SendDataToScale("1", 1207, path.constData(), 1) != 0)
            return false;
        f.one = std::min(f.one, double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const Cpu cpu = cpuMs();
        const Cpu simCpu = simCpuMs();
        if (SendDataToScale("1,2,3,4,5,6,7,8,9,10", 1207, path.constData(), 1) != 0)
            return false;
        f.ten = std::min(f.ten, double(t.nsecsElapsed()) / 1e6);
        f.cpuTen = least(f.cpuTen, cpuMs() - cpu);
        f.simCpuTen = least(f.simCpuTen, simCpuMs() - simCpu);
        // A scale that is not in ScaleAddress.ini: the frames are prepared, nothing is sent.
        t.restart();
        if (SendDataToScale("99", 1207, path.constData(), 1) != 2)
            return false;
        f.prepare = std::min(f.prepare, double(t.nsecsElapsed()) / 1e6);
        const Cpu before = cpuMs();
        f.ref = std::min(f.ref, benchnet::rawStream(wire));
        f.refCpu = least(f.refCpu, cpuMs() - before);
    }
    return true;
}

// Best of three interleaved rounds of one and of ten paced scales.
bool measurePaced(const QByteArray &path, Figures &f)
{
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        if (SendDataToScale("1", 1207, path.constData(), 1) != 0)
            return false;
        f.one = std::min(f.one, double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const Cpu cpu = cpuMs();
        if (SendDataToScale("1,2,3,4,5,6,7,8,9,10", 1207, path.constData(), 1) != 0)
            return false;
        f.ten = std::min(f.ten, double(t.nsecsElapsed()) / 1e6);
        f.cpuTen = least(f.cpuTen, cpuMs() - cpu);
    }
    return true;
}

void print(const char *title, const Figures &f)
{
    std::printf("%s\n", title);
    std::printf("  SendDataToScale, 1 scale:   %10.1f ms, of which the file read and checked "
                "%.1f ms\n",
                f.one, f.prepare);
    std::printf("  SendDataToScale, 10 scales: %10.1f ms  (%.2fx one scale)\n", f.ten,
                f.ten / f.one);
    std::printf("  raw TCP stream, same bytes: %10.1f ms  (one scale takes %.2fx the stream; "
                "goal <= 2x to the program); its CPU time, both ends: %.1f ms (%.0f user, %.0f "
                "system)\n",
                f.ref, f.one / f.ref, f.refCpu.total(), f.refCpu.user, f.refCpu.system);
    std::printf("  CPU time during the 10-scale send: %.1f ms in this process (%.0f user, %.0f "
                "system)",
                f.cpuTen.total(), f.cpuTen.user, f.cpuTen.system);
    if (g_simPid != 0)
        std::printf(", %.1f ms in simscale (%.0f user, %.0f system)", f.simCpuTen.total(),
                    f.simCpuTen.user, f.simCpuTen.system);
    std::printf("\n");
}

// ScaleAddress.ini in `folder` naming scales 1..10 on 127.0.0.n with the given ports.
void writeAddresses(const QString &folder, const std::vector<int> &ports)
{
    ProfileIni ini(QDir(folder).filePath("ScaleAddress.ini"));
    for (int n = 1; n <= 10; ++n) {
        ini.writeString(QString::number(n), "IP", QString("127.0.0.%1").arg(n));
        ini.writeInteger(QString::number(n), "Port", ports[std::size_t(n - 1)]);
    }
    (void)ini.save();
}

// The simscale program listening on `port` of 127.0.0.1 .. 127.0.0.10, with further arguments.
bool startSimscale(QProcess &sim, int port, const QStringList &more)
{
    QStringList args{ "--port", QString::number(port) };
    args << more;
    for (int n = 1; n <= 10; ++n)
        args << QString("127.0.0.%1").arg(n);
    sim.start(QStringLiteral(SIMSCALE_PROGRAM), args);
    int listening = 0;
    while (listening < 10 && sim.waitForReadyRead(5000))
        while (sim.canReadLine())
            listening += sim.readLine().startsWith("simscale: ");
    if (listening < 10) {
        std::fprintf(stderr, "simscale did not start on port %d\n", port);
        sim.kill();
        sim.waitForFinished();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int pacedCount = argc > 2 ? QByteArray(argv[2]).toInt() : 4000;
    const int paceMs =
            qEnvironmentVariableIsSet("PACE_MS") ? qEnvironmentVariableIntValue("PACE_MS") : 1;
    QTemporaryDir dir;

    const auto writeFile = [&dir](int records, const QString &name) {
        RecordRowSource rows({ "PluNr", "EAN", "Name1", "Name2", "UnitPrice1", "LabelNr1" }, {});
        for (int i = 1; i <= records; ++i)
            rows.append({ i, QString::number(6900000000000LL + i), QString("红富士苹果%1").arg(i),
                          QString("产地：山东烟台 %1").arg(i), 12.34 + i % 100, 1 });
        const QString file = dir.filePath(name);
        return WritePluFile(rows, {}, file, 2, 2) == 0 ? file : QString();
    };
    const QString file = writeFile(count, "plu.bin");
    const QString pacedFile = writeFile(pacedCount, "paced.bin");
    if (file.isEmpty() || pacedFile.isEmpty())
        return 1;

    transfer::link::TransferSettings settings;
    if (qEnvironmentVariableIsSet("WINDOW"))
        settings.window = qEnvironmentVariableIntValue("WINDOW");

    // The standing figure: scales at a real scale's pace.
    {
        QProcess sim;
        const int port = benchnet::freePort();
        if (!startSimscale(sim, port, { "--fault", "slow", "--slow-ms", QString::number(paceMs) }))
            return 1;
        QTemporaryDir paced;
        writeAddresses(paced.path(), std::vector<int>(10, port));
        settings.addressFolder = paced.path();
        transfer::link::SetTransferSettings(settings);
        Figures fig;
        const bool ok = measurePaced(QFile::encodeName(pacedFile), fig);
        sim.terminate();
        sim.waitForFinished(5000);
        if (!ok)
            return 2;
        std::printf("scales at a pace of %d ms a frame (simscale --fault slow), %d records, %d "
                    "frames:\n",
                    paceMs, pacedCount, (pacedCount + 1) / 2);
        std::printf("  SendDataToScale, 1 scale:   %10.1f ms\n", fig.one);
        std::printf("  SendDataToScale, 10 scales: %10.1f ms  (%.3fx one scale; goal <= 1.2x); "
                    "CPU time %.1f ms\n",
                    fig.ten, fig.ten / fig.one, fig.cpuTen.total());
    }

    // The frame bytes a send puts on the wire, for the reference.
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray raw = f.readAll();
    std::vector<ScaleFrame> frames;
    (void)ReadDataBlockFile(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(raw.constData()),
                                     std::size_t(raw.size())),
            frames);
    std::vector<uint8_t> wire;
    for (const ScaleFrame &fr : frames) {
        const auto e = fr.encode();
        wire.insert(wire.end(), e.begin(), e.end());
    }
    const QByteArray path = QFile::encodeName(file);
    std::printf("PLU records: %d, frames: %zu, bytes on the wire per scale: %zu, window: %d\n",
                count, frames.size(), wire.size(), settings.window);

    // Scales in this process.
    {
        std::vector<std::unique_ptr<transfer::sim::SimScale>> scales;
        std::vector<int> ports;
        for (int n = 1; n <= 10; ++n) {
            auto s = std::make_unique<transfer::sim::SimScale>();
            const std::string ip = "127.0.0." + std::to_string(n);
            if (!s->start(ip, 0)) {
                std::fprintf(stderr, "cannot listen on %s\n", ip.c_str());
                return 1;
            }
            ports.push_back(s->port());
            scales.push_back(std::move(s));
        }
        QTemporaryDir in;
        writeAddresses(in.path(), ports);
        settings.addressFolder = in.path();
        transfer::link::SetTransferSettings(settings);
        Figures fig;
        if (!measure(path, wire, fig))
            return 2;
        print("simulated scales in this process:", fig);
    }

    // Scales in the simscale program.
    const int port = benchnet::freePort();
    QProcess sim;
    if (!startSimscale(sim, port, {}))
        return 1;
    g_simPid = sim.processId();
    QTemporaryDir out;
    writeAddresses(out.path(), std::vector<int>(10, port));
    settings.addressFolder = out.path();
    transfer::link::SetTransferSettings(settings);
    Figures fig;
    const bool ok = measure(path, wire, fig);
    sim.terminate();
    sim.waitForFinished(5000);
    if (!ok)
        return 2;
    print("simulated scales in the simscale program:", fig);
    return 0;
}
