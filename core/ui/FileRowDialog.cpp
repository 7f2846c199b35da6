/*
 * Runs the entry form of one data file, from building its rows to storing it. EditMode and EditId
 * carry the state between calls: modifyCurrent sets mode 2 and the id, while mode 1 means adding.
 * saveFile passes both to the form helpers, which check and write the row, and then either closes
 * the dialog or prepares it for another file.
 */
#include "core/ui/FileRowDialog.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ListScreen.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

FileRowDialog::FileRowDialog(TDM &dm, const Look &look, QWidget *parent)
    : RowEntryDialog(dm, parent)
{
    setObjectName(QLatin1String(look.objectName));
    setWindowTitle(look.title);
    edtNo = form::edit(this, "edtNo", 0, "[0-9]*");
    edtNo->setReadOnly(true);
    cboDataSource =
            form::combo(this, "cboDataSource",
                        { QStringLiteral("录入"), QStringLiteral("导入"), QStringLiteral("回收") });
    cboDataSource->setEditable(true);
    if (look.noSourceChosen)
        cboDataSource->setCurrentIndex(-1);
    edtDesc = form::edit(this, "edtDesc", 32);

    m_fields = new QFormLayout;
    m_fields->addRow(look.numberCaption, edtNo);
    m_fields->addRow(QStringLiteral("数据来源"), cboDataSource);
    m_fields->addRow(QStringLiteral("数据描述"), edtDesc);
    layOutEntry(m_fields, look.enterSaves);
}

void FileRowDialog::modifyCurrent(const grid::ListScreen &list)
{
    // This must be set before the dialog is shown, since showEvent in mode 1 would replace the
    // loaded number with a new one.
    EditMode = 2;
    EditId = list.currentKey().toInt();
    edtNo->setText(list.currentValue(QStringLiteral("filenr")).toString());
    edtDesc->setText(list.currentValue(QStringLiteral("filedesc")).toString());
    // An index that is not an item's leaves the box empty.
    cboDataSource->setCurrentIndex(list.currentValue(QStringLiteral("datasource")).toInt());
}

void FileRowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (EditMode == 1)
        edtNo->setText(form::newFileNr());
}

void FileRowDialog::saveFile(form::SqlName table, const QString &goneText,
                             const std::function<bool()> &between, const Columns &more)
{
    // EditId exempts the edited row from the duplicate check, so its unchanged number passes.
    const std::optional<form::FileRowInput> input =
            form::checkFileRow(m_dm.conn, table, edtNo, cboDataSource, EditId, between);
    if (!input)
        return;
    const form::FileRow row{ input->fileNr, input->dataSource, edtDesc->text().trimmed(), more };
    const bool adding = EditMode == 1;
    // Adding passes 0 whatever EditId holds, because saveFileRow takes 0 as "insert".
    const std::optional<int> id =
            form::saveFileRow(m_dm.conn, table, row, adding ? 0 : EditId, edtNo, goneText);
    if (!id)
        return;
    emit saved(*id, adding);
    if (!adding) {
        accept();
        return;
    }
    // The number just stored would now be refused as taken. The data source stays for the next
    // file.
    edtNo->setText(form::newFileNr());
    cboDataSource->setFocus();
    edtDesc->clear();
}
