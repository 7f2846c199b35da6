// The smart-scale maintenance commands of the finder window: each writes its script, equal to
// its golden text for a fixed clock and address, and starts it; typed addresses and chosen
// paths never reach the shell unquoted; a script that cannot be written gives the command's
// message and starts nothing. The scripts are in the user's locale, run by sh against a
// stand-in debug bridge; the terminal and the FTP client are found on the PATH, or the user is
// told which is missing.

#include "core/base/SecretStore.h"
#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/smart/SmartScripts.h"
#include "nettools/ui/Unit_frmnetscout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives back a marker text rather than failing when the file can't be opened, so a golden-text
// comparison in the caller shows an absent script as an ordinary mismatch.
QString readScript(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    const QByteArray b = f.readAll();
    // The test runs in a UTF-8 locale or the C locale, whose scripts are UTF-8 too.
    return QString::fromUtf8(b);
}

void writeStub(const QString &path, const QByteArray &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Golden opening of the adb scripts. The cd into the script's own folder is what lets ./adb_kv be
// found from whatever directory the script is started in. The address must match the one that
// window() selects.
const QString kHead = "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n./adb_kv disconnect 10.1.2.3\n"
                      "./adb_kv connect 10.1.2.3\n";
// Golden ending. The final read holds the terminal open until the user presses Enter; a test that
// really runs such a script must give it an input that ends, or it would wait there.
const QString kTail = "./adb_kv disconnect 10.1.2.3\n\necho '完成！！！'\nread dummy\n";

} // namespace

// The window's launcher, clock and choosers are replaced by hooks set on the class, not on one
// window. A command therefore writes its real script into m_dir, while the start is only recorded
// in m_started and m_args. Tests that want the script's behaviour run it through sh themselves.
class tst_SmartScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void scripts_data();
    void scripts();
    void pullMakesTheStampedFolder();
    void pushQuotesTheChosenFolder();
    void installCancelWritesNothing();
    void ftpScriptIsPrivateAndHidden();
    void ftpScriptRunsTheClientAndRemovesTheAccount();
    void ftpAccountRemovedWhenNothingStarts();
    void temporaryAddress();
    void missingFolderRunsNothing();
    void quoting_data();
    void quoting();
    void ftpAccountOfNetscout();
    void runsUnderChineseFolders();
    void missingPrograms();

private:
    // Serves as the program's folder: m_dm is built on its path and the scripts land below it. Its
    // contents are wiped before each test, but the path stays the same, so m_dm remains usable.
    QTemporaryDir m_dir;
    QTemporaryDir m_bin; // a stand-in FTP client on the PATH
    // The PATH from before the test run, needed to build the test's own PATH and to put the old
    // one back.
    QByteArray m_path;
    std::unique_ptr<nettools::dm::TDM_SearchScale> m_dm;
    // One entry for each start, as a path relative to m_dir, with " hidden" added when the
    // launcher was asked for a hidden start.
    QStringList m_started;
    // The arguments of the starts in one flat list, without a boundary between starts. The FTP
    // command passes a single argument, so after one such start first() is its private folder.
    QStringList m_args;
    // What the recording launcher reports back. With false the start is still recorded, so a test
    // can tell "tried and failed" from "never tried".
    bool m_launchWorks = true;
    QStringList m_messages;
    std::unique_ptr<TFrmNetscout> window(bool mainProgram);
    // Kept apart from initTestCase() because missingPrograms() takes the launcher out and has to
    // put it back.
    void fakeLauncher()
    {
        TFrmNetscout::SetLauncher([this](const QString &script, const QStringList &args,
                                         bool hidden) {
            // The relative path keeps the expected values free of the temporary folder's random
            // name: <m_dir>/FtpClient/ftptokvscale.sh, started hidden, becomes
            // "FtpClient/ftptokvscale.sh hidden".
            m_started << QDir(m_dir.path()).relativeFilePath(script) + (hidden ? " hidden" : "");
            m_args << args;
            return m_launchWorks;
        });
    }
};

