// Any bytes as a product file for one of the converters, chosen by the first byte:
//   0  by an import solution whose kind, start row, row length, separator and mapping come
//      from the next 81 bytes (a delimited or fixed-width text)
//   1  SPCT   2  transfer text   3  Top2000   4  Digiwin
// Checks the shape of what they write: CR LF only at line ends, 42 (solution) or 41 fields a
// line, one comma before the extra texts; a PLU line the standard text's reader can hold
// (within its line limit) reads back with a PLU number in range.
#include "core/exchange/PluText.h"
#include "products/convert/ConvertByScheme.h"
#include "products/convert/ForeignFiles.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace imports::solution;

const QString &workDir()
{
    static const QString dir = [] {
        char templ[] = "/tmp/fuzz_convert_lines.XXXXXX";
        const char *made = mkdtemp(templ);
        if (!made)
            std::abort();
        return QString::fromLocal8Bit(made);
    }();
    return dir;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr std::size_t HeaderSize = 4 + 2 * FieldCount;

ImportSolutionFile solutionOf(std::string_view h)
{
    auto u = [&](std::size_t i) { return static_cast<std::uint8_t>(h[i]); };
    ImportSolutionFile s;
    s.setFileFormat(ImportSolutionFile::FormatText);
    s.setKind(u(0) & 1 ? ImportSolutionFile::KindFixed : ImportSolutionFile::KindDelimited);
    s.setStartRow(u(1) % 4); // 0 is refused
    s.setRowLength(u(2));
    s.setSeparator(h.substr(3, 1) == std::string_view("\0", 1) ? std::string_view("\t")
                                                               : h.substr(3, 1));
    for (int f = 0; f < FieldCount; ++f) {
        const std::uint8_t a = u(4 + 2 * std::size_t(f)), b = u(5 + 2 * std::size_t(f));
        s.setColumn(Field(f), static_cast<std::int8_t>(a));
        s.setPosition(Field(f), a, static_cast<std::uint16_t>(a + b % 16));
    }
    for (Block k : { Block::Column, Block::Position }) {
        s.setCountWords(k, "1,PCS");
        s.setWeightUnitValue(k, 0, "g");
        s.setFlagValue(k, Flag::ChangePrice, "Y");
        s.setRate(k, Rate::UnitPrice, u(2) % 8);
    }
    return s;
}

void checkLines(const QByteArray &text, int fields, bool parse)
{
    if (text.count('\n') != text.count("\r\n") || text.count('\r') != text.count("\r\n"))
        std::abort();
    if (!text.isEmpty() && !text.endsWith("\r\n"))
        std::abort();
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.count(',') != fields - 1)
            std::abort();
        if (!parse)
            continue;
        const QByteArray body = line.chopped(1);
        const std::string_view v(body.constData(), std::size_t(body.size()));
        const QString decoded = fromGbk(v);
        if (exchange::gbkByteLength(decoded) + 2 > exchange::MaxLineBytes)
            continue;
        PluRecord r;
        const auto e = exchange::parseStandardLine(decoded, r, QDate(2024, 5, 1));
        if (e || r.PluNr < 1 || r.PluNr > exchange::MaxPluNr)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    std::string_view in(reinterpret_cast<const char *>(data), size);
    const int mode = static_cast<std::uint8_t>(in[0]) % 5;
    in.remove_prefix(1);
    ImportSolutionFile solution;
    if (mode == 0) {
        if (in.size() < HeaderSize)
            return 0;
        solution = solutionOf(in.substr(0, HeaderSize));
        in.remove_prefix(HeaderSize);
    }
    const QString src = workDir() + QStringLiteral("/src.txt");
    const QString plu = workDir() + QStringLiteral("/kv.txt");
    const QString et = workDir() + QStringLiteral("/kv.Et");
    {
        QFile f(src);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(in.data(), qint64(in.size()));
    }
    QFile::remove(plu);
    QFile::remove(et);
    ConvertOptions o;
    o.now = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
    ConvertResult r;
    switch (mode) {
    case 0:
        r = products::convert::ConvertBySchemeFile(solution, src, plu, et, o, {});
        break;
    case 1:
        r = products::convert::ConvertSpct14File(src, plu, o, {});
        break;
    case 2:
        r = products::convert::ConvertTransfer14File(src, plu, et, o, {});
        break;
    case 3:
        r = products::convert::ConvertTop2000File(src, plu, et, o, {});
        break;
    default:
        r = products::convert::ConvertDigiwinFile(src, plu, et, o, {});
        break;
    }
    const QByteArray pluText = readAll(plu);
    const QByteArray etText = readAll(et);
    if (pluText.count("\r\n") != r.pluLines || etText.count("\r\n") != r.etLines
        || r.etWritten != QFile::exists(et))
        std::abort();
    // Solution lines keep numbers as their source wrote them, which the reader may refuse.
    checkLines(pluText, mode == 0 ? exchange::StandardFieldCount : exchange::ShortFieldCount,
               mode != 0);
    checkLines(etText, 2, false);
    return 0;
}
