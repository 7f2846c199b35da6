#include "layouts/ui/Unit_frmlayoutlistinput.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

TFrmLayoutListInput::TFrmLayoutListInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmLayoutListInput"));
    setWindowTitle(QStringLiteral("布局文件"));
    edtNo = form::edit(this, "edtNo", 0, "[0-9]*");
    edtNo->setReadOnly(true);
    cboDataSource =
            form::combo(this, "cboDataSource",
                        { QStringLiteral("录入"), QStringLiteral("导入"), QStringLiteral("回收") });
    cboDataSource->setEditable(true);
    cboDataSource->setCurrentIndex(-1);
    edtDesc = form::edit(this, "edtDesc", 32);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("数据编号"), edtNo);
    fields->addRow(QStringLiteral("数据来源"), cboDataSource);
    fields->addRow(QStringLiteral("数据描述"), edtDesc);
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;
    connect(btnSave, &QPushButton::clicked, this, &TFrmLayoutListInput::btnSaveClick);
}

void TFrmLayoutListInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmLayoutListInput::FormShow()
{
    if (InputMode != 2)
        edtNo->setText(form::newFileNr());
}

void TFrmLayoutListInput::btnSaveClick()
{
    const std::optional<form::FileRowInput> row =
            form::checkFileRow(m_dm.conn, "layoutlist", edtNo, cboDataSource, RowID);
    if (!row)
        return;
    const auto [fileNr, source] = *row;

    const QString desc = edtDesc->text().trimmed().replace(u'\'', QChar(0x2019));
    QSqlQuery q(m_dm.conn);
    if (InputMode != 2) {
        q.prepare(QStringLiteral("insert into layoutlist (filenr, datasource, filedesc)"
                                 " values (?, ?, ?) returning id"));
        q.addBindValue(fileNr);
        q.addBindValue(source);
        q.addBindValue(desc);
        // Two dialogs saving in the same second: the unique index has the last word.
        if (!form::execFileInsert(q, edtNo))
            return;
        emit saved(q.value(0).toInt(), true);
        edtNo->setText(form::newFileNr());
        cboDataSource->setFocus();
        edtDesc->clear();
        return;
    }
    q.prepare(
            QStringLiteral("update layoutlist set datasource = ?, filedesc = ? where filenr = ?"));
    q.addBindValue(source);
    q.addBindValue(desc);
    q.addBindValue(fileNr);
    if (!ExecRowUpdate(q, QStringLiteral("布局文件已不存在,请在检查后重试!")))
        return;
    emit saved(RowID, false);
    accept();
}
