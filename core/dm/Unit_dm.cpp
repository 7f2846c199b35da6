/*
 * Ties the database connection, the settings, spreadsheet reading, ping and scale transfers
 * together in one object. DataModuleCreate() comes first: it settles AppPath and the current
 * folder, reads config.ini, starts the database server, connects and starts TimerCheckConn.
 * Settings go from config.ini into members and from there, through ApplyConnectionSettings(), into
 * conn. The timer reopens a lost connection unless a hold or an open transaction forbids it;
 * transfers and pumped waits take a hold because events may run in the middle of them. FTP
 * progress calls return through ProcessMessages(), which is how a stop request reaches a running
 * transfer.
 */
#include "core/dm/Unit_dm.h"

#include "core/base/ArpTable.h"
#include "core/base/DbOutage.h"
#include "core/base/DbSection.h"
#include "core/base/PasswordHash.h"
#include "core/base/PgHandle.h"
#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"
#include "core/base/ShowMsg.h"
#include "core/base/Tokens.h"
#include "core/text/Gbk.h"
#include "transfer/ftp/FtpAccount.h"
#include "transfer/ftp/SmartScaleFtp.h"
#include "transfer/link/TransferLink.h"
#include "transfer/net/MyPing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <libpq-fe.h>

#include <cstring>

// The constructor leaves this pointer alone; the destructor resets it only when it points at the
// object being destroyed.
TDM *DM = nullptr;

