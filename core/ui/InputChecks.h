#pragma once
// The input checks every entry dialog runs before it saves: one field at a time, stopping at
// the first that fails. On a bad value a check moves the focus to the control, shows the
// field's label followed by a fixed complaint (caption "提示", information icon) and reports
// failure; the caller's value is then left as it was.

#include <QDateTime>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// A whole number (optional sign and digits, 32-bit) within [lower, upper]. With emptyAsZero an
// empty field reads as 0, which must still lie within the bounds.
bool CheckIntEdit(QLineEdit *edit, bool emptyAsZero, int &value, int lower, int upper,
                  const QString &label);

// A decimal number in the user's regional format within [lower, upper], stored as converted.
bool CheckFloatEdit(QLineEdit *edit, bool emptyAsZero, double &value, double lower, double upper,
                    const QString &label);
// CheckFloatEdit for a price from 0 to upper that the scales keep with `decimals` decimals
// (UnitPriceDotNum): a price with more decimals is refused the same way, not rounded.
bool CheckPriceEdit(QLineEdit *edit, bool emptyAsZero, double &value, double upper, int decimals,
                    const QString &label);

// The text without blanks and control characters around it; empty after the complaint.
QString CheckTextEdit(QLineEdit *edit, const QString &label);
// The same for a memo: inner line breaks stay.
QString CheckTextEdit(QPlainTextEdit *edit, const QString &label);

// The index of the first item equal to the combo box's text, letter case ignored.
bool CheckComboItem(QComboBox *combo, int &index, const QString &label);

// The day of date with the hours, minutes and seconds of time; milliseconds 0.
QDateTime JoinDateTime(const QDateTime &date, const QDateTime &time);

// Text without blanks and control characters at either end (what the checks compare).
QString TrimControls(const QString &text);
