/*
 * Builds shell scripts as lists of lines that drive the debug bridge against one scale, and writes
 * them to disk in the locale's encoding. The functions ending in Lines return only a body;
 * AdbScript puts connect and disconnect around it, and WriteScript turns the result into a file.
 * Pull and push go through a temporary folder that the script itself makes and removes. An FTP
 * session works differently: WriteFtpSite leaves a private folder on disk, and the lines of
 * FtpScript use it and then delete it. Addresses are spliced in unquoted, so they must come from
 * NormalizeIPv4.
 */
#include "nettools/smart/SmartScripts.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>

namespace nettools::smart {

namespace {

// The bridge reads from and writes to a fresh folder named after the stamp.
QString makeTemp(const QString &stamp)
{
    // The exit matters: with tmp empty, later lines such as the copy to "$tmp"/ would work on the
    // root folder. The stamp goes in as it is, so it must hold nothing the shell expands; the
    // digits from Stamp qualify.
    return QStringLiteral("tmp=$(mktemp -d \"${TMPDIR:-/tmp}/") + stamp
            + QStringLiteral(".XXXXXX\") || exit 1");
}

// Relative to the script's own folder, so it resolves only after the cd that AdbScript puts first.
const QString kAdb = QStringLiteral("./adb_kv");
const QString kRemote = QStringLiteral("/sdcard/ElectronicScale/");

// The -s option picks the scale by address when several devices are connected. The rest is raw
// shell text: callers quote any path in it themselves.
QString adb(const QString &ip, const QString &rest)
{
    return kAdb + QStringLiteral(" -s ") + ip + u' ' + rest;
}

QString echo(const QString &text)
{
    return QStringLiteral("echo ") + ShellQuote(text);
}

} // namespace

QString NormalizeIPv4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return {};
    int n[4];
    for (int i = 0; i < 4; ++i) {
        const QString p = parts[i].trimmed();
        bool ok = false;
        n[i] = p.toInt(&ok);
        // toInt accepts a sign, so "+5" and "-0" would otherwise pass as numbers. An empty part,
        // as in "1..2.3", already fails in toInt.
        if (!ok || p.startsWith(u'+') || p.startsWith(u'-') || n[i] < 0 || n[i] > 254)
            return {};
    }
    return QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
}

// The shell expands nothing between single quotes, so the quote itself is the one character to
// handle: close the word, add an escaped quote, open it again. Empty text gives '', which still
// counts as one argument.
QString ShellQuote(const QString &text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        if (c == u'\'')
            out += QStringLiteral("'\\''");
        else
            out += c;
    }
    return out + u'\'';
}

QString Stamp(const QDateTime &time)
{
    // The 5th at 14:03:09.042 gives 05140309042. Month and year are absent, so a stamp can recur;
    // the random suffix from mktemp keeps the folders apart.
    return time.toString(QStringLiteral("ddHHmmsszzz"));
}

QStringList InstallLines(const QString &ip, const QString &apk)
{
    // The upload comes first, since the install reads the package from the scale's own storage.
    // Both apps are stopped before the package changes; -r replaces an installed app keeping its
    // data, and -d permits a lower version code.
    return { QString(),
             echo(QStringLiteral("APP安装包开始上传...")),
             adb(ip,
                 QStringLiteral("push ") + ShellQuote(apk)
                         + QStringLiteral("  /sdcard/Download/temp.apk")),
             QString(),
             echo(QStringLiteral("APP安装包上传完成！！！")),
             echo(QStringLiteral("退出程序并开始安装...")),
             adb(ip, QStringLiteral("shell am force-stop com.korvane.pad")),
             adb(ip, QStringLiteral("shell am force-stop cn.pelto.monoscale")),
             adb(ip, QStringLiteral("shell pm uninstall cn.pelto.monoscale")),
             adb(ip, QStringLiteral("shell pm install -r -d /sdcard/Download/temp.apk")),
             QString(),
             echo(QStringLiteral("重启安卓系统...")),
             adb(ip, QStringLiteral("reboot")) };
}