namespace {

using msg::Caption;
const QString Website = QStringLiteral("http://www.korvane.com");
// Asks only for negative ids to keep the answer small: the timer looks at whether the statement
// runs, not at its rows.
const QString KeepAliveSql = QStringLiteral("Select * from ScaleInfo where id<0 order by ScaleNo");

// One plain echo: 32 bytes of 'E', time to live 128, one second for the reply.
int echoOnce(const QString &address)
{
    TMyPing ping;
    if (!ping.IsReady())
        return -1;
    unsigned char payload[32];
    memset(payload, 0x45, sizeof payload);
    (void)ping.SetPayload(payload, int(sizeof payload)); // 32 bytes always fit
    (void)ping.SetTimeToLive(128); // the system's default TTL serves as well
    EchoReply reply;
    const QByteArray a = address.toLatin1();
    return ping.Echo(a.constData(), &reply, 1000) == 1 ? 0 : -1;
}

// Guards the function kept in pinger(). PingHost() copies it under the lock and calls the copy
// after releasing it, so an echo that waits a second does not block SetPinger().
QMutex pingerMutex;
TDM::Pinger &pinger()
{
    static TDM::Pinger p = echoOnce;
    return p;
}

// Merchdesk's defaults of the DB section: the embedded cluster and its account.
DbSection dbDefaults()
{
    DbSection d;
    d.host = QStringLiteral("127.0.0.1");
    d.port = 54320;
    d.database = QStringLiteral("kvscaledb");
    d.user = QStringLiteral("dolvex");
    d.password = QStringLiteral("pwvtqm");
    return d;
}

bool isGuiThread()
{
    // Also false while no application object exists; WaitPumping() then sleeps without handling
    // events.
    return QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

const QStringList &TDM::SchemaTables()
{
    // Each name needs an id column and a sequence called name_id_seq, since ConnectDatabase()
    // builds its setval statements from this list and stops at the first one that fails.
    static const QStringList tables = { "adpiclist",
                                        "aipluinfo",
                                        "aiplulist",
                                        "barcodeinfo",
                                        "barcodekeywordlist",
                                        "barcodesyskeyword",
                                        "configitemlist",
                                        "departmentinfo",
                                        "extracttext",
                                        "extracttextlist",
                                        "funkeylist",
                                        "keyboardtypelist",
                                        "layout_group",
                                        "layout_subgroup_plu",
                                        "layoutlist",
                                        "picturelist",
                                        "pluinfo",
                                        "plulist",
                                        "plupicinfo",
                                        "plupiclist",
                                        "presetkeyinfo",
                                        "presetkeylist",
                                        "privatetraceinfo",
                                        "publictraceinfo",
                                        "scaleflowinfo",
                                        "scaleinfo",
                                        "scaletypeinfo",
                                        "shopextinfo",
                                        "shopinfo",
                                        "sysconfiginfo",
                                        "tareinfo",
                                        "textinfo",
                                        "userinfo",
                                        "vendorinfo" };
    return tables;
}

TDM::TDM(const QString &appPath, QObject *parent) : QObject(parent)
{
    AppPath = appPath;
    // The object's address in hexadecimal makes the connection name unique among the TDM objects
    // alive at one time.
    conn = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                     QStringLiteral("TDM_%1").arg(quintptr(this), 0, 16));
    // Its outages are the ones the screens and the log report.
    dboutage::watch(conn.connectionName());
    dboutage::filterDriverNoise();
    TimerCheckConn = new QTimer(this);
    TimerCheckConn->setInterval(1000);
    connect(TimerCheckConn, &QTimer::timeout, this, &TDM::TimerCheckConnTimer);
}

TDM::~TDM()
{
    // Nothing is written at shut-down.
    TimerCheckConn->stop();
    m_sheet.close();
    const QString name = conn.connectionName();
    dboutage::unwatch(name);
    conn.close();
    // removeDatabase() expects that no QSqlDatabase uses the connection any more, so conn is
    // replaced by an empty one first. The name was taken before that, as the empty object no
    // longer knows it.
    conn = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    if (DM == this)
        DM = nullptr;
}

// True only with an open connection, and only then does the timer run: a failed start is not
// retried in the background. An ini file that cannot be written, a missing .xls reader or a failed
// ICMP set-up gives a warning and the start goes on.
bool TDM::DataModuleCreate()
{
    VersionText = QStringLiteral("20.21.12.21");

    // Program folder, work folder, current folder (the transfer layer opens ScaleAddress.ini
    // by bare name).
    if (AppPath.isEmpty())
        AppPath = QCoreApplication::applicationDirPath();
    AppPath = QDir::fromNativeSeparators(AppPath);
    if (!AppPath.endsWith(u'/'))
        AppPath += u'/';
    // Runs after the slash is added so that a path ending in "/." is caught too: "/opt/kv/."
    // becomes "/opt/kv/./" and then "/opt/kv/". Only the first such step is removed.
    const qsizetype dot = AppPath.indexOf(QStringLiteral("/./"));
    if (dot >= 0)
        AppPath.replace(dot, 3, QStringLiteral("/"));
    QDir().mkpath(AppPath + QStringLiteral("tmp"));
    ConfigPath = AppPath + QStringLiteral("Config");
    PresetKeyFontSize = 9;
    QDir::setCurrent(AppPath);
    FtpPort = 2121;

    {
        // The block ends this ProfileIni before ReadDbSection() and ReadFtpAccount() open the same
        // file, so they start from what was saved here.
        ProfileIni ini(IniPath());
        // The file holds passwords, so a newly made one is open to its owner alone.
        ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const SystemSection system = SystemSection::read(ini, SystemSection());
        DBType = 4; // whatever the file holds, only PostgreSQL exists
        AIPLUFUN = system.AIPLUFUN;
        NavigationShowFlag = system.NavigationShowFlag;
        UnitPriceDotNum = system.UnitPriceDotNum;
        PresetKeyFontSize = system.PresetKeyFontSize;
        system.write(ini);
        if (!ini.save())
            qWarning().noquote() << "config.ini not written:" << ini.errorString();
    }

    // The embedded database: a systemd unit where a shop installed one, and StartPostgre.sh
    // beside the programs, which starts the cluster in the program folder.
    // Most shops have no such unit: the start script below is the way that always exists.
    (void)StartDbService(QString::fromLatin1(ServiceName));
    // This pause and the one after the script give the server time to come up; a slower start is
    // left to the repeated attempts in ConnectDatabase().
    QThread::msleep(500);
    WriteStartScript();
    // Detached, so the script may outlast this call; its exit code is not looked at, and the
    // connection attempt below shows whether a server is there.
    QProcess::startDetached(QStringLiteral("/bin/sh"),
                            { AppPath + QStringLiteral("StartPostgre.sh") }, AppPath);
    QThread::msleep(600);

    CommaText = QStringLiteral(",");
    CrLfText = QStringLiteral("\r\n");
    LfText = QStringLiteral("\n");
    CtrlZText = QString(QChar(0x1A));

    {
        ProfileIni ver(AppPath + QStringLiteral("config_version.ini"));
        ver.writeString("system", "website", Website);
        ver.writeString("system", "Version", VersionText);
        if (!ver.save())
            qWarning().noquote() << "config_version.ini not written:" << ver.errorString();
    }

    // The one call that writes the section back; a reload by ConnectDatabase() passes false and
    // leaves the file as it is.
    ReadDbSection(true);
    ReadFtpAccount();

    SheetLibReady = LoadSheetLibrary(AppPath);
    if (!SheetLibReady)
        ShowMsg(QStringLiteral("系统库文件Sheetpull.dll 或 libxl.dll不存在,请检查并修复！"),
                Caption, msg::WarningBox);

    MaxImportColumns = 64;

    // With a server that stays down, two calls of two attempts each make four opens and 4 x 500 ms
    // = 2 s of pauses, besides the connect timeouts.
    if (!ConnectDatabase(true) && !ConnectDatabase(true))
        conn.close();

    if (conn.isOpen()) {
        // A failure here costs only the ping: PingHost() then answers -1 for every host.
        if (!InitIcmp())
            ShowMsg(QStringLiteral("电子秤在线检测功能初始化失败！"), Caption, msg::WarningBox);
        TimerCheckConn->start();
        return true;
    }
    ShowMsg(QStringLiteral(
                    "系统数据库连接失败，请检查Postgre数据库及psqlodbc驱动是否都已正常安装！")
                    + QStringLiteral("\r\n\r\n")
                    + QStringLiteral(
                            "绿色包解压后首次运行前，请先运行【PostgreSql9_3\\install.bat】"
                            "完成数据库初始化配置！"),
            Caption, msg::WarningBox);
    return false;
}

void TDM::WriteStartScript()
{
    const QString path = AppPath + QStringLiteral("StartPostgre.sh");
    if (QFile::exists(path))
        return; // a shop's own script is run as it is
    QFile res(QStringLiteral(":/dm/StartPostgre.sh"));
    QFile out(path);
    // The resource is opened first: if that fails, the target is not created, and no empty script
    // is left for the exists() test to take for a shop's own at the next start.
    if (!res.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "StartPostgre.sh not written:" << out.errorString();
        return;
    }
    out.write(res.readAll());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                       | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                       | QFileDevice::ExeOther);
}

