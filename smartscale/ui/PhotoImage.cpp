/*
 * Loads, renames and replaces product photos. The size is read before any pixels are decoded, so a
 * large picture is shrunk by the reader itself. The functions share no state and report failure
 * through a null image or an unchanged path.
 */
#include "smartscale/ui/PhotoImage.h"

#include "smartscale/data/PictureExchange.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace smartscale::ui {

QImage LoadFitted(const QString &path, QSize box)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // A 4000 x 3000 picture in a 400 x 400 box is decoded as 400 x 300.
    if (box.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    return reader.read();
}

QString FixExtension(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    const QByteArray format = QImageReader::imageFormat(path);
    QString other;
    if (suffix == QStringLiteral("png") && format == "jpeg")
        other = QStringLiteral(".JPG");
    else if (suffix == QStringLiteral("jpg") && format == "png")
        other = QStringLiteral(".PNG");
    if (other.isEmpty())
        return path;
    const QString name = info.completeBaseName() + other;
    const QString dir = info.absolutePath();
    if (!data::FindFile(dir, name).isEmpty())
        return path;
    const QString target = QDir(dir).filePath(name);
    // If the rename fails, the old path is returned, so the caller still has the name the file
    // bears.
    return QFile::rename(path, target) ? target : path;
}

QImage NoPicture()
{
    QImage image(105, 105, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::lightGray, 3));
    p.drawRect(4, 4, 96, 96);
    p.drawLine(4, 4, 100, 100);
    p.drawLine(100, 4, 4, 100);
    return image;
}

} // namespace smartscale::ui
