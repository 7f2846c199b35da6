#include "smartscale/data/PhotoStore.h"

#include "smartscale/data/PictureExchange.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace smartpics {

namespace {

constexpr qsizetype PieceBytes = 4095;

bool fail(const QSqlQuery &q, QString *error)
{
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

bool DataFileHasPlus(QSqlDatabase db, qint64 pluFileNr)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select 1 from pluinfo where filenr = ? limit 1"));
    q.addBindValue(pluFileNr);
    return q.exec() && q.next();
}

int ImportFolderPlus(QSqlDatabase db, qint64 folderNr, qint64 pluFileNr, QString *error)
{
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return -1;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from plupicinfo where filenr = ?"));
    q.addBindValue(folderNr);
    if (!q.exec()) {
        fail(q, error);
        db.rollback();
        return -1;
    }
    q.prepare(QStringLiteral("insert into plupicinfo (filenr, plunr, name1, unitprice1)"
                             " select ?, plunr, name1, unitprice1 from pluinfo where filenr = ?"
                             " order by plunr"));
    q.addBindValue(folderNr);
    q.addBindValue(pluFileNr);
    if (!q.exec()) {
        fail(q, error);
        db.rollback();
        return -1;
    }
    const int rows = q.numRowsAffected();
    if (rows < 1) {
        db.rollback();
        return 0;
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return -1;
    }
    return rows;
}

QList<qint64> FolderPluNrs(QSqlDatabase db, qint64 folderNr)
{
    QList<qint64> out;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select plunr from plupicinfo where filenr = ? order by plunr"));
    q.addBindValue(folderNr);
    if (q.exec())
        while (q.next())
            out << q.value(0).toLongLong();
    return out;
}

QList<QByteArray> IndexPieces(const QByteArray &bytes)
{
    QList<QByteArray> pieces;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', at);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        const qsizetype len = std::min(end - at, PieceBytes);
        pieces << bytes.mid(at, len);
        at += len;
    }
    return pieces;
}

QString IndexLine(const QByteArray &piece)
{
    qsizetype b = 0;
    qsizetype e = piece.size();
    while (b < e && static_cast<unsigned char>(piece[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(piece[e - 1]) <= ' ')
        --e;
    return QString::fromUtf8(piece.mid(b, e - b));
}

namespace {

QString field(const QStringList &fields, int n)
{
    return n - 1 < fields.size() ? fields[n - 1] : QString();
}

} // namespace

IndexEntry ParseIndexEntry(const QString &line)
{
    const QStringList f = line.split(u',');
    IndexEntry e;
    e.class1 = field(f, 2);
    e.class2 = field(f, 3);
    const QString spec = field(f, 4);
    const QStringList parts = spec.split(u'/');
    e.keyword = parts.value(0);
    if (parts.size() > 1)
        for (const QString &item : parts[1].split(u'|')) {
            if (item.isEmpty())
                break;
            e.exclusions << item;
        }
    e.keyword2 = field(f, 5);
    e.picture = field(f, 6);
    return e;
}

QStringList HeaderWords(const QString &line)
{
    const QStringList parts = field(line.split(u','), 4).split(u'/');
    QStringList words;
    if (parts.size() < 2)
        return words;
    for (const QString &item : parts[1].split(u'|'))
        if (item.size() > 2 && item.startsWith(u'(') && item.endsWith(u')'))
            words << item.mid(1, item.size() - 2);
    return words;
}

QString LibraryFile(const QString &picLib, const QString &relative)
{
    QString path = relative;
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/') || (path.size() > 1 && path[1] == u':'))
        return {};
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString at = picLib;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part == QStringLiteral(".."))
            return {};
        if (part == QStringLiteral("."))
            continue;
        QDir d(at);
        const bool last = i == parts.size() - 1;
        QString found;
        if (QFileInfo(d.filePath(part)).exists()) {
            found = part;
        } else {
            for (const QString &e :
                 d.entryList({ part }, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
        }
        if (found.isEmpty())
            return {};
        at = d.filePath(found);
        if (!last && !QFileInfo(at).isDir())
            return {};
    }
    return QFileInfo(at).isFile() ? at : QString();
}

bool ResetMatches(QSqlDatabase db, qint64 folderNr, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update plupicinfo set skipflag = 0, picflag = 0, filename = ''"
                             " where filenr = ?"));
    q.addBindValue(folderNr);
    return q.exec() || fail(q, error);
}

