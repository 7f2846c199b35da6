// Sending the extra texts of one file as the extra-text screen does with mode 2 (clearing block,
// then every text): WriteExtraTextFile of 10 000 texts into a data file and SendDataToScale of it
// to one simscale program on 127.0.0.1, against the plain way of moving the same bytes: the same
// number of bytes written 1300 at a time with buffered stdio, and a raw TCP stream of the same
// frame bytes into a socket that only reads. Prints both figures and their ratio.
//
//   bench_extratext_send [texts]     (environment WINDOW: frames in flight)
//
// Best of five interleaved rounds each.
#include "bench/support/RawStream.h"
#include "core/base/ProfileIni.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/link/TransferLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The same number of bytes, 1300 at a time, through stdio with a buffer of 64 blocks.
double bufferedWrite(const std::string &path, qint64 bytes)
{
    std::vector<char> block(DataBlockSize, 'x');
    QElapsedTimer t;
    t.start();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 1e18;
    std::setvbuf(f, nullptr, _IOFBF, 64 * DataBlockSize);
    for (qint64 done = 0; done < bytes; done += qint64(DataBlockSize))
        std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    return msSince(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTemporaryDir dir;

    // Texts of several segments with commas and line breaks, as users type them.
    RecordRowSource rows({ "ETNr", "ETText1", "ETText2", "ETText3", "ETText4", "ETText5", "ETText6",
                           "ETText7", "ETText8" },
                         {});
    for (int i = 1; i <= count; ++i)
        rows.append({ i, QString("配料：苹果，白砂糖，柠檬酸 %1").arg(i),
                      QString("贮存条件：常温，避光\r\n保质期：12个月"),
                      QString("产地：山东烟台 %1").arg(i % 97), QString("生产商：果园食品有限公司"),
                      QString(), QString("净含量：%1g").arg(100 + i % 400), QString(),
                      QString("[<pr>]") });

    const int port = benchnet::freePort();
    QProcess sim;
    sim.start(QStringLiteral(SIMSCALE_PROGRAM), { "--port", QString::number(port), "127.0.0.1" });
    bool listening = false;
    while (!listening && sim.waitForReadyRead(5000))
        while (sim.canReadLine())
            listening |= sim.readLine().startsWith("simscale: ");
    if (!listening) {
        std::fprintf(stderr, "simscale did not start on port %d\n", port);
        sim.kill();
        sim.waitForFinished();
        return 1;
    }
    {
        ProfileIni ini(QDir(dir.path()).filePath("ScaleAddress.ini"));
        ini.writeString("1", "IP", "127.0.0.1");
        ini.writeInteger("1", "Port", port);
        (void)ini.save();
    }
    transfer::link::TransferSettings settings;
    settings.addressFolder = dir.path();
    if (qEnvironmentVariableIsSet("WINDOW"))
        settings.window = qEnvironmentVariableIntValue("WINDOW");
    transfer::link::SetTransferSettings(settings);

    const QString file = dir.filePath("et.bin");
    const QByteArray path = QFile::encodeName(file);
    const std::string refPath = dir.filePath("ref.bin").toStdString();
    double write = 1e18, send = 1e18, both = 1e18, refWrite = 1e18, refStream = 1e18,
           refBoth = 1e18;
    qint64 bytes = 0;
    std::vector<uint8_t> wire;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        if (WriteExtraTextFile(rows, file, 2) != 0) {
            std::fprintf(stderr, "writer failed\n");
            return 1;
        }
        const double w = msSince(t);
        t.restart();
        if (const int r = SendDataToScale("1", 1209, path.constData(), 1); r != 0) {
            std::fprintf(stderr, "send failed: %d\n", r);
            return 2;
        }
        const double s = msSince(t);
        write = std::min(write, w);
        send = std::min(send, s);
        both = std::min(both, w + s);

        if (wire.empty()) {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            const QByteArray raw = f.readAll();
            bytes = raw.size();
            std::vector<ScaleFrame> frames;
            (void)ReadDataBlockFile(
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(raw.constData()),
                                             std::size_t(raw.size())),
                    frames);
            for (const ScaleFrame &fr : frames) {
                const auto e = fr.encode();
                wire.insert(wire.end(), e.begin(), e.end());
            }
        }
        const double rw = bufferedWrite(refPath, bytes);
        const double rs = benchnet::rawStream(wire);
        refWrite = std::min(refWrite, rw);
        refStream = std::min(refStream, rs);
        refBoth = std::min(refBoth, rw + rs);
    }
    sim.terminate();
    sim.waitForFinished(5000);

    std::printf("extra texts: %d, data file %lld bytes, %lld frames, %zu bytes on the wire, "
                "window %d\n",
                count, static_cast<long long>(bytes),
                static_cast<long long>(bytes / qint64(DataBlockSize)), wire.size(),
                settings.window);
    std::printf("  WriteExtraTextFile (mode 2):  %8.1f ms   buffered write:  %8.1f ms  (%.2fx)\n",
                write, refWrite, write / refWrite);
    std::printf("  SendDataToScale to simscale:  %8.1f ms   raw TCP stream:  %8.1f ms  (%.2fx)\n",
                send, refStream, send / refStream);
    std::printf("  write and send:               %8.1f ms   write and stream: %7.1f ms  (%.2fx)\n",
                both, refBoth, both / refBoth);
    return 0;
}
