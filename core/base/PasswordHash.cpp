/*
 * Turns passwords into stored strings and checks entered passwords against them. Hashing and
 * checking both pass through normalForm, so its result is part of the stored format: changing it
 * would make existing hashes fail. New hashes take their cost from one process-wide setting that
 * setHashCost replaces.
 */
#include "core/base/PasswordHash.h"

#include <QLocale>

#include <sodium.h>

namespace pwhash {

QString normalForm(const QString &password)
{
    return QLocale::system().toUpper(password.trimmed());
}

namespace {

HashCost &currentCost()
{
    // Built on first use, so a cost set during another file's static initialisation is not
    // overwritten later.
    static HashCost cost = interactiveCost();
    return cost;
}

} // namespace

HashCost interactiveCost()
{
    return { crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE };
}

HashCost cheapestCost()
{
    return { crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN };
}

void setHashCost(HashCost cost)
{
    currentCost() = cost;
}

QString hashPassword(const QString &password)
{
    // sodium_init gives 1 when the library is already initialised, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        return QString();
    const QByteArray plain = normalForm(password).toUtf8();
    const HashCost cost = currentCost();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          cost.opsLimit, cost.memLimit)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool isLegacyPlain(const QString &stored)
{
    return !stored.startsWith(QLatin1String("$argon2"));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (isLegacyPlain(stored))
        return normalForm(stored) == normalForm(password);
    if (sodium_init() < 0)
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray plain = normalForm(password).toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                    static_cast<unsigned long long>(plain.size()))
            == 0;
}

} // namespace pwhash
