#pragma once
// TDM, the data module of Merchdesk: created first at start-up, it prepares the program folder
// and its settings, starts the embedded database, connects to it and keeps the connection alive,
// and offers the small services the screens share (message box, tokens, code pages, waits,
// ping and hardware address lookup, the sheet reader).

#include "core/base/SheetReader.h"
#include "core/dm/DmSettings.h"

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QTimer;
namespace transfer::ftp {
struct FtpAccount;
struct FtpControl;
} // namespace transfer::ftp

class TDM : public QObject
{
    Q_OBJECT

public:
    // appPath: the program folder; empty means the folder of the executable. Tests pass a
    // temporary folder holding their own config.ini.
    explicit TDM(const QString &appPath = QString(), QObject *parent = nullptr);
    ~TDM() override;

    // Start-up of the data module. False when the database could not be reached: the failure
    // message has been shown and the program must end before the login.
    [[nodiscard]] bool DataModuleCreate();

    // Makes sure the connection is open and usable. reload rereads the DB section first.
    [[nodiscard]] bool ConnectDatabase(bool reload);
    // The database check of the screens: up to three ConnectDatabase(false); on failure the
    // connection is closed and "系统数据库访问失败..." shown. True when the database is usable.
    [[nodiscard]] bool CheckDatabase();

    // Asks systemd to enable and start a service unit (the embedded cluster's service where a
    // shop installed one); true when the request succeeded.
    [[nodiscard]] bool StartDbService(const QString &serviceName);
    // The sheet reader is built in: true when it is available.
    [[nodiscard]] bool LoadSheetLibrary(const QString &path);
    // Whether this process may send ICMP echo requests (datagram ICMP socket, else raw socket).
    [[nodiscard]] bool InitIcmp();
    // One keep-alive tick (the slot of TimerCheckConn).
    void TimerCheckConnTimer();

    // Services
    int ShowMsg(const QString &text, const QString &caption, int flags);
    static QString CodePageToWide(const QByteArray &bytes, int codePage);
    static QByteArray WideToCodePage(const QString &text, int codePage);
    // Waits at least ms in 50 ms steps, processing the window's messages on the GUI thread
    // (only sleeping elsewhere). The keep-alive is held off while it runs.
    void WaitPumping(unsigned int ms);
    // Processes pending messages once, with the keep-alive held off (for long loops).
    void ProcessMessages();
    // Writes the 17 characters "aa-bb-cc-dd-ee-ff" of the address's ARP entry into out (at
    // least 18 bytes, zeroed by the caller). False, out untouched, when there is none.
    [[nodiscard]] bool GetMacByArp(const QString &address, char *out) const;
    // One ICMP echo: 0 when the host answered, -1 otherwise. Thread-safe.
    int PingHost(const QString &host) const;
    static QString GetToken(const QString &text, const QString &delimiter, int n);
    static QString GetCommaToken(const QString &text, int n);
    // The sheet reader behind the importers (path in GBK, as the import solutions store it).
    [[nodiscard]] bool OpenSheet(const QByteArray &path);
    QByteArray ReadSheetCell(int row, int column) const;
    int CloseSheet();
    QString SheetError() const { return m_sheet.errorString(); }

    // Transfer to classic scales, with the transfer library's arguments and results (0 success).
    // scaleNos: comma list of scale numbers; addresses come from ScaleAddress.ini in AppPath.
    // Both block until the transfer ends, keeping the window alive.
    [[nodiscard]] int SendToScale(const QString &scaleNos, int tableCode, const QString &file,
                                  int flag);
    [[nodiscard]] int RecvFromScale(int scaleNo, int tableCode, int reserved1, int reserved2,
                                    const QString &file);

    // Runs one data-file writer (those of transfer/data/DataFileWriters.h, or a subsystem's own
    // in its data tier) and returns its result. On -2 (the work file could not be made)
    // "临时文件生成失败,请在检查后重试！" is shown, on -4 (a price the scale cannot hold) the
    // writer's own text; the text of any failure is in WriterError().
    // The writer gets the text to fill in:
    //   DM->RunWriter([&](QString *error) {
    //       return WriteTareFile(rows, file, error);
    //   });
    // Writers that take a unit price's decimals get UnitPriceDotNum, those that take a pump get
    // WriterPump().
    using Writer = std::function<int(QString *errorText)>;
    [[nodiscard]] int RunWriter(const Writer &writer);
    // Keeps the window alive between records, with the keep-alive held off.
    std::function<void()> WriterPump();
    const QString &WriterError() const { return m_writerError; }

    // A fresh work file name in tmp/: the millisecond tick count + extension, made unique.
    // The file is created empty so that no other caller takes the same name.
    QString NewWorkFile(const QString &extension);
    // Converted import files: "kv_" + the local time as yyyyMMddhhmmsszzz + extension, a name
    // no file holds yet (the next millisecond when it is taken). Not created: the converter
    // writes it, and a pass that accepts no row leaves none.
    enum class WorkName { ImportStamp };
    QString NewWorkFile(const QString &extension, WorkName naming);