// Fills the connection members and m_admin only; conn keeps its old parameters until
// ApplyConnectionSettings() runs.
void TDM::ReadDbSection(bool writeBack)
{
    ProfileIni ini(IniPath());
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool passwordOpened = true;
    DbSection db = DbSection::read(ini, dbDefaults(), &passwordOpened);
    if (!passwordOpened)
        qWarning() << "config.ini: DB.PASSWORD cannot be decrypted with this user's key";
    ServerIP = db.host;
    Port = db.port;
    DatabaseName = db.database;
    UserName = db.user;
    m_password = db.password;
    m_admin = AdminSection::read(ini, AdminSection());

    if (!writeBack)
        return;
    AdminSection::protectInitPassword(ini);
    // passwordOpened tells write() whether the stored password could be opened with this user's
    // key.
    db.write(ini, passwordOpened);
    if (!ini.save())
        qWarning().noquote() << "config.ini not written:" << ini.errorString();
}

void TDM::ApplyConnectionSettings()
{
    // Carries no password; that goes to conn alone. ConnectDatabase() also takes an empty
    // ConnString as the sign that the settings were never applied.
    ConnString = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 connect_timeout=3")
                         .arg(ServerIP)
                         .arg(Port)
                         .arg(DatabaseName, UserName);
    conn.setHostName(ServerIP);
    conn.setPort(Port);
    conn.setDatabaseName(DatabaseName);
    conn.setUserName(UserName);
    conn.setPassword(m_password);
    conn.setConnectOptions(QStringLiteral("connect_timeout=3"));
}

