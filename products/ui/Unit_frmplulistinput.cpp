#include "products/ui/Unit_frmplulistinput.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

TFrmPluListInput::TFrmPluListInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPluListInput"));
    setWindowTitle(QStringLiteral("商品数据文件"));
    edtNo = form::named(new QLineEdit(this), "edtNo");
    edtNo->setReadOnly(true);
    cboDataSource = form::named(new QComboBox(this), "cboDataSource");
    cboDataSource->setEditable(true);
    cboDataSource->addItems(
            { QStringLiteral("录入"), QStringLiteral("导入"), QStringLiteral("回收") });
    edtDesc = form::named(new QLineEdit(this), "edtDesc");
    edtDesc->setMaxLength(32);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("文件编号"), edtNo);
    form->addRow(QStringLiteral("数据来源"), cboDataSource);
    form->addRow(QStringLiteral("数据描述"), edtDesc);
    const form::EntryButtons buttons = form::layOutEntryDialog(this, form);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;

    connect(btnSave, &QPushButton::clicked, this, &TFrmPluListInput::btnSaveClick);
}

void TFrmPluListInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmPluListInput::FormShow()
{
    if (EditMode == 1)
        edtNo->setText(form::newFileNr());
}

void TFrmPluListInput::btnSaveClick()
{
    const std::optional<form::FileRowInput> row =
            form::checkFileRow(m_dm.conn, "plulist", edtNo, cboDataSource, EditId);
    if (!row)
        return;
    const auto [fileNr, source] = *row;

    const QString desc = edtDesc->text().trimmed().replace(u'\'', QChar(0x2019));
    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into plulist (filenr, filedesc, datasource) "
                                 "values (?, ?, ?) returning id"));
        q.addBindValue(fileNr);
        q.addBindValue(desc);
        q.addBindValue(source);
        // Two dialogs saving in the same second: the unique index has the last word.
        if (!form::execFileInsert(q, edtNo))
            return;
        emit saved(q.value(0).toInt());
        edtNo->setText(form::newFileNr());
        cboDataSource->setFocus();
        edtDesc->clear();
        return;
    }
    q.prepare(QStringLiteral("update plulist set filedesc = ?, datasource = ? where id = ?"));
    q.addBindValue(desc);
    q.addBindValue(source);
    q.addBindValue(EditId);
    if (!ExecRowUpdate(q, QStringLiteral("数据文件已不存在,请在检查后重试!")))
        return;
    emit saved(EditId);
    accept();
}
