#include "smartscale/data/PhotoStore.h"

#include "smartscale/data/PictureExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace smartscale::data {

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

namespace {

// What one name in a folder is, as its listing tells it (links resolved on demand).
enum class Kind : unsigned char { Unknown, File, Dir, Link, Other };

Kind kindOf(const struct stat &st)
{
    if (S_ISREG(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Dir;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    return Kind::Other;
}

QString joined(const QString &dir, const QString &name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// The picture library as one run sees it: its real place resolved once, each folder listed once
// when a path first passes through it. A picture path then costs look-ups in memory; only a
// symbolic link on the way is resolved, to keep what it points at inside the library.
class PictureLibrary
{
public:
    explicit PictureLibrary(const QString &picLib)
        : m_lib(picLib),
          m_root(QFileInfo(picLib).canonicalFilePath())
    {
    }

    // The file the relative path names, or empty (see LibraryFile).
    QString file(const QString &relative)
    {
        if (m_root.isEmpty())
            return {};
        QString path = relative;
        path.replace(u'\\', u'/');
        if (path.isEmpty() || path.startsWith(u'/') || (path.size() > 1 && path[1] == u':'))
            return {};
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return {};
        QString at = m_lib;
        bool viaLink = false;
        Kind kind = Kind::Dir;
        for (const QString &part : parts) {
            if (part == QStringLiteral(".."))
                return {};
            if (part == QStringLiteral("."))
                continue;
            if (kind != Kind::Dir)
                return {};
            Folder &folder = listing(at);
            const Entry *found = nullptr;
            const auto exact = folder.byName.find(part);
            if (exact != folder.byName.end() && exists(at, *exact))
                found = &*exact;
            if (!found)
                for (Entry *e : folder.byFold.values(part.toCaseFolded()))
                    if (exists(at, *e) && (!found || e->name < found->name))
                        found = e;
            if (!found)
                return {};
            viaLink = viaLink || found->link;
            kind = found->kind;
            at = joined(at, found->name);
        }
        if (kind != Kind::File)
            return {};
        // A symbolic link may point anywhere: only a file that really lies in the library counts.
        if (viaLink && !QFileInfo(at).canonicalFilePath().startsWith(m_root + u'/'))
            return {};
        return at;
    }

private:
    struct Entry
    {
        QString name;
        bool link = false;
        mutable Kind kind = Kind::Unknown; // of what a link points at, once asked
        mutable bool resolved = false;
    };
    struct Folder
    {
        QHash<QString, Entry> byName;
        QMultiHash<QString, Entry *> byFold; // by case-folded name
    };

    Folder &listing(const QString &dir)
    {
        const auto it = m_folders.find(dir);
        if (it != m_folders.end())
            return *it;
        Folder &folder = m_folders[dir];
        const QByteArray encoded = QFile::encodeName(dir);
        if (DIR *d = ::opendir(encoded.constData())) {
            while (const dirent *de = ::readdir(d)) {
                if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0)
                    continue;
                Entry e;
                e.name = QFile::decodeName(de->d_name);
                switch (de->d_type) {
                case DT_REG:
                    e.kind = Kind::File;
                    break;
                case DT_DIR:
                    e.kind = Kind::Dir;
                    break;
                case DT_LNK:
                    e.link = true;
                    break;
                case DT_UNKNOWN: {
                    struct stat st;
                    if (::fstatat(::dirfd(d), de->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                        e.kind = kindOf(st);
                        e.link = e.kind == Kind::Link;
                    }
                    break;
                }
                default:
                    e.kind = Kind::Other;
                }
                if (e.link)
                    e.kind = Kind::Unknown;
                e.resolved = !e.link;
                const QString name = e.name;
                folder.byName.insert(name, std::move(e));
            }
            ::closedir(d);
        }
        for (Entry &e : folder.byName)
            folder.byFold.insert(e.name.toCaseFolded(), &e);
        return folder;
    }

    // Whether the name stands for something (a link: whether it points at something).
    static bool exists(const QString &dir, const Entry &entry)
    {
        if (!entry.resolved) {
            struct stat st;
            entry.kind = ::stat(QFile::encodeName(joined(dir, entry.name)).constData(), &st) == 0
                    ? kindOf(st)
                    : Kind::Unknown;
            entry.resolved = true;
        }
        return entry.kind == Kind::File || entry.kind == Kind::Dir;
    }

    QString m_lib;
    QString m_root;
    QHash<QString, Folder> m_folders;
};

} // namespace

QString LibraryFile(const QString &picLib, const QString &relative)
{
    return PictureLibrary(picLib).file(relative);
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

std::u32string codePoints(const QString &s)
{
    std::u32string out;
    out.reserve(std::size_t(s.size()));
    for (const uint c : s.toUcs4())
        out.push_back(static_cast<char32_t>(c));
    return out;
}

// Whether segment seg stands in name at position at (the caller makes sure it fits).
bool segmentAt(const QList<NameWord::Unit> &seg, std::u32string_view name, std::size_t at)
{
    for (qsizetype i = 0; i < seg.size(); ++i)
        if (!seg[i].any && seg[i].c != name[at + std::size_t(i)])
            return false;
    return true;
}

} // namespace

NameWord::NameWord(const QString &word)
{
    const std::u32string pattern = U"%" + codePoints(word) + U"%";
    m_segments.emplace_back();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (c == U'%')
            m_segments.emplace_back();
        else if (c == U'_')
            m_segments.last().append(Unit{ 0, true });
        else if (c == U'\\' && i + 1 < pattern.size())
            m_segments.last().append(Unit{ pattern[++i], false });
        else
            m_segments.last().append(Unit{ c, false });
    }
}

bool NameWord::foundIn(const QString &name) const
{
    return foundIn(codePoints(name));
}

bool NameWord::foundIn(std::u32string_view name) const
{
    // Every piece has a fixed length, so the first piece holds the start, the last the end,
    // and each piece between is best taken at its leftmost place after the one before.
    const auto size = [](const QList<Unit> &seg) { return std::size_t(seg.size()); };
    const QList<Unit> &first = m_segments.first();
    if (m_segments.size() == 1)
        return name.size() == size(first) && segmentAt(first, name, 0);
    const QList<Unit> &last = m_segments.last();
    if (name.size() < size(first) + size(last) || !segmentAt(first, name, 0)
        || !segmentAt(last, name, name.size() - size(last)))
        return false;
    std::size_t at = size(first);
    const std::size_t end = name.size() - size(last);
    for (qsizetype s = 1; s + 1 < m_segments.size(); ++s) {
        const QList<Unit> &seg = m_segments[s];
        while (at + size(seg) <= end && !segmentAt(seg, name, at))
            ++at;
        if (at + size(seg) > end)
            return false;
        at += size(seg);
    }
    return true;
}

namespace {

// The folder's PLUs as the auto-match sees them, read once and kept in id order; the marks are
// worked in memory and written back together at the end.
struct FolderRow
{
    qint64 id = 0;
    qint64 pluNr = 0;
    std::u32string name;
    int picFlag = 0;
    int skipFlag = 0;
    bool matched = false;
    QString class1, class2, fileName;
};

class FolderPlus
{
public:
    bool read(QSqlDatabase db, qint64 folderNr, QString *error)
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select id, plunr, name1 from plupicinfo"
                                 " where filenr = ? order by id"));
        q.addBindValue(folderNr);
        if (!q.exec())
            return fail(q, error);
        while (q.next()) {
            FolderRow r;
            r.id = q.value(0).toLongLong();
            r.pluNr = q.value(1).toLongLong();
            r.name = codePoints(q.value(2).toString());
            // Every run starts from the reset: the stored marks are not read. They stay in the
            // table until the new ones replace them together.
            const int at = static_cast<int>(m_rows.size());
            m_all.push_back(at);
            for (std::size_t i = 0; i < r.name.size(); ++i) {
                addGram(unigram(r.name[i]), at);
                if (i + 1 < r.name.size())
                    addGram(bigram(r.name[i], r.name[i + 1]), at);
            }
            m_rows.push_back(std::move(r));
        }
        return true;
    }

