#pragma once
// The look-up server's core, without widgets: settings, the UDP worker with its own database
// connection, and the log lines it produces. The program adds the tray window; tests and the
// benchmark drive it directly.

#include "servers/lookup/LookupSettings.h"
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

namespace servers::lookup {

class LookupServer : public QObject
{
    Q_OBJECT
public:
    explicit LookupServer(QObject *parent = nullptr);
    ~LookupServer() override;

    // Database of the worker's connection.
    void setDbSettings(const shell::DbSettings &db);
    shell::DbSettings dbSettings() const;

    // Look-up settings: a copy under a lock, so the settings dialog may replace them while the
    // worker runs; the worker sees the new ones from its next request on.
    void setSettings(const LookupSettings &s);
    LookupSettings settings() const;
    // Copies the settings into `out` when they changed since `version` (which is updated), so a
    // worker holds its own copy without taking the lock's copy at every request.
    void refreshSettings(quint64 &version, LookupSettings &out) const;

    // Starts the worker on the port (0: any free port). Started once per run.
    void start(quint16 port);
    // Sets the stop flag and waits for the worker.
    void stop();
    bool isStarted() const;
    // The bound port once the worker listens (0 before, or after a bind failure).
    quint16 boundPort() const;

    // Tests and the benchmark may silence the per-request lines.
    void setLogEnabled(bool on) { m_logEnabled = on; }
    bool logEnabled() const { return m_logEnabled.load(std::memory_order_relaxed); }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    // A finished log line ("MM-dd HH:mm:ss:zzz<tab>text"), from any thread.
    void logLine(const QString &line);
    void listening(quint16 port);

public:
    void log(const QString &text);

private:
    mutable QMutex m_mutex;
    LookupSettings m_settings;
    std::atomic<quint64> m_settingsVersion{ 1 };
    shell::DbSettings m_db;
    std::unique_ptr<shell::UdpServerThread> m_thread;
    std::atomic<bool> m_logEnabled{ true };
    std::function<QDateTime()> m_now;
};

} // namespace servers::lookup
