#include "core/base/SafeSave.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safesave {

namespace {

QString reason(const QString &what, const QString &path, int err)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err)));
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool replaceFile(const QString &path, QByteArrayView bytes, QString *error,
                 std::optional<QFileDevice::Permissions> newPerms)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat old
    {
    };
    const bool existed = ::stat(target.constData(), &old) == 0;

    // A name of our own beside the target, so the rename stays on one filesystem.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = target + ".tmp" + QByteArray::number(::getpid()) + '_' + QByteArray::number(attempt);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(error, reason(QStringLiteral("cannot create a file beside"), path, errno));
    }
    if (fd < 0)
        return fail(error, reason(QStringLiteral("cannot create a file beside"), path, EEXIST));

    int err = 0;
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0 && err == 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
        } else if (n == 0) {
            err = ENOSPC;
        } else {
            p += n;
            left -= n;
        }
    }
    if (err == 0 && existed && ::fchmod(fd, old.st_mode & 07777) != 0)
        err = errno;
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && !existed && newPerms
        && !QFile::setPermissions(QFile::decodeName(temp), *newPerms))
        err = EPERM;
    if (err == 0 && ::rename(temp.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.constData());
        return fail(error, reason(QStringLiteral("cannot save"), path, err));
    }
    // The rename itself reaches the disk with the folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace safesave
