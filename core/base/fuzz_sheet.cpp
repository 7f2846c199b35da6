// libFuzzer target over the sheet reader. The first byte picks what the rest is:
//   odd:  an answer of the .xls reader program (kvxlsread), taken by SheetReader::openXlsAnswer;
//         freexl itself runs in that child program, out of reach of the caller's memory;
//   even: a workbook file, opened by SheetReader::open (the .xlsx reader runs in process).
// Then reads a bounded range of cells and closes.
#include "core/base/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void readSome(SheetReader &reader)
{
    const int rows = std::min(reader.rowCount(), 64);
    std::size_t chars = 0;
    for (int r = -1; r <= rows; ++r)
        for (int c = -1; c < 64; ++c)
            chars += std::size_t(reader.cell(r, c).size());
    (void)chars;
    reader.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    SheetReader reader;
    if (data[0] & 1) {
        if (reader.openXlsAnswer(QByteArrayView(data + 1, qsizetype(size - 1))))
            readSome(reader);
        return 0;
    }
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz_sheet-XXXXXX"));
    if (!dir.isValid())
        return 0;
    // A file with the .xls signature would start the reader program: not here, the target stays
    // in process and fast.
    SheetReader::setXlsReaderForTesting(dir.filePath(QStringLiteral("no-reader")));
    const QString path = dir.filePath(QStringLiteral("in.xlsx"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    if (reader.open(path))
        readSome(reader);
    QFile::remove(path);
    return 0;
}
