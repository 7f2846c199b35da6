#pragma once
// TPingScaleThread, the online check of one registered scale: an ICMP echo through the data
// module's ping service, then the MAC address from the ARP table, which tells the suite's
// barcode scales from other devices. Status texts go to the frame by queued signal.

#include <QString>
#include <QThread>

#include <functional>

class TDM;

namespace nettools::check {

// The status text of an answering scale with this ARP hardware address (empty: none found).
QString OnlineStatus(const QString &mac);

inline const QString Offline = QStringLiteral("不在线！");
inline const QString Online = QStringLiteral("在线!");

} // namespace nettools::check

class TPingScaleThread : public QThread
{
    Q_OBJECT

public:
    TPingScaleThread(const TDM &dm, const QString &scaleIp, int scaleNo, QObject *parent = nullptr);

    // One look into the ARP table: the 17-character MAC of the address into out, false when
    // the table holds none. The data module's look unless replaced (before start), so that
    // tests can let the table change between the two looks.
    using ArpLook = std::function<bool(const QString &address, char *out)>;
    void SetArpLook(ArpLook look) { m_arpLook = std::move(look); }

signals:
    void ReportStatus(int scaleNo, const QString &text);

protected:
    void run() override;

private:
    const TDM &m_dm;
    QString m_scaleIp;
    int m_scaleNo;
    ArpLook m_arpLook;
};
