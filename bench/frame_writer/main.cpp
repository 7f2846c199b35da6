// Writing a PLU data file of 100 000 records (rows -> records -> blocks -> file) against writing
// the same number of bytes with plain buffered writes. Prints both and the ratio.
// Usage: bench_frame_writer [records] [copy-to]; copy-to keeps the written file, so that builds
// can be compared byte for byte.
#include "transfer/data/DataFileWriters.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;

    RecordRowSource rows({ "PluNr", "EAN", "DepartmentNr", "Name1", "Name2", "UnitPrice1",
                           "UnitPrice2", "LabelNr1", "PluType", "TareNr", "CountUnit",
                           "PrintPacketDateFlag", "PrintPacketDate", "PrintSellByDateOffset",
                           "SpecialPrice", "ChangePriceFlag", "WeightUnitFlag" },
                         {});
    const QDateTime packed(QDate(2024, 5, 1), QTime(8, 0));
    for (int i = 1; i <= count; ++i)
        rows.append({ i, QString::number(6900000000000LL + i), i % 99,
                      QString("红富士苹果%1").arg(i), QString("产地：山东烟台 %1").arg(i),
                      12.34 + i % 100, 0.0, 1, i % 2, 0, "个", 1, packed, 7, 9.9, 1, 0 });

    const QString ours = dir.filePath("plu.bin");
    const std::string ref = dir.filePath("ref.bin").toStdString();
    std::vector<char> block(1300, 'x');
    qint64 oursNs = 0, refNs = 0, bytes = 0;
    // Each side three times, interleaved, best of each: the machine is shared and the page
    // cache favours whichever runs second.
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        const int result = WritePluFile(rows, {}, ours, 2, 2);
        const qint64 ns = t.nsecsElapsed();
        if (result != 0) {
            std::fprintf(stderr, "writer failed: %d\n", result);
            return 1;
        }
        oursNs = round ? std::min(oursNs, ns) : ns;
        bytes = QFileInfo(ours).size();

        // Reference: the same bytes, 1300 at a time, through stdio with the same buffer size.
        t.restart();
        std::FILE *f = std::fopen(ref.c_str(), "wb");
        if (!f)
            return 1;
        std::setvbuf(f, nullptr, _IOFBF, 64 * 1300);
        for (qint64 done = 0; done < bytes; done += 1300)
            std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
        const qint64 r = t.nsecsElapsed();
        refNs = round ? std::min(refNs, r) : r;
    }

    if (argc > 2) {
        QFile::remove(QString::fromLocal8Bit(argv[2]));
        if (!QFile::copy(ours, QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "cannot copy the file to %s\n", argv[2]);
            return 1;
        }
    }
    std::printf("PLU data file, %d records, %lld bytes\n", count, static_cast<long long>(bytes));
    std::printf("  WritePluFile:          %8.1f ms\n", double(oursNs) / 1e6);
    std::printf("  plain buffered writes: %8.1f ms\n", double(refNs) / 1e6);
    std::printf("  ratio:                 %8.2f x (goal: within 1.5x)\n",
                double(oursNs) / double(refNs));
    return 0;
}
