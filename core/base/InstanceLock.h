#pragma once
// Single-instance guard: an exclusive flock on a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp). The kernel drops the lock when the process ends, also on a
// crash, so a stale file never blocks the next start.

#include <QString>

class InstanceLock
{
public:
    // dir empty: $XDG_RUNTIME_DIR, else /tmp (the file name then carries the user id).
    explicit InstanceLock(const QString &name, const QString &dir = QString());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process now holds the lock; false when another process holds it (or the
    // lock file cannot be opened).
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    const QString &filePath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
