#pragma once
// Hardware address of an IPv4 neighbour from the kernel's ARP table (/proc/net/arp), written
// the way the Windows ARP command prints it: 17 characters "aa-bb-cc-dd-ee-ff".

#include <QString>

namespace arp {

QString defaultTablePath();

// The address column must equal `address` exactly; incomplete entries (no hardware address
// yet) do not count. Returns an empty text when nothing matches or the table cannot be read.
QString lookup(const QString &address, const QString &tablePath = defaultTablePath());

} // namespace arp
