#pragma once
// The index of the label library, "Labels.lst": one group a line, each followed by its labels
// with one tab before the name; GBK, CR LF. The tree of the main window is built from it and
// written back after every change.

#include <QString>
#include <QStringList>

#include <vector>

namespace labeldesign::ui {

struct LibraryGroup
{
    QString name;
    QStringList labels;
    bool operator==(const LibraryGroup &) const = default;
};

// The groups of the file in its order; a missing file is an empty library. A name that cannot
// be a file name inside the library (a separator, a control character, "." or "..") is left out,
// with the labels of a group left out.
std::vector<LibraryGroup> readLabelList(const QString &path);
QByteArray labelListText(const std::vector<LibraryGroup> &groups);
// Replaces the file by a safe save; false with *error when it could not be written.
bool writeLabelList(const QString &path, const std::vector<LibraryGroup> &groups,
                    QString *error = nullptr);

} // namespace labeldesign::ui
