#include "products/ui/Unit_frmplulistinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace {
constexpr int InfoBox = msg::MB_OK | msg::MB_ICONINFORMATION;
}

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

QString TFrmPluListInput::NewFileNr(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyyMMddhhmmss"));
}

void TFrmPluListInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmPluListInput::FormShow()
{
    if (EditMode == 1)
        edtNo->setText(NewFileNr(QDateTime::currentDateTime()));
}

void TFrmPluListInput::btnSaveClick()
{
    const QString &caption = msg::Caption;
    bool ok = false;
    const qint64 fileNr = edtNo->text().trimmed().toLongLong(&ok);
    if (!ok) {
        msg::show(QStringLiteral("文件编号输入有误,请在检查后重试!"), caption, InfoBox);
        return;
    }
    const int source = cboDataSource->findText(cboDataSource->currentText().trimmed(),
                                               Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (source < 0) {
        cboDataSource->setFocus();
        msg::show(QStringLiteral("数据来源选择错误,请重新输入!"), caption, InfoBox);
        return;
    }
    const QString desc = edtDesc->text().trimmed().replace(u'\'', QChar(0x2019));

    const std::optional<bool> taken =
            form::otherRowHolds(m_dm.conn, "plulist", "filenr", fileNr, EditId);
    if (!taken)
        return;
    if (*taken) {
        edtNo->setFocus();
        msg::show(QStringLiteral("文件编号已经存在,请在检查后重试!"), caption, InfoBox);
        return;
    }

    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into plulist (filenr, filedesc, datasource) "
                                 "values (?, ?, ?) returning id"));
        q.addBindValue(fileNr);
        q.addBindValue(desc);
        q.addBindValue(source);
        if (!q.exec() || !q.next()) {
            // Two dialogs saving the same second: the unique index has the last word.
            if (IsUniqueViolation(q.lastError())) {
                edtNo->setFocus();
                msg::show(QStringLiteral("文件编号已经存在,请在检查后重试!"), caption, InfoBox);
                return;
            }
            return ShowDbError(q.lastError());
        }
        emit saved(q.value(0).toInt());
        edtNo->setText(NewFileNr(QDateTime::currentDateTime()));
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
