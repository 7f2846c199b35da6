#pragma once
// Wedgeline's one setting: the serial device the scale is on, in section Wedgeline of
// config.ini beside the program (key SerialPort). The default, /dev/ttyS3, is the fourth
// serial port, the one the scales' tills have always used (COM4).

#include <QString>

namespace tools::wedgeline {

inline const QString DefaultSerialPort = QStringLiteral("/dev/ttyS3");

// Reads the device and writes the key back when it was missing, so that a fresh installation
// shows where to change it. errorString, when given, receives why the file was not written.
QString ReadSerialPort(const QString &iniPath, QString *errorString = nullptr);

} // namespace tools::wedgeline
