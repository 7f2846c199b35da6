/*
 * Scans the kernel's table line by line and returns the first complete entry for the address,
 * rewritten with dashes and in lower case. Each call reads the file afresh, so nothing is cached
 * between lookups.
 */
#include "core/base/ArpTable.h"

#include <QFile>
#include <QRegularExpression>

namespace arp {

QString defaultTablePath()
{
    return QStringLiteral("/proc/net/arp");
}

QString lookup(const QString &address, const QString &tablePath)
{
    if (address.isEmpty() || address.size() > 17)
        return QString();
    QFile f(tablePath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression mac(QStringLiteral("^[0-9a-fA-F]{2}(:[0-9a-fA-F]{2}){5}$"));
    f.readLine(); // column titles
    while (!f.atEnd()) {
        // IP address, HW type, Flags, HW address, Mask, Device
        const QStringList cols = QString::fromLatin1(f.readLine()).trimmed().split(blanks);
        if (cols.size() < 4 || cols.at(0) != address)
            continue;
        bool ok = false;
        // Base 16 accepts the 0x prefix of the column; bit 0x2 marks a completed entry, so 0x0 is
        // passed over and 0x6 is taken.
        const uint flags = cols.at(2).toUInt(&ok, 16);
        if (!ok || (flags & 0x2) == 0 || !mac.match(cols.at(3)).hasMatch())
            continue; // not complete
        if (cols.at(3) == QLatin1String("00:00:00:00:00:00"))
            continue;
        // For example 0A:1B:2C:3D:4E:5F becomes 0a-1b-2c-3d-4e-5f.
        return cols.at(3).toLower().replace(u':', u'-');
    }
    return QString();
}

} // namespace arp