// The only place that opens conn, so each attempt is counted, failed ones too, and dboutage hears
// of both outcomes.
bool TDM::OpenConnection()
{
    ++m_openAttempts;
    if (!conn.open()) {
        dboutage::note(conn.lastError());
        return false;
    }
    dboutage::back();
    return true;
}

// A connection that is open and passes the probe is kept as it is, even with reload true.
// Otherwise it is closed and opened again in up to two attempts. False means that both failed;
// trouble in the statements after a successful open still returns true.
bool TDM::ConnectDatabase(bool reload)
{
    if (conn.isOpen()) {
        if (ProbeAndSeed())
            return true;
    }
    conn.close();
    if (reload)
        ReadDbSection(false);
    // Without reload the settings applied earlier stay in force; the members are applied only if
    // that has never happened.
    if (reload || ConnString.isEmpty())
        ApplyConnectionSettings();

    bool open = false;
    for (int attempt = 0; attempt < 2 && !open; ++attempt) {
        conn.close();
        open = OpenConnection();
        if (!open)
            QThread::msleep(500);
    }
    if (!open)
        return false;

    // One guarded block: an error skips the rest of it, and an open connection still counts
    // as success.
    QSqlQuery q(conn);
    if (!q.exec(QStringLiteral("select * from userinfo")))
        return true;
    // Only an empty user table gets the administrator; a single row of any user is enough to skip
    // it.
    if (!q.next() && !SeedAdministrator(q))
        return true;
    q.finish();
    // Layout groups kept under this one file number are stale leftovers of an old release,
    // unless a layout file of that number was made since: its groups are the user's.
    if (!q.exec(QStringLiteral("delete from layout_group where FileNr=20210624191535 and not exists"
                               " (select 1 from layoutlist where filenr=20210624191535)")))
        return true;
    // Rows stored with explicit ids do not move a sequence, so each one is set to the highest id
    // in use: with 41 as the maximum, the next id is 42. In an empty table max(id) is null, and
    // setval with a null leaves the sequence unchanged.
    for (const QString &table : SchemaTables()) {
        if (!q.exec(QStringLiteral("select setval('%1_id_seq',(select max(id)from %1))")
                            .arg(table)))
            return true;
    }
    return true;
}

// Tests an open connection with a real query. On false, ConnectDatabase() treats the connection as
// dead and reopens it, also when the query ran but the administrator could not be added.
bool TDM::ProbeAndSeed()
{
    QSqlQuery q(conn);
    if (!q.exec(QStringLiteral("select * from userinfo")))
        return false;
    if (!q.next())
        return SeedAdministrator(q);
    return true;
}

bool TDM::SeedAdministrator(QSqlQuery &q)
{
    const QString hash = pwhash::hashPassword(m_admin.initPassword);
    // Without a hash no row is added, so an account with an empty password field cannot arise.
    if (hash.isEmpty())
        return false;
    q.finish();
    // The name comes from config.ini and is bound as a value, so a quote in it cannot break the
    // statement.
    q.prepare(QStringLiteral("insert into userinfo (id, usrname, usrpwd, usrnote) "
                             "values (1, :name, :pwd, :note)"));
    q.bindValue(QStringLiteral(":name"), m_admin.name);
    q.bindValue(QStringLiteral(":pwd"), hash);
    q.bindValue(QStringLiteral(":note"), m_admin.name);
    if (!q.exec())
        return false;
    // The row took ID 1 by hand: move the sequence past it at once, so the next user added
    // does not collide with it even when the resynchronisation below stops early.
    return q.exec(
            QStringLiteral("select setval('userinfo_id_seq', (select max(id) from userinfo))"));
}

