#pragma once
// The finder's small decisions, kept apart from the window so they can be tested by table:
// the scan address, the model number of a scale type, which popup submenus a row offers, and
// the entry of found scales into the scale registry.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace nettools::probe {

// Splits at the first three dots into four trimmed parts, each a whole number below 255.
// Returns "a.b.c.d" and sets prefix to "a.b.c"; an empty text (and prefix) otherwise.
QString ParseScanAddress(const QString &text, QString *prefix);

// The usual networks of the scales as they leave the factory and as shops set them up (the
// firmware window offers the same prefixes).
QStringList UsualScaleNetworks();

// The addresses the scan box offers: this computer's own first, then one address of each
// network where registered scales are, then the usual scale networks as their ".1"; one entry
// per /24, in that order. Entries that are no scan address are left out.
QStringList ScanChoices(const QStringList &localAddresses, const QStringList &registered);

// The addresses of the scale registry (ScaleInfo) in scale number order; empty when the table
// cannot be read.
QStringList RegisteredAddresses(const QSqlDatabase &db);

// Scale type text (trimmed, upper-cased here) to ScaleTypeNo of ScaleInfo.
int ScaleTypeToModelNo(const QString &typeText);

// Which submenus the popup of a row offers.
struct PopupChoice
{
    bool classic = false; // "TK00条码秤管理"
    bool smart = false; // "5210Pro智能秤管理"
    bool any() const { return classic || smart; }
};
PopupChoice ChoosePopup(const QString &selectedType, const QString &selectedIp);

// One ticked row to put into the registry.
struct FoundScale
{
    QString address;
    QString typeText;
};

constexpr int kMaxScaleNo = 255;

// Puts each found scale into ScaleInfo: the row with the same address gets the type, port and
// notes and keeps its number; a new address gets the number after the largest, or the lowest
// free one when that would pass 255, or is skipped when every number is taken. A database
// error on one row leaves that row out and goes on. Returns a log line for every row left out.
QStringList AddFoundScales(const QSqlDatabase &db, const std::vector<FoundScale> &scales);

} // namespace nettools::probe