    FolderRow &row(int at) { return m_rows[std::size_t(at)]; }

    // The open rows (PicFlag 0) whose name holds every word, in id order; with clearOnly only
    // those with SkipFlag 0.
    std::vector<int> open(const std::vector<const NameWord *> &words, bool clearOnly)
    {
        std::vector<int> *list = shortestList(words);
        std::vector<int> out;
        if (!list)
            return out;
        // A row once done is never open again: it leaves the list that finds it done.
        std::erase_if(*list, [this](int at) { return row(at).picFlag != 0; });
        for (const int at : *list) {
            const FolderRow &r = row(at);
            if (clearOnly && r.skipFlag != 0)
                continue;
            if (std::all_of(words.begin(), words.end(),
                            [&r](const NameWord *w) { return w->foundIn(r.name); }))
                out.push_back(at);
        }
        return out;
    }

    // The open rows excluded for an earlier entry take part again.
    void clearSkips()
    {
        for (const int at : m_skipped) {
            FolderRow &r = row(at);
            if (r.picFlag == 0 && r.skipFlag == 1)
                r.skipFlag = 0;
        }
        m_skipped.clear();
    }

    void skip(int at)
    {
        row(at).skipFlag = 1;
        m_skipped.push_back(at);
    }

    // Every row whose marks, photo or classes differ from the reset, in one statement.
    bool write(QSqlDatabase db, qint64 folderNr, QString *error) const
    {
        QJsonArray changed;
        for (const FolderRow &r : m_rows) {
            if (!r.matched && r.picFlag == 0 && r.skipFlag == 0)
                continue;
            QJsonObject o{ { QStringLiteral("id"), r.id },
                           { QStringLiteral("p"), r.picFlag },
                           { QStringLiteral("s"), r.skipFlag } };
            if (r.matched) {
                o.insert(QStringLiteral("f"), r.fileName);
                o.insert(QStringLiteral("c1"), r.class1);
                o.insert(QStringLiteral("c2"), r.class2);
            }
            changed.append(o);
        }
        if (changed.isEmpty())
            return true;
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
                "update plupicinfo as t set picflag = v.p, skipflag = v.s,"
                " filename = coalesce(v.f, t.filename), class1 = coalesce(v.c1, t.class1),"
                " class2 = coalesce(v.c2, t.class2)"
                " from json_to_recordset(cast(? as json))"
                " as v(id integer, p integer, s integer, f text, c1 text, c2 text)"
                " where t.id = v.id and t.filenr = ?"));
        q.addBindValue(QString::fromUtf8(QJsonDocument(changed).toJson(QJsonDocument::Compact)));
        q.addBindValue(folderNr);
        return q.exec() || fail(q, error);
    }