// Blocks the calling thread while it tries: three rounds of two opens, with 6 x 500 ms = 3 s of
// pauses besides the connect timeouts, before the user sees the message.
bool TDM::CheckDatabase()
{
    for (int i = 0; i < 3; ++i) {
        if (ConnectDatabase(false))
            return true;
    }
    dboutage::note(conn.lastError());
    conn.close();
    ShowMsg(QStringLiteral("系统数据库访问失败，请在检查后重试！！"), Caption, msg::WarningBox);
    return false;
}

bool TDM::StartDbService(const QString &serviceName)
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    // This folder exists only where systemd is the running init system; having systemctl installed
    // is not enough.
    if (systemctl.isEmpty() || !QFile::exists(QStringLiteral("/run/systemd/system")))
        return false;
    QProcess p;
    // Without --no-ask-password, systemctl could wait for a password; with it, a user lacking the
    // rights gets a failure instead.
    p.start(systemctl,
            { QStringLiteral("--no-ask-password"), QStringLiteral("enable"),
              QStringLiteral("--now"), serviceName + QStringLiteral(".service") });
    if (!p.waitForFinished(3000)) {
        p.kill();
        // Lets the killed process be collected before p is destroyed.
        p.waitForFinished(500);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TDM::LoadSheetLibrary(const QString &)
{
    // .xlsx is read in the program; .xls needs the reader program beside it.
    return SheetReader::xlsReaderAvailable();
}

bool TDM::InitIcmp()
{
    // Only the fact that a transport could be opened is kept; echoOnce() makes its own TMyPing for
    // each echo.
    m_icmpReady = transfer::net::IcmpTransport::openDefault() != nullptr;
    return m_icmpReady;
}

bool TDM::KeepAliveHeld() const
{
    // A count and not a flag, because holds nest: FtpPutFiles() takes one, and its progress
    // callback takes another in ProcessMessages().
    if (m_holds.load() > 0)
        return true;
    // A transaction open on the connection (also a failed one): a reopen would lose it.
    if (PGconn *pg = PgHandle(conn)) {
        const PGTransactionStatusType st = PQtransactionStatus(pg);
        // An idle connection does not hold the timer back, nor does a broken one, which libpq
        // reports as PQTRANS_UNKNOWN, so it can still be reopened.
        return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
    }
    return false;
}

void TDM::TimerCheckConnTimer()
{
    // Stopped while the handler works, since an open can take longer than the interval; the
    // start() at the end counts a full interval from there.
    TimerCheckConn->stop();
    if (!KeepAliveHeld()) {
        // A closed connection (an outage) is only reopened: a statement on it would only say
        // so, ten times a second.
        bool alive = false;
        if (conn.isOpen()) {
            QSqlQuery q(conn);
            alive = q.exec(KeepAliveSql);
            if (!alive)
                dboutage::note(q.lastError());
        }
        if (!alive) {
            conn.close();
            // After a successful reopen the next check comes in 15 s, after a failure in 100 ms,
            // so that a returning server is noticed soon. A connection that answered leaves the
            // interval unchanged.
            TimerCheckConn->setInterval(OpenConnection() ? 15000 : 100);
        }
    }
    // Reached on the held path as well; otherwise one hold at the wrong moment would end the
    // checks for good.
    TimerCheckConn->start();
}

int TDM::ShowMsg(const QString &text, const QString &caption, int flags)
{
    return msg::show(text, caption, flags);
}

QString TDM::CodePageToWide(const QByteArray &bytes, int codePage)
{
    // Treats the bytes as a C string, so a fixed-size buffer yields only its used part: "ab", a
    // zero byte and "c" read as "ab".
    const qsizetype len = bytes.indexOf('\0');
    const QByteArray b = len >= 0 ? bytes.left(len) : bytes;
    if (codePage == 65001)
        return QString::fromUtf8(b);
    // 0 (the system's ANSI code page) and 936 are GBK here.
    return QString::fromStdU16String(
            text::gbkToUtf16(std::string_view(b.constData(), std::size_t(b.size()))));
}

QByteArray TDM::WideToCodePage(const QString &s, int codePage)
{
    const qsizetype len = s.indexOf(QChar(0));
    const QString t = len >= 0 ? s.left(len) : s;
    if (codePage == 65001)
        return t.toUtf8();
    // As in CodePageToWide(), any code page other than 65001 means GBK, so the two functions agree
    // on the same number.
    return QByteArray::fromStdString(text::utf16ToGbk(t.toStdU16String()));
}

// Waits in slices of 50 ms and looks at the clock after each, so even 0 waits one slice. With ms =
// 120 the tests come at about 50, 100 and 150 ms and the third ends the loop; slow event handlers
// lengthen the wait.
void TDM::WaitPumping(unsigned int ms)
{
    // Events handled below may include the connection timer; the hold keeps it from reopening the
    // connection under the caller.
    KeepAliveHold hold(*this);
    QElapsedTimer t;
    t.start();
    const bool gui = isGuiThread();
    do {
        QThread::msleep(50);
        if (gui)
            QCoreApplication::processEvents();
    } while (t.elapsed() <= qint64(ms));
}

void TDM::ProcessMessages()
{
    KeepAliveHold hold(*this);
    QCoreApplication::processEvents();
}

bool TDM::GetMacByArp(const QString &address, char *out) const
{
    const QString mac =
            m_arpTablePath.isEmpty() ? arp::lookup(address) : arp::lookup(address, m_arpTablePath);
    // A MAC address as text, like aa:bb:cc:dd:ee:ff, has 17 characters; another length counts as
    // not found and leaves out untouched.
    if (mac.size() != 17 || !out)
        return false;
    // Copies 17 bytes without a closing zero: the buffer needs room for 17, and a caller that
    // wants a C string adds the zero.
    memcpy(out, mac.toLatin1().constData(), 17);
    return true;
}

void TDM::SetPinger(Pinger p)
{
    QMutexLocker lock(&pingerMutex);
    // An empty function restores echoOnce, so PingHost() can call its copy without testing it.
    pinger() = p ? std::move(p) : Pinger(echoOnce);
}

// Answers 0 for a reply and -1 for all else: no IPv4 address, no ICMP or no echo. It blocks
// through the name lookup and the echo.
int TDM::PingHost(const QString &host) const
{
    QHostAddress addr;
    if (!addr.setAddress(host.trimmed()) || addr.protocol() != QAbstractSocket::IPv4Protocol) {
        const QHostInfo info = QHostInfo::fromName(host.trimmed());
        // setAddress() may have accepted an IPv6 address; clearing it makes isNull() below mean
        // that the lookup gave no IPv4 address.
        addr.clear();
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                addr = a;
                break;
            }
        }
        if (addr.isNull())
            return -1;
    }
    if (!m_icmpReady)
        return -1;
    Pinger p;
    {
        QMutexLocker lock(&pingerMutex);
        p = pinger();
    }
    return p(addr.toString()) == 0 ? 0 : -1;
}

