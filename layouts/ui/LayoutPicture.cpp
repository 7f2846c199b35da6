/*
 * Decodes through QImageReader, judging a picture by its header's size before reading pixels.
 */
#include "layouts/ui/LayoutPicture.h"

#include <QImageReader>

namespace layouts::ui {

QImage loadStretched(const QString &path, const QSize &box)
{
    if (path.isEmpty() || box.isEmpty())
        return {};
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    const bool scaledDecode = reader.supportsOption(QImageIOHandler::ScaledSize);
    // Multiplied in 64 bits to avoid int overflow: 8000 x 4000 = 32,000,000 passes the budget of
    // 33,554,432, 8000 x 5000 does not.
    if (!scaledDecode && qint64(size.width()) * size.height() > WholeDecodeBudget)
        return {};
    if (scaledDecode)
        reader.setScaledSize(box);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != box)
        image = image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool isPicture(const QString &path)
{
    // Pixels stay unread, so a damaged file may pass.
    QImageReader reader(path);
    return reader.canRead() && reader.size().isValid();
}

} // namespace layouts::ui
