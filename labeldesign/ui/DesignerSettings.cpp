/*
 * Loads the designer's settings from one ini section and stores them again. Reading starts from a
 * default-constructed DesignerSettings, so a file that does not load or a key that is missing
 * leaves the defaults in force. Reading and writing spell every key separately, so a key renamed
 * in one must be renamed in the other or its value is lost between sessions.
 */
#include "labeldesign/ui/DesignerSettings.h"

#include "core/base/ProfileIni.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace labeldesign::ui {

namespace {

const QString kSection = QStringLiteral("Form.TFrmMain");

double readReal(const ProfileIni &ini, const QString &key, double def)
{
    bool ok = false;
    const double v = ini.readString(kSection, key, QString()).toDouble(&ok);
    return ok ? v : def;
}

// Grid steps: a zero step would hang the grid drawing, so it reads as the default.
double readStep(const ProfileIni &ini, const QString &key, double def)
{
    const double v = readReal(ini, key, def);
    return v > 0 ? v : def;
}

} // namespace

QString DesignerSettings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Korvane/KorvaneLabel.ini");
}

DesignerSettings DesignerSettings::read(const QString &path)
{
    DesignerSettings s;
    const ProfileIni ini(path);
    if (!ini.loaded())
        return s;
    s.Scale = readReal(ini, "Scale", s.Scale);
    s.ShowGrid = ini.readBool(kSection, "ShowGrid", s.ShowGrid);
    s.GridAlign = ini.readBool(kSection, "GridAlign", s.GridAlign);
    s.Grid1 = readStep(ini, "Grid1", s.Grid1);
    s.Grid2 = readStep(ini, "Grid2", s.Grid2);
    s.Grid3 = readStep(ini, "Grid3", s.Grid3);
    s.Grid4 = readStep(ini, "Grid4", s.Grid4);
    // Units is a code from 0 to 4; any other number becomes 0, so a stored 7 reads as 0.
    const int units = ini.readInteger(kSection, "Units", s.Units);
    s.Units = units >= 0 && units <= 4 ? units : 0;
    s.MemoFontName = ini.readString(kSection, "MemoFontName", s.MemoFontName);
    s.MemoFontSize = ini.readInteger(kSection, "MemoFontSize", s.MemoFontSize);
    s.UseObjectFont = ini.readBool(kSection, "UseObjectFont", s.UseObjectFont);
    s.GridLCD = ini.readBool(kSection, "GridLCD", s.GridLCD);
    s.EditAfterInsert = ini.readBool(kSection, "EditAfterInsert", s.EditAfterInsert);
    const QString recent = ini.readString(kSection, "RecentFiles", QString());
    if (!recent.isEmpty())
        s.RecentFiles = recent.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Entries go from the front, so the last eight stay: a list of ten loses its first two.
    while (s.RecentFiles.size() > 8)
        s.RecentFiles.removeFirst();
    // A stored place counts only with both sizes present; a missing Left or Top is then 0. A width
    // or height of 0 or less leaves Bounds empty.
    if (ini.hasKey(kSection, "Width") && ini.hasKey(kSection, "Height")) {
        const QRect r(ini.readInteger(kSection, "Left", 0), ini.readInteger(kSection, "Top", 0),
                      ini.readInteger(kSection, "Width", 0),
                      ini.readInteger(kSection, "Height", 0));
        if (r.width() > 0 && r.height() > 0)
            s.Bounds = r;
    }
    s.Maximized = ini.readBool(kSection, "Maximized", false);
    return s;
}

bool DesignerSettings::write(const QString &path) const
{
    // The folder may not exist on the first save, and a file cannot be created in a missing
    // folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ProfileIni ini(path);
    if (!ini.loaded())
        return false;
    // QString::number writes a decimal point whatever the locale, which is what readReal parses.
    // It keeps six significant digits: 0.1234567 is stored as 0.123457.
    ini.writeString(kSection, "Scale", QString::number(Scale));
    ini.writeBool(kSection, "ShowGrid", ShowGrid);
    ini.writeBool(kSection, "GridAlign", GridAlign);
    ini.writeString(kSection, "Grid1", QString::number(Grid1));
    ini.writeString(kSection, "Grid2", QString::number(Grid2));
    ini.writeString(kSection, "Grid3", QString::number(Grid3));
    ini.writeString(kSection, "Grid4", QString::number(Grid4));
    ini.writeInteger(kSection, "Units", Units);
    ini.writeString(kSection, "MemoFontName", MemoFontName);
    ini.writeInteger(kSection, "MemoFontSize", MemoFontSize);
    ini.writeBool(kSection, "UseObjectFont", UseObjectFont);
    ini.writeBool(kSection, "GridLCD", GridLCD);
    ini.writeBool(kSection, "EditAfterInsert", EditAfterInsert);
    ini.writeString(kSection, "RecentFiles", RecentFiles.join(QLatin1Char(',')));
    // An empty Bounds writes none of the four keys, so it never stores a zero size.
    if (!Bounds.isEmpty()) {
        ini.writeInteger(kSection, "Left", Bounds.left());
        ini.writeInteger(kSection, "Top", Bounds.top());
        ini.writeInteger(kSection, "Width", Bounds.width());
        ini.writeInteger(kSection, "Height", Bounds.height());
    }
    ini.writeBool(kSection, "Maximized", Maximized);
    return ini.save();
}

} // namespace labeldesign::ui
