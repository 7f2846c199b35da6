#pragma once
// Single-instance guard: an exclusive flock on a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp). The kernel drops the lock when the process ends, also on a
// crash, so a stale file never blocks the next start.
//
// A program with a window that may be out of sight (a tray program) also listens on a local
// socket beside the lock file: a second start that finds the lock taken connects to it, and the
// running copy brings its window to the front, so the user sees the program instead of nothing.

#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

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
    [[nodiscard]] bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    const QString &filePath() const { return m_path; }

    // The socket beside the lock file: the lock's path with ".sock" in place of ".lock".
    QString socketPath() const;
    // Once this process holds the lock, with an event loop to come: calls onShow (on this
    // thread) whenever a later start asks to see the window. False when the socket cannot be
    // made (the program then runs without it).
    [[nodiscard]] bool listenForShow(std::function<void()> onShow);
    // In a start that found the lock taken: asks the running copy to show its window. False when
    // no copy listens. Needs no application object.
    bool askToShow() const;

private:
    void acceptShowRequests();

    QString m_path;
    int m_fd = -1;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onShow;
};
