// Any bytes as an import solution file (padded or cut to its size), read field by field and then
// used by the extra-text converter on the bytes that follow it; the first line of the input also
// serves as a solution name. Checks: only 4564 bytes read as a record, a name that passes the
// check resolves inside Import/, the converter's lines keep their shape.
#include "imports/solution/ConvertEt.h"
#include "imports/solution/SolutionStore.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

volatile std::size_t readSink;

const QString &workDir()
{
    static const QString dir = [] {
        char templ[] = "/tmp/fuzz_import_solution.XXXXXX";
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace imports::solution;
    const std::string_view in(reinterpret_cast<const char *>(data), size);

    // The record: only exactly 4564 bytes read as one.
    const auto exact = ImportSolutionFile::fromBytes(in);
    if (exact.has_value() != (size == ImportSolutionFile::FileSize))
        std::abort();
    std::string bytes(in.substr(0, ImportSolutionFile::FileSize));
    bytes.resize(ImportSolutionFile::FileSize, '\0');
    const auto s = ImportSolutionFile::fromBytes(bytes);
    if (!s || std::string_view(s->view()) != bytes)
        std::abort();
    std::size_t sum = s->separator().size() + solutionSeparator(*s).size();
    for (int l = 1; l <= 3; ++l)
        sum += s->exampleLine(l).size();
    for (int f = 0; f < FieldCount; ++f) {
        sum += std::size_t(s->column(Field(f)) & 1) + s->position(Field(f)).first;
    }
    for (Block b : { Block::Column, Block::Position }) {
        sum += s->countWords(b).size();
        sum += std::size_t(s->rate(b, Rate::UnitPrice) + s->rate(b, Rate::SpecialPrice));
        for (int w = 0; w < 3; ++w)
            sum += s->weightUnitValue(b, w).size();
        for (Flag f :
             { Flag::ChangePrice, Flag::Discount, Flag::SpecialPrice, Flag::TraceablityPrint })
            sum += s->flagValue(b, f).size();
    }
    readSink = sum; // keeps the reads

    // The first line as a solution name: one that passes stays inside Import/.
    const std::size_t eol = in.find('\n');
    const QString name = QString::fromUtf8(in.substr(0, std::min<std::size_t>(eol, 200)));
    const QString app = workDir() + QStringLiteral("/app");
    if (isSafeSolutionName(name)) {
        const QString path = QDir::cleanPath(solutionFilePath(app, name));
        if (!path.startsWith(importFolder(app).chopped(importFolder(app).endsWith(u'/') ? 1 : 0)
                             + u'/'))
            std::abort();
    }

    // The extra-text converter on the rest, by this solution (spreadsheets are another reader).
    ImportSolutionFile t = *s;
    if (t.fileFormat() != ImportSolutionFile::FormatText)
        t.setFileFormat(ImportSolutionFile::FormatText);
    const QString src = workDir() + QStringLiteral("/src.txt");
    const QString out = workDir() + QStringLiteral("/out.Et");
    {
        QFile f(src);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        const std::string_view rest = in.substr(std::min(size, ImportSolutionFile::FileSize));
        f.write(rest.data(), qint64(rest.size()));
    }
    QFile::remove(out);
    ConvertOptions o;
    o.now = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
    const ConvertResult r = ConvertEtFileBySolution(t, src, out, o, {});
    const QByteArray et = readAll(out);
    if (r.etLines != et.count("\r\n") || et.count('\n') != et.count("\r\n")
        || et.count('\r') != et.count("\r\n"))
        std::abort();
    // Each line: the number, one comma, eight texts between seven "[<pr>]".
    for (const QByteArray &line : et.split('\n')) {
        if (!line.isEmpty() && line.count(',') != 1)
            std::abort();
    }
    return 0;
}
