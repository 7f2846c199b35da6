#pragma once
// The block files of the parameter editor's send: the scale settings of a range as key/value
// records (code 1991), the scale passwords (code 1818) and the general label numbers (code
// 1243). The rows come from configitemlist (item numbers low to high, kinds above 0, in item
// order); their values come from the editor as they stand, saved or not.
//
// Results: 0 written (no row to write: an empty file), -2 the file could not be made, -3 a row's
// editor control is missing, -5 the rows could not be read, -6 more rows than the one block of
// passwords or label numbers holds (nothing written).

#include <QSqlDatabase>
#include <QString>

#include <string>

namespace recorddata::data {

// The working values of one row, as the editor reads them from its controls.
struct ConfigRowValues
{
    int value1 = 0;
    double value2 = 0;
    QString value3;
};

// The editor side of a send: which rows are ticked and what their controls hold.
class ConfigRowReader
{
public:
    virtual ~ConfigRowReader() = default;
    virtual bool isRowChecked(int itemNo, int subItemNo) const = 0;
    // False when the row has no editor control.
    virtual bool readRowValue(int itemNo, int subItemNo, int kind, ConfigRowValues &values) = 0;
};

// The value text of a parameter record: kinds 1 and 2 the number, kind 3 the trimmed text,
// kind 5 ceil(value × 10^DotNum − 0.005), every other kind empty.
std::u16string ParameterValueText(int kind, const QString &range, const ConfigRowValues &values);

// The file a range sends: 1243 when a bound lies in 400..401, 1818 when one lies in 800..899,
// else 1991.
int ConfigTableCodeOfRange(int low, int high);

[[nodiscard]] int WriteConfigBlockFile(QSqlDatabase db, int low, int high, const QString &file,
                                       bool onlyChecked, ConfigRowReader &reader,
                                       QString *errorText = nullptr);
[[nodiscard]] int WritePasswordBlockFile(QSqlDatabase db, int low, int high, const QString &file,
                                         bool onlyChecked, ConfigRowReader &reader,
                                         QString *errorText = nullptr);
[[nodiscard]] int WriteLabelNoBlockFile(QSqlDatabase db, int low, int high, const QString &file,
                                        bool onlyChecked, ConfigRowReader &reader,
                                        QString *errorText = nullptr);

} // namespace recorddata::data
