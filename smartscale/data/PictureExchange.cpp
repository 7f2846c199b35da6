/*
 * Turns scale numbers into addresses, runs an upload over those addresses, and manages the
 * numbered picture files of a folder. SendToScales transfers nothing itself: the caller's put does
 * the upload, and a SendTexts value supplies the wording of log and summary. FindPhoto, PhotoNames
 * and RemovePngTwins locate files through FindFile, so they agree on how letter case is treated.
 * SetPhoto copies through CopyPicture before it lets RemovePhotos delete anything. No state is
 * kept between calls; the folder on disk is looked at afresh each time.
 */
#include "smartscale/data/PictureExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace smartscale::data {

// The query is prepared once and run again for each number. A part that is no integer is skipped,
// as is a number whose query fails, so "1, x,3" looks up 1 and 3. The result can thus be shorter
// than the list and cannot be matched to it by position.
QStringList ScaleAddresses(QSqlDatabase db, const QString &scaleNos)
{
    QStringList addresses;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select scaleip from scaleinfo where scaleno = ?")))
        return addresses;
    for (const QString &part : scaleNos.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int no = part.trimmed().toInt(&ok);
        if (!ok)
            continue;
        q.bindValue(0, no);
        if (q.exec() && q.next())
            addresses << q.value(0).toString().trimmed();
    }
    return addresses;
}

SendTexts AdvertisementTexts()
{
    // The values fill SendTexts by position, so their order must follow the order of its fields.
    return { QStringLiteral("下发 %1 张广告图片至：%2"),
             QStringLiteral("秤[%1]"),
             QStringLiteral("广告图片下发至：%1 成功!"),
             QStringLiteral("广告图片下发至：%1 失败[Err:%2]"),
             QStringLiteral("广告图片下发至：%1 失败[Err:%2]"),
             QStringLiteral("广告图片下发至：%1 失败[%2/%3]"),
             QStringLiteral("广告图片下发失败[%1/%2]") };
}

SendTexts ExchangePictureTexts()
{
    // The empty second text makes SendToScales leave out the line before the result. The leading
    // line feeds are in log texts only; in the summary the line breaks come from SendToScales.
    return { QStringLiteral("下发 %1 张图片至：%2"),
             QString(),
             QStringLiteral("图片下发至：%1 成功!"),
             QStringLiteral("图片下发至：%1 失败[Err:%2]"),
             QStringLiteral("\n图片下发至：%1 失败[Err:%2]"),
             QStringLiteral("图片下发至：%1 失败[%2/%3]"),
             QStringLiteral("\n图片下发失败[%1/%2]") };
}

SendTexts ExchangeModelTexts()
{
    return { QStringLiteral("下发 %1 个AI数据文件至：%2"),
             QString(),
             QStringLiteral("AI数据文件下发至：%1 成功!"),
             QStringLiteral("AI数据文件下发至：%1 失败[Err:%2]"),
             QStringLiteral("\nAI数据文件下发至：%1 失败[Err:%2]"),
             QStringLiteral("AI数据文件下发至：%1 失败[%2/%3]"),
             QStringLiteral("AI数据文件下发失败[%1/%2]") };
}

SendTexts PhotoTexts()
{
    return { QStringLiteral("下发 %1 张图片至：%2"),
             QString(),
             QStringLiteral("图片下发至：%1 成功!"),
             QStringLiteral("图片下发至：%1 失败[Err:%2]"),
             QStringLiteral("图片下发至：%1 失败[Err:%2]"),
             QStringLiteral("图片下发至：%1 失败[%2/%3]"),
             QStringLiteral("图片下发失败[%1/%2]") };
}

// `announced` appears only in the announcement, while results are judged against `files`. With
// files = 3, a put result of 3 is success, 2 is reported as [2/3], and 0 or a negative number is a
// failure shown with that number. One scale's failure does not end the loop. summary must not be
// null.
SendEnd SendToScales(const QStringList &addresses, int files, int announced,
                     const std::function<int(const QString &)> &put,
                     const std::function<bool()> &stopRequested,
                     const std::function<void(const QString &)> &log, const SendTexts &texts,
                     QString *summary, const std::function<QString()> &check)
{
    const auto say = [&](const QString &line) {
        if (log)
            log(line);
    };
    // The line feed goes before a line, and only if there is text already, so a summary that
    // arrives with content is continued on a new line.
    const auto add = [&](const QString &line) {
        if (!summary->isEmpty())
            *summary += u'\n';
        *summary += line;
    };
    for (const QString &address : addresses) {
        if (stopRequested && stopRequested())
            return SendEnd::Stopped;
        say(texts.announce.arg(announced).arg(address));
        if (!texts.scaleLine.isEmpty())
            add(texts.scaleLine.arg(address));
        // Asked anew for each scale, since the files can change while earlier scales are being
        // served.
        const QString refused = check ? check() : QString();
        if (!refused.isEmpty()) {
            add(texts.failed.arg(address).arg(-1));
            add(refused);
            say(texts.failedLog.arg(address).arg(-1));
            say(refused);
            continue;
        }
        const int r = put(address);
        // Tested before r < 1, so with files = 0 a result of 0 counts as success.
        if (r == files) {
            add(texts.done.arg(address));
            say(texts.done.arg(address));
        } else if (r < 1) {
            add(texts.failed.arg(address).arg(r));
            say(texts.failedLog.arg(address).arg(r));
        } else {
            add(texts.partial.arg(address).arg(r).arg(files));
            say(texts.partialLog.arg(r).arg(files));
        }
    }
    return stopRequested && stopRequested() ? SendEnd::Stopped : SendEnd::AllTried;
}

