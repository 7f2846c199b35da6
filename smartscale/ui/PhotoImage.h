#pragma once
// Product photos on screen: decoded at the size they are shown at, so a huge or broken file
// costs no more than a small one, and a photo whose content is of the other format than its
// name says gets the other extension when that name is free.

#include <QImage>
#include <QSize>
#include <QString>

namespace smartscale::ui {

// The picture at path decoded to fit box (aspect kept; smaller pictures as they are), the
// format read from the content. A null image when the file does not load.
QImage LoadFitted(const QString &path, QSize box);
// A ".png" file holding a JPEG picture is renamed to ".JPG", a ".jpg" file holding a PNG
// picture to ".PNG", when no file of that name (in any letter case) is there. Returns the path
// the photo has now.
QString FixExtension(const QString &path);
// The picture that stands for a missing photo.
QImage NoPicture();

} // namespace smartscale::ui
