#pragma once
// TPingScaleThread, the online check of one registered scale: an ICMP echo through the data
// module's ping service, then the MAC address from the ARP table, which tells the suite's
// barcode scales from other devices. Status texts go to the frame by queued signal.

#include <QString>
#include <QThread>

class TDM;

namespace pingcheck {

// The status text of an answering scale with this ARP hardware address (empty: none found).
QString OnlineStatus(const QString &mac);

inline const QString Offline = QStringLiteral("不在线！");
inline const QString Online = QStringLiteral("在线!");

} // namespace pingcheck

class TPingScaleThread : public QThread
{
    Q_OBJECT

public:
    TPingScaleThread(const TDM &dm, const QString &scaleIp, int scaleNo, QObject *parent = nullptr);

signals:
    void ReportStatus(int scaleNo, const QString &text);

protected:
    void run() override;

private:
    const TDM &m_dm;
    QString m_scaleIp;
    int m_scaleNo;
};
