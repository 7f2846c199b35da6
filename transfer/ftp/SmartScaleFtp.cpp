#include "transfer/ftp/SmartScaleFtp.h"
#include "core/base/SafeSave.h"
#include "core/text/Gbk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <curl/curl.h>

namespace transfer::ftp {
namespace {

bool curlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

bool isTimeoutMessage(const QString &message)
{
    return message.toUpper().contains(QLatin1String("TIMEOUT"));
}

bool validHost(const QString &host)
{
    in_addr a{};
    if (inet_pton(AF_INET, host.toLatin1().constData(), &a) == 1)
        return true;
    static const QRegularExpression name(
            QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return name.match(host).hasMatch();
}

bool hasControlChar(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// A name as it goes on the wire: GBK bytes, as the scales and the lists sent to them (pic.lst)
// spell it. Empty when a character has no GBK form (checkTarget refuses such names first).
QByteArray wireName(const QString &name)
{
    bool lossless = true;
    const std::string bytes = text::utf16ToGbk(name.toStdU16String(), &lossless);
    return lossless ? QByteArray(bytes.data(), qsizetype(bytes.size())) : QByteArray();
}

size_t readFromFile(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *file = static_cast<QFile *>(userdata);
    const qint64 n = file->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

size_t writeToDevice(char *data, size_t size, size_t count, void *userdata)
{
    auto *device = static_cast<QIODevice *>(userdata);
    const qint64 n = device->write(data, static_cast<qint64>(size * count));
    return n < 0 ? 0 : static_cast<size_t>(n);
}

size_t appendToBytes(char *data, size_t size, size_t count, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// One FTP session on one curl handle: curl keeps the control connection between the steps and
// reconnects on its own after a connection was lost.
class Session
{
public:
    explicit Session(const FtpTarget &target) : m_target(target)
    {
        m_base = "ftp://" + target.host.toUtf8() + ':' + QByteArray::number(target.port) + '/';
        const QStringList parts = target.remoteFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString &p : parts)
            m_base += wireName(p).toPercentEncoding() + '/';
        m_curl = curlReady() ? curl_easy_init() : nullptr;
        m_multi = m_curl ? curl_multi_init() : nullptr;
        if (!m_multi && m_curl) {
            curl_easy_cleanup(m_curl);
            m_curl = nullptr;
        }
        if (!m_curl)
            return;
        const QByteArray user = target.user.toUtf8();
        const QByteArray pass = target.password.toUtf8();
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, pass.constData());
        curl_easy_setopt(m_curl, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(m_curl, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, long(target.connectTimeoutMs));
        // curl counts this one in whole seconds.
        const long responseSeconds = (target.responseTimeoutMs + 999) / 1000;
        curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSeconds);
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, responseSeconds);
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    }
    ~Session()
    {
        if (m_multi)
            curl_multi_cleanup(m_multi); // holds the control connection: sends QUIT
        if (m_curl)
            curl_easy_cleanup(m_curl);
        if (m_postQuote)
            curl_slist_free_all(m_postQuote);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool usable(QString *message) const
    {
        if (!m_curl)
            *message = QStringLiteral("FTP client could not be started");
        return m_curl != nullptr;
    }

    // Connect, log in and change into the remote folder.
    bool open(QString *message)
    {
        reset();
        curl_easy_setopt(m_curl, CURLOPT_URL, m_base.constData());
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        return perform(message);
    }

    bool put(const QString &name, QFile &file, QString *message)
    {
        reset();
        const QByteArray url = fileUrl(name);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, readFromFile);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, &file);
        curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        return perform(message);
    }

    bool get(const QString &name, QIODevice &out, QString *message)
    {
        reset();
        const QByteArray url = fileUrl(name);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, writeToDevice);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &out);
        return perform(message);
    }