QString TDM::GetToken(const QString &text, const QString &delimiter, int n)
{
    return ::GetToken(text, delimiter, n);
}

QString TDM::GetCommaToken(const QString &text, int n)
{
    return ::GetCommaToken(text, n);
}

// Paths and cell texts pass through these calls as GBK bytes, while m_sheet works with QString.
// There is one m_sheet, so opening a file closes the one before it.
bool TDM::OpenSheet(const QByteArray &path)
{
    return m_sheet.open(CodePageToWide(path, 0));
}

QByteArray TDM::ReadSheetCell(int row, int column) const
{
    return WideToCodePage(m_sheet.cell(row, column), 0);
}

int TDM::CloseSheet()
{
    m_sheet.close();
    return 0;
}

// --- the smart scales' FTP account ----------------------------------------------------------

void TDM::ReadFtpAccount()
{
    ProfileIni ini(IniPath());
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool passwordOpened = true;
    m_smartScaleFtp = SmartScaleFtpSection::read(ini, SmartScaleFtpSection(), &passwordOpened);
    if (!passwordOpened)
        qWarning() << "config.ini: SmartScaleFtp.Password cannot be decrypted with this user's key";
    // When the stored password could not be opened, m_smartScaleFtp holds only the default;
    // passing false keeps that from replacing the value in the file.
    m_smartScaleFtp.write(ini, passwordOpened);
    if (ini.isModified() && !ini.save())
        qWarning().noquote() << "config.ini not written:" << ini.errorString();
}