QString MissingFilesText(const QString &dir, const QStringList &names)
{
    QStringList missing;
    const QDir d(dir);
    for (const QString &name : names)
        if (!QFileInfo(d.filePath(name)).isFile())
            missing << name;
    return missing.isEmpty() ? QString()
                             : QStringLiteral("缺少图片文件：") + missing.join(QStringLiteral(","));
}

QString PicListFailedText()
{
    return QStringLiteral("图片列表文件生成失败，请在检查后重试！");
}

QString FolderNotStoredText()
{
    return QStringLiteral("当前记录已不存在，图片目录未能保存！");
}

QString FindFile(const QString &dir, const QString &name)
{
    if (dir.isEmpty() || name.isEmpty())
        return {};
    QDir d(dir);
    if (QFileInfo(d.filePath(name)).isFile())
        return name;
    // QDir's name filters ignore letter case unless asked not to.
    const QStringList hits = d.entryList({ name }, QDir::Files | QDir::Hidden);
    // entryList reads the name as a wildcard pattern, so a name with * or [ ] could match other
    // files; the comparison lets through only the same name in another case.
    for (const QString &hit : hits)
        if (hit.compare(name, Qt::CaseInsensitive) == 0)
            return hit;
    return {};
}

QString FindPhoto(const QString &dir, qint64 pluNr)
{
    const QString jpg = FindFile(dir, QString::number(pluNr) + QStringLiteral(".jpg"));
    return jpg.isEmpty() ? FindFile(dir, QString::number(pluNr) + QStringLiteral(".png")) : jpg;
}

QStringList PhotoNames(const QString &dir, const QList<qint64> &pluNrs)
{
    QStringList names;
    QDir d(dir);
    for (qint64 n : pluNrs) {
        for (const char *ext : { ".jpg", ".png" }) {
            const QString wanted = QString::number(n) + QLatin1String(ext);
            const QString found = FindFile(dir, wanted);
            if (found.isEmpty())
                continue;
            // A photo that cannot be renamed is left out of the list, because the name wanted
            // would not exist on the disk. For PLU 12, 12.JPG becomes 12.jpg here.
            if (found != wanted && !d.rename(found, wanted))
                continue;
            names << wanted;
        }
    }
    return names;
}

int RemovePngTwins(const QString &dir, const QList<qint64> &pluNrs)
{
    int removed = 0;
    QDir d(dir);
    for (qint64 n : pluNrs) {
        // The match ignores case, so 7.JPG is enough for 7.png to go.
        if (FindFile(dir, QString::number(n) + QStringLiteral(".jpg")).isEmpty())
            continue;
        const QString png = FindFile(dir, QString::number(n) + QStringLiteral(".png"));
        if (!png.isEmpty() && d.remove(png))
            ++removed;
    }
    return removed;
}

void RemovePhotos(const QString &dir, qint64 pluNr, const QString &keep)
{
    // An empty path would make QDir mean the current directory, and photos would be deleted there.
    if (dir.isEmpty())
        return;
    QDir d(dir);
    const QString base = QString::number(pluNr);
    for (const QString &name :
         d.entryList({ base + QStringLiteral(".jpg"), base + QStringLiteral(".png") },
                     QDir::Files | QDir::Hidden)) {
        const QString lower = name.toLower();
        // keep is compared with case: keeping 12.jpg still deletes a separate 12.JPG.
        if (name != keep
            && (lower == base + QStringLiteral(".jpg") || lower == base + QStringLiteral(".png")))
            d.remove(name);
    }
}

bool CopyPicture(const QString &source, const QString &target, bool synced)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (!from.isFile())
        return false;
    // Canonical paths resolve links, so a target that is a link to the source also counts as the
    // same file and is left alone.
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return true;
    // Copied beside the target first, so a failed copy keeps the old picture.
    const QString part = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a .part left by an interrupted run would block the
    // copy.
    QFile::remove(part);
    if (synced) {
        // QFile::copy writes the copy to the disk before it returns.
        if (!QFile::copy(source, part))
            return false;
    } else {
        // With the error code passed in, a failed copy is reported in ec instead of as an
        // exception; what it had written is then removed.
        std::error_code ec;
        std::filesystem::copy_file(QFile::encodeName(source).toStdString(),
                                   QFile::encodeName(part).toStdString(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            QFile::remove(part);
            return false;
        }
    }
    // QFile::rename does not replace an existing file, so the target has to go first.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool SyncFolder(const QString &dir)
{
    // syncfs takes a descriptor and flushes the whole file system that holds it, so any open
    // folder there will do.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::syncfs(fd) == 0;
    if (!ok && errno == ENOSYS) {
        ::sync(); // a kernel without syncfs: everything, then
        ok = true;
    }
    ::close(fd);
    return ok;
}

bool SetPhoto(const QString &dir, qint64 pluNr, const QString &picFile)
{
    // The suffix is what follows the last dot: a.b.PNG chosen for PLU 12 becomes 12.PNG.
    const QString suffix = QFileInfo(picFile).suffix();
    if (suffix.isEmpty())
        return false;
    const QString name = QString::number(pluNr) + u'.' + suffix;
    const QString target = QDir(dir).filePath(name);
    // The new photo first: a failed copy keeps every old one. The file chosen may be the photo
    // shown, which then is the target itself and stays.
    if (!CopyPicture(picFile, target))
        return false;
    RemovePhotos(dir, pluNr, name);
    return true;
}

QString WithSeparator(const QString &path)
{
    // Without this an empty path would become "/", the root folder. Blanks around any other path
    // are kept.
    if (path.trimmed().isEmpty())
        return {};
    QString p = path;
    p.replace(u'\\', u'/');
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

} // namespace smartscale::data
