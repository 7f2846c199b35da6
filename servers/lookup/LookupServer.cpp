/*
 * Answers product requests on a UDP thread while the settings can be replaced from another thread.
 * The thread gets a handler that owns a database connection and passes datagrams to
 * HandlePluRequest(), with hooks for logging, look-up and sending. Settings are shared under a
 * mutex, and a version counter lets the handler keep its own copy until they change. The database
 * settings must be set before start().
 */
#include "servers/lookup/LookupServer.h"

#include "servers/lookup/PluProtocol.h"
#include "servers/lookup/UserPluLookup.h"
#include "servers/shell/UdpServerThread.h"

#include <QAtomicInt>

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>

namespace servers::lookup {

namespace {

// Qt keeps connection names per process, so each handler takes a new number: fetchpost-worker-0,
// then fetchpost-worker-1.
QAtomicInt connectionCounter;

class PluRequestHandler : public shell::DatagramHandler
{
public:
    explicit PluRequestHandler(LookupServer *server)
        : m_server(server),
          m_connName(QStringLiteral("fetchpost-worker-%1")
                             .arg(connectionCounter.fetchAndAddRelaxed(1))),
          m_lookup(std::make_unique<UserPluLookup>(
                  shell::OpenServerConnection(m_connName, server->dbSettings()),
                  [server](const QString &line) { server->log(line); }))
    {
        m_hooks.log = [this](const std::string &line) {
            m_server->log(QString::fromUtf8(line.data(), qsizetype(line.size())));
        };
        // The handler's version begins at 0 and the server's at 1, so the first look-up is sure to
        // fetch the settings.
        m_hooks.lookup = [this](uint32_t nr, uint8_t mode, PluItem &item) {
            m_server->refreshSettings(m_settingsVersion, m_settings);
            return m_lookup->LookupUserPlu(nr, mode, item, m_settings);
        };
        // Returns 0 or an error number. A partly sent datagram sets no errno, so it is reported as
        // EMSGSIZE.
        m_hooks.send = [this](std::span<const uint8_t> answer) {
            const ssize_t n = ::sendto(m_fd, answer.data(), answer.size(), 0,
                                       reinterpret_cast<const sockaddr *>(m_from), sizeof *m_from);
            return n == static_cast<ssize_t>(answer.size()) ? 0 : (n < 0 ? errno : EMSGSIZE);
        };
    }
    ~PluRequestHandler() override
    {
        // Statements first, while their session is still there.
        m_lookup.reset();
        QSqlDatabase::removeDatabase(m_connName);
    }

    void handle(std::span<const uint8_t> datagram, const sockaddr_in &from, int fd) override
    {
        m_fd = fd;
        m_from = &from;
        // The sender's address is only written into log lines.
        m_hooks.logging = m_server->logEnabled();
        char ip[INET_ADDRSTRLEN] = {};
        if (m_hooks.logging)
            inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        HandlePluRequest(datagram, ip, ntohs(from.sin_port), m_answer, m_hooks);
    }

private:
    LookupServer *m_server;
    QString m_connName;
    std::unique_ptr<UserPluLookup> m_lookup;
    PluRequestHooks m_hooks;
    PluAnswer m_answer{};
    LookupSettings m_settings;
    quint64 m_settingsVersion = 0;
    // The request being answered, for the send hook.
    int m_fd = -1;
    // Points at the caller's address, so it holds only during handle().
    const sockaddr_in *m_from = nullptr;
};

} // namespace

LookupServer::LookupServer(QObject *parent) : QObject(parent)
{
    m_now = [] { return shell::LocalClockReading(); };
}

LookupServer::~LookupServer()
{
    // The worker logs through m_logEnabled and m_now, which are declared after m_thread and would
    // be destroyed before it, so it has to end while they still exist.
    stop();
}

void LookupServer::setDbSettings(const shell::DbSettings &db)
{
    QMutexLocker lock(&m_mutex);
    m_db = db;
}

shell::DbSettings LookupServer::dbSettings() const
{
    QMutexLocker lock(&m_mutex);
    return m_db;
}

void LookupServer::setSettings(const LookupSettings &s)
{
    QMutexLocker lock(&m_mutex);
    m_settings = s;
    // Raised under the lock, so whoever holds the lock sees settings and version that belong
    // together.
    m_settingsVersion.fetch_add(1);
}

void LookupServer::refreshSettings(quint64 &version, LookupSettings &out) const
{
    // The usual case costs one atomic read. A change arriving between this test and the lock is
    // still copied, with its own version, since both are read again under the lock.
    if (m_settingsVersion.load() == version)
        return;
    QMutexLocker lock(&m_mutex);
    out = m_settings;
    version = m_settingsVersion.load();
}

LookupSettings LookupServer::settings() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

void LookupServer::log(const QString &text)
{
    if (m_logEnabled.load())
        emit logLine(shell::StampLogLine(shell::LogStyle::NewestOnTop, m_now(), text));
}

void LookupServer::start(quint16 port)
{
    // stop() keeps the thread object, so a start after a stop returns here and isStarted() stays
    // true.
    if (m_thread)
        return;
    shell::UdpServerThread::Texts texts{ QStringLiteral("无效的SOCKET "),
                                         QStringLiteral("绑定SOCKET失败 "),
                                         QStringLiteral("recv data err: ") };
    // A factory is passed because the handler opens its connection on construction, and a Qt SQL
    // connection belongs to the thread that opened it.
    m_thread = std::make_unique<shell::UdpServerThread>(port, PluDatagramSize, texts, [this] {
        return std::make_unique<PluRequestHandler>(this);
    });
    // Direct connections run in the emitting thread and need no event loop here. They are made
    // before the thread starts, so no early signal is lost.
    connect(
            m_thread.get(), &shell::UdpServerThread::logLine, this,
            [this](const QString &t) { log(t); }, Qt::DirectConnection);
    connect(m_thread.get(), &shell::UdpServerThread::listening, this, &LookupServer::listening,
            Qt::DirectConnection);
    m_thread->start();
}

void LookupServer::stop()
{
    if (m_thread)
        m_thread->stop();
}

bool LookupServer::isStarted() const
{
    return m_thread != nullptr;
}

quint16 LookupServer::boundPort() const
{
    return m_thread ? m_thread->boundPort() : 0;
}

} // namespace servers::lookup
