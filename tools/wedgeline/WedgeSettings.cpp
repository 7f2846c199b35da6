/*
 * Gets the serial device from the settings file, with DefaultSerialPort as the fallback, and
 * writes the chosen value back.
 */
#include "tools/wedgeline/WedgeSettings.h"

#include "core/base/ProfileIni.h"

namespace tools::wedgeline {

QString ReadSerialPort(const QString &iniPath, QString *errorString)
{
    ProfileIni ini(iniPath);
    QString port = ini.readString(QStringLiteral("Wedgeline"), QStringLiteral("SerialPort"),
                                  DefaultSerialPort);
    // A key that is present but empty counts as missing, and the write below fills it in.
    if (port.isEmpty())
        port = DefaultSerialPort;
    ini.writeString(QStringLiteral("Wedgeline"), QStringLiteral("SerialPort"), port);
    if (ini.isModified() && !ini.save() && errorString)
        *errorString = ini.errorString();
    return port;
}

} // namespace tools::wedgeline
