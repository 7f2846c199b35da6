/*
 * Moves the database account between config.ini and memory, passing the password through
 * SecretStore in both directions. Reading trims every text, and writing compares against the
 * password trimmed the same way, so an unchanged account keeps its stored value.
 */
#include "core/base/DbSection.h"

#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"

namespace {

const QString Section = QStringLiteral("DB");

// Cuts characters up to and including the space (0x20) from both ends and leaves inner ones alone;
// a text made only of them comes back empty.
QString trimControls(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace

DbSection DbSection::read(const ProfileIni &ini, const DbSection &defaults, bool *passwordOpened)
{
    DbSection s;
    s.host = trimControls(ini.readString(Section, QStringLiteral("ServerIP"), defaults.host));
    s.port = ini.readInteger(Section, QStringLiteral("PORT"), defaults.port);
    s.database =
            trimControls(ini.readString(Section, QStringLiteral("DATABASE"), defaults.database));
    s.user = trimControls(ini.readString(Section, QStringLiteral("UID"), defaults.user));
    // The default password takes the same way through reveal() as a stored one.
    const QString stored =
            trimControls(ini.readString(Section, QStringLiteral("PASSWORD"), defaults.password));
    bool ok = true;
    s.password = trimControls(SecretStore::reveal(stored, &ok));
    if (passwordOpened)
        *passwordOpened = ok;
    return s;
}

void DbSection::write(ProfileIni &ini, bool withPassword) const
{
    ini.writeString(Section, QStringLiteral("ServerIP"), host);
    ini.writeInteger(Section, QStringLiteral("PORT"), port);
    ini.writeString(Section, QStringLiteral("DATABASE"), database);
    ini.writeString(Section, QStringLiteral("UID"), user);
    if (!withPassword)
        return;
    const QString stored = ini.readString(Section, QStringLiteral("PASSWORD"), QString());
    bool ok = false;
    // The ok flag is tested last because reveal() sets it earlier in the same condition.
    if (SecretStore::isProtected(stored)
        && trimControls(SecretStore::reveal(stored, &ok)) == password && ok)
        return; // no new nonce at every start

    // An empty result means sealing failed, and the key then keeps its old value.
    const QString prot = SecretStore::protect(password);
    if (!prot.isEmpty())
        ini.writeString(Section, QStringLiteral("PASSWORD"), prot);
}