void tst_SmartScripts::initTestCase()
{
    m_dm = std::make_unique<nettools::dm::TDM_SearchScale>(m_dir.path());
    writeStub(m_bin.filePath("filezilla"), "#!/bin/sh\nexit 0\n");
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    fakeLauncher();
    // The fixed time gives the folder stamp 07140509123: day 07, then 14, 05, 09 and the
    // milliseconds 123. Year and month are not part of it.
    TFrmNetscout::SetClock([] { return QDateTime(QDate(2026, 5, 7), QTime(14, 5, 9, 123)); });
    // Messages are collected as "caption|text" and answered with OK at once, so no dialog blocks
    // the run and a test can compare both parts in one string.
    msg::setSink([this](const QString &text, const QString &caption, int) {
        m_messages << caption + '|' + text;
        return int(msg::IDOK);
    });
}

// The launcher hook captures this object, so it must not stay in place after the object is gone.
// PATH belongs to the whole process and is restored for the same kind of reason.
void tst_SmartScripts::cleanupTestCase()
{
    qputenv("PATH", m_path);
    TFrmNetscout::SetLauncher({});
    TFrmNetscout::SetClock({});
    TFrmNetscout::SetFolderChooser({});
    choose::setFileHook({});
}

// Qt Test calls this before each test function and before each data row, so a script left by one
// row can't satisfy the next. The choosers and the FTP account in m_dm are not reset here; a test
// that depends on them sets them itself.
void tst_SmartScripts::init()
{
    // This removes the folder itself too; the mkpath calls below create it again along with the
    // two script folders.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.filePath("kv_adb"));
    QDir().mkpath(m_dir.filePath("FtpClient"));
    m_started.clear();
    m_args.clear();
    m_launchWorks = true;
    m_messages.clear();
}

// Builds a window with a scale already selected. Row 3 matters because the row number ends up in
// the script's name, as in rebootscale3.sh.
std::unique_ptr<TFrmNetscout> tst_SmartScripts::window(bool mainProgram)
{
    auto w = std::make_unique<TFrmNetscout>(*m_dm);
    // Calling SetRegistry() is what makes the window behave as part of the main program; the
    // database may be an invalid one, since these commands work without it. Without the call the
    // window acts as Netscout, with a shorter uninstall script and some different messages.
    if (mainProgram)
        w->SetRegistry(QSqlDatabase(), {});
    w->SelectedIP = "10.1.2.3";
    w->SelectedRow = 3;
    return w;
}