private:
    static quint64 unigram(char32_t a) { return (quint64(0xffffffffu) << 32) | a; }
    static quint64 bigram(char32_t a, char32_t b) { return (quint64(a) << 32) | b; }

    void addGram(quint64 key, int at)
    {
        std::vector<int> &list = m_grams[key];
        if (list.empty() || list.back() != at)
            list.push_back(at);
    }

    // Every row whose name fits holds each character pair (or lone character) that the words
    // spell out without a wildcard, so the shortest list of those holds all the candidates.
    // No such characters: all rows. Null when a needed one occurs in no name.
    std::vector<int> *shortestList(const std::vector<const NameWord *> &words)
    {
        std::vector<int> *best = &m_all;
        bool fromGrams = false;
        const auto consider = [&](quint64 key) {
            const auto it = m_grams.find(key);
            if (it == m_grams.end())
                return false;
            if (!fromGrams || it->second.size() < best->size()) {
                best = &it->second;
                fromGrams = true;
            }
            return true;
        };
        for (const NameWord *w : words)
            for (const QList<NameWord::Unit> &seg : w->segments())
                for (qsizetype i = 0; i < seg.size(); ++i) {
                    if (seg[i].any)
                        continue;
                    const bool pairs = i + 1 < seg.size() && !seg[i + 1].any;
                    const bool alone = (i == 0 || seg[i - 1].any) && !pairs;
                    if (pairs && !consider(bigram(seg[i].c, seg[i + 1].c)))
                        return nullptr;
                    if (alone && !consider(unigram(seg[i].c)))
                        return nullptr;
                }
        return best;
    }

    std::vector<FolderRow> m_rows;
    std::vector<int> m_all;
    std::vector<int> m_skipped; // rows that may hold SkipFlag 1 while open
    std::unordered_map<quint64, std::vector<int>> m_grams;
};

void markHeader(FolderPlus &plus, const QString &line)
{
    for (const QString &word : HeaderWords(line)) {
        const NameWord w(word);
        for (const int at : plus.open({ &w }, false))
            plus.row(at).picFlag = 1;
    }
}

void markExclusions(FolderPlus &plus, const IndexEntry &e, const NameWord &keyword)
{
    plus.clearSkips();
    for (const QString &item : e.exclusions) {
        std::vector<int> rows;
        if (item.size() > 2 && item.startsWith(u'(') && item.endsWith(u')')) {
            const NameWord word(item.mid(1, item.size() - 2));
            rows = plus.open({ &keyword, &word }, true);
        } else {
            const NameWord follow(e.keyword + item);
            rows = plus.open({ &follow }, true);
        }
        for (const int at : rows)
            plus.skip(at);
    }
}

