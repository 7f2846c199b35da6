#pragma once
// The input checks of the entry dialogs: on a bad value they move the focus to the control,
// show its label followed by the fixed complaint (caption "提示", information icon) and fail.
// Kept in their own namespace until the application core offers the shared ones.

#include <QString>

class QComboBox;
class QLineEdit;

namespace uichecks {

// A whole number within [low, high]; emptyIsZero reads an empty box as 0. *value is written
// only on success.
bool CheckIntEdit(QLineEdit *edit, bool emptyIsZero, int *value, int low, int high,
                  const QString &label);
// The trimmed text; empty after the complaint.
QString CheckTextEdit(QLineEdit *edit, const QString &label);
// The index of the combo box's text among its items (case ignored); false when none matches.
bool CheckComboItem(QComboBox *combo, int *index, const QString &label);

// Trims blanks and control characters (everything up to U+0020) at both ends.
QString trimControls(const QString &text);

} // namespace uichecks
