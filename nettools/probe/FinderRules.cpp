/*
 * Decides which addresses to offer for a scan, maps a scale's type text to a model number and a
 * popup choice, and enters found scales in the scaleinfo table. Local, registered and usual
 * addresses pass through ParseScanAddress before they are offered. AddFoundScales updates or
 * inserts one row per scale with the help of ScaleTypeToModelNo and NextScaleNo, and returns its
 * failures as text instead of stopping at the first.
 */
#include "nettools/probe/FinderRules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <set>

namespace nettools::probe {

QString ParseScanAddress(const QString &text, QString *prefix)
{
    if (prefix)
        prefix->clear();
    QStringList parts;
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = text.indexOf(u'.', from);
        if (dot < 0)
            return {};
        parts << text.mid(from, dot - from);
        from = dot + 1;
    }
    // The last part takes all that is left, so a fifth part as in "1.2.3.4.5" leaves "4.5", which
    // fails the number check below.
    parts << text.mid(from);
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const QString p = parts[i].trimmed();
        n[i] = p.toInt(&ok);
        // Signs are refused separately because toInt would accept "+5", and "-0" would pass the
        // range check as 0.
        if (!ok || n[i] < 0 || n[i] >= 255 || p.startsWith(u'+') || p.startsWith(u'-'))
            return {};
    }
    if (prefix)
        *prefix = QStringLiteral("%1.%2.%3").arg(n[0]).arg(n[1]).arg(n[2]);
    return QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
}

QStringList UsualScaleNetworks()
{
    return { QStringLiteral("192.168.0."), QStringLiteral("192.168.1."),
             QStringLiteral("192.168.2."), QStringLiteral("172.30.0."),
             QStringLiteral("172.30.1."),  QStringLiteral("172.30.2."),
             QStringLiteral("172.30.3."),  QStringLiteral("10.10.10.") };
}

QStringList ScanChoices(const QStringList &localAddresses, const QStringList &registered)
{
    QStringList out;
    std::set<QString> networks;
    auto offer = [&](const QString &text) {
        QString prefix;
        const QString address = ParseScanAddress(text.trimmed(), &prefix);
        if (!address.isEmpty() && networks.insert(prefix).second)
            out << address;
    };
    for (const QString &a : localAddresses)
        offer(a);
    for (const QString &a : registered)
        offer(a);
    for (const QString &net : UsualScaleNetworks())
        offer(net + u'1');
    return out;
}

QStringList RegisteredAddresses(const QSqlDatabase &db)
{
    QStringList out;
    // A closed database gives the same empty list as a failed query or an empty table.
    if (!db.isValid() || !db.isOpen())
        return out;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select ScaleIP from ScaleInfo order by ScaleNo")))
        return out;
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

int ScaleTypeToModelNo(const QString &typeText)
{
    const QString t = typeText.trimmed().toUpper();
    static const std::pair<const char *, int> exact[] = {
        { "5200", 0 },  { "5210", 1 },  { "5211", 2 },    { "5200W", 3 },
        { "5210W", 4 }, { "5211W", 5 }, { "5210PRO", 7 }, { "TK53/51", 8 },
    };
    for (const auto &[text, no] : exact)
        if (t == QLatin1String(text))
            return no;
    // Tested only after the exact names; a text that matches nothing ends as 0, the same number as
    // "5200".
    if (t.contains(u'H'))
        return 6;
    return 0;
}

PopupChoice ChoosePopup(const QString &selectedType, const QString &selectedIp)
{
    const QString t = selectedType.trimmed().toUpper();
    // Must come before the test for "52", which "5210PRO" would also meet.
    if (t == QLatin1String("5210PRO"))
        return { false, true };
    if (t.contains(QLatin1String("52")))
        return { true, false };
    if (t.isEmpty() && !selectedIp.isEmpty())
        return { true, true };
    return {};
}

namespace {

// The number for a new row; 0 when none is left.
int NextScaleNo(const QSqlDatabase &db, bool *ok)
{
    QSqlQuery q(db);
    *ok = q.exec(QStringLiteral("select scaleno from scaleinfo order by scaleno"));
    if (!*ok)
        return 0;
    std::set<int> taken;
    int largest = 0;
    while (q.next()) {
        const int no = q.value(0).toInt();
        taken.insert(no);
        largest = std::max(largest, no);
    }
    // Counts on from the largest number, so 1, 2 and 7 give 8 and the gap stays; an empty table
    // gives 1. Gaps are filled, lowest first, only once the largest has reached kMaxScaleNo.
    const int next = std::max(largest + 1, 1);
    if (next <= kMaxScaleNo)
        return next;
    for (int no = 1; no <= kMaxScaleNo; ++no)
        if (!taken.count(no))
            return no;
    return 0;
}

} // namespace

QStringList AddFoundScales(const QSqlDatabase &db, const std::vector<FoundScale> &scales)
{
    QStringList log;
    for (const FoundScale &s : scales) {
        const QString address = s.address.trimmed();
        const QString type = s.typeText.trimmed();
        QSqlQuery find(db);
        find.prepare(QStringLiteral("select id from scaleinfo where scaleip = ? order by id"));
        find.addBindValue(address);
        if (!find.exec()) {
            log << QStringLiteral("%1: %2").arg(address, find.lastError().text());
            continue;
        }
        QSqlQuery write(db);
        // If several rows share the address, only the one with the lowest id is updated, and it
        // keeps its scale number.
        if (find.next()) {
            write.prepare(QStringLiteral("update scaleinfo set scaleip = ?, scaletypeno = ?, "
                                         "port = 3001, notes = ? where id = ?"));
            write.addBindValue(address);
            write.addBindValue(ScaleTypeToModelNo(type));
            write.addBindValue(type);
            write.addBindValue(find.value(0));
        } else {
            bool ok = false;
            // Read again for each insert, so that numbers given earlier in this loop count as
            // taken.
            const int no = NextScaleNo(db, &ok);
            if (!ok) {
                log << QStringLiteral("%1: %2").arg(address, db.lastError().text());
                continue;
            }
            if (no == 0) {
                log << QStringLiteral("%1: 秤号1-255已用完，未加入秤列表").arg(address);
                continue;
            }
            write.prepare(QStringLiteral("insert into scaleinfo (scaleno, scaleip, scaletypeno, "
                                         "port, notes) values (?, ?, ?, 3001, ?)"));
            write.addBindValue(no);
            write.addBindValue(address);
            write.addBindValue(ScaleTypeToModelNo(type));
            write.addBindValue(type);
        }
        if (!write.exec())
            log << QStringLiteral("%1: %2").arg(address, write.lastError().text());
    }
    return log;
}

} // namespace nettools::probe
