#pragma once
// The maintenance scripts of smart scales. Nothing here talks to a scale: each command is a
// shell script in kv_adb/ of the program folder that drives the Android debug bridge
// (kv_adb/adb_kv) against the scale's address, started in a terminal window where the user
// reads its progress, ending with a pause.
//
// Every address spliced into a script has passed NormalizeIPv4; every path and folder is
// single-quoted for the shell, so no typed text ever runs as a command.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace nettools::smart {

// "%d.%d.%d.%d" of a dotted address with four parts, each 0..254 after trimming; empty for
// anything else.
QString NormalizeIPv4(const QString &text);

// text as one single-quoted shell word ('it'\''s').
QString ShellQuote(const QString &text);

// Day of month, hour, minute, second (two digits each) and milliseconds (three): 11 digits.
QString Stamp(const QDateTime &time);

// A folder of the scale under /sdcard/ElectronicScale/.
struct ScaleFolder
{
    const char *name; // PLUPics, runtime, ADPics, logs, ResultPic
    const char *caption; // the display word of the command
};

// The lines between the connect and the disconnect of each command (ip already normalised).
QStringList InstallLines(const QString &ip, const QString &apk);
QStringList PullLines(const QString &ip, const ScaleFolder &folder, const QString &dest,
                      const QString &stamp);
QStringList PushLines(const QString &ip, const ScaleFolder &folder, const QString &source,
                      const QString &stamp);
QStringList ClearLines(const QString &ip, const ScaleFolder &folder, bool backup, bool reboot);
QStringList StartAppLines(const QString &ip);
QStringList ExitAppLines(const QString &ip);
QStringList RebootLines(const QString &ip);
QStringList SysInfoLines(const QString &ip);
// fullClean: the main program's uninstall also removes the old system app folders.
QStringList UninstallLines(const QString &ip, bool fullClean);

// A whole debug-bridge script: start lines, body, end lines (the system information script
// has two empty lines more before its end).
QStringList AdbScript(const QString &ip, const QStringList &body, bool sysInfo = false);

// The FTP client's private folder of one session: a fresh folder (owner only) under the
// temporary folder holding the client's site entry for the scale (filezilla/sitemanager.xml,
// owner read/write only), the password in it. The script gets the folder's name and removes it
// when the client closes, so the password is never on a command line nor in the script.
// Empty when the folder or the file cannot be made (nothing is left behind then).
QString WriteFtpSite(const QString &ip, const QString &user, const QString &password,
                     const QString &programFolder);
// The site entry itself (UTF-8 XML): site named after the address, port 2121, the program
// folder as the local side.
QByteArray FtpSiteXml(const QString &ip, const QString &user, const QString &password,
                      const QString &programFolder);

// The FTP client script: started with the private folder above as its one argument, it runs
// the client on the scale's site entry with that folder as the client's settings home, then
// removes the folder.
QStringList FtpScript(const QString &client, const QString &ip);

// Writes the lines (LF line ends) to path, executable and readable by the owner only,
// replacing an old file. False when the file cannot be created or written. The scripts are
// read by the user's shell and shown in the user's terminal: they are in the encoding of the
// user's locale, as are the file names in them.
[[nodiscard]] bool WriteScript(const QString &path, const QStringList &lines);

// text in the encoding of the user's locale (LC_CTYPE); UTF-8 where the locale names none
// (the C locale) or one the system cannot convert to. Characters it lacks become '?'.
QByteArray LocaleBytes(const QString &text);

// The outside programs the commands start, found where their packages put them (the PATH):
// the terminal the scripts run in (x-terminal-emulator, else xterm) and the FTP client
// (filezilla). Empty when not installed.
QString TerminalProgram();
QString FtpClientProgram();
// The Debian packages that bring them (scripts/deps.sh installs both).
inline const QString TerminalPackage = QStringLiteral("xterm");
inline const QString FtpClientPackage = QStringLiteral("filezilla");

} // namespace nettools::smart
