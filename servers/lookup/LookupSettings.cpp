/*
 * Moves the look-up settings between config.ini and LookupSettings, with a default for each
 * missing key when reading.
 */
#include "servers/lookup/LookupSettings.h"

#include "core/base/ProfileIni.h"

namespace servers::lookup {

LookupSettings LookupSettings::load(const QString &iniPath, QString *error)
{
    LookupSettings s;
    ProfileIni ini(iniPath);
    s.DBType = ini.readInteger("System", "DBType", 1);
    s.LocalServerPort = ini.readInteger("ServerInfo", "LocalServerPort", 5001);
    // Writing the port back puts the default 5001 into a file that lacks the key, where the user
    // can then find it.
    ini.writeInteger("ServerInfo", "LocalServerPort", s.LocalServerPort);
    s.UserDBType = ini.readInteger("ServerInfo", "UserDBType", 0);
    s.DataFileNr = ini.readString("ServerInfo", "DataFileNr", QString());
    s.SubStoreNo = ini.readString("ServerInfo", "SubStoreNo", QStringLiteral("01"));
    s.HeadStoreNo = ini.readString("ServerInfo", "HeadStoreNo", QStringLiteral("00"));
    s.PriceChangeFlag = ini.readInteger("ServerInfo", "PriceChangeFlag", 0);
    s.GetHeadStoreDataFlag = 0;
    // A failed save costs only the write-back: the values read are still returned, and *error
    // stays untouched on success.
    if (ini.isModified() && !ini.save() && error)
        *error = ini.errorString();
    return s;
}

bool LookupSettings::saveServerInfo(const QString &iniPath, QString *error) const
{
    // LocalServerPort and DBType are left out, so a DBType changed in memory does not reach the
    // file.
    ProfileIni ini(iniPath);
    ini.writeInteger("ServerInfo", "UserDBType", UserDBType);
    ini.writeString("ServerInfo", "DataFileNr", DataFileNr);
    ini.writeString("ServerInfo", "SubStoreNo", SubStoreNo);
    ini.writeString("ServerInfo", "HeadStoreNo", HeadStoreNo);
    ini.writeInteger("ServerInfo", "PriceChangeFlag", PriceChangeFlag);
    ini.writeInteger("ServerInfo", "GetHeadStoreDataFlag", 0);
    if (ini.save())
        return true;
    if (error)
        *error = ini.errorString();
    return false;
}

} // namespace servers::lookup
