/*
 * Turns one data source into a PLU text under tmp/ and sends it to the listed scales. run() picks
 * the work file's name, BuildStandardTextFile fills it by way of fetchSource and a converter,
 * SendFilesToScales sends it, and removeWorkFiles clears up. The second text is tied to the first
 * by name alone: etPathOf derives its path, and its existence on disk decides whether it is sent.
 * ResetScaleResults must come before the sends, since sendToScale books results just for scales
 * already in m_results; StoreScaleResults writes them out last.
 */
#include "autodownload/run/PushrunRun.h"

#include "autodownload/run/ViewConversion.h"
#include "core/base/ProfileIni.h"
#include "imports/solution/SolutionStore.h"
#include "products/convert/ConvertByScheme.h"
#include "products/convert/ForeignFiles.h"
#include "transfer/ftp/SmartScaleFtp.h"
#include "transfer/link/TransferLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace autodownload::run {

namespace {

const QString ScaleSection = QStringLiteral("Scale");
const QString ScaleNoListKey = QStringLiteral("ScaleNoList");
const QString ResultKey = QStringLiteral("Result");

// Keeps folder and stem and swaps the extension: tmp/kv_1.txt gives tmp/kv_1.Et. completeBaseName
// cuts just the last suffix, so a stem with dots in it stays whole.
QString etPathOf(const QString &pluPath)
{
    const QFileInfo fi(pluPath);
    return fi.path() + u'/' + fi.completeBaseName() + QStringLiteral(".Et");
}

// The work file is scratch of this run only: a plain copy, without the temporary name and
// rename a copy that must survive a crash would need. A copy cut short is removed, so the run
// never sends half a file.
bool copyWorkFile(const QString &source, const QString &target)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer(1 << 18, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        // read() gives 0 at the end of the file and -1 on an error, so ok stays true for the first
        // alone.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (out.write(buffer.constData(), n) != n) {
            ok = false;
            break;
        }
    }
    // Closing flushes what QFile still buffers, so a full disk may show up here first; that is why
    // error() is asked after close().
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        out.remove();
        return false;
    }
    return true;
}

} // namespace

// Looks for each number between commas, so a match is a whole entry: "3,12" becomes ",3,12," and
// gives 3 and 12, not 1 or 2. A number listed twice comes out once, and an entry must have no
// blanks around it to match.
QList<int> listedScales(const QString &scaleNoList)
{
    const QString framed = u',' + scaleNoList + u',';
    QList<int> out;
    for (int n = 1; n <= 254; ++n)
        if (framed.contains(u',' + QString::number(n) + u','))
            out << n;
    return out;
}

PushrunRun::PushrunRun(const QString &appPath, const PushrunSettings &settings,
                       imports::solution::LogSink log)
    : m_appPath(appPath),
      m_settings(settings),
      m_log(std::move(log))
{
}

QString PushrunRun::workFilePath()
{
    QDir().mkpath(m_appPath + QStringLiteral("tmp"));
    QDateTime t = clock();
    QString path;
    // Two runs within one millisecond (a test's fixed clock) still get files of their own.
    for (int i = 0;; ++i) {
        path = m_appPath + QStringLiteral("tmp/kv_")
                + t.addMSecs(i).toString(QStringLiteral("yyyyMMddHHmmsszzz"))
                + QStringLiteral(".txt");
        // The .Et name must be free too: SendFilesToScales sends whatever lies there, so a
        // leftover of another run would go out with this run's data.
        if (!QFile::exists(path) && !QFile::exists(etPathOf(path)))
            return path;
    }
}

void PushrunRun::run(bool byHand)
{
    m_log(byHand ? QStringLiteral("-----------开始转换并执行自动下发-----------")
                 : QStringLiteral("---------定时启动转换并执行自动下发---------"));
    // Declared outside the try so that the clean-up still knows the name after an exception. It
    // stays empty when workFilePath itself throws, and then there is nothing to remove.
    QString output;
    try {
        output = workFilePath();
        if (BuildStandardTextFile(output))
            SendFilesToScales(output, etPathOf(output));
        else
            m_log(QStringLiteral("数据导入转换失败,本次不下发..."));
    } catch (const std::exception &e) {
        m_log(QString::fromLocal8Bit(e.what()));
        m_log(QStringLiteral("数据导入转换失败,本次不下发..."));
    }
    // The work files are scratch of this run: left behind, they would fill tmp/ run by run.
    if (!output.isEmpty())
        removeWorkFiles(output);
}

void PushrunRun::removeWorkFiles(const QString &output)
{
    // Either file may be absent, as when the conversion failed early or the source has no extra
    // texts. A file that cannot be removed gives a warning and does not change the outcome of the
    // run.
    for (const QString &path : { output, etPathOf(output) }) {
        if (!QFile::exists(path))
            continue;
        if (workFileDone)
            workFileDone(path);
        if (!QFile::remove(path))
            qWarning().noquote() << "work file not removed:" << path;
    }
}