// Each body is only the part between kHead and kTail; scripts() joins the three.
void tst_SmartScripts::scripts_data()
{
    QTest::addColumn<bool>("mainProgram");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("body");
    // The old back-up has to go before the mv: if runtime_bak still existed as a folder, mv would
    // put runtime inside it instead of renaming it.
    QTest::newRow("clear AI data: back-up and reboot")
            << true << "btnClearAIData"
            << "kv_adb/remove_data3.sh"
            << "\necho '清空秤上AI学习数据...'\n"
               "./adb_kv -s 10.1.2.3 shell rm -r /sdcard/ElectronicScale/runtime_bak\n"
               "./adb_kv -s 10.1.2.3 shell mv /sdcard/ElectronicScale/runtime "
               "/sdcard/ElectronicScale/runtime_bak\n"
               "./adb_kv -s 10.1.2.3 shell ls -l /sdcard/ElectronicScale/\n"
               "\necho '重启安卓系统...'\n./adb_kv -s 10.1.2.3 reboot\n";
    // Shares its file name with the command above, so for one row of the window the later command
    // overwrites the earlier script.
    QTest::newRow("clear logs: one remove, no reboot")
            << true << "btnClearLogs"
            << "kv_adb/remove_data3.sh"
            << "\necho '清空秤上Log日志...'\n"
               "./adb_kv -s 10.1.2.3 shell rm -r /sdcard/ElectronicScale/logs\n"
               "./adb_kv -s 10.1.2.3 shell ls -l /sdcard/ElectronicScale/\n";
    QTest::newRow("start app") << true << "btnStartApp"
                               << "kv_adb/startscale3.sh"
                               << "\necho '退出KorvaneAPP程序...'\n"
                                  "./adb_kv -s 10.1.2.3 shell am force-stop com.korvane.pad\n"
                                  "\necho '启动KorvaneAPP程序...'\n"
                                  "./adb_kv -s 10.1.2.3 shell am start "
                                  "com.korvane.pad/com.korvane.pad.LauncherActivity\n";
    QTest::newRow("exit app") << true << "btnExitApp"
                              << "kv_adb/exitapp3.sh"
                              << "\necho '退出KorvaneAPP程序...'\n"
                                 "./adb_kv -s 10.1.2.3 shell am force-stop com.korvane.pad\n";
    QTest::newRow("reboot") << true << "btnReboot"
                            << "kv_adb/rebootscale3.sh"
                            << "\necho '重启安卓系统...'\n./adb_kv -s 10.1.2.3 reboot\n";
    const QString uninstall = "\necho '退出APP程序...'\n"
                              "./adb_kv -s 10.1.2.3 shell am force-stop com.korvane.pad\n"
                              "./adb_kv -s 10.1.2.3 shell am force-stop cn.pelto.monoscale\n"
                              "./adb_kv -s 10.1.2.3 shell pm uninstall com.korvane.pad\n"
                              "./adb_kv -s 10.1.2.3 shell pm uninstall cn.pelto.monoscale\n";
    // Only the main program goes on to delete from /system, which Android normally mounts
    // read-only, hence the remount before the removals. The loop adds one line per version in list
    // order, the first being /system/app/5210Pro1.0.145.
    QString full = uninstall + "./adb_kv -s 10.1.2.3 remount\n";
    for (const char *v : { "145", "163", "172", "191", "192" })
        full += QString("./adb_kv -s 10.1.2.3 shell rm -r /system/app/5210Pro1.0.%1\n").arg(v);
    QTest::newRow("force uninstall, main program") << true << "APP1"
                                                   << "kv_adb/uninstallapp3.sh" << full;
    QTest::newRow("force uninstall, Netscout") << false << "APP1"
                                               << "kv_adb/uninstallapp3.sh" << uninstall;
    // In the last command the single quotes pass the whole pipe to the device as one argument, so
    // grep runs on the scale and not on this computer.
    QTest::newRow("system information")
            << false << "btnShowSysInfo"
            << "kv_adb/download_scaleinfo3.sh"
            << "\n\necho '-------读取安卓系统信息-------'\n"
               "echo '制 造 商:'\n ./adb_kv -s 10.1.2.3 -d shell getprop ro.product.manufacturer\n"
               "echo '设备名称:'\n ./adb_kv -s 10.1.2.3 -d shell getprop ro.product.device\n"
               "echo '厂商型号:'\n ./adb_kv -s 10.1.2.3 -d shell getprop ro.product.model\n"
               "./adb_kv -s 10.1.2.3 -d shell getprop ro.product.brand\n"
               "echo '安卓版本:'\n ./adb_kv -s 10.1.2.3 shell getprop ro.build.version.release\n"
               "echo 'SDK版本:'\n ./adb_kv -s 10.1.2.3 shell getprop ro.build.version.sdk\n"
               "echo 'OTA显示版本:'\n ./adb_kv -s 10.1.2.3 -d shell getprop ro.vodra.ota.display\n"
               "echo '系统显示版本:'\n ./adb_kv -s 10.1.2.3 -d shell getprop ro.build.display.id\n"
               "echo '存储信息:'\n ./adb_kv -s 10.1.2.3 shell df /data\n"
               "echo 'Mac地址:'\n ./adb_kv -s 10.1.2.3 shell cat /sys/class/net/eth0/address\n"
               "echo '系统分辨率:'\n ./adb_kv -s 10.1.2.3 shell 'dumpsys window | grep "
               "mUnrestrictedScreen'\n\n\n";
}

