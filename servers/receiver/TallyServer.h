#pragma once
// The transaction receiver's core, without widgets: the UDP worker with its own database
// connection storing sale lines, and the log lines it produces.

#include "servers/shell/ServerDb.h"
#include "servers/shell/ServerLog.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace servers::shell {
class UdpServerThread;
} // namespace servers::shell

namespace servers::receiver {

class TallyServer : public QObject
{
    Q_OBJECT
public:
    explicit TallyServer(QObject *parent = nullptr);
    ~TallyServer() override;

    void setDbSettings(const shell::DbSettings &db);
    shell::DbSettings dbSettings() const;
    // Pause after a failed reopen of the connection (tests shorten it).
    void setReconnectWaitMs(int ms) { m_reconnectWaitMs = ms; }
    int reconnectWaitMs() const { return m_reconnectWaitMs; }

    void start(quint16 port);
    void stop();
    bool isStarted() const { return m_thread != nullptr; }
    quint16 boundPort() const;

    void setLogEnabled(bool on) { m_logEnabled = on; }
    bool logEnabled() const { return m_logEnabled.load(std::memory_order_relaxed); }
    // The receiver's clock: the date in FlowNr, the time of receipt, InsertTime.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    QDateTime now() const { return m_now(); }

    void log(const QString &text);

signals:
    // A finished log line ("MM-dd HH:mm:ss   text"), from any thread.
    void logLine(const QString &line);
    void listening(quint16 port);

private:
    mutable QMutex m_mutex;
    shell::DbSettings m_db;
    int m_reconnectWaitMs = 500;
    std::unique_ptr<shell::UdpServerThread> m_thread;
    std::atomic<bool> m_logEnabled{ true };
    std::function<QDateTime()> m_now;
};

} // namespace servers::receiver
