#pragma once
// One picture of a source folder turned into a picture of exactly the asked size in the
// asked format. The proportions are not kept: the picture is stretched over the whole target.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tools::imgforge {

enum class TargetFormat { Jpg = 0, Png = 1, Bmp = 2 };

enum class [[nodiscard]] ConvertResult{
    Ok,
    SourceMissing, // the file has gone since the list was filled
    Unreadable, // damaged, or its content does not match its extension
    Unwritable, // the target file could not be written (the old one, if any, is kept)
};

// ".JPG", ".PNG" or ".BMP": always upper case.
QString TargetExtension(TargetFormat format);

// The target folder, a slash and the entry with its extension replaced by the target's.
QString TargetPath(const QString &targetFolder, const QString &entry, TargetFormat format);

// Whether a file name is a picture the converter lists (.jpg, .png, .bmp in any letter case).
bool IsPictureName(const QString &fileName);

// The pictures of a folder, names only, sorted as a person reads them: 2.jpg before 10.jpg,
// letter case aside.
QStringList ListPictures(const QString &folder);

// Reads the source by its extension and writes it stretched to size in the target format.
// Pictures are drawn opaque (a transparent part on white); only a PNG turned into a PNG keeps
// its own transparency. converted, when given, receives the picture as it is written (also
// when writing fails).
ConvertResult ConvertPicture(const QString &source, const QString &target, TargetFormat format,
                             QSize size, QImage *converted = nullptr);

} // namespace tools::imgforge
