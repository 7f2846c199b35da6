#pragma once
// TDM_SearchScale, the scale finder's data module. Created at start-up right after TDM; its
// creation only records the program folder and its defaults and cannot fail.

#include <QObject>
#include <QString>

class TDM_SearchScale : public QObject
{
    Q_OBJECT

public:
    explicit TDM_SearchScale(const QString &appPath, QObject *parent = nullptr);

    QString AppPath; // program folder with a trailing '/'
    int ScalePort = 3001; // TCP port of the scales' service

    // The smart scales' FTP account of the maintenance commands. Merchdesk hands over its own;
    // Netscout, without a database or config.ini of its own, reads Netscout.ini.
    QString FtpUser = QStringLiteral("kvscale");
    QString FtpPassword = QStringLiteral("wzplrak");
    // Section FTP, keys User and Password (stored protected, plain values still read); a
    // missing file or key keeps the default.
    void LoadFtpSettings(const QString &iniPath);
};

extern TDM_SearchScale *DM_SearchScale;
