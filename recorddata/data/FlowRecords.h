#pragma once
// The sale lines the transaction receiver stores (scaleflowinfo), as the transaction viewer
// reads them: the search condition, the select and the aggregate of one condition, marking a
// line deleted, and the CSV export of the lines found.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

namespace recorddata::data {

struct FlowCondition
{
    QDateTime from; // both ends included, to the second
    QDateTime to;
    int scaleNo = 0; // 0: every scale
    enum Kind { All, DetailOnly, SubtotalOnly };
    Kind kind = All;
};

// The WHERE clause (without the word) of a condition and its bound values (":from", ...).
QString flowWhere(const FlowCondition &c);
QVariantHash flowValues(const FlowCondition &c);

// The columns the viewer reads, in the grid's order; byweighttext is the pricing method as
// the grid shows it.
QString flowSelect();
// ORDER BY of the viewer.
inline QString flowOrder()
{
    return QStringLiteral("scalenr, flownr, id");
}

struct FlowTotals
{
    bool ok = false;
    qint64 count = 0;
    double weight = 0;
    qint64 pieces = 0;
    double totalPrice = 0;
    double totalPrice2 = 0;
};
// Count and sums of the lines of a condition, in one aggregate.
FlowTotals flowTotals(QSqlDatabase db, const FlowCondition &c);

// Marks one line deleted (it stays in the table). False on a database error.
[[nodiscard]] bool markFlowDeleted(QSqlDatabase db, int id, QString *error = nullptr);

// The pricing method's text: "计重" (or "-" on a subtotal line) for 0 and 171, "计数" for 1
// and 51; otherwise `other`.
QString byWeightText(int byWeight, int tradeType, const QString &other);

// Writes the lines of a condition, in the viewer's order, to path in GBK: the header line, then
// one line of 18 fields each, CR LF. The file is written beside path and replaces it only when
// whole. False, with *error saying in Chinese what failed, when the lines cannot be read or the
// file cannot be written; an existing file then stays as it was.
[[nodiscard]] bool ExportFlowCsv(QSqlDatabase db, const FlowCondition &c, const QString &path,
                                 QString *error = nullptr);

} // namespace recorddata::data