// Why a photo could not be written, for the user.
QString writeFailure(int err)
{
    switch (err) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EFBIG:
        return QStringLiteral("文件超出允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘为只读");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case EISDIR:
        return QStringLiteral("同名文件夹占用了文件名");
    default:
        return QStringLiteral("系统错误 %1").arg(err);
    }
}

// Whether a name is a work name this match gives a photo while it is copied (".<PLU>[.ext].part").
bool isWorkName(const QString &name)
{
    if (!name.startsWith(u'.') || !name.endsWith(QStringLiteral(".part")))
        return false;
    qsizetype i = 1;
    if (i < name.size() && name[i] == u'-')
        ++i;
    const qsizetype digits = i;
    while (i < name.size() && name[i].isDigit() && name[i].unicode() < 0x80)
        ++i;
    return i > digits && i < name.size() && name[i] == u'.';
}

// The photo folder's file names by their lower-case form, read once per auto-match, so that a
// match finds its twins in other letter case without listing the folder again. Work files that
// a run ended by a kill left behind go on the way.
using FolderNames = QMultiHash<QString, QString>;

FolderNames folderNames(const QString &dir)
{
    FolderNames names;
    QDir d(dir);
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden)) {
        if (isWorkName(name))
            d.remove(name);
        else
            names.insert(name.toLower(), name);
    }
    return names;
}

// Copies the rest of in to out through a buffer. errno on failure, else 0.
int copyThrough(int in, int out)
{
    char buf[1 << 16];
    for (;;) {
        const ssize_t r = ::read(in, buf, sizeof buf);
        if (r == 0)
            return 0;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t at = 0; at < r;) {
            const ssize_t w = ::write(out, buf + at, std::size_t(r - at));
            if (w < 0 && errno != EINTR)
                return errno;
            if (w > 0)
                at += w;
        }
    }
}

// Copies source to the new file target, left open in *opened for its sync. errno on failure
// (nothing left open), else 0.
int copyOut(const QString &source, const QString &target, int *opened)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    const int out = ::open(QFile::encodeName(target).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    int err = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            err = copyThrough(in, out); // a file system that cannot copy in the kernel
        else
            err = errno;
        break;
    }
    ::close(in);
    if (err)
        ::close(out);
    else
        *opened = out;
    return err;
}

// Puts what was written to a folder on the disk. errno on failure, else 0.
int syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// The photos of one run: each library picture is first copied beside its place under a work
// name, and the photos are put in place only when every copy succeeded, just before the marks
// that name them are stored. A failed copy (a full disk) leaves every old photo as it was.
class StagedPhotos
{
public:
    explicit StagedPhotos(const QString &dir) : m_dir(dir), m_names(folderNames(dir)) { }
    ~StagedPhotos()
    {
        for (const auto &[name, fd] : m_open)
            ::close(fd);
        for (const auto &[name, work] : m_staged.asKeyValueRange())
            QFile::remove(work);
    }
    StagedPhotos(const StagedPhotos &) = delete;
    StagedPhotos &operator=(const StagedPhotos &) = delete;

    // Copies the picture under the work name of photo `name`; false with *error when it failed.
    bool stage(const QString &picture, const QString &name, QString *error)
    {
        const QString work = m_dir + QStringLiteral(".") + name + QStringLiteral(".part");
        int fd = -1;
        if (const int err = copyOut(picture, work, &fd)) {
            QFile::remove(work);
            *error = QStringLiteral("图片 %1 未能写入图片存放目录：%2。")
                             .arg(name, writeFailure(err));
            return false;
        }
        m_staged.insert(name, work);
        m_open.emplace_back(name, fd);
        return m_open.size() < OpenPhotos || settle(error);
    }