// Compares the complete file, so a changed space or line order fails. Qt reports the owner's
// rights on Unix twice, as Owner and as User bits; the mask 0x0FFF drops the Owner group and
// leaves user, group and others to compare.
void tst_SmartScripts::scripts()
{
    QFETCH(bool, mainProgram);
    QFETCH(QString, item);
    QFETCH(QString, file);
    QFETCH(QString, body);
    auto w = window(mainProgram);
    w->RunSmartCommand(item);
    QCOMPARE(readScript(m_dir.filePath(file)), kHead + body + kTail);
    QCOMPARE(m_started, QStringList(file));
    // Mode 0700: the user's bits only (group and others get nothing).
    QCOMPARE(QFile::permissions(m_dir.filePath(file)) & 0x0FFF,
             QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QVERIFY(m_messages.isEmpty());
}

// The launcher runs nothing here, so the stamped folder must have been made by the command itself
// before the start. The script pulls into a mktemp folder and copies from there; "|| exit 1" ends
// it when that folder can't be made, before any later line uses an empty $tmp.
void tst_SmartScripts::pullMakesTheStampedFolder()
{
    auto w = window(true);
    w->RunSmartCommand("btnRecvAIData");
    const QString dest = m_dir.filePath("ScaleData/runtime/07140509123");
    QVERIFY(QFileInfo(dest).isDir());
    QCOMPARE(readScript(m_dir.filePath("kv_adb/recv_data3.sh")),
             kHead
                     + "tmp=$(mktemp -d \"${TMPDIR:-/tmp}/07140509123.XXXXXX\") || exit 1\n"
                       "\necho '开始回收AI学习数据...'\n"
                       "./adb_kv -s 10.1.2.3 pull /sdcard/ElectronicScale/runtime \"$tmp\"\n  \n"
                       "cp -f \"$tmp\"/runtime/* '"
                     + dest + "/'\n  \nrm -rf \"$tmp\"\n  \nxdg-open '" + dest + "/'\n" + kTail);
}

void tst_SmartScripts::pushQuotesTheChosenFolder()
{
    // One name with a single quote, double quotes and a command substitution. Within single quotes
    // only the first needs treatment: it's becomes 'it'\''s', and the rest stays literal.
    const QString chosen = m_dir.filePath("it's \"q\" $(x)");
    QString start;
    TFrmNetscout::SetFolderChooser([&](QWidget *, const QString &s) {
        start = s;
        return chosen;
    });
    auto w = window(true);
    w->RunSmartCommand("btnDownPluPic");
    QCOMPARE(start, m_dir.filePath("ScaleData"));
    const QString script = readScript(m_dir.filePath("kv_adb/download_data3.sh"));
    // The star stands outside the quotes on purpose: the shell must expand it to the folder's
    // files, while the path before it is taken literally.
    QVERIFY2(script.contains("cp -f '" + m_dir.filePath("it'\\''s \"q\" $(x)") + "/'* \"$tmp\"/\n"),
             qPrintable(script));
    QVERIFY(script.contains("./adb_kv -s 10.1.2.3 push \"$tmp\"/.  "
                            "/sdcard/ElectronicScale/PLUPics\n"));
    // Cancel in the chooser: nothing written.
    TFrmNetscout::SetFolderChooser([](QWidget *, const QString &) { return QString(); });
    // The first command left a start and a script behind; both are cleared so that the checks
    // below speak only of the cancelled command.
    m_started.clear();
    QFile::remove(m_dir.filePath("kv_adb/download_data3.sh"));
    w->RunSmartCommand("btnDownAdvPic");
    QVERIFY(!QFile::exists(m_dir.filePath("kv_adb/download_data3.sh")));
    QVERIFY(m_started.isEmpty());
}

void tst_SmartScripts::installCancelWritesNothing()
{
    // Only the request named OpenDialog1 is cancelled. Another request would get "x", so the test
    // also fixes which dialog the command asks with.
    choose::setFileHook([](QWidget *, const choose::FileRequest &r) {
        return r.name == "OpenDialog1" ? QString() : QString("x");
    });
    auto w = window(true);
    w->RunSmartCommand("btnUpdateApp");
    QVERIFY(!QFile::exists(m_dir.filePath("kv_adb/install_apk_3.sh")));
    QVERIFY(m_started.isEmpty());
    // The space in the path would split it into two arguments if the script did not quote it.
    choose::setFileHook(
            [](QWidget *, const choose::FileRequest &) { return QString("/a b/s.apk"); });
    w->RunSmartCommand("btnUpdateApp");
    QVERIFY(readScript(m_dir.filePath("kv_adb/install_apk_3.sh"))
                    .contains(
                            "./adb_kv -s 10.1.2.3 push '/a b/s.apk'  /sdcard/Download/temp.apk\n"));
}

void tst_SmartScripts::ftpScriptIsPrivateAndHidden()
{
    // These values carry characters special to XML, to the shell or to both. m_dm is shared by the
    // whole class, so they stay set for the tests that follow.
    m_dm->FtpUser = "kv<scale>";
    m_dm->FtpPassword = "wz'p&\"x";
    auto w = window(true);
    w->RunSmartCommand("btnFtp");
    const QString path = m_dir.filePath("FtpClient/ftptokvscale.sh");
    // The script and the command line that starts it name the private folder, never the
    // account's password.
    QCOMPARE(readScript(path),
             "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n[ -d \"$1\" ] || exit 1\n"
             "HOME=\"$1\" XDG_CONFIG_HOME=\"$1\" '"
                     + m_bin.filePath("filezilla")
                     + "' --site='0/10.1.2.3'\n"
                       "rm -rf \"$1\"\n");
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QCOMPARE(m_started, QStringList("FtpClient/ftptokvscale.sh hidden"));
    QCOMPARE(m_args.size(), 1);
    // The folder is handed over as the script's only argument, which becomes $1 there.
    const QString site = m_args.first();
    QVERIFY(!site.contains("wz"));
    QVERIFY(!readScript(path).contains("wz"));

    // Only the owner gets into the folder and reads the entry; the password is there in the
    // client's own encoding, the markup of the names escaped.
    QCOMPARE(QFile::permissions(site) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = site + "/filezilla/sitemanager.xml";
    QCOMPARE(QFile::permissions(entry) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QFile f(entry);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    QVERIFY(xml.contains("<Host>10.1.2.3</Host>"));
    QVERIFY(xml.contains("<Port>2121</Port>"));
    QVERIFY(xml.contains("<User>kv&lt;scale&gt;</User>"));
    QVERIFY(xml.contains("<Pass encoding=\"base64\">" + QByteArray("wz'p&\"x").toBase64()
                         + "</Pass>"));
    QVERIFY(xml.contains("<LocalDir>" + m_dm->AppPath.toUtf8() + "</LocalDir>"));
    QVERIFY(xml.contains("<Name>10.1.2.3</Name>"));
    // The script never ran, so its own rm -rf did not happen and the test has to remove the
    // folder.
    QVERIFY(QDir(site).removeRecursively());
}

void tst_SmartScripts::ftpScriptRunsTheClientAndRemovesTheAccount()
{
    // A stand-in client records where it looked for its settings and what it was asked.
    const QString client = m_dir.filePath("FtpClient/client.sh");
    const QString seen = m_dir.filePath("seen.txt");
    // WriteScript() must leave the file executable, since the FTP script calls the client by its
    // path. The braces send the echo and the cat to one output file: first the settings folders
    // and arguments, then the site entry.
    QVERIFY(nettools::smart::WriteScript(client,
                                         { "#!/bin/sh",
                                           "{ echo \"$HOME|$XDG_CONFIG_HOME|$*\"; cat "
                                           "\"$XDG_CONFIG_HOME/filezilla/sitemanager.xml\"; } > "
                                                   + nettools::smart::ShellQuote(seen) }));
    const QString script = m_dir.filePath("FtpClient/ftp.sh");
    QVERIFY(nettools::smart::WriteScript(script, nettools::smart::FtpScript(client, "10.1.2.3")));
    const QString site = nettools::smart::WriteFtpSite("10.1.2.3", "kvscale", "wzplrak", "/p/");
    QVERIFY(!site.isEmpty());
    // execute() waits for the script, and the script waits for the client, so the record is
    // complete and the clean-up done when the checks below run.
    QCOMPARE(QProcess::execute("/bin/sh", { script, site }), 0);
    QFile f(seen);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray out = f.readAll();
    QVERIFY2(out.startsWith((site + '|' + site + "|--site=0/10.1.2.3\n").toUtf8()), out);
    QVERIFY(out.contains(QByteArray("wzplrak").toBase64()));
    QVERIFY(!QFileInfo::exists(site));

    // Started without its folder the script runs no client.
    QFile::remove(seen);
    // The script's folder check fails and exits with 1 before the client line is reached. The
    // record of the first run was removed above, so its absence proves that no client ran.
    QCOMPARE(QProcess::execute("/bin/sh", { script, m_dir.filePath("gone") }), 1);
    QVERIFY(!QFileInfo::exists(seen));
}

void tst_SmartScripts::ftpAccountRemovedWhenNothingStarts()
{
    // A snapshot, because the shared temporary folder may already hold such folders from
    // elsewhere; the comparison at the end asks only that this test added none.
    const auto before = QDir(QDir::tempPath()).entryList({ "ftptokvscale.*" }, QDir::Dirs);
    auto w = window(true);

    // The script's folder is made when missing.
    QVERIFY(QDir(m_dir.filePath("FtpClient")).removeRecursively());
    w->RunSmartCommand("btnFtp");
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_started, QStringList("FtpClient/ftptokvscale.sh hidden"));
    // After a successful start the folder belongs to the script, which would delete it; here
    // nothing ran, so it is removed by hand to keep the final comparison valid.
    QVERIFY(QDir(m_args.first()).removeRecursively());
    m_started.clear();
    m_args.clear();

    // It cannot be made: the message, no folder left behind.
    QVERIFY(QDir(m_dir.filePath("FtpClient")).removeRecursively());
    // A plain file under the folder's name makes creating the folder fail, whatever rights the
    // test user has.
    writeStub(m_dir.filePath("FtpClient"), "not a folder");
    w->RunSmartCommand("btnFtp");
    QCOMPARE(m_messages, QStringList("提示！|系统文件生成失败，无法连接！"));
    QVERIFY(m_started.isEmpty());

    // The script is written but does not start.
    QVERIFY(QFile::remove(m_dir.filePath("FtpClient")));
    QVERIFY(QDir().mkpath(m_dir.filePath("FtpClient")));
    m_launchWorks = false;
    w->RunSmartCommand("btnFtp");
    // The attempt was recorded although it reported failure. Its argument still names the private
    // folder, which the command must have deleted, since no script will.
    QCOMPARE(m_started.size(), 1);
    QVERIFY(!QFileInfo::exists(m_args.first()));
    QCOMPARE(QDir(QDir::tempPath()).entryList({ "ftptokvscale.*" }, QDir::Dirs), before);
}

// The address is checked in two places: UseTemporaryAddress() refuses bad input and keeps the old
// selection, and RunSmartCommand() refuses again when SelectedIP was set directly. An accepted
// address is trimmed and selects row 0, so the script is called rebootscale0.sh.
void tst_SmartScripts::temporaryAddress()
{
    auto w = window(true);
    QVERIFY(!w->UseTemporaryAddress("1.2.3.4; rm -rf ~"));
    QCOMPARE(m_messages, QStringList("提示！|请输入正确的IP地址！"));
    QCOMPARE(w->SelectedIP, "10.1.2.3");
    QVERIFY(w->UseTemporaryAddress(" 1.2.3.4 "));
    QCOMPARE(w->SelectedRow, 0);
    QVERIFY(w->btnTk00Manage->menuAction()->isVisible());
    QVERIFY(w->btn5210ProManage->menuAction()->isVisible());
    w->RunSmartCommand("btnReboot");
    QVERIFY(readScript(m_dir.filePath("kv_adb/rebootscale0.sh"))
                    .contains("./adb_kv -s 1.2.3.4 reboot\n"));
    // An address that did not pass the check never reaches a script.
    w->SelectedIP = "1.2.3.4;reboot";
    m_started.clear();
    w->RunSmartCommand("btnReboot");
    QVERIFY(m_started.isEmpty());
}

// The wording depends on the command and on the kind of window: btnStartApp runs in both windows
// and gives two different texts. The messages are compared as one list, so their order and number
// count too.
void tst_SmartScripts::missingFolderRunsNothing()
{
    QDir(m_dir.filePath("kv_adb")).removeRecursively();
    auto w = window(false);
    w->RunSmartCommand("btnStartApp");
    w->RunSmartCommand("btnExitApp");
    auto main = window(true);
    main->RunSmartCommand("btnStartApp");
    main->RunSmartCommand("btnClearLogs");
    QCOMPARE(m_messages,
             QStringList({ "提示！|系统文件生成失败，无法启动APP！",
                           "提示！|系统文件生成失败，无法退出！",
                           "提示！|系统文件生成失败，无法启动！",
                           "提示！|系统文件生成失败，无法清空！" }));
    QVERIFY(m_started.isEmpty());
}

void tst_SmartScripts::quoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "/a/b"
                           << "'/a/b'";
    // The quote can't be escaped within single quotes, so the text is closed, an escaped quote is
    // added and the text is opened again: 'it' then \' then 's'.
    QTest::newRow("single quote") << "it's"
                                  << "'it'\\''s'";
    QTest::newRow("command substitution") << "$(rm -rf ~)`x`"
                                          << "'$(rm -rf ~)`x`'";
    // The pair of quotes keeps an empty text as an argument of its own; without it the argument
    // would vanish and the ones after it would move up.
    QTest::newRow("empty") << ""
                           << "''";
}

void tst_SmartScripts::quoting()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(nettools::smart::ShellQuote(text), quoted);
    // What the shell makes of it is the text itself.
    QProcess sh;
    // printf %s writes the text without interpreting it or adding a line end, so the output can be
    // compared byte for byte with the input.
    sh.start("/bin/sh", { "-c", "printf %s " + quoted });
    QVERIFY(sh.waitForFinished(5000));
    QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), text);
}

