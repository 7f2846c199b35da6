/*
 * Turns the settings of one item-number range into a block file for the scale. The three public
 * writers differ only in the record type and the small lambda they hand to writeFile. That
 * template has collectRows read all rows and editor values into memory, then creates the file and
 * encodes each row through BlockPacker. An error code from collectRows is returned unchanged,
 * before anything on disk is touched.
 */
#include "recorddata/data/ConfigBlockFiles.h"

#include "recorddata/data/ConfigCatalogue.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/Records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <type_traits>
#include <vector>

namespace recorddata::data {

namespace {

struct Row
{
    int itemNo = 0;
    int subItemNo = 0;
    QString scaleItemName;
    int kind = 0;
    QString range;
    ConfigRowValues values;
};

void setError(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
}

// The rows to write with their editor values. The whole read comes first: a database error or
// a missing control then leaves no file behind to be sent.
int collectRows(QSqlDatabase db, int low, int high, bool onlyChecked, ConfigRowReader &reader,
                std::vector<Row> &rows, QString *errorText)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select itemno, subitemno, scaleitemname, itemvaluetype, "
                             "itemvaluerange from configitemlist where itemno between ? and ? "
                             "and itemvaluetype > 0 order by itemno, subitemno"));
    q.addBindValue(low);
    q.addBindValue(high);
    if (!q.exec()) {
        setError(errorText,
                 q.lastError().isValid() ? q.lastError().text()
                                         : QStringLiteral("the database connection is not open"));
        return -5;
    }
    while (q.next()) {
        // The braces fill Row by position, so the select list, the q.value indexes and the field
        // order of Row must stay in step.
        Row row{ q.value(0).toInt(), q.value(1).toInt(),    q.value(2).toString(),
                 q.value(3).toInt(), q.value(4).toString(), {} };
        if (onlyChecked && !reader.isRowChecked(row.itemNo, row.subItemNo))
            continue;
        if (!reader.readRowValue(row.itemNo, row.subItemNo, row.kind, row.values)) {
            setError(errorText,
                     QStringLiteral("no editor control for %1/%2")
                             .arg(row.itemNo)
                             .arg(row.subItemNo));
            return -3;
        }
        rows.push_back(std::move(row));
    }
    // next() returns false at the end of the rows and on a read error alike; without this test a
    // broken read would pass as a shorter list.
    if (q.lastError().isValid()) {
        setError(errorText, q.lastError().text());
        return -5;
    }
    return 0;
}

template <class Record, class Make>
int writeFile(QSqlDatabase db, int low, int high, const QString &file, bool onlyChecked,
              ConfigRowReader &reader, QString *errorText, Make make)
{
    std::vector<Row> rows;
    if (const int rc = collectRows(db, low, high, onlyChecked, reader, rows, errorText))
        return rc;
    // Passwords and label numbers go in one block: a range with more is refused whole.
    constexpr bool oneBlock = !std::is_same_v<Record, ParameterRecord>;
    // Tested before the folder and the file are made, so a refusal changes nothing on disk.
    // Parameter records skip the test and may fill several blocks.
    if (oneBlock && rows.size() > Record::PerBlock) {
        setError(errorText,
                 QStringLiteral("%1 rows, one block holds %2")
                         .arg(rows.size())
                         .arg(Record::PerBlock));
        return -6;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    DataBlockFile out;
    if (!out.open(QFile::encodeName(file).toStdString())) {
        setError(errorText, QStringLiteral("cannot create %1").arg(file));
        return -2;
    }
    BlockPacker packer(out, tableCodeValue(Record::Code), Record::Size, Record::PerBlock);
    for (const Row &row : rows)
        make(row).encode(packer.nextRecord());
    const bool flushed = packer.flush();
    // close() stands first so that it runs even after a failed flush; the file is then closed when
    // it is removed, and no partial file stays behind.
    if (!out.close() || !flushed) {
        QFile::remove(file);
        setError(errorText, QStringLiteral("cannot write %1 completely").arg(file));
        return -2;
    }
    return 0;
}

} // namespace

std::u16string ParameterValueText(int kind, const QString &range, const ConfigRowValues &values)
{
    switch (kind) {
    case ConfigInt:
    case ConfigChoice:
        return QString::number(values.value1).toStdU16String();
    case ConfigText:
        return values.value3.trimmed().toStdU16String();
    case ConfigDecimal: {
        // Without a DotNum entry this is the negative RangeValueMissing, so the loop does not run
        // and the value stays unscaled.
        const int dotNum = ParseRangeValue(range.trimmed(), QStringLiteral("DotNum"));
        double v = values.value2;
        for (int i = 0; i < dotNum; ++i)
            v *= 10;
        // The 0.005 absorbs small floating-point excess before rounding up. With DotNum=3, 1.5
        // becomes 1500, ceil(1499.995) and "1500", while 1.5004 becomes 1500.4, ceil(1500.395) and
        // "1501".
        return QString::number(std::ceil(v - 0.005), 'f', 0).toStdU16String();
    }
    default:
        return {};
    }
}

// The label test comes first and wins: 401 to 800 gives 1243, while 402 to 422 gives 1991.
int ConfigTableCodeOfRange(int low, int high)
{
    const auto in = [low, high](int from, int to) {
        return (low >= from && low <= to) || (high >= from && high <= to);
    };
    if (in(400, 401))
        return 1243;
    if (in(800, 899))
        return 1818;
    return 1991;
}

int WriteConfigBlockFile(QSqlDatabase db, int low, int high, const QString &file, bool onlyChecked,
                         ConfigRowReader &reader, QString *errorText)
{
    return writeFile<ParameterRecord>(
            db, low, high, file, onlyChecked, reader, errorText, [](const Row &row) {
                return ParameterRecord{ row.scaleItemName.trimmed().toStdU16String(),
                                        ParameterValueText(row.kind, row.range, row.values) };
            });
}

int WritePasswordBlockFile(QSqlDatabase db, int low, int high, const QString &file,
                           bool onlyChecked, ConfigRowReader &reader, QString *errorText)
{
    return writeFile<PasswordItemRecord>(
            db, low, high, file, onlyChecked, reader, errorText, [](const Row &row) {
                // The text comes straight from value3, because ParameterValueText gives an empty
                // text for kind 6. The record carries the sub-item number but not the item number,
                // so sub-item numbers must be unique within the range sent.
                return PasswordItemRecord{ row.subItemNo,
                                           row.values.value3.trimmed().toStdU16String() };
            });
}

int WriteLabelNoBlockFile(QSqlDatabase db, int low, int high, const QString &file, bool onlyChecked,
                          ConfigRowReader &reader, QString *errorText)
{
    return writeFile<LabelNumberRecord>(
            db, low, high, file, onlyChecked, reader, errorText, [](const Row &row) {
                // As with the passwords, the sub-item number alone identifies the record: 401/5
                // goes out as 5 with the label number from value1.
                return LabelNumberRecord{ row.subItemNo, row.values.value1 };
            });
}

} // namespace recorddata::data
