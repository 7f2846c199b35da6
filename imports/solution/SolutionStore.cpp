/*
 * Keeps the import solutions on disk: one .dat record per solution in the Import folder, and a GBK
 * text list of their names beside that folder. Reading and writing a record both go through
 * solutionFilePath(), which refuses unsafe names and finds an existing file whatever its case.
 * List and records are saved separately, so they can disagree; pruneSolutionList() brings the list
 * back in line by dropping names that have no file.
 */
#include "imports/solution/SolutionStore.h"
#include "core/base/SafeSave.h"

#include "core/text/Gbk.h"

#include <QDir>
#include <QFile>

namespace imports::solution {

namespace {

QString withSlash(const QString &appPath)
{
    return appPath.endsWith(u'/') ? appPath : appPath + u'/';
}

QByteArray toGbk(const QString &s)
{
    const std::string b = text::utf16ToGbk(std::u16string_view(
            reinterpret_cast<const char16_t *>(s.utf16()), static_cast<std::size_t>(s.size())));
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

QString fromGbk(QByteArrayView b)
{
    const std::u16string u =
            text::gbkToUtf16(std::string_view(b.data(), static_cast<std::size_t>(b.size())));
    return QString(reinterpret_cast<const QChar *>(u.data()), static_cast<qsizetype>(u.size()));
}

} // namespace

// The name becomes part of a path, so separators and the dot names are refused to keep it inside
// the Import folder. Refusing control characters also keeps a line break out of the list file,
// where it would split one name into two entries.
bool isSafeSolutionName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n == u'.' || n == QStringLiteral(".."))
        return false;
    for (const QChar c : n) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString importFolder(const QString &appPath)
{
    return withSlash(appPath) + QStringLiteral("Import/");
}

QString solutionListPath(const QString &appPath)
{
    return withSlash(appPath) + QStringLiteral("ImportSolution.lst");
}

// Empty only for a refused name; otherwise a path is returned whether or not the file exists. With
// ABC.dat on disk, the name "abc" yields ABC.dat, so saving "abc" replaces that file instead of
// adding a second one.
QString solutionFilePath(const QString &appPath, const QString &name)
{
    if (!isSafeSolutionName(name))
        return QString();
    const QString fileName = name.trimmed() + QStringLiteral(".dat");
    const QString folder = importFolder(appPath);
    if (QFile::exists(folder + fileName))
        return folder + fileName;
    // Names compare without regard to case, as the file names of the shops' systems do: an
    // existing file that differs only in case is the solution's file.
    const QStringList files = QDir(folder).entryList({ QStringLiteral("*.dat") }, QDir::Files);
    for (const QString &f : files) {
        if (f.compare(fileName, Qt::CaseInsensitive) == 0)
            return folder + f;
    }
    return folder + fileName;
}

std::optional<ImportSolutionFile> readSolutionFile(const QString &appPath, const QString &name)
{
    QDir().mkpath(importFolder(appPath));
    const QString path = solutionFilePath(appPath, name);
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The limit lies above the 4564 bytes of a record on purpose: a longer file still shows a
    // wrong size and is rejected, where reading just 4564 bytes would accept its beginning.
    const QByteArray bytes = f.read(6000);
    return ImportSolutionFile::fromBytes(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// On failure the caller's record is left as it was.
bool LoadImportScheme(const QString &appPath, const QString &name, ImportSolutionFile &record)
{
    const auto loaded = readSolutionFile(appPath, name);
    if (!loaded)
        return false;
    record = *loaded;
    return true;
}

bool writeSolutionFile(const QString &appPath, const QString &name,
                       const ImportSolutionFile &record)
{
    const QString path = solutionFilePath(appPath, name);
    if (path.isEmpty() || !QDir().mkpath(importFolder(appPath)))
        return false;
    const std::string_view v = record.view();
    return safesave::replaceFile(path, QByteArrayView(v.data(), qsizetype(v.size())));
}

// No value means the list could not be opened; an empty file gives an empty list instead.
// pruneSolutionList() relies on that difference.
std::optional<QStringList> loadSolutionList(const QString &appPath)
{
    QFile f(solutionListPath(appPath));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList entries;
    const QByteArray all = f.readAll();
    // Splitting before decoding is sound because the second byte of a GBK character is never 0x0A
    // or 0x0D.
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        entries << fromGbk(line);
    }
    // The last line ends with CR LF: the split leaves one empty piece after it.
    if (!entries.isEmpty() && entries.last().isEmpty() && (all.isEmpty() || all.endsWith('\n')))
        entries.removeLast();
    return entries;
}

bool saveSolutionList(const QString &appPath, const QStringList &entries)
{
    QByteArray bytes;
    for (const QString &e : entries)
        bytes += toGbk(e) + "\r\n";
    return safesave::replaceFile(solutionListPath(appPath), bytes);
}

// Compares trimmed names without regard to case, matching how solutionFilePath() finds files; the
// first match wins, and -1 means none.
int indexOfSolution(const QStringList &entries, const QString &name)
{
    const QString n = name.trimmed();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].trimmed().compare(n, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void pruneSolutionList(const QString &appPath, QStringList &entries)
{
    // The stored list replaces the caller's entries; when it cannot be read, the caller's own
    // entries are pruned and saved.
    if (auto listed = loadSolutionList(appPath))
        entries = *listed;
    QDir().mkpath(importFolder(appPath));
    // Runs backwards so that a removal does not shift entries still to be visited. Blank lines
    // kept by the load go too, as an empty name has no path.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QString path = solutionFilePath(appPath, entries[i]);
        if (path.isEmpty() || !QFile::exists(path))
            entries.removeAt(i);
    }
    // Best effort: a list that could not be saved is pruned again at the next load.
    (void)saveSolutionList(appPath, entries);
}

} // namespace imports::solution
