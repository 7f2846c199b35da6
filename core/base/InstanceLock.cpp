#include "core/base/InstanceLock.h"

#include <QFile>
#include <QSocketNotifier>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The socket address of a path; false when the path does not fit.
bool socketAddress(const QString &path, sockaddr_un &addr)
{
    const QByteArray p = QFile::encodeName(path);
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (p.isEmpty() || size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    return true;
}

} // namespace

InstanceLock::InstanceLock(const QString &name, const QString &dir)
{
    if (!dir.isEmpty()) {
        m_path = dir + u'/' + name + QStringLiteral(".lock");
        return;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        m_path = runtime + u'/' + name + QStringLiteral(".lock");
    else
        m_path = QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
}

InstanceLock::~InstanceLock()
{
    m_notifier.reset();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        // Still under the lock: no later copy listens on this path yet.
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

QString InstanceLock::socketPath() const
{
    QString p = m_path;
    if (p.endsWith(QLatin1String(".lock")))
        p.chop(5);
    return p + QStringLiteral(".sock");
}

bool InstanceLock::listenForShow(std::function<void()> onShow)
{
    if (m_fd < 0 || m_listenFd >= 0)
        return false;
    sockaddr_un addr{};
    if (!socketAddress(socketPath(), addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A socket file left by a copy that crashed: this process holds the lock now.
    ::unlink(addr.sun_path);
    // Only this user may ask (the file is made with the mode the mask leaves).
    const mode_t oldMask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_onShow = std::move(onShow);
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { acceptShowRequests(); });
    return true;
}

void InstanceLock::acceptShowRequests()
{
    bool asked = false;
    for (;;) {
        const int c = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            break;
        // The connection itself is the request; nothing is read from it.
        ::close(c);
        asked = true;
    }
    if (asked && m_onShow)
        m_onShow();
}

bool InstanceLock::askToShow() const
{
    sockaddr_un addr{};
    if (!socketAddress(socketPath(), addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray p = QFile::encodeName(m_path);
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