    // FTP to smart scales (transfer/ftp/SmartScaleFtp.h). progress(done, total) is called
    // before the first name and after each one (a gauge); the window is kept alive in between
    // and CancelFlag, cleared at the start of put, get and delete, stops the loop.
    using FtpProgress = std::function<void(int done, int total)>;
    [[nodiscard]] int FtpPutFiles(const transfer::ftp::FtpAccount &account,
                                  const QString &remoteFolder, const QStringList &names,
                                  const QString &localFolder, const FtpProgress &progress = {});
    [[nodiscard]] bool FtpGetFiles(const transfer::ftp::FtpAccount &account,
                                   const QString &remoteFolder, const QStringList &names,
                                   const QString &localFolder, const FtpProgress &progress = {});
    [[nodiscard]] bool FtpDeleteFiles(const transfer::ftp::FtpAccount &account,
                                      const QString &remoteFolder, const QStringList &names,
                                      const FtpProgress &progress = {});
    [[nodiscard]] bool FtpListDir(const transfer::ftp::FtpAccount &account,
                                  const QString &remoteFolder, QStringList &result,
                                  const QString &firstPattern, const QString &secondPattern);
    // The smart scales' account on the scale at host: FtpPort, and User and Password of section
    // SmartScaleFtp in config.ini (the password kept protected there, never logged or shown).
    transfer::ftp::FtpAccount SmartScaleFtpAccount(const QString &host) const;
    // The error text of the last FTP call (never holds the password).
    const QString &FtpError() const { return m_ftpError; }

    // Keeps the keep-alive from closing and reopening the connection while a transaction or
    // a long operation that processes messages runs. Nestable.
    class KeepAliveHold
    {
    public:
        explicit KeepAliveHold(TDM &dm) : m_dm(dm) { ++m_dm.m_holds; }
        ~KeepAliveHold() { --m_dm.m_holds; }
        KeepAliveHold(const KeepAliveHold &) = delete;
        KeepAliveHold &operator=(const KeepAliveHold &) = delete;

    private:
        TDM &m_dm;
    };
    bool KeepAliveHeld() const;

    // Seams for tests: the echo behind PingHost (default: one echo through TMyPing).
    using Pinger = std::function<int(const QString &address)>;
    static void SetPinger(Pinger pinger); // empty: the built-in default
    void SetArpTablePath(const QString &path) { m_arpTablePath = path; }
    int OpenAttempts() const { return m_openAttempts; }

    // The reserved administrator (System.AdminName in config.ini, default "admin").
    QString AdminName() const { return m_admin.name; }

    // Published components
    QSqlDatabase conn;
    QTimer *TimerCheckConn = nullptr;

    // Fields
    QString ConnString; // the connection settings without the password
    QString AppPath; // program folder with a trailing '/'
    QString ConfigPath; // AppPath + "Config"
    QString VersionText;
    QString LoginUser;
    int DBType = 4;
    bool AIPLUFUN = false;
    bool NavigationShowFlag = true;
    int UnitPriceDotNum = 2;
    int PresetKeyFontSize = 9;
    int FtpPort = 2121;
    bool SheetLibReady = false;
    int MaxImportColumns = 64;
    bool CancelFlag = false;
    QString CommaText, CrLfText, LfText, CtrlZText;

    // Section DB of config.ini (DbSection; the password stays private).
    QString ServerIP = QStringLiteral("127.0.0.1");
    int Port = 54320;
    QString DatabaseName = QStringLiteral("kvscaledb");
    QString UserName = QStringLiteral("dolvex");

    static constexpr const char *ServiceName = "PostgreSQL_Korvane";
    // Tables whose sequences are resynchronised, in this order.
    static const QStringList &SchemaTables();

private:
    void ReadDbSection(bool writeBack);
    void ApplyConnectionSettings();
    [[nodiscard]] bool OpenConnection();
    [[nodiscard]] bool ProbeAndSeed();
    [[nodiscard]] bool SeedAdministrator(QSqlQuery &q);
    void WriteStartScript();
    void ReadFtpAccount();
    transfer::ftp::FtpControl ftpControl(std::atomic_bool &cancel, const FtpProgress &progress);
    QString IniPath() const { return AppPath + QStringLiteral("config.ini"); }

    QString m_password;
    AdminSection m_admin;
    QString m_arpTablePath;
    int m_openAttempts = 0;
    bool m_icmpReady = false;
    std::atomic<int> m_holds{ 0 };
    SheetReader m_sheet;
    QString m_writerError;
    SmartScaleFtpSection m_smartScaleFtp;
    QString m_ftpError;
};

// The one data module of the program, for forms and frames (library code takes explicit
// parameters instead).
extern TDM *DM;