// Only the host differs from scale to scale; port, user and password are the same for all of them.
transfer::ftp::FtpAccount TDM::SmartScaleFtpAccount(const QString &host) const
{
    transfer::ftp::FtpAccount account;
    account.host = host;
    account.port = FtpPort;
    account.user = m_smartScaleFtp.user;
    account.password = m_smartScaleFtp.password;
    return account;
}

// --- transfer to classic scales -------------------------------------------------------------

int TDM::SendToScale(const QString &scaleNos, int tableCode, const QString &file, int flag)
{
    KeepAliveHold hold(*this);
    // Starts from the current settings and changes two fields, so the others keep their values.
    // They are set before each transfer because the transfer layer keeps them outside this object.
    transfer::link::TransferSettings s = transfer::link::transferSettings();
    s.addressFolder = AppPath;
    s.unitPriceDotNum = UnitPriceDotNum;
    transfer::link::SetTransferSettings(s);
    // The byte arrays behind both pointers live until this call returns, so the pointers are good
    // for the call and no longer.
    return SendDataToScale(scaleNos.toLatin1().constData(), tableCode,
                           QFile::encodeName(file).constData(), flag);
}

int TDM::RecvFromScale(int scaleNo, int tableCode, int reserved1, int reserved2,
                       const QString &file)
{
    KeepAliveHold hold(*this);
    transfer::link::TransferSettings s = transfer::link::transferSettings();
    s.addressFolder = AppPath;
    s.unitPriceDotNum = UnitPriceDotNum;
    transfer::link::SetTransferSettings(s);
    return RecvDataFromScale(scaleNo, tableCode, reserved1, reserved2,
                             QFile::encodeName(file).constData());
}

QString TDM::NewWorkFile(const QString &extension)
{
    const QString dir = AppPath + QStringLiteral("tmp/");
    QDir().mkpath(dir);
    qint64 tick = QDateTime::currentMSecsSinceEpoch();
    for (;;) {
        const QString path = dir + QString::number(tick) + extension;
        QFile f(path);
        // NewOnly tests and creates in one step, so two callers in the same millisecond cannot get
        // the same name: the second one fails here and tries tick + 1. The caller receives the
        // path of an empty file that exists.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // No file of that name means the open failed for a reason other than a clash; counting on
        // would never end.
        if (!f.exists())
            return path; // the folder refuses files: the writer reports it
        ++tick;
    }
}

// This form only picks a name that is free at the moment; the file does not exist until the caller
// writes it.
QString TDM::NewWorkFile(const QString &extension, WorkName)
{
    const QString dir = AppPath + QStringLiteral("tmp/");
    QDir().mkpath(dir);
    QDateTime stamp = QDateTime::currentDateTime();
    for (;;) {
        const QString path = dir + QStringLiteral("kv_")
                + stamp.toString(QStringLiteral("yyyyMMddhhmmsszzz")) + extension;
        if (!QFile::exists(path))
            return path;
        // Adding to the time and not to the digits lets 59.999 s carry into the next minute, so
        // the name remains a valid time.
        stamp = stamp.addMSecs(1);
    }
}

// --- data-file writers ----------------------------------------------------------------------

int TDM::RunWriter(const Writer &writer)
{
    // Cleared first, so that a text left by an earlier writer is not shown or logged with this
    // result. Results -2 and -4 also bring up a message; the caller gets the code unchanged in
    // each case.
    m_writerError.clear();
    const int result = writer(&m_writerError);
    if (result == -2)
        ShowMsg(QStringLiteral("临时文件生成失败,请在检查后重试！"), Caption, msg::WarningBox);
    else if (result == -4) // a price the scale cannot hold: the writer's text names it
        ShowMsg(m_writerError, Caption, msg::WarningBox);
    if (result != 0 && !m_writerError.isEmpty())
        qWarning().noquote() << "data file writer:" << m_writerError;
    return result;
}