QStringList PullLines(const QString &ip, const ScaleFolder &folder, const QString &dest,
                      const QString &stamp)
{
    const QString name = QString::fromLatin1(folder.name);
    // The bridge writes into a folder of its own; only the pulled files reach the result.
    return { makeTemp(stamp),
             QString(),
             echo(QStringLiteral("开始回收") + QString::fromUtf8(folder.caption)
                  + QStringLiteral("...")),
             adb(ip, QStringLiteral("pull ") + kRemote + name + QStringLiteral(" \"$tmp\"")),
             QStringLiteral("  "),
             QStringLiteral("cp -f \"$tmp\"/") + name + QStringLiteral("/* ")
                     + ShellQuote(dest + u'/'),
             QStringLiteral("  "),
             QStringLiteral("rm -rf \"$tmp\""),
             QStringLiteral("  "),
             QStringLiteral("xdg-open ") + ShellQuote(dest + u'/') };
}

QStringList PushLines(const QString &ip, const ScaleFolder &folder, const QString &source,
                      const QString &stamp)
{
    // The slash must be inside the quoted part, with the star following outside: /home/a/pics
    // becomes '/home/a/pics/'* in the script. The trailing "/." in the push below sends the
    // contents of "$tmp" and not the folder itself, whose random name would otherwise appear on
    // the scale.
    const QString src = source.endsWith(u'/') ? source : source + u'/';
    // cp without -r: the files that lie directly in the folder, not its subfolders.
    return { makeTemp(stamp),
             QStringLiteral("cp -f ") + ShellQuote(src) + QStringLiteral("* \"$tmp\"/"),
             QString(),
             echo(QStringLiteral("开始下发") + QString::fromUtf8(folder.caption)
                  + QStringLiteral("...")),
             adb(ip,
                 QStringLiteral("push \"$tmp\"/.  ") + kRemote + QString::fromLatin1(folder.name)),
             QString(),
             echo(QStringLiteral("数据下发完成！！！")),
             QStringLiteral("rm -rf \"$tmp\"") };
}

QStringList ClearLines(const QString &ip, const ScaleFolder &folder, bool backup, bool reboot)
{
    const QString path = kRemote + QString::fromLatin1(folder.name);
    QStringList lines = { QString(),
                          echo(QStringLiteral("清空秤上") + QString::fromUtf8(folder.caption)) };
    // One backup is kept. The old _bak folder has to go before the move, because mv would put the
    // folder inside an existing one. On the first backup the rm finds nothing and reports an
    // error, but the script has no set -e and carries on.
    if (backup) {
        lines << adb(ip, QStringLiteral("shell rm -r ") + path + QStringLiteral("_bak"))
              << adb(ip, QStringLiteral("shell mv ") + path + u' ' + path + QStringLiteral("_bak"));
    } else {
        lines << adb(ip, QStringLiteral("shell rm -r ") + path);
    }
    // Lists the parent folder, so the user can see in the terminal whether the folder is gone or
    // renamed.
    lines << adb(ip, QStringLiteral("shell ls -l ") + kRemote);
    if (reboot)
        lines << QString() << echo(QStringLiteral("重启安卓系统..."))
              << adb(ip, QStringLiteral("reboot"));
    return lines;
}

QStringList StartAppLines(const QString &ip)
{
    // Stopping the app first makes the start launch it afresh instead of bringing a running
    // instance to the front.
    return { QString(),
             echo(QStringLiteral("退出KorvaneAPP程序...")),
             adb(ip, QStringLiteral("shell am force-stop com.korvane.pad")),
             QString(),
             echo(QStringLiteral("启动KorvaneAPP程序...")),
             adb(ip,
                 QStringLiteral("shell am start com.korvane.pad/"
                                "com.korvane.pad.LauncherActivity")) };
}

QStringList ExitAppLines(const QString &ip)
{
    return { QString(), echo(QStringLiteral("退出KorvaneAPP程序...")),
             adb(ip, QStringLiteral("shell am force-stop com.korvane.pad")) };
}

QStringList RebootLines(const QString &ip)
{
    return { QString(), echo(QStringLiteral("重启安卓系统...")),
             adb(ip, QStringLiteral("reboot")) };
}

