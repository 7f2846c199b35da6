/*
 * Checks one scale off the GUI thread and reports by signal: no echo ends the check, while an
 * answering scale is reported online at once and then again with the text built from its ARP
 * hardware address.
 */
#include "nettools/check/Unit_pingscalethread.h"

#include "core/dm/Unit_dm.h"

namespace nettools::check {

QString OnlineStatus(const QString &mac)
{
    if (mac.isEmpty())
        return QStringLiteral("在线,Mac读取失败！");
    // The prefixes are compared in upper case, so "ca-8e-bf-01-02-03" still gets the TK00 text,
    // followed by "CA-8E-BF-01-02-03".
    const QString upper = mac.toUpper();
    const QString series = upper.startsWith(QLatin1String("02-00-00"))
                    || upper.startsWith(QLatin1String("CA-8E-BF"))
            ? QStringLiteral("在线,TK00系列,Mac:")
            : QStringLiteral("在线,型号未知,Mac:");
    return series + upper;
}

} // namespace nettools::check

TPingScaleThread::TPingScaleThread(const TDM &dm, const QString &scaleIp, int scaleNo,
                                   QObject *parent)
    : QThread(parent),
      m_dm(dm),
      m_scaleIp(scaleIp),
      m_scaleNo(scaleNo),
      m_arpLook([&dm](const QString &address, char *out) { return dm.GetMacByArp(address, out); })
{
}

void TPingScaleThread::run()
{
    if (m_dm.PingHost(m_scaleIp) != 0) {
        emit ReportStatus(m_scaleNo, nettools::check::Offline);
        return;
    }
    emit ReportStatus(m_scaleNo, nettools::check::Online);
    char mac[18] = {};
    // A first echo may not have filled the ARP entry yet: one more look.
    const bool found = m_arpLook(m_scaleIp, mac) || m_arpLook(m_scaleIp, mac);
    // When both looks fail, the empty text passed here selects the wording for an unread address.
    emit ReportStatus(
            m_scaleNo,
            nettools::check::OnlineStatus(found ? QString::fromLatin1(mac, 17) : QString()));
}