// Sets m_sourcePath for the converters. FileSource 0 uses the local file where it lies; another
// value, the default -1 included, means FTP, where empty server fields are turned down before a
// connection is tried. FtpPwd is not among the required fields, so an account without a password
// passes.
bool PushrunRun::fetchSource()
{
    const PushrunSettings &s = m_settings;
    if (s.FileSource == 0) {
        if (!QFileInfo(s.UsrDataFileName1).isFile()) {
            m_log(QStringLiteral("指定的本地文件不存在！"));
            return false;
        }
        m_sourcePath = s.UsrDataFileName1;
        return true;
    }
    // The remote name becomes a file of tmp/: a name that would leave tmp/ is refused like
    // any other bad parameter.
    if (s.FtpServerIp.isEmpty() || s.FtpPort < 20 || s.FtpPort > 65535 || s.FtpUserName.isEmpty()
        || s.FtpFileName.isEmpty() || !transfer::ftp::IsSafeFileName(s.FtpFileName)) {
        m_log(QStringLiteral("FTP参数异常，请在检查后重试！"));
        return false;
    }
    const QString tmp = m_appPath + QStringLiteral("tmp");
    QDir().mkpath(tmp);
    m_sourcePath = tmp + u'/' + s.FtpFileName;
    // Clears an earlier download of the same name, so that the exists() test after the transfer
    // can be met just by a file this run fetched.
    QFile::remove(m_sourcePath);
    m_log(QStringLiteral("准备从FTP服务器获取文件..."));
    transfer::ftp::FtpTarget target;
    target.host = s.FtpServerIp;
    target.port = s.FtpPort;
    target.user = s.FtpUserName;
    target.password = s.FtpPwd;
    target.remoteFolder = s.FtpRemotePath;
    target.connectTimeoutMs = ftpConnectTimeoutMs;
    if (!transfer::ftp::FtpGetFiles(target, { s.FtpFileName }, tmp)) {
        m_log(QStringLiteral("FTP读取文件失败！"));
        return false;
    }
    if (!QFile::exists(m_sourcePath)) {
        m_log(QStringLiteral("本地文件不存在！"));
        return false;
    }
    m_log(QStringLiteral("从FTP服务器获取文件成功"));
    return true;
}

// A converter counts as successful when it reports at least one PLU line, so a source that yields
// none ends the run without a send. The plain copy in the default case has no such count: it
// succeeds once the bytes are over.
bool PushrunRun::convertCommonFormat(const QString &output, const QString &etPath)
{
    imports::solution::ConvertOptions options;
    options.sheetReady = sheetReady;
    options.now = clock();
    switch (m_settings.UsrDataFmt) {
    case 1:
        return products::convert::ConvertSpct14File(m_sourcePath, output, options, m_log).pluLines
                > 0;
    case 2:
        return products::convert::ConvertTransfer14File(m_sourcePath, output, etPath, options,
                                                        m_log)
                       .pluLines
                > 0;
    case 3:
        return products::convert::ConvertTop2000File(m_sourcePath, output, etPath, options, m_log)
                       .pluLines
                > 0;
    case 4:
        return products::convert::ConvertDigiwinFile(m_sourcePath, output, etPath, options, m_log)
                       .pluLines
                > 0;
    default:
        // The source already is a standard PLU text.
        QFile::remove(output);
        return copyWorkFile(m_sourcePath, output);
    }
}

bool PushrunRun::BuildStandardTextFile(const QString &output)
{
    // Cleared first so that sourcePath() does not name the previous run's file when this run fails
    // early.
    m_sourcePath.clear();
    const PushrunSettings &s = m_settings;
    const QString etPath = etPathOf(output);
    // Types 0 and 1 start from a file and need fetchSource; another value, the default -1
    // included, goes on to the database view, which needs none.
    if (s.UserDataType == 0 || s.UserDataType == 1) {
        if (!fetchSource())
            return false;
    }
    if (s.UserDataType == 0)
        return convertCommonFormat(output, etPath);
    if (s.UserDataType == 1) {
        // A negative number means that no scheme is chosen. The scheme itself is then looked up by
        // its name, not by this number.
        if (s.UsrDataSolution < 0)
            return false;
        imports::solution::ImportSolutionFile solution;
        if (!imports::solution::LoadImportScheme(m_appPath, s.UsrDataSolutionName, solution)) {
            m_log(QStringLiteral("自定义导入方案加载失败！"));
            return false;
        }
        imports::solution::ConvertOptions options;
        options.sheetReady = sheetReady;
        options.now = clock();
        return products::convert::ConvertBySchemeFile(solution, m_sourcePath, output, etPath,
                                                      options, m_log)
                       .pluLines
                > 0;
    }
    m_sourcePath = output;
    return ConvertDbView(m_appPath, output, clock(), m_log);
}

