#include "tools/imgforge/PictureConvert.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <cstdio>

namespace imgforge {

namespace {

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
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    order.setNumericMode(true);
    std::sort(names.begin(), names.end(), order);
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

} // namespace imgforge
