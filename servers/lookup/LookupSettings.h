#pragma once
// Settings of the look-up server in config.ini: System.DBType and the section ServerInfo.

#include <QString>

namespace servers::lookup {

struct LookupSettings
{
    int DBType = 1; // 1: the own product table's file number is compared as a number
    int LocalServerPort = 5001;
    int UserDBType = 0; // product source, see UserPluLookup
    QString DataFileNr;
    QString SubStoreNo = QStringLiteral("01");
    QString HeadStoreNo = QStringLiteral("00");
    int PriceChangeFlag = 0;
    int GetHeadStoreDataFlag = 0;

    // Reads System.DBType and ServerInfo; writes LocalServerPort straight back (the only key
    // the server writes at start). *error gets the reason when config.ini cannot be written.
    static LookupSettings load(const QString &iniPath, QString *error = nullptr);
    // Writes the section ServerInfo as the settings dialog saves it.
    [[nodiscard]] bool saveServerInfo(const QString &iniPath, QString *error = nullptr) const;
};

} // namespace servers::lookup
