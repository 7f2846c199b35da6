#pragma once
// What the small entry dialogs and the list screens of the product data share: named buttons,
// the form with "保存" and "返回" under it, and the uniqueness look-up before a save.

#include <QString>
#include <QVariant>

#include <optional>

class QDialog;
class QLayout;
class QPushButton;
class QWidget;

namespace products {

// A button with its object name.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption);

// The dialog's layout: the fields, then "保存" (btnSave) and "返回" (btnCancel) at the right.
// Returns the two buttons; "返回" already closes the dialog.
struct EntryButtons
{
    QPushButton *save;
    QPushButton *cancel;
};
EntryButtons layOutEntryDialog(QDialog *dialog, QLayout *fields);

// Whether a row other than exceptId holds value in column of table. Table and column are the
// caller's constants, never input; the value is bound. nullopt after a database error, which
// has been shown.
std::optional<bool> otherRowHolds(const char *table, const char *column, const QVariant &value,
                                  int exceptId);

} // namespace products
