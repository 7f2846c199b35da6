/*
 * New contents go to an exclusively created temporary file next to the target and replace the
 * target by one rename, so a reader of that path meets either the old file or the whole new one.
 * The calls go open(), any number of write(), then commit(). The first write error stays in m_err,
 * which stops later writes and makes commit() fail, so a caller may look at commit() alone.
 * Whatever was not committed is removed by the destructor.
 */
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
    FileWriter out(path, newPerms);
    if (!out.open(error))
        return false;
    (void)out.write(bytes); // a failed write is kept and reported by commit()
    return out.commit(error);
}

FileWriter::FileWriter(const QString &path, std::optional<QFileDevice::Permissions> newPerms)
    : m_path(path),
      m_newPerms(newPerms),
      m_target(QFile::encodeName(path))
{
}

FileWriter::~FileWriter()
{
    discard();
}

void FileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // With m_fd at -1 a further call does nothing. commit() sets it too, so the destructor
        // leaves a committed file alone.
        m_fd = -1;
        ::unlink(m_temp.constData());
    }
}

bool FileWriter::open(QString *error)
{
    discard();
    m_err = 0;
    // A name of our own beside the target, so the rename stays on one filesystem.
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_temp = m_target + ".tmp" + QByteArray::number(::getpid()) + '_'
                + QByteArray::number(attempt);
        // O_EXCL refuses a name that exists, so a leftover or another writer's file is not
        // overwritten; the loop then tries the next number.
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) {
            m_err = errno;
            return fail(error,
                        reason(QStringLiteral("cannot create a file beside"), m_path, m_err));
        }
    }
    if (m_fd < 0) {
        m_err = EEXIST;
        return fail(error, reason(QStringLiteral("cannot create a file beside"), m_path, EEXIST));
    }
    return true;
}

bool FileWriter::write(QByteArrayView bytes)
{
    if (m_fd < 0 && m_err == 0)
        m_err = EBADF;
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0 && m_err == 0) {
        const ssize_t n = ::write(m_fd, p, std::size_t(left));
        if (n < 0) {
            // An interrupted write took nothing: p and left stay, and the loop tries again.
            if (errno != EINTR)
                m_err = errno;
        } else if (n == 0) {
            // Without this, a write that takes no bytes and reports no error would repeat for
            // ever.
            m_err = ENOSPC;
        } else {
            p += n;
            left -= n;
        }
    }
    return m_err == 0;
}

bool FileWriter::commit(QString *error)
{
    if (m_fd < 0) {
        if (m_err == 0)
            m_err = EBADF;
        return fail(error, reason(QStringLiteral("cannot save"), m_path, m_err));
    }
    struct stat old
    {
    };
    const bool existed = ::stat(m_target.constData(), &old) == 0;
    int err = m_err;
    if (err == 0 && existed && ::fchmod(m_fd, old.st_mode & 07777) != 0)
        err = errno;
    // The data must be on the disk before the rename, or a power cut could leave the new name on
    // an incomplete file.
    if (err == 0 && ::fsync(m_fd) != 0)
        err = errno;
    // The descriptor is closed even after an earlier error, whose number is then kept.
    if (::close(m_fd) != 0 && err == 0)
        err = errno;
    m_fd = -1;
    if (err == 0 && !existed && m_newPerms
        && !QFile::setPermissions(QFile::decodeName(m_temp), *m_newPerms))
        err = EPERM;
    if (err == 0 && ::rename(m_temp.constData(), m_target.constData()) != 0)
        err = errno;
    if (err != 0) {
        m_err = err;
        ::unlink(m_temp.constData());
        return fail(error, reason(QStringLiteral("cannot save"), m_path, err));
    }
    // The rename itself reaches the disk with the folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace safesave
