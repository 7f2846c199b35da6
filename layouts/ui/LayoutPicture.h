#pragma once
// Pictures of layouts shown in small boxes. A picture is decoded at the size of its box where
// the format allows it (JPEG), so a camera-sized file costs little; a format that decodes only
// whole is refused above a pixel budget instead of holding the window for seconds.

#include <QImage>
#include <QSize>
#include <QString>

namespace layouts::ui {

// Pixels a whole decode may take (about 128 MB as 32-bit colour).
constexpr qint64 WholeDecodeBudget = 32LL * 1024 * 1024;

// The picture stretched to box; a null image when the file is missing, does not decode or is
// too large to decode whole.
QImage loadStretched(const QString &path, const QSize &box);

// Whether the file decodes as a picture (its header names a size and a format we read).
bool isPicture(const QString &path);

} // namespace layouts::ui
