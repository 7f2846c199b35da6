// One Pushrun run of a standard PLU text of 5 000 PLUs (local file, common format 0) to three
// simulated scales on 127.0.0.1 .. 127.0.0.3, end to end (copy into tmp/, the transfer layer's
// text-to-blocks step, the sends, the log), against Merchdesk's send routine with the same PLUs:
// the ready PLU data file sent with flag 1, and that file written from the rows and sent. Best
// of seven interleaved runs each; goal: the run within 1.3 times the reference. The run's own
// steps around the layer are timed alone as well.
//
//   bench_pushrun_send [plus [scaling]]    (scaling: the run alone, three times)
#include "autodownload/run/PushrunRun.h"
#include "core/base/ProfileIni.h"
#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"
#include "transfer/link/ExchangeText.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    QTemporaryDir dir;
    const QString appPath = dir.path() + '/';

    std::vector<std::unique_ptr<transfer::sim::SimScale>> scales;
    ProfileIni ini(appPath + "ScaleAddress.ini");
    for (int n = 1; n <= 3; ++n) {
        auto s = std::make_unique<transfer::sim::SimScale>();
        if (!s->start("127.0.0." + std::to_string(n), 0)) {
            std::fprintf(stderr, "cannot listen on 127.0.0.%d\n", n);
            return 1;
        }
        ini.writeString(QString::number(n), "IP", QString("127.0.0.%1").arg(n));
        ini.writeInteger(QString::number(n), "Port", s->port());
        scales.push_back(std::move(s));
    }
    ini.writeString("Scale", "ScaleNoList", "1,2,3");
    (void)ini.save();
    transfer::link::TransferSettings ts;
    ts.addressFolder = appPath;
    transfer::link::SetTransferSettings(ts);

    QString text;
    RecordRowSource rows(
            { "PluNr", "EAN", "Name1", "Name2", "UnitPrice1", "CountUnit", "PrintPacketDateFlag" },
            {});
    for (int i = 1; i <= count; ++i) {
        PluRecord r;
        r.PluNr = i;
        r.EAN = QString::number(6900000 + i);
        r.Name1 = QString("商品%1号,散装").arg(i);
        r.Name2 = QString("产地山东 %1").arg(i);
        r.UnitPrice1 = 12.34 + i % 100;
        r.CountUnit = "个";
        r.PrintPacketDateFlag = 1;
        text += exchange::formatStandardLine(r) + "\r\n";
        rows.append({ r.PluNr, r.EAN, r.Name1, r.Name2, r.UnitPrice1, r.CountUnit, 1 });
    }
    const QString textFile = appPath + "plu.txt";
    {
        QFile f(textFile);
        f.open(QIODevice::WriteOnly);
        const std::string g = text::utf16ToGbk(text.toStdU16String());
        f.write(g.data(), qint64(g.size()));
    }
    // The reference's PLU data file: the same PLUs as blocks, ready to send.
    const QString dataFile = appPath + "plu.bin";
    {
        std::vector<uint8_t> blocks;
        QString error;
        if (transfer::link::TextFileToBlocks(1207, textFile, 2, blocks, &error) != 0) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QFile f(dataFile);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char *>(blocks.data()), qint64(blocks.size()));
    }

    autodownload::run::PushrunSettings settings;
    settings.UserDataType = 0;
    settings.UsrDataFmt = 0;
    settings.FileSource = 0;
    settings.UsrDataFileName1 = textFile;
    QStringList log;
    autodownload::run::PushrunRun run(appPath, settings, [&](const QString &t) { log << t; });

    // "bench_pushrun_send N scaling": the run alone, three times, for the growth with N.
    if (argc > 2 && QByteArray(argv[2]) == "scaling") {
        for (int round = 0; round < 3; ++round) {
            for (auto &s : scales)
                s->clearTables();
            log.clear();
            QElapsedTimer t;
            t.start();
            run.run(true);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (!log.contains("商品数据下发成功！"))
                return 1;
            std::printf("%d PLUs: Pushrun run %.1f ms (%.2f us a line)\n", count, ms,
                        ms * 1e3 / count);
        }
        return 0;
    }

    // The layer's own step for a flag-0 text, alone, to tell it apart from the sends.
    double bestBlocks = 1e18;
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> blocks;
        QElapsedTimer t;
        t.start();
        (void)transfer::link::TextFileToBlocks(1207, textFile, 2, blocks, nullptr);
        bestBlocks = std::min(bestBlocks, double(t.nsecsElapsed()) / 1e6);
    }

    double best = 1e18, bestRef = 1e18, bestWriteSend = 1e18, bestTextSend = 1e18,
           bestMarkedRef = 1e18;
    for (int round = 0; round < 7; ++round) {
        for (auto &s : scales)
            s->clearTables();
        QElapsedTimer t;
        t.start();
        const int r = SendDataToScale("1,2,3", 1207, QFile::encodeName(dataFile).constData(), 1);
        bestRef = std::min(bestRef, double(t.nsecsElapsed()) / 1e6);
        if (r != 0 || scales[2]->records(1207).size() != std::size_t(count)) {
            std::fprintf(stderr, "reference send failed: %d\n", r);
            return 1;
        }
        // The same send after the scale choice's write of ScaleAddress.ini, which marks every
        // scale with Result -1 before Merchdesk sends: bookkeeping the run does as well.
        for (auto &s : scales)
            s->clearTables();
        t.restart();
        {
            ProfileIni marks(appPath + "ScaleAddress.ini");
            for (int n = 1; n <= 3; ++n)
                marks.writeInteger(QString::number(n), "Result", -1);
            (void)marks.save();
        }
        if (SendDataToScale("1,2,3", 1207, QFile::encodeName(dataFile).constData(), 1) != 0) {
            std::fprintf(stderr, "marked send failed\n");
            return 1;
        }
        bestMarkedRef = std::min(bestMarkedRef, double(t.nsecsElapsed()) / 1e6);
        // Merchdesk's whole routine: the data file written from the rows, then sent.
        for (auto &s : scales)
            s->clearTables();
        t.restart();
        const QString written = appPath + "written.bin";
        if (WritePluFile(rows, {}, written, 1, 2) != 0
            || SendDataToScale("1,2,3", 1207, QFile::encodeName(written).constData(), 1) != 0) {
            std::fprintf(stderr, "write and send failed\n");
            return 1;
        }
        bestWriteSend = std::min(bestWriteSend, double(t.nsecsElapsed()) / 1e6);
        // The layer's flag-0 send of the same text alone, without the run around it.
        for (auto &s : scales)
            s->clearTables();
        t.restart();
        if (SendDataToScale("1,2,3", 1207, QFile::encodeName(textFile).constData(), 0) != 0) {
            std::fprintf(stderr, "flag-0 send failed\n");
            return 1;
        }
        bestTextSend = std::min(bestTextSend, double(t.nsecsElapsed()) / 1e6);
        for (auto &s : scales)
            s->clearTables();
        log.clear();
        t.restart();
        run.run(true);
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        if (!log.contains("商品数据下发成功！")
            || scales[2]->records(1207).size() != std::size_t(count)) {
            std::fprintf(stderr, "Pushrun run failed:\n%s\n", qPrintable(log.join('\n')));
            return 1;
        }
    }
    // The run's own steps around the layer, alone: the copy of the source into tmp/, and the
    // marking of the targets (the scale list read; the results are written once, after the
    // sends), after results of 0 and when they are marked already.
    double bestCopy = 1e18, bestMark = 1e18, bestMarkSame = 1e18;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        const QString work = run.workFilePath();
        if (!run.BuildStandardTextFile(work)) {
            std::fprintf(stderr, "copy into tmp/ failed\n");
            return 1;
        }
        bestCopy = std::min(bestCopy, double(t.nsecsElapsed()) / 1e6);
        QFile::remove(work);
        {
            ProfileIni results(appPath + "ScaleAddress.ini");
            for (int n = 1; n <= 3; ++n)
                results.writeInteger(QString::number(n), "Result", 0);
            (void)results.save();
        }
        t.restart();
        run.ResetScaleResults();
        bestMark = std::min(bestMark, double(t.nsecsElapsed()) / 1e6);
        t.restart();
        run.ResetScaleResults();
        bestMarkSame = std::min(bestMarkSame, double(t.nsecsElapsed()) / 1e6);
    }

    std::printf("%d PLUs to 3 scales: Pushrun run %.1f ms; data file send %.1f ms (ratio %.2f); "
                "data file written and sent %.1f ms (ratio %.2f); goal: ratios <= 1.30\n"
                "  text to blocks alone %.1f ms; the text sent with flag 0 alone %.1f ms\n"
                "  copy into tmp/ %.2f ms; marking the targets %.2f ms (nothing to change: "
                "%.2f ms)\n"
                "  the data file sent after the scale choice's write of ScaleAddress.ini %.1f ms "
                "(ratio %.2f)\n",
                count, best, bestRef, best / bestRef, bestWriteSend, best / bestWriteSend,
                bestBlocks, bestTextSend, bestCopy, bestMark, bestMarkSame, bestMarkedRef,
                best / bestMarkedRef);
    return 0;
}
