/*
 * Text is turned into prefixed Base64 and back with libsodium's secretbox and a single key read
 * from a file. Both protect() and reveal() get the key from loadOrCreateKey(), which makes the
 * file when there is none, and both wipe their copy after use. keyMutex guards only the path
 * override in keyPath; programs that create the key at the same time are kept in step by link().
 */
#include "core/base/SecretStore.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <sodium.h>

namespace {

QMutex keyMutex;
QString keyPath;

bool loadOrCreateKey(QByteArray *key)
{
    // sodium_init() returns 1 when it has run before, so calling it each time is fine and only a
    // negative result is a failure.
    if (sodium_init() < 0)
        return false;
    const QString path = SecretStore::keyFile();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        *key = f.readAll();
        // A key file of the wrong length is refused, not replaced: values protected earlier may
        // depend on it.
        return key->size() == crypto_secretbox_KEYBYTES;
    }
    // The file is there but cannot be read. A new key in its place would lock out the values made
    // with the old one.
    if (f.exists())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray fresh(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(fresh.data()));
    // Two programs may start together on a fresh installation: the key is written to a private
    // file and linked into place, which fails when another program was first. Then its key is
    // the one to use; replacing it would make its secrets unreadable for ever.
    const QByteArray target = QFile::encodeName(path);
    const QByteArray tmp = target + ".tmp." + QByteArray::number(::getpid());
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes are synced before link() gives them their final name, so no other program finds
    // half a key there.
    const bool written = ::write(fd, fresh.constData(), std::size_t(fresh.size())) == fresh.size()
            && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(tmp.constData(), target.constData()) == 0;
    // Saved at once, as unlink() may change errno.
    const int linkErrno = errno;
    ::unlink(tmp.constData());
    if (linked) {
        *key = fresh;
        return true;
    }
    if (!written || linkErrno != EEXIST)
        return false;
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return false;
    *key = existing.readAll();
    return key->size() == crypto_secretbox_KEYBYTES;
}

} // namespace

QString SecretStore::keyFile()
{
    QMutexLocker lock(&keyMutex);
    if (!keyPath.isEmpty())
        return keyPath;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Korvane/secret.key");
}

void SecretStore::setKeyFile(const QString &path)
{
    QMutexLocker lock(&keyMutex);
    keyPath = path;
}

QString SecretStore::protect(const QString &plain)
{
    QByteArray key;
    if (!loadOrCreateKey(&key))
        return QString();
    const QByteArray msg = plain.toUtf8();
    // Layout: 24 bytes of nonce, 16 of authentication tag, then as many bytes as the message. A
    // text of 5 bytes gives 45, which is 60 characters of Base64 after the prefix.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A nonce must not repeat under one key. It is no secret and travels in front of the box; as
    // it is random, the same text gives a different result each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(msg.constData()),
                          static_cast<unsigned long long>(msg.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), std::size_t(key.size()));
    return Prefix + QString::fromLatin1(out.toBase64());
}

QString SecretStore::reveal(const QString &stored, bool *ok)
{
    if (ok)
        *ok = true;
    if (!isProtected(stored))
        return stored;
    // A character that is not Base64 makes the result empty, which the length test below refuses.
    const QByteArray box = QByteArray::fromBase64(stored.mid(Prefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    QByteArray key;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The length is tested first, so a damaged value does not cause a key file to be made. A box
    // of exactly the overhead is valid and holds an empty text.
    if (box.size() < overhead || !loadOrCreateKey(&key)) {
        if (ok)
            *ok = false;
        return QString();
    }
    QByteArray plain(box.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const int rc = crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), std::size_t(key.size()));
    // The tag does not match when the key is wrong or a byte has changed; the two cases look the
    // same here.
    if (rc != 0) {
        if (ok)
            *ok = false;
        return QString();
    }
    return QString::fromUtf8(plain);
}
