/*
 * Receives sale datagrams over UDP, stores them in the database and answers the sender. start()
 * gives the worker thread a factory for FlowDatagramHandler, whose handle() passes each datagram
 * to HandleFlowDatagram with hooks for storing, logging, the clock and the reply. The log and
 * clock hooks call back into the TallyServer, which therefore has to outlive the handler.
 */
#include "servers/receiver/TallyServer.h"

#include "servers/receiver/FlowStore.h"
#include "servers/shell/UdpServerThread.h"

#include <QAtomicInt>
#include <QThread>

#include <cerrno>
#include <sys/socket.h>

namespace servers::receiver {

namespace {

// Keeps connection names distinct: OpenServerConnection removes a connection already registered
// under the name it is given.
QAtomicInt connectionCounter;

class FlowDatagramHandler : public shell::DatagramHandler
{
public:
    explicit FlowDatagramHandler(TallyServer *server)
        : m_server(server),
          m_connName(QStringLiteral("tallypost-worker-%1")
                             .arg(connectionCounter.fetchAndAddRelaxed(1)))
    {
        m_store = std::make_unique<PgFlowStore>(
                shell::OpenServerConnection(m_connName, server->dbSettings()),
                server->reconnectWaitMs());
        m_env.store = m_store.get();
        m_env.log = [server](const QString &line) { server->log(line); };
        m_env.now = [server] { return server->now(); };
        m_env.send = [this](std::span<const uint8_t> ack) {
            const ssize_t n = ::sendto(m_fd, ack.data(), ack.size(), 0,
                                       reinterpret_cast<const sockaddr *>(m_from), sizeof *m_from);
            // A short send does not set errno, so it is reported as EMSGSIZE; 0 would mean the
            // acknowledgement went out.
            return n == static_cast<ssize_t>(ack.size()) ? 0 : (n < 0 ? errno : EMSGSIZE);
        };
    }
    ~FlowDatagramHandler() override
    {
        // The store holds the QSqlDatabase and its queries, which Qt requires to be gone before
        // the connection is removed.
        m_store.reset();
        QSqlDatabase::removeDatabase(m_connName);
    }

    void handle(std::span<const uint8_t> datagram, const sockaddr_in &from, int fd) override
    {
        m_fd = fd;
        // Points at the caller's address, so the send hook may use it only until handle() returns.
        m_from = &from;
        m_env.logging = m_server->logEnabled();
        // The sender's address text, made again only when another sender's line comes in.
        if (m_senderIp.isNull() || from.sin_addr.s_addr != m_senderAddr) {
            m_senderAddr = from.sin_addr.s_addr;
            m_senderIp = shell::AddressText(from);
        }
        HandleFlowDatagram(datagram, m_senderIp, m_env);
    }

private:
    TallyServer *m_server;
    QString m_connName;
    std::unique_ptr<PgFlowStore> m_store;
    FlowHandlerEnv m_env;
    QString m_senderIp;
    in_addr_t m_senderAddr = 0;
    // The line being answered, for the send hook.
    int m_fd = -1;
    const sockaddr_in *m_from = nullptr;
};

} // namespace

TallyServer::TallyServer(QObject *parent) : QObject(parent)
{
    m_now = [] { return shell::LocalClockReading(); };
}

TallyServer::~TallyServer()
{
    stop();
}

void TallyServer::setDbSettings(const shell::DbSettings &db)
{
    QMutexLocker lock(&m_mutex);
    m_db = db;
}

shell::DbSettings TallyServer::dbSettings() const
{
    QMutexLocker lock(&m_mutex);
    return m_db;
}

void TallyServer::log(const QString &text)
{
    if (m_logEnabled.load())
        emit logLine(shell::StampLogLine(shell::LogStyle::Appended, m_now(), text));
}

void TallyServer::start(quint16 port)
{
    if (m_thread)
        return;
    shell::UdpServerThread::Texts texts{ QStringLiteral("无效的SOCKET "),
                                         QStringLiteral("绑定SOCKET失败 "),
                                         QStringLiteral("Recv data err: ") };
    m_thread = std::make_unique<shell::UdpServerThread>(port, FlowBufferSize, texts, [this] {
        return std::make_unique<FlowDatagramHandler>(this);
    });
    // Direct, so the line is stamped and emitted in the thread that produced it, not queued to
    // this object's thread.
    connect(
            m_thread.get(), &shell::UdpServerThread::logLine, this,
            [this](const QString &t) { log(t); }, Qt::DirectConnection);
    connect(m_thread.get(), &shell::UdpServerThread::listening, this, &TallyServer::listening,
            Qt::DirectConnection);
    m_thread->start();
}

void TallyServer::stop()
{
    // The thread object is kept, so a later start() returns at once.
    if (m_thread)
        m_thread->stop();
}

quint16 TallyServer::boundPort() const
{
    return m_thread ? m_thread->boundPort() : 0;
}

} // namespace servers::receiver
