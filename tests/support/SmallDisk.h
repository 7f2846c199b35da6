#pragma once
// A small tmpfs of its own for tests of what happens when the disk is full. Mounting needs root,
// which the CI runs as; without it the test fails with the reason rather than passing unseen.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testdisk {

class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes = 256)
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    options.constData())
            != 0) {
            m_error = QStringLiteral("cannot mount a tmpfs on %1 (runs as root in CI): %2")
                              .arg(m_dir.path(), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every free byte with a filler file; true when the disk is full afterwards.
    bool fill()
    {
        const QByteArray path = QFile::encodeName(filePath(QStringLiteral("filler")));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        const QByteArray chunk(4096, 'f');
        bool full = false;
        while (!full) {
            const ssize_t n = ::write(fd, chunk.constData(), std::size_t(chunk.size()));
            full = n < 0 && errno == ENOSPC;
            if (n < 0 && !full)
                break;
        }
        // Whatever single bytes are left go too.
        while (full && ::write(fd, "f", 1) == 1) { }
        ::close(fd);
        return full;
    }

private:
    QTemporaryDir m_dir;
    QString m_error;
    bool m_mounted = false;
};

} // namespace testdisk
