// libFuzzer target over the sheet reader: the first byte picks the file's ending (.xlsx or .xls),
// the rest is the file. Opens it, reads a bounded range of cells and closes it.
#include "core/base/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz_sheet-XXXXXX"));
    if (!dir.isValid())
        return 0;
    const QString path = dir.filePath((data[0] & 1) ? QStringLiteral("in.xls") : QStringLiteral("in.xlsx"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    SheetReader reader;
    if (reader.open(path)) {
        const int rows = std::min(reader.rowCount(), 64);
        std::size_t chars = 0;
        for (int r = -1; r <= rows; ++r)
            for (int c = -1; c < 64; ++c)
                chars += std::size_t(reader.cell(r, c).size());
        (void)chars;
        reader.close();
    }
    QFile::remove(path);
    return 0;
}
