#include "tools/imgforge/PictureConvert.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <cstdio>

namespace tools::imgforge {

namespace {

// Name order as a person reads it: runs of digits by their value (2 before 10; of equal values
// the shorter run first), the rest without regard to letter case, the plain comparison last so
// that the order is total. Written out because QCollator's numeric mode is ignored in the C
// locale, which a program started without LANG runs in.
bool nameLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype si = i, sj = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            QStringView x = QStringView(a).sliced(si, i - si);
            QStringView y = QStringView(b).sliced(sj, j - sj);
            const qsizetype lx = x.size(), ly = y.size();
            while (x.size() > 1 && x.front() == u'0')
                x = x.sliced(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.sliced(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int c = x.compare(y); c != 0)
                return c < 0;
            if (lx != ly)
                return lx < ly;
            continue;
        }
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b;
}

const char *writerFormat(TargetFormat format)
{
    switch (format) {
    case TargetFormat::Png:
        return "png";
    case TargetFormat::Bmp:
        return "bmp";
    case TargetFormat::Jpg:
        break;
    }
    return "jpeg";
}

// The reader is chosen by the extension, never by the content: a PNG named .jpg is refused
// like a damaged file, so a wrongly named file is noticed instead of silently converted.
QByteArray readerFormat(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("jpg"))
        return "jpeg";
    if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp"))
        return suffix.toLatin1();
    return {};
}

// A transparent part of a picture is laid on white, the colour of the paper it stands for.
QImage opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    p.end();
    return flat;
}

} // namespace

QString TargetExtension(TargetFormat format)
{
    switch (format) {
    case TargetFormat::Png:
        return QStringLiteral(".PNG");
    case TargetFormat::Bmp:
        return QStringLiteral(".BMP");
    case TargetFormat::Jpg:
        break;
    }
    return QStringLiteral(".JPG");
}

QString TargetPath(const QString &targetFolder, const QString &entry, TargetFormat format)
{
    const qsizetype dot = entry.lastIndexOf(u'.');
    const QString base = dot > 0 ? entry.left(dot) : entry;
    return targetFolder + u'/' + base + TargetExtension(format);
}

bool IsPictureName(const QString &fileName)
{
    return !readerFormat(fileName).isEmpty();
}

QStringList ListPictures(const QString &folder)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QString &name : files) {
        if (IsPictureName(name))
            names << name;
    }
    std::sort(names.begin(), names.end(), nameLess);
    return names;
}

ConvertResult ConvertPicture(const QString &source, const QString &target, TargetFormat format,
                             QSize size, QImage *converted)
{
    if (!QFileInfo(source).isFile())
        return ConvertResult::SourceMissing;
    const QByteArray sourceFormat = readerFormat(source);
    QImageReader reader(source, sourceFormat);
    reader.setAutoDetectImageFormat(false);
    QImage image = sourceFormat.isEmpty() ? QImage() : reader.read();
    if (image.isNull())
        return ConvertResult::Unreadable;
    const bool keepAlpha = format == TargetFormat::Png && sourceFormat == "png";
    if (!keepAlpha)
        image = opaque(image);
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (converted)
        *converted = image;

    // Written beside the target and renamed over it: a full disk or a failing write leaves an
    // older file of that name whole, which matters when a folder is converted into itself.
    // Not synced to the disk one by one (QSaveFile would): for a folder of small pictures that
    // costs more than the conversion, and a crash loses only pictures made again by a rerun.
    QTemporaryFile file(QFileInfo(target).absolutePath() + QStringLiteral("/.imgforge-XXXXXX"));
    if (!file.open())
        return ConvertResult::Unwritable;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    QImageWriter writer(&file, writerFormat(format));
    if (!writer.write(image) || !file.flush() || file.error() != QFileDevice::NoError)
        return ConvertResult::Unwritable;
    file.close();
    if (::rename(QFile::encodeName(file.fileName()).constData(),
                 QFile::encodeName(target).constData())
        != 0)
        return ConvertResult::Unwritable;
    file.setAutoRemove(false);
    return ConvertResult::Ok;
}

} // namespace tools::imgforge