namespace {

// "name1 like '%' || ? || '%'": the words are bound, never written into the statement.
const QString Contains = QStringLiteral(" and name1 like '%' || ? || '%'");

bool markHeader(const MatchRun &run, const QString &line, QString *error)
{
    QSqlQuery q(run.db);
    q.prepare(QStringLiteral("update plupicinfo set picflag = 1 where filenr = ? and picflag = 0")
              + Contains);
    for (const QString &word : HeaderWords(line)) {
        q.bindValue(0, run.folderNr);
        q.bindValue(1, word);
        if (!q.exec())
            return fail(q, error);
    }
    return true;
}

bool markExclusions(const MatchRun &run, const IndexEntry &e, QString *error)
{
    QSqlQuery q(run.db);
    q.prepare(QStringLiteral("update plupicinfo set skipflag = 0"
                             " where filenr = ? and picflag = 0 and skipflag = 1"));
    q.addBindValue(run.folderNr);
    if (!q.exec())
        return fail(q, error);
    QSqlQuery both(run.db);
    both.prepare(QStringLiteral("update plupicinfo set skipflag = 1"
                                " where filenr = ? and picflag = 0 and skipflag = 0")
                 + Contains + Contains);
    QSqlQuery follow(run.db);
    follow.prepare(QStringLiteral("update plupicinfo set skipflag = 1"
                                  " where filenr = ? and picflag = 0 and skipflag = 0")
                   + Contains);
    for (const QString &item : e.exclusions) {
        if (item.size() > 2 && item.startsWith(u'(') && item.endsWith(u')')) {
            both.bindValue(0, run.folderNr);
            both.bindValue(1, e.keyword);
            both.bindValue(2, item.mid(1, item.size() - 2));
            if (!both.exec())
                return fail(both, error);
        } else {
            follow.bindValue(0, run.folderNr);
            follow.bindValue(1, e.keyword + item);
            if (!follow.exec())
                return fail(follow, error);
        }
    }
    return true;
}

// The photo folder's file names by their lower-case form, read once per auto-match, so that a
// match finds its twins in other letter case without listing the folder again.
using FolderNames = QMultiHash<QString, QString>;

FolderNames folderNames(const QString &dir)
{
    FolderNames names;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        names.insert(name.toLower(), name);
    return names;
}

bool matchEntry(const MatchRun &run, const IndexEntry &e, const QString &picture,
                FolderNames &names, QString *error)
{
    if (!e.exclusions.isEmpty() && !markExclusions(run, e, error))
        return false;
    QString select = QStringLiteral("select id, plunr from plupicinfo where filenr = ?"
                                    " and picflag = 0")
            + (e.exclusions.isEmpty() ? QString() : QStringLiteral(" and skipflag = 0")) + Contains
            + (e.keyword2.isEmpty() ? QString() : Contains) + QStringLiteral(" order by id");
    QSqlQuery q(run.db);
    q.prepare(select);
    q.addBindValue(run.folderNr);
    q.addBindValue(e.keyword);
    if (!e.keyword2.isEmpty())
        q.addBindValue(e.keyword2);
    if (!q.exec())
        return fail(q, error);
    QList<std::pair<qint64, qint64>> rows;
    while (q.next())
        rows.append({ q.value(0).toLongLong(), q.value(1).toLongLong() });
    if (rows.isEmpty())
        return true;
    // The extension as the index writes it.
    const QString written = QString(e.picture).replace(u'\\', u'/');
    const qsizetype dot = written.lastIndexOf(u'.');
    const QString ext = dot > written.lastIndexOf(u'/') && dot >= 0 ? written.mid(dot) : QString();
    QSqlQuery u(run.db);
    u.prepare(QStringLiteral("update plupicinfo set picflag = 1, class1 = ?, class2 = ?,"
                             " filename = ? where id = ?"));
    for (const auto &[id, pluNr] : rows) {
        const QString name = QString::number(pluNr) + ext;
        u.bindValue(0, e.class1);
        u.bindValue(1, e.class2);
        u.bindValue(2, name);
        u.bindValue(3, id);
        if (!u.exec())
            return fail(u, error);
        // The same name in other letters would stand beside it as a second photo.
        const QString key = name.toLower();
        QDir dir(run.photoDir);
        for (const QString &twin : names.values(key))
            if (twin != name && dir.remove(twin))
                names.remove(key, twin);
        if (CopyPicture(picture, run.photoDir + name) && !names.contains(key, name))
            names.insert(key, name);
    }
    return true;
}

} // namespace

bool AutoMatch(const MatchRun &run, const QList<QByteArray> &pieces, QString *error)
{
    bool header = true;
    FolderNames names = folderNames(run.photoDir);
    for (const QByteArray &piece : pieces) {
        if (run.stop && run.stop())
            break;
        const QString line = IndexLine(piece);
        if (line.isEmpty())
            continue;
        if (header) {
            header = false;
            if (!markHeader(run, line, error))
                return false;
            continue;
        }
        const IndexEntry e = ParseIndexEntry(line);
        const QString picture = LibraryFile(run.picLib, e.picture);
        if (picture.isEmpty())
            continue;
        if (!matchEntry(run, e, picture, names, error))
            return false;
        if (run.lineDone)
            run.lineDone();
    }
    return true;
}

} // namespace smartpics
