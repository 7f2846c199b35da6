/*
 * Builds the common frame of an entry dialog and runs the look-up for duplicates. The cancel
 * button is wired here, while the save button comes back unconnected, so the caller attaches its
 * own check and write.
 */
#include "products/ui/EntryDialog.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSqlQuery>

namespace products {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

EntryButtons layOutEntryDialog(QDialog *dialog, QLayout *fields)
{
    EntryButtons b{ makeButton(dialog, "btnSave", QStringLiteral("保存")),
                    makeButton(dialog, "btnCancel", QStringLiteral("返回")) };
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(b.save);
    buttons->addWidget(b.cancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

// Placeholders can stand only for values, so the table and column names go in as text; the two
// values are bound in placeholder order, id first. With exceptId 7, row 7 may keep its own value.
// A null value equals no row and gives false.
std::optional<bool> otherRowHolds(const char *table, const char *column, const QVariant &value,
                                  int exceptId)
{
    QSqlQuery q(DM->conn);
    q.prepare(QStringLiteral("select 1 from %1 where id <> ? and %2 = ? limit 1")
                      .arg(QLatin1String(table), QLatin1String(column)));
    q.addBindValue(exceptId);
    q.addBindValue(value);
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return std::nullopt;
    }
    return q.next();
}

} // namespace products
