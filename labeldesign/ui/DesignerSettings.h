#pragma once
// The label editor's stored designer settings: only the keys that act, in
// ~/.config/Korvane/KorvaneLabel.ini (section "Form.TFrmMain").

#include <QRect>
#include <QString>
#include <QStringList>

namespace labeldesign::ui {

struct DesignerSettings
{
    double Scale = 0.75;
    bool ShowGrid = true;
    bool GridAlign = true;
    double Grid1 = 0.1; // millimetres and centimetres
    double Grid2 = 0.1; // inches
    double Grid3 = 4; // pixels
    double Grid4 = 4; // dialog pages
    int Units = 0;
    QString MemoFontName = QStringLiteral("Arial");
    int MemoFontSize = 10;
    bool UseObjectFont = true;
    bool GridLCD = false;
    bool EditAfterInsert = false;
    QStringList RecentFiles;
    QRect Bounds; // empty: the window's design size and place
    bool Maximized = false;

    static QString defaultPath();
    // Missing or unreadable values keep their defaults.
    static DesignerSettings read(const QString &path);
    // False when the file could not be written.
    bool write(const QString &path) const;
};

} // namespace labeldesign::ui