QStringList SysInfoLines(const QString &ip)
{
    // Pairs a caption with its command. Labels are Chinese and need fromUtf8; the commands are
    // plain ASCII.
    auto query = [&](const char *label, const char *rest) {
        return QStringList{ echo(QString::fromUtf8(label)),
                            u' ' + adb(ip, QString::fromLatin1(rest)) };
    };
    QStringList lines = { QString(), QString(),
                          echo(QStringLiteral("-------读取安卓系统信息-------")) };
    // The brand has no caption of its own, so its value prints under the model's. In the last
    // query the single quotes keep the pipe away from the PC's shell: grep runs on the scale.
    lines << query("制 造 商:", "-d shell getprop ro.product.manufacturer")
          << query("设备名称:", "-d shell getprop ro.product.device")
          << query("厂商型号:", "-d shell getprop ro.product.model")
          << adb(ip, QStringLiteral("-d shell getprop ro.product.brand"))
          << query("安卓版本:", "shell getprop ro.build.version.release")
          << query("SDK版本:", "shell getprop ro.build.version.sdk")
          << query("OTA显示版本:", "-d shell getprop ro.vodra.ota.display")
          << query("系统显示版本:", "-d shell getprop ro.build.display.id")
          << query("存储信息:", "shell df /data")
          << query("Mac地址:", "shell cat /sys/class/net/eth0/address")
          << query("系统分辨率:", "shell 'dumpsys window | grep mUnrestrictedScreen'");
    return lines;
}

QStringList UninstallLines(const QString &ip, bool fullClean)
{
    QStringList lines = { QString(),
                          echo(QStringLiteral("退出APP程序...")),
                          adb(ip, QStringLiteral("shell am force-stop com.korvane.pad")),
                          adb(ip, QStringLiteral("shell am force-stop cn.pelto.monoscale")),
                          adb(ip, QStringLiteral("shell pm uninstall com.korvane.pad")),
                          adb(ip, QStringLiteral("shell pm uninstall cn.pelto.monoscale")) };
    if (fullClean) {
        // The system partition is normally mounted read-only, so the remount has to precede the
        // removals.
        lines << adb(ip, QStringLiteral("remount"));
        for (const char *v : { "145", "163", "172", "191", "192" })
            lines << adb(ip,
                         QStringLiteral("shell rm -r /system/app/5210Pro1.0.") + QLatin1String(v));
    }
    return lines;
}

// The cd makes ./adb_kv resolve wherever the script is started from. Disconnecting before
// connecting drops a stale link to the same address. The closing read waits for Enter, so the
// terminal stays open with the output in view.
QStringList AdbScript(const QString &ip, const QStringList &body, bool sysInfo)
{
    QStringList lines = { QStringLiteral("#!/bin/sh"), QStringLiteral("cd \"$(dirname \"$0\")\""),
                          kAdb + QStringLiteral(" disconnect ") + ip,
                          kAdb + QStringLiteral(" connect ") + ip };
    lines << body;
    if (sysInfo)
        lines << QString() << QString();
    lines << kAdb + QStringLiteral(" disconnect ") + ip << QString()
          << echo(QStringLiteral("完成！！！")) << QStringLiteral("read dummy");
    return lines;
}