    bool remove(const QString &name, QString *message)
    {
        reset();
        m_postQuote = curl_slist_append(nullptr, ("DELE " + wireName(name)).constData());
        curl_easy_setopt(m_curl, CURLOPT_URL, m_base.constData());
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(m_curl, CURLOPT_POSTQUOTE, m_postQuote);
        return perform(message);
    }

    bool list(QByteArray &listing, QString *message)
    {
        reset();
        listing.clear();
        curl_easy_setopt(m_curl, CURLOPT_URL, m_base.constData());
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "MLSD");
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, appendToBytes);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &listing);
        return perform(message);
    }

private:
    QByteArray fileUrl(const QString &name) const
    {
        return m_base + wireName(name).toPercentEncoding();
    }

    void reset()
    {
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_POSTQUOTE, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, nullptr);
        if (m_postQuote) {
            curl_slist_free_all(m_postQuote);
            m_postQuote = nullptr;
        }
        m_errorBuffer[0] = '\0';
    }

    bool perform(QString *message)
    {
        const CURLcode rc = run();
        if (rc == CURLE_OK)
            return true;
        // curl's own text for the code first (a time-out reads "Timeout was reached"), then the
        // detail, which names the server's answer. Neither holds the account.
        QString text = QString::fromUtf8(curl_easy_strerror(rc));
        const QString detail = QString::fromUtf8(m_errorBuffer).trimmed();
        if (!detail.isEmpty() && detail != text)
            text += QStringLiteral(": ") + detail;
        *message = QStringLiteral("FTP %1:%2: %3").arg(m_target.host).arg(m_target.port).arg(text);
        return false;
    }

    // One transfer on the session's connection. curl_easy_perform() sleeps until a socket moves
    // or a time limit ends; with this libcurl, a 227 reply read together with the PASV step
    // leaves the data connection not yet started and no socket to wake on, so every such file
    // waited out the whole connect limit and failed with a time-out. Driving the handle
    // ourselves and looking again after a short nap starts that connection at once; the time
    // limits stay curl's. That state follows right after a reply, so the nap starts at 1 ms after
    // any activity and grows while nothing moves (a slow answer costs few wake-ups).
    CURLcode run()
    {
        static constexpr int longestNapMs = 16;
        if (curl_multi_add_handle(m_multi, m_curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode rc = CURLE_OK;
        int running = 1;
        int napMs = 1;
        while (running) {
            if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (!running)
                break;
            int ready = 0;
            if (curl_multi_poll(m_multi, nullptr, 0, napMs, &ready) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            napMs = ready > 0 ? 1 : std::min(napMs * 2, longestNapMs);
        }
        int queued = 0;
        while (CURLMsg *done = curl_multi_info_read(m_multi, &queued))
            if (done->msg == CURLMSG_DONE && done->easy_handle == m_curl && rc == CURLE_OK)
                rc = done->data.result;
        curl_multi_remove_handle(m_multi, m_curl);
        return rc;
    }

    const FtpTarget &m_target;
    QByteArray m_base;
    CURLM *m_multi = nullptr; // keeps the control connection between the transfers
    CURL *m_curl = nullptr;
    curl_slist *m_postQuote = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE]{};
};

// Checks what would make a URL or a path other than meant; text for the error, or empty.
QString checkTarget(const FtpTarget &target, const QStringList &names)
{
    if (!validHost(target.host))
        return QStringLiteral("FTP: not a host address: \"%1\"").arg(target.host);
    if (target.port < 1 || target.port > 65535)
        return QStringLiteral("FTP: port %1 is outside 1..65535").arg(target.port);
    if (hasControlChar(target.remoteFolder) || hasControlChar(target.user)
        || hasControlChar(target.password))
        return QStringLiteral("FTP: control characters in the folder or the account");
    for (const QString &part : target.remoteFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (wireName(part).isEmpty())
            return QStringLiteral("FTP: the folder \"%1\" has characters GBK lacks").arg(part);
    for (const QString &name : names) {
        if (!IsSafeFileName(name))
            return QStringLiteral("FTP: refused file name \"%1\" (not a bare file name)").arg(name);
        if (wireName(name).isEmpty())
            return QStringLiteral("FTP: refused file name \"%1\" (characters GBK lacks)").arg(name);
    }
    return QString();
}

// Runs attempt() under the retry rule: a failure whose text contains TIMEOUT is tried again, up
// to three attempts in a row that get no further. attempt() returns whether it succeeded and
// tells by *progressed whether it got further than the attempts before it. Returns true when an
// attempt succeeded.
template <typename Attempt>
bool withRetries(Session &session, Attempt attempt, QString *message)
{
    if (!session.usable(message))
        return false;
    for (int attemptsLeft = 3;;) {
        message->clear();
        bool progressed = false;
        if (attempt(&progressed))
            return true;
        if (progressed)
            attemptsLeft = 3;
        if (!isTimeoutMessage(*message) || --attemptsLeft <= 0)
            return false;
    }
}

// The per-name loop of put, get and delete. step(name) does one name. A new attempt goes on with
// the name that failed: the names before it are done and are not sent again.
template <typename Step>
bool runNames(Session &session, const QStringList &names, const FtpControl &control, int *handled,
              Step step, QString *message)
{
    if (control.cancelFlag)
        control.cancelFlag->store(false);
    return withRetries(
            session,
            [&](bool *progressed) {
                if (!session.open(message))
                    return false;
                const int total = int(names.size());
                if (control.progress)
                    control.progress(*handled, total);
                for (int i = *handled; i < total; ++i) {
                    if (control.cancelFlag && control.cancelFlag->load())
                        break;
                    if (!step(names.at(i)))
                        return false;
                    *handled = i + 1;
                    *progressed = true;
                    if (control.progress)
                        control.progress(i + 1, total);
                }
                return true;
            },
            message);
}

void report(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

bool IsSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || hasControlChar(name))
        return false;
    return name.toUtf8().size() <= 255;
}

bool MatchesPattern(const QString &name, const QString &pattern)
{
    if (pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QStringList ParseMlsdListing(const QByteArray &listing, QStringList *refused)
{
    QStringList names;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // "fact=value;fact=value; name": the facts hold no blank, the name starts after the
        // first one and may itself contain ";" or blanks.
        QByteArray facts;
        QByteArray raw = line;
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0 && line.left(blank).contains('=')) {
            facts = line.left(blank).toLower();
            raw = line.mid(blank + 1);
        } else if (line.contains(';')) {
            raw = line.mid(line.lastIndexOf(';') + 1);
        }
        bool isFile = true;
        for (const QByteArray &fact : facts.split(';'))
            if (fact.startsWith("type="))
                isFile = fact == "type=file";
        if (!isFile)
            continue;
        // Names come back in the bytes they were stored under: GBK.
        bool valid = true;
        const QString name =
                QString::fromStdU16String(
                        text::gbkToUtf16(std::string_view(raw.constData(), std::size_t(raw.size())),
                                         &valid))
                        .trimmed();
        if (!valid || !IsSafeFileName(name)) {
            if (refused)
                refused->append(!valid ? QString::fromLatin1(raw.toPercentEncoding()) : name);
            continue;
        }
        names.append(name);
    }
    return names;
}

int FtpPutFiles(const FtpTarget &target, const QStringList &names, const QString &localFolder,
                const FtpControl &control, QString *error)
{
    const QString bad = checkTarget(target, names);
    if (!bad.isEmpty()) {
        report(error, bad);
        return -1;
    }
    Session session(target);
    int handled = 0;
    QString message;
    const QDir folder(localFolder);
    const bool ok = runNames(
            session, names, control, &handled,
            [&](const QString &name) {
                QFile file(folder.filePath(name));
                if (!QFileInfo(file).isFile())
                    return true; // nothing to send; still counts as handled
                if (!file.open(QIODevice::ReadOnly)) {
                    message = QStringLiteral("cannot read %1: %2")
                                      .arg(file.fileName(), file.errorString());
                    return false;
                }
                return session.put(name, file, &message);
            },
            &message);
    report(error, message);
    return ok ? handled : -1;
}

bool FtpGetFiles(const FtpTarget &target, const QStringList &names, const QString &localFolder,
                 const FtpControl &control, QString *error)
{
    const QString bad = checkTarget(target, names);
    if (!bad.isEmpty()) {
        report(error, bad);
        return false;
    }
    Session session(target);
    int handled = 0;
    QString message;
    const QDir folder(localFolder);
    const bool ok = runNames(
            session, names, control, &handled,
            [&](const QString &name) {
                // Whole in memory first: a failed transfer leaves the old file as it was.
                QBuffer out;
                out.open(QIODevice::WriteOnly);
                if (!session.get(name, out, &message))
                    return false;
                QString saveError;
                if (!safesave::replaceFile(folder.filePath(name), out.data(), &saveError)) {
                    message = QStringLiteral("cannot write %1").arg(saveError);
                    return false;
                }
                return true;
            },
            &message);
    report(error, message);
    return ok;
}

bool FtpDeleteFiles(const FtpTarget &target, const QStringList &names, const FtpControl &control,
                    QString *error)
{
    const QString bad = checkTarget(target, names);
    if (!bad.isEmpty()) {
        report(error, bad);
        return false;
    }
    Session session(target);
    int handled = 0;
    QString message;
    const bool ok = runNames(
            session, names, control, &handled,
            [&](const QString &name) { return session.remove(name, &message); }, &message);
    report(error, message);
    return ok;
}

bool FtpListDir(const FtpTarget &target, QStringList &result, const QString &firstPattern,
                const QString &secondPattern, QString *error)
{
    result.clear();
    const QString bad = checkTarget(target, {});
    if (!bad.isEmpty()) {
        report(error, bad);
        return false;
    }
    Session session(target);
    QByteArray listing;
    QString message;
    const bool ok = withRetries(
            session,
            [&](bool *) { return session.open(&message) && session.list(listing, &message); },
            &message);
    if (!ok) {
        report(error, message);
        return false;
    }
    QStringList refused;
    const QStringList names = ParseMlsdListing(listing, &refused);
    for (const QString &n : names)
        if (MatchesPattern(n, firstPattern))
            result.append(n);
    if (!secondPattern.isEmpty())
        for (const QString &n : names)
            if (MatchesPattern(n, secondPattern))
                result.append(n);
    report(error,
           refused.isEmpty() ? QString()
                             : QStringLiteral("FTP: listing names refused: %1")
                                       .arg(refused.join(QStringLiteral(", "))));
    return !result.isEmpty();
}

namespace {
std::atomic_int g_connectTimeoutMs{ FtpLimits().connectTimeoutMs };
std::atomic_int g_responseTimeoutMs{ FtpLimits().responseTimeoutMs };
} // namespace

void SetFtpLimits(const FtpLimits &limits)
{
    g_connectTimeoutMs = limits.connectTimeoutMs;
    g_responseTimeoutMs = limits.responseTimeoutMs;
}

FtpLimits CurrentFtpLimits()
{
    return { g_connectTimeoutMs, g_responseTimeoutMs };
}

QString SelectFolder(const QString &initialFolder,
                     const std::function<QString(const QString &)> &chooser)
{
    const QString start = initialFolder.isEmpty() || !QFileInfo(initialFolder).isDir()
            ? QString()
            : QFileInfo(initialFolder).absoluteFilePath();
    const QString chosen = chooser ? chooser(start) : QString();
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) {
        std::fputs("没有选择目录\n", stdout);
        return QString();
    }
    return QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
}

} // namespace transfer::ftp
