/*
 * Moves Pushrun's settings between memory and two INI files. load() fills a PushrunSettings from
 * section Timer, and save() puts the values back under the same key names; PushrunSystem does the
 * like for a few keys of config.ini. Writes gather in a ProfileIni object and go to disk with its
 * save(), so a return before that leaves the file as it was. SecretStore seals the FTP password on
 * the way out and opens it on the way in.
 */
#include "autodownload/run/PushrunSettings.h"

#include "core/base/DbSection.h"
#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"

namespace autodownload::run {

namespace {

const QString Timer = QStringLiteral("Timer");

// Builds the numbered key names: "selTime" and 3 give "selTime3".
QString key(const char *name, int n)
{
    return QLatin1String(name) + QString::number(n);
}

} // namespace

PushrunSettings::PushrunSettings()
{
    // A default QTime is invalid, so each time point starts at a real midnight instead.
    Time.fill(QTime(0, 0));
}

QString timeText(const QTime &t)
{
    return (t.isValid() ? t : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
}

// Tries the formats in turn and takes the first that fits the whole text: "7:05" fails with
// seconds and then reads as 07:05. Midnight doubles as the answer for unreadable text, so the
// caller cannot tell the two apart.
QTime readTimeText(const QString &text)
{
    const QString s = text.trimmed();
    for (const char *fmt : { "H:mm:ss", "H:mm", "HH:mm:ss", "HH:mm" }) {
        const QTime t = QTime::fromString(s, QLatin1String(fmt));
        if (t.isValid())
            return t;
    }
    return QTime(0, 0);
}

PushrunSettings PushrunSettings::load(const QString &path)
{
    const ProfileIni ini(path);
    PushrunSettings s;
    for (int n = 1; n <= TimePointCount; ++n) {
        s.selTime[std::size_t(n)] = ini.readBool(Timer, key("selTime", n), false);
        s.Time[std::size_t(n)] = readTimeText(ini.readString(Timer, key("Time", n), QString()));
    }
    s.selTimeZhenDian = ini.readBool(Timer, QStringLiteral("selTimeZhenDian"), false);
    s.selTimeBanDian = ini.readBool(Timer, QStringLiteral("selTimeBanDian"), false);
    s.UserDataType = ini.readInteger(Timer, QStringLiteral("UserDataType"), -1);
    s.UsrDataFmt = ini.readInteger(Timer, QStringLiteral("UsrDataFmt"), -1);
    s.UsrDataSolution = ini.readInteger(Timer, QStringLiteral("UsrDataSolution"), -1);
    s.UsrDataSolutionName = ini.readString(Timer, QStringLiteral("UsrDataSolutionName"), {});
    // A name without a chosen scheme has no meaning, so it is dropped; save() applies the same
    // rule.
    if (s.UsrDataSolution < 0)
        s.UsrDataSolutionName.clear();
    s.UsrDataFileName1 = ini.readString(Timer, QStringLiteral("UsrDataFileName1"), {});
    s.FileSource = ini.readInteger(Timer, QStringLiteral("FileSource"), -1);
    s.FtpServerIp = ini.readString(Timer, QStringLiteral("FtpServerIp"), {});
    s.FtpPort = ini.readInteger(Timer, QStringLiteral("FtpPort"), 21);
    s.FtpUserName = ini.readString(Timer, QStringLiteral("FtpUserName"), {});
    // A password typed into the file by hand, or one sealed under another user's key, is taken
    // as it stands; the next save seals it.
    const QString pwd = ini.readString(Timer, QStringLiteral("FtpPwd"), {});
    bool opened = true;
    const QString revealed = SecretStore::reveal(pwd, &opened);
    // When opening fails, the text from the file is used, not what reveal() returned.
    s.FtpPwd = opened ? revealed : pwd;
    s.FtpRemotePath = ini.readString(Timer, QStringLiteral("FtpRemotePath"), {});
    s.FtpFileName = ini.readString(Timer, QStringLiteral("FtpFileName"), {});
    return s;
}

bool PushrunSettings::save(const QString &path, QString *error) const
{
    ProfileIni ini(path);
    // Asked before the first write: saving over a file that could not be read would replace its
    // contents with just the keys written here.
    if (!ini.loaded()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    for (int n = 1; n <= TimePointCount; ++n) {
        ini.writeBool(Timer, key("selTime", n), selTime[std::size_t(n)]);
        if (selTime[std::size_t(n)])
            ini.writeString(Timer, key("Time", n), timeText(Time[std::size_t(n)]));
    }
    ini.writeBool(Timer, QStringLiteral("selTimeZhenDian"), selTimeZhenDian);
    ini.writeBool(Timer, QStringLiteral("selTimeBanDian"), selTimeBanDian);
    ini.writeInteger(Timer, QStringLiteral("UserDataType"), UserDataType);
    ini.writeInteger(Timer, QStringLiteral("UsrDataFmt"), UsrDataFmt);
    ini.writeInteger(Timer, QStringLiteral("UsrDataSolution"), UsrDataSolution);
    ini.writeString(Timer, QStringLiteral("UsrDataSolutionName"),
                    UsrDataSolution >= 0 ? UsrDataSolutionName : QString());
    // Just the keys of the chosen source are written. The other source's keys keep what the file
    // holds, so switching back and forth does not wipe them.
    if (FileSource == 0) {
        ini.writeString(Timer, QStringLiteral("UsrDataFileName1"), UsrDataFileName1);
    } else {
        ini.writeString(Timer, QStringLiteral("FtpServerIp"), FtpServerIp);
        ini.writeInteger(Timer, QStringLiteral("FtpPort"), FtpPort);
        ini.writeString(Timer, QStringLiteral("FtpUserName"), FtpUserName);
        QString sealed;
        if (!FtpPwd.isEmpty()) {
            sealed = SecretStore::protect(FtpPwd);
            // protect() gives an empty text on failure. Writing that would erase the stored
            // password, so the save is given up here, before anything has gone to disk. An empty
            // FtpPwd skips this step and is stored empty.
            if (sealed.isEmpty()) {
                if (error)
                    *error = QStringLiteral("the secret key file cannot be made");
                return false;
            }
        }
        ini.writeString(Timer, QStringLiteral("FtpPwd"), sealed);
        ini.writeString(Timer, QStringLiteral("FtpRemotePath"), FtpRemotePath);
        ini.writeString(Timer, QStringLiteral("FtpFileName"), FtpFileName);
    }
    ini.writeInteger(Timer, QStringLiteral("FileSource"), FileSource);
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    return true;
}

// Reads the keys with their defaults and writes them back, so that a key missing from the file
// appears there with its default. The values are returned whether or not the write works; *error
// alone tells of a failure.
PushrunSystem PushrunSystem::loadAndWriteBack(const QString &configIni, QString *error)
{
    const QString System = QStringLiteral("System");
    ProfileIni ini(configIni);
    PushrunSystem s;
    s.UnitPriceDotNum = ini.readInteger(System, QStringLiteral("UnitPriceDotNum"), 2);
    s.DBType = ini.readInteger(System, QStringLiteral("DBType"), 1);
    s.ShowTransDialog = ini.readBool(System, QStringLiteral("ShowTransDialog"), true);
    // Comes after the reads, so the caller still gets usable values from an unreadable file, and
    // before the writes, so that file is not overwritten.
    if (!ini.loaded()) {
        if (error)
            *error = ini.errorString();
        return s;
    }
    ini.writeInteger(System, QStringLiteral("UnitPriceDotNum"), s.UnitPriceDotNum);
    ini.writeInteger(System, QStringLiteral("DBType"), s.DBType);
    ini.writeBool(System, QStringLiteral("ShowTransDialog"), s.ShowTransDialog);
    // The values set here are what DbSection::read is given as defaults for the database section.
    if (s.DBType == 2) {
        DbSection defaults;
        defaults.host = QStringLiteral("127.0.0.1");
        defaults.port = 3308;
        defaults.database = QStringLiteral("KVScaleDB");
        defaults.user = QStringLiteral("root");
        bool opened = true;
        const DbSection db = DbSection::read(ini, defaults, &opened);
        // A password this user cannot open is left as it stands.
        db.write(ini, opened);
    }
    // The order of the terms matters: save() runs when something changed, even if error is null,
    // and error is tested just before it would be filled.
    if (ini.isModified() && !ini.save() && error)
        *error = ini.errorString();
    return s;
}

bool PushrunSystem::saveShowTransDialog(const QString &configIni, bool on, QString *error)
{
    // Reads the file afresh and changes one key, so the other keys keep what is on disk now rather
    // than what was held since the start.
    ProfileIni ini(configIni);
    if (ini.loaded()) {
        ini.writeBool(QStringLiteral("System"), QStringLiteral("ShowTransDialog"), on);
        if (ini.save())
            return true;
    }
    if (error)
        *error = ini.errorString();
    return false;
}

} // namespace autodownload::run
