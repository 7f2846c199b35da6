#pragma once
// The settings Pushrun holds: section Timer of PushrunConfig.ini (read once at start, written by
// the settings dialog together with the held values) and the System keys of config.ini that the
// program reads and writes back.

#include <QString>
#include <QTime>

#include <array>

namespace autodownload::run {

inline constexpr int TimePointCount = 16;

struct PushrunSettings
{
    // Index 1..16; index 0 is not used.
    std::array<bool, TimePointCount + 1> selTime{};
    std::array<QTime, TimePointCount + 1> Time{};
    bool selTimeZhenDian = false;
    bool selTimeBanDian = false;
    int UserDataType = -1; // 0 common format, 1 import solution, 2 database view
    int UsrDataFmt = -1;
    int UsrDataSolution = -1;
    QString UsrDataSolutionName;
    QString UsrDataFileName1;
    int FileSource = -1; // 0 local file, else FTP
    QString FtpServerIp;
    int FtpPort = 21;
    QString FtpUserName;
    QString FtpPwd; // in clear only in memory
    QString FtpRemotePath;
    QString FtpFileName;

    PushrunSettings();

    // Reads section Timer; a missing file or key, or a value that does not read, takes the
    // default. A sealed FtpPwd is opened; a value that is not sealed (or does not open) is taken
    // as the password as it stands. Never writes the file.
    static PushrunSettings load(const QString &path);

    // Writes section Timer the way the settings dialog saves: every selTime flag, the Time of a
    // checked point only (an unchecked point keeps the time in the file), the hourly flags, the
    // data keys, then either UsrDataFileName1 (file source 0) or the six FTP keys with FtpPwd
    // sealed, then FileSource. False with *error when the file cannot be read or written; the
    // file is then unchanged.
    [[nodiscard]] bool save(const QString &path, QString *error = nullptr) const;
};

// The time text of the file: hours, minutes and seconds.
QString timeText(const QTime &t);
// A time that is missing or does not read gives 00:00.
QTime readTimeText(const QString &text);

// The System keys of config.ini that Pushrun reads and writes straight back at start, and the
// DB section when DBType is 2 (written back with the password's surrounding blanks cut).
struct PushrunSystem
{
    int UnitPriceDotNum = 2;
    int DBType = 1;
    bool ShowTransDialog = true;

    // Reads and writes back; false with *error when config.ini could not be written.
    static PushrunSystem loadAndWriteBack(const QString &configIni, QString *error = nullptr);
    // Writes ShowTransDialog of section System.
    [[nodiscard]] static bool saveShowTransDialog(const QString &configIni, bool on,
                                                  QString *error = nullptr);
};

} // namespace autodownload::run
