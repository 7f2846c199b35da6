/*
 * Keeps the scale finder's shared settings: the constructor makes a non-empty program folder end
 * in '/', and a later load from an ini file can replace the FTP account.
 */
#include "nettools/dm/Unit_dm_searchscale.h"

#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"

nettools::dm::TDM_SearchScale *DM_SearchScale = nullptr;

namespace nettools::dm {

TDM_SearchScale::TDM_SearchScale(const QString &appPath, QObject *parent)
    : QObject(parent),
      AppPath(appPath)
{
    if (!AppPath.isEmpty() && !AppPath.endsWith(u'/'))
        AppPath += u'/';
}

void TDM_SearchScale::LoadFtpSettings(const QString &iniPath)
{
    const ProfileIni ini(iniPath);
    FtpUser = ini.readString(QStringLiteral("FTP"), QStringLiteral("User"), FtpUser);
    const QString stored =
            ini.readString(QStringLiteral("FTP"), QStringLiteral("Password"), QString());
    // Stays false when the entry is missing or empty, so the password already held is kept.
    bool ok = false;
    const QString plain = stored.isEmpty() ? QString() : SecretStore::reveal(stored, &ok);
    if (ok)
        FtpPassword = plain;
}

} // namespace nettools::dm