QByteArray FtpSiteXml(const QString &ip, const QString &user, const QString &password,
                      const QString &programFolder)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("FileZilla3"));
    xml.writeStartElement(QStringLiteral("Servers"));
    xml.writeStartElement(QStringLiteral("Server"));
    xml.writeTextElement(QStringLiteral("Host"), ip);
    xml.writeTextElement(QStringLiteral("Port"), QStringLiteral("2121"));
    xml.writeTextElement(QStringLiteral("Protocol"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("Type"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("User"), user);
    xml.writeStartElement(QStringLiteral("Pass"));
    // The attribute must be written before any character data, while the start tag is still open.
    xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
    // UTF-8 first, then base64, so a password with non-ASCII characters survives; "abc" is stored
    // as YWJj.
    xml.writeCharacters(QString::fromLatin1(password.toUtf8().toBase64()));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("Logontype"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("LocalDir"), programFolder);
    // FtpScript selects the site by this name, so the two must change together.
    xml.writeTextElement(QStringLiteral("Name"), ip);
    // Also closes the three elements still open: Server, Servers and FileZilla3.
    xml.writeEndDocument();
    return out;
}

QString WriteFtpSite(const QString &ip, const QString &user, const QString &password,
                     const QString &programFolder)
{
    // Auto-removal stays on until the file is complete, so each early return below deletes the
    // folder and whatever is in it.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ftptokvscale.XXXXXX"));
    if (!dir.isValid())
        return {};
    const QString path = dir.path();
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QFile::setPermissions(path, owner) || !QDir(path).mkdir(QStringLiteral("filezilla")))
        return {};
    QFile f(path + QStringLiteral("/filezilla/sitemanager.xml"));
    const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner;
    // NewOnly refuses an existing file, and the permissions are given at creation, so the file
    // never exists with wider ones.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, readWrite))
        return {};
    const QByteArray xml = FtpSiteXml(ip, user, password, programFolder);
    // The flush brings out errors such as a full disk that a buffered write does not report.
    if (f.write(xml) != xml.size() || !f.flush())
        return {};
    f.close();
    // From here the folder outlives this object, and removing it is up to the script that receives
    // the path.
    dir.setAutoRemove(false);
    return path;
}

QStringList FtpScript(const QString &client, const QString &ip)
{
    // HOME too: a client that still keeps a settings folder in the home folder must find
    // only this session's entry there.
    return { QStringLiteral("#!/bin/sh"), QStringLiteral("cd \"$(dirname \"$0\")\""),
             QStringLiteral("[ -d \"$1\" ] || exit 1"),
             QStringLiteral("HOME=\"$1\" XDG_CONFIG_HOME=\"$1\" ") + ShellQuote(client)
                     + QStringLiteral(" --site=") + ShellQuote(QStringLiteral("0/") + ip),
             QStringLiteral("rm -rf \"$1\"") };
}

QByteArray LocaleBytes(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Reports the locale set by setlocale; a program that has not called it is in the C locale and
    // gets UTF-8 here.
    const char *codeset = ::nl_langinfo(CODESET);
    // The C locale's "ANSI_X3.4-1968" has no Chinese at all: such a terminal is best served
    // with UTF-8.
    if (!codeset || !*codeset || std::strcmp(codeset, "UTF-8") == 0
        || std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
        return utf8;
    iconv_t cd = ::iconv_open(codeset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return utf8;
    QByteArray out;
    QByteArray in = utf8;
    char *inPtr = in.data();
    std::size_t inLeft = std::size_t(in.size());
    char buffer[1024];
    while (inLeft > 0) {
        char *outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Output made before an error is kept too, so a '?' lands in the right place.
        out.append(buffer, qsizetype(sizeof buffer - outLeft));
        if (rc == std::size_t(-1) && errno != E2BIG) {
            // A character the locale's encoding lacks, or a cut one: '?' and on past it.
            out.append('?');
            // Steps over the lead byte and its continuation bytes (10xxxxxx), so one character
            // gives one '?': the euro sign, E2 82 AC, is skipped as three bytes. A full buffer
            // (E2BIG) does not come here; the loop just continues with an empty one.
            do {
                ++inPtr;
                --inLeft;
            } while (inLeft > 0 && (static_cast<unsigned char>(*inPtr) & 0xC0) == 0x80);
        }
    }
    ::iconv_close(cd);
    return out;
}

QString TerminalProgram()
{
    for (const char *name : { "x-terminal-emulator", "xterm" }) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString FtpClientProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("filezilla"));
}

bool WriteScript(const QString &path, const QStringList &lines)
{
    QFile f(path);
    // Owner only from the start: the scripts name the user's folders and scales.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The mode passed to open applies only to a file it creates; setPermissions also tightens one
    // that was already there.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, owner) || !f.setPermissions(owner))
        return false;
    const QByteArray bytes = LocaleBytes(lines.join(u'\n') + u'\n');
    return f.write(bytes) == bytes.size() && f.flush();
}

} // namespace nettools::smart