    // Puts every staged photo on the disk and in place (a photo of the same name in other letters
    // goes), then the folder. False with *error when that failed.
    bool place(QString *error)
    {
        if (!settle(error))
            return false;
        if (!m_staged.isEmpty())
            if (const int err = syncFolder(m_dir)) {
                *error = QStringLiteral("图片存放目录未能写入磁盘：%1。").arg(writeFailure(err));
                return false;
            }
        QDir dir(m_dir);
        for (const auto &[name, work] : m_staged.asKeyValueRange()) {
            for (const QString &twin : m_names.values(name.toLower()))
                if (twin != name)
                    dir.remove(twin);
            if (std::rename(QFile::encodeName(work).constData(),
                            QFile::encodeName(m_dir + name).constData())
                != 0) {
                *error = QStringLiteral("图片 %1 未能写入图片存放目录：%2。")
                                 .arg(name, writeFailure(errno));
                return false;
            }
        }
        const bool any = !m_staged.isEmpty();
        m_staged.clear();
        if (any)
            if (const int err = syncFolder(m_dir)) {
                *error = QStringLiteral("图片存放目录未能写入磁盘：%1。").arg(writeFailure(err));
                return false;
            }
        return true;
    }

private:
    // Only the photos written and their folder are synced. The data of the photos copied so far
    // is sent to the disk together and waited for; their sizes and blocks reach the disk with
    // the folder's fsync, which commits the file system's journal once for all of them. (An
    // fsync per photo costs a flush of the disk's cache per photo: 25 times a plain copy.)
    bool settle(QString *error)
    {
        for (const auto &[name, fd] : m_open)
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        int failed = 0;
        QString failedName;
        for (const auto &[name, fd] : m_open) {
            int err = ::sync_file_range(fd, 0, 0,
                                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                                | SYNC_FILE_RANGE_WAIT_AFTER)
                            == 0
                    ? 0
                    : errno;
            if (::close(fd) != 0 && !err)
                err = errno;
            if (err && !failed) {
                failed = err;
                failedName = name;
            }
        }
        m_open.clear();
        if (failed)
            *error = QStringLiteral("图片 %1 未能写入磁盘：%2。")
                             .arg(failedName, writeFailure(failed));
        return !failed;
    }

    static constexpr std::size_t OpenPhotos = 256; // copies left open until their data is synced
    std::vector<std::pair<QString, int>> m_open;
    QString m_dir;
    FolderNames m_names;
    QHash<QString, QString> m_staged; // photo name -> work file
};

bool matchEntry(FolderPlus &plus, const IndexEntry &e, const QString &picture, StagedPhotos &photos,
                QString *error)
{
    const NameWord keyword(e.keyword);
    if (!e.exclusions.isEmpty())
        markExclusions(plus, e, keyword);
    const NameWord keyword2(e.keyword2);
    std::vector<const NameWord *> words{ &keyword };
    if (!e.keyword2.isEmpty())
        words.push_back(&keyword2);
    const std::vector<int> rows = plus.open(words, !e.exclusions.isEmpty());
    // The extension as the index writes it.
    const QString written = QString(e.picture).replace(u'\\', u'/');
    const qsizetype dot = written.lastIndexOf(u'.');
    const QString ext = dot > written.lastIndexOf(u'/') && dot >= 0 ? written.mid(dot) : QString();
    for (const int at : rows) {
        FolderRow &r = plus.row(at);
        const QString name = QString::number(r.pluNr) + ext;
        // Marked only once its photo is copied.
        if (!photos.stage(picture, name, error))
            return false;
        r.picFlag = 1;
        r.matched = true;
        r.class1 = e.class1;
        r.class2 = e.class2;
        r.fileName = name;
    }
    return true;
}

} // namespace

bool AutoMatch(const MatchRun &run, const QList<QByteArray> &pieces, QString *error)
{
    QString why;
    const auto failed = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    FolderPlus plus;
    if (!plus.read(run.db, run.folderNr, error))
        return false;
    bool header = true;
    StagedPhotos photos(run.photoDir);
    PictureLibrary library(run.picLib);
    for (const QByteArray &piece : pieces) {
        if (run.stop && run.stop())
            break;
        const QString line = IndexLine(piece);
        if (line.isEmpty())
            continue;
        if (header) {
            header = false;
            markHeader(plus, line);
            continue;
        }
        const IndexEntry e = ParseIndexEntry(line);
        const QString picture = library.file(e.picture);
        if (picture.isEmpty())
            continue;
        // A picture that cannot be copied ends the run: nothing of it is stored.
        if (!matchEntry(plus, e, picture, photos, &why))
            return failed(why);
        if (run.lineDone)
            run.lineDone();
    }
    // The photos go in place and to the disk first, then the marks that name them replace the
    // old marks in one transaction: until it commits, the old marks stand.
    if (!photos.place(&why))
        return failed(why);
    QSqlDatabase db = run.db;
    if (!db.transaction())
        return failed(db.lastError().text());
    if (!ResetMatches(db, run.folderNr, error) || !plus.write(db, run.folderNr, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        const QString text = db.lastError().text();
        db.rollback();
        return failed(text);
    }
    return true;
}

} // namespace smartscale::data
