#pragma once
// TDM_SearchScale, the scale finder's data module. Created at start-up right after TDM; its
// creation only records the program folder and its defaults and cannot fail.

#include <QObject>
#include <QString>

#include <atomic>

namespace nettools::dm {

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
    // The remote-controlled scale and the print-image receiver of its viewer: the receiver's
    // UDP port (60000 + the address's last part, 0 without a valid address) and whether it
    // runs (read by the remote-control worker for each poll).
    QString RemoteIP;
    int PreviewPort = 0;
    std::atomic<bool> PreviewBusy{ false };

    // Section FTP, keys User and Password (stored protected, plain values still read); a
    // missing file or key keeps the default.
    void LoadFtpSettings(const QString &iniPath);
};

} // namespace nettools::dm

extern nettools::dm::TDM_SearchScale *DM_SearchScale;
