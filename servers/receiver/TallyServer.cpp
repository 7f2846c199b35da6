#include "servers/receiver/TallyServer.h"

#include "servers/receiver/FlowStore.h"
#include "servers/shell/UdpServerThread.h"

#include <QAtomicInt>
#include <QThread>

#include <cerrno>
#include <sys/socket.h>

namespace servers {

namespace {

QAtomicInt connectionCounter;

class FlowDatagramHandler : public DatagramHandler
{
public:
    explicit FlowDatagramHandler(TallyServer *server)
        : m_connName(
                QStringLiteral("tallypost-worker-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
    {
        m_store = std::make_unique<PgFlowStore>(
                OpenServerConnection(m_connName, server->dbSettings()), server->reconnectWaitMs());
        m_env.store = m_store.get();
        m_env.log = [server](const QString &line) { server->log(line); };
        m_env.now = [server] { return server->now(); };
    }
    ~FlowDatagramHandler() override
    {
        m_store.reset();
        QSqlDatabase::removeDatabase(m_connName);
    }

    void handle(std::span<const uint8_t> datagram, const sockaddr_in &from, int fd) override
    {
        m_env.send = [&](std::span<const uint8_t> ack) {
            const ssize_t n = ::sendto(fd, ack.data(), ack.size(), 0,
                                       reinterpret_cast<const sockaddr *>(&from), sizeof from);
            return n == static_cast<ssize_t>(ack.size()) ? 0 : (n < 0 ? errno : EMSGSIZE);
        };
        HandleFlowDatagram(datagram, AddressText(from), m_env);
    }

private:
    QString m_connName;
    std::unique_ptr<PgFlowStore> m_store;
    FlowHandlerEnv m_env;
};

} // namespace

TallyServer::TallyServer(QObject *parent) : QObject(parent)
{
    m_now = [] { return LocalClockReading(); };
}

TallyServer::~TallyServer()
{
    stop();
}

void TallyServer::setDbSettings(const DbSettings &db)
{
    QMutexLocker lock(&m_mutex);
    m_db = db;
}

DbSettings TallyServer::dbSettings() const
{
    QMutexLocker lock(&m_mutex);
    return m_db;
}

void TallyServer::log(const QString &text)
{
    if (m_logEnabled.load())
        emit logLine(StampLogLine(LogStyle::Appended, m_now(), text));
}

void TallyServer::start(quint16 port)
{
    if (m_thread)
        return;
    UdpServerThread::Texts texts{ QStringLiteral("无效的SOCKET "),
                                  QStringLiteral("绑定SOCKET失败 "),
                                  QStringLiteral("Recv data err: ") };
    m_thread = std::make_unique<UdpServerThread>(port, FlowBufferSize, texts, [this] {
        return std::make_unique<FlowDatagramHandler>(this);
    });
    connect(
            m_thread.get(), &UdpServerThread::logLine, this, [this](const QString &t) { log(t); },
            Qt::DirectConnection);
    connect(m_thread.get(), &UdpServerThread::listening, this, &TallyServer::listening,
            Qt::DirectConnection);
    m_thread->start();
}

void TallyServer::stop()
{
    if (m_thread)
        m_thread->stop();
}

quint16 TallyServer::boundPort() const
{
    return m_thread ? m_thread->boundPort() : 0;
}

} // namespace servers