std::function<void()> TDM::WriterPump()
{
    // The function captures this object, so it must not be called after the TDM is gone.
    return [this] { ProcessMessages(); };
}

// --- FTP to smart scales --------------------------------------------------------------------

namespace {

transfer::ftp::FtpTarget ftpTarget(const transfer::ftp::FtpAccount &account,
                                   const QString &remoteFolder)
{
    transfer::ftp::FtpTarget t;
    // The cast selects the FtpAccount base of the target, so the whole account is copied in one
    // assignment.
    static_cast<transfer::ftp::FtpAccount &>(t) = account;
    t.remoteFolder = remoteFolder;
    return t;
}

} // namespace

// The FTP loops call back between files: report progress, keep the window alive and pass on the
// stop button of the calling screen (CancelFlag).
transfer::ftp::FtpControl TDM::ftpControl(std::atomic_bool &cancel, const FtpProgress &progress)
{
    // A stop pressed during an earlier transfer must not cancel this one.
    CancelFlag = false;
    m_ftpError.clear();
    transfer::ftp::FtpControl control;
    // The control keeps a pointer to cancel and its callback a reference, so cancel must outlive
    // both; the callers declare it before the control.
    control.cancelFlag = &cancel;
    control.progress = [this, &cancel, progress](int done, int total) {
        if (progress)
            progress(done, total);
        // Events run before CancelFlag is copied, so a stop click handled here counts in this very
        // callback and not one file later.
        ProcessMessages();
        cancel = CancelFlag;
    };
    return control;
}

int TDM::FtpPutFiles(const transfer::ftp::FtpAccount &account, const QString &remoteFolder,
                     const QStringList &names, const QString &localFolder,
                     const FtpProgress &progress)
{
    KeepAliveHold hold(*this);
    std::atomic_bool cancel{ false };
    const transfer::ftp::FtpControl control = ftpControl(cancel, progress);
    // ftpControl() has emptied m_ftpError, so a text found there afterwards belongs to this
    // transfer.
    return transfer::ftp::FtpPutFiles(ftpTarget(account, remoteFolder), names, localFolder, control,
                                      &m_ftpError);
}

bool TDM::FtpGetFiles(const transfer::ftp::FtpAccount &account, const QString &remoteFolder,
                      const QStringList &names, const QString &localFolder,
                      const FtpProgress &progress)
{
    KeepAliveHold hold(*this);
    std::atomic_bool cancel{ false };
    const transfer::ftp::FtpControl control = ftpControl(cancel, progress);
    return transfer::ftp::FtpGetFiles(ftpTarget(account, remoteFolder), names, localFolder, control,
                                      &m_ftpError);
}

bool TDM::FtpDeleteFiles(const transfer::ftp::FtpAccount &account, const QString &remoteFolder,
                         const QStringList &names, const FtpProgress &progress)
{
    KeepAliveHold hold(*this);
    std::atomic_bool cancel{ false };
    const transfer::ftp::FtpControl control = ftpControl(cancel, progress);
    return transfer::ftp::FtpDeleteFiles(ftpTarget(account, remoteFolder), names, control,
                                         &m_ftpError);
}

bool TDM::FtpListDir(const transfer::ftp::FtpAccount &account, const QString &remoteFolder,
                     QStringList &result, const QString &firstPattern, const QString &secondPattern)
{
    KeepAliveHold hold(*this);
    // A listing has no progress callback and so needs no ftpControl(); the error text is cleared
    // here instead, and CancelFlag has no effect on it.
    m_ftpError.clear();
    return transfer::ftp::FtpListDir(ftpTarget(account, remoteFolder), result, firstPattern,
                                     secondPattern, &m_ftpError);
}