// Sends one file and books each scale's result twice: m_lastSend holds this send alone, for
// LogScaleResults, while m_results gathers the whole run. A result for a scale outside ScaleNoList
// is dropped. The return value is the code of the send as a whole.
int PushrunRun::sendToScale(const QString &list, int table, const QString &path)
{
    std::vector<transfer::link::ScaleResult> results;
    // The byte arrays behind both constData() calls are temporaries that live until the call
    // returns, so the pointers hold for that long and no longer.
    const int code = transfer::link::SendToScales(list.toLatin1().constData(), table,
                                                  QFile::encodeName(path).constData(), 0, results);
    m_lastSend.clear();
    for (const transfer::link::ScaleResult &r : results) {
        if (!m_results.contains(r.scaleNo))
            continue;
        m_lastSend.insert(r.scaleNo, r.result);
        // A scale keeps the first failure of the run: a later send that reaches it does not
        // make it a success.
        int &kept = m_results[r.scaleNo];
        // -1 and 0 may be overwritten, a positive code may not: 4 from the first send and 0 from
        // the second keep 4, while 0 followed by 3 ends as 3.
        if (kept <= 0)
            kept = r.result;
    }
    return code;
}

void PushrunRun::SendFilesToScales(const QString &pluPath, const QString &etPath)
{
    // Fills m_listed and m_results, on which both sends rely, and hands back the raw text for the
    // transfer layer. An empty list returns before the store, so ScaleAddress.ini is left as it
    // was.
    const QString list = ResetScaleResults();
    if (list.isEmpty()) {
        m_log(QStringLiteral("秤列表读取失败！"));
        return;
    }
    try {
        if (QFile::exists(pluPath)) {
            m_log(QStringLiteral("------------开始下发商品数据...-------------"));
            const int code = sendToScale(list, PluTextTable, pluPath);
            if (code == 0) {
                m_log(QStringLiteral("商品数据下发成功！"));
            } else {
                m_log(QStringLiteral("商品数据下发失败【Err:%1】！").arg(code));
                logDataFileError(code);
                LogScaleResults();
            }
        }
        // Tried even when the PLU send failed. sendToScale starts m_lastSend afresh, so a log
        // after this send speaks of this send alone.
        if (QFile::exists(etPath)) {
            m_log(QStringLiteral("------------开始下发附加信息...-------------"));
            const int code = sendToScale(list, EtTextTable, etPath);
            if (code == 0) {
                m_log(QStringLiteral("附加信息下发成功！"));
            } else {
                m_log(QStringLiteral("附加信息下发失败【Err:%1】！").arg(code));
                logDataFileError(code);
                LogScaleResults();
            }
        }
    } catch (...) {
        (void)StoreScaleResults();
        throw;
    }
    (void)StoreScaleResults();
}

void PushrunRun::logDataFileError(int code)
{
    // The text's line that the transfer layer refused, with its number and fault.
    const QString why = transfer::link::lastDataFileError();
    if (code == transfer::link::TransferFileError && !why.isEmpty())
        m_log(QStringLiteral("数据文件无法下发：") + why);
}

QString PushrunRun::ResetScaleResults()
{
    const ProfileIni ini(m_appPath + QStringLiteral("ScaleAddress.ini"));
    const QString list = ini.readString(ScaleSection, ScaleNoListKey, QString());
    m_listed = listedScales(list);
    m_results.clear();
    m_lastSend.clear();
    // A scale that neither send reports on keeps this -1, and StoreScaleResults writes it out as
    // such.
    for (int n : std::as_const(m_listed))
        m_results.insert(n, -1);
    return list;
}

void PushrunRun::LogScaleResults()
{
    for (int n : std::as_const(m_listed)) {
        QString text;
        // A listed scale on which the last send gave no report reads as -1 and falls to the
        // default text, like a code without a case of its own.
        switch (m_lastSend.value(n, -1)) {
        case 3:
            text = QStringLiteral("号秤:数据文件访问异常");
            break;
        case 4:
            text = QStringLiteral("号秤:连接失败");
            break;
        case 0:
            text = QStringLiteral("号秤:传输成功");
            break;
        default:
            text = QStringLiteral("号秤:传输失败");
        }
        m_log(QString::number(n) + text);
    }
}

bool PushrunRun::StoreScaleResults()
{
    if (m_results.isEmpty())
        return true;
    // Read again: what others wrote into the file since the run read it stays.
    ProfileIni ini(m_appPath + QStringLiteral("ScaleAddress.ini"));
    // Each scale has a section named by its number: scale 12 with code 4 gets Result=4 in section
    // 12.
    for (auto it = m_results.cbegin(); it != m_results.cend(); ++it)
        ini.writeInteger(QString::number(it.key()), ResultKey, it.value());
    // Results that are in the file already need no write: each write of it is a safe save.
    if (!ini.isModified() || ini.save())
        return true;
    m_log(QStringLiteral("各秤传输结果未能写入ScaleAddress.ini：%1").arg(ini.errorString()));
    return false;
}

} // namespace autodownload::run