void tst_SmartScripts::ftpAccountOfNetscout()
{
    // Set before protect() and LoadFtpSettings() so that both work with the same key file, one
    // inside the temporary folder.
    SecretStore::setKeyFile(m_dir.filePath("secret.key"));
    // A separate object, because an earlier test changes the account in the shared m_dm and the
    // defaults could not be seen there.
    nettools::dm::TDM_SearchScale dm(m_dir.path());
    dm.LoadFtpSettings(m_dir.filePath("Netscout.ini")); // no file: the defaults
    QCOMPARE(dm.FtpUser, "kvscale");
    QCOMPARE(dm.FtpPassword, "wzplrak");
    QFile f(m_dir.filePath("Netscout.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(("[FTP]\r\nUser=shop\r\nPassword=" + SecretStore::protect("p w").toLatin1() + "\r\n"));
    f.close();
    dm.LoadFtpSettings(m_dir.filePath("Netscout.ini"));
    QCOMPARE(dm.FtpUser, "shop");
    QCOMPARE(dm.FtpPassword, "p w");
}

// A package and a folder under Chinese names, as in a Chinese desktop's ~/下载: the script,
// run by sh, hands the debug bridge the very paths and prints readable text.
void tst_SmartScripts::runsUnderChineseFolders()
{
    const QString seen = m_dir.filePath("kv_adb/seen.txt");
    // Stands in for the debug bridge. printf repeats its format for each argument, so the brackets
    // show where one argument ends. For "-s address push source target", $3 is push and $4 the
    // source. seen.txt is relative and lands in kv_adb, because the scripts change to their own
    // folder first.
    writeStub(m_dir.filePath("kv_adb/adb_kv"),
              "#!/bin/sh\n"
              "printf '[%s]' \"$@\" >> seen.txt; echo >> seen.txt\n"
              "if [ \"$3\" = push ]; then\n"
              "  if [ -f \"$4\" ]; then echo found >> seen.txt; fi\n"
              "  if [ -d \"$4\" ]; then ls \"$4\" >> seen.txt; fi\n"
              "fi\n");
    const QString downloads = m_dir.filePath("下载");
    QVERIFY(QDir().mkpath(downloads + "/商品图标"));
    const QString apk = downloads + "/秤程序 v2.apk";
    writeStub(apk, "apk");
    writeStub(downloads + "/商品图标/苹果.png", "png");
    choose::setFileHook([&](QWidget *, const choose::FileRequest &) { return apk; });
    TFrmNetscout::SetFolderChooser(
            [&](QWidget *, const QString &) { return downloads + "/商品图标"; });
    auto w = window(true);
    w->RunSmartCommand("btnUpdateApp");
    w->RunSmartCommand("btnDownPluPic");
    // Both hooks hold references to local variables of this test, so they are taken out before it
    // ends.
    choose::setFileHook({});
    TFrmNetscout::SetFolderChooser({});

    auto run = [](const QString &script) {
        QProcess sh;
        // The null device ends the script's closing read at once; otherwise it would wait for an
        // Enter that never comes.
        sh.setStandardInputFile(QProcess::nullDevice());
        sh.start("sh", { script });
        sh.waitForFinished(10000);
        return sh.readAllStandardOutput();
    };
    const QByteArray installOut = run(m_dir.filePath("kv_adb/install_apk_3.sh"));
    // The scripts print in the user's locale, so the expected text is converted the same way
    // before the bytes are compared.
    QVERIFY2(installOut.contains(nettools::smart::LocaleBytes("APP安装包开始上传...")),
             installOut.constData());
    QVERIFY(installOut.contains(nettools::smart::LocaleBytes("完成！！！")));
    const QByteArray pushOut = run(m_dir.filePath("kv_adb/download_data3.sh"));
    QVERIFY2(pushOut.contains(nettools::smart::LocaleBytes("开始下发商品图标...")),
             pushOut.constData());
    QFile f(seen);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray args = f.readAll();
    // The package path must arrive as a single argument in spite of its space and Chinese
    // characters, and "found" shows that it names the existing file.
    QVERIFY2(args.contains("[-s][10.1.2.3][push][" + QFile::encodeName(apk)
                           + "][/sdcard/Download/temp.apk]\nfound\n"),
             args.constData());
    // The picture's name comes from the ls of the pushed folder, which shows that the copy into
    // the temporary folder kept the name.
    QVERIFY2(args.contains(QFile::encodeName("苹果.png") + '\n'), args.constData());
}

// Without the terminal or the FTP client the user is told which package is missing, and
// nothing is written or started.
void tst_SmartScripts::missingPrograms()
{
    QTemporaryDir empty;
    // The PATH is replaced, not extended, so no client or terminal installed on the machine can be
    // found.
    qputenv("PATH", QFile::encodeName(empty.path()));
    auto w = window(true);
    w->RunSmartCommand("btnFtp");
    QVERIFY(!QFile::exists(m_dir.filePath("FtpClient/ftptokvscale.sh")));
    // An empty launcher brings back the window's own way of starting, which looks for the
    // terminal; the recording one needs none.
    TFrmNetscout::SetLauncher({});
    w->RunSmartCommand("btnReboot");
    // PATH and launcher are restored before the comparison, because a failing QCOMPARE returns
    // from the function and the following tests would inherit the empty PATH.
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    fakeLauncher();
    QCOMPARE(m_messages,
             QStringList({ "提示！|未找到FTP客户端程序（filezilla），无法执行！\n"
                           "请先安装软件包 filezilla（scripts/deps.sh）。",
                           "提示！|未找到终端程序（x-terminal-emulator 或 xterm），无法执行！\n"
                           "请先安装软件包 xterm（scripts/deps.sh）。" }));
    QVERIFY(m_started.isEmpty());
}

// The tests create a real window, and widgets need the application object that this macro sets up.
QTEST_MAIN(tst_SmartScripts)
#include "tst_smartscripts.moc"
