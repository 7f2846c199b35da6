#include "products/ui/Unit_frmpludeptinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "products/ui/ListGrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlQuery>

namespace {
constexpr int InfoBox = msg::MB_OK | msg::MB_ICONINFORMATION;
}

TFrmPluDeptInput::TFrmPluDeptInput(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPluDeptInput"));
    setWindowTitle(QStringLiteral("部门信息录入"));
    edtDeptNo = new QLineEdit(this);
    edtDeptNo->setObjectName(QStringLiteral("edtDeptNo"));
    edtDeptNo->setMaxLength(8);
    edtDeptNo->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    edtDeptName = new QLineEdit(this);
    edtDeptName->setObjectName(QStringLiteral("edtDeptName"));
    edtDeptName->setMaxLength(32);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("返回"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("部门编号"), edtDeptNo);
    form->addRow(QStringLiteral("部门名称"), edtDeptName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TFrmPluDeptInput::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmPluDeptInput::btnCancelClick);
}

void TFrmPluDeptInput::btnSaveClick()
{
    const QString caption = QStringLiteral("提示");
    bool ok = false;
    const int no = edtDeptNo->text().trimmed().toInt(&ok);
    if (!ok) {
        msg::show(QStringLiteral("部门号输入有误,请在检查后重试!"), caption, InfoBox);
        return;
    }
    QString name = edtDeptName->text().trimmed();
    if (name.isEmpty()) {
        msg::show(QStringLiteral("部门名称不能为空,请重新输入!"), caption, InfoBox);
        return;
    }
    QSqlQuery q(DM->conn);
    q.prepare(QStringLiteral("select 1 from departmentinfo where id <> ? and departmentno = ?"));
    q.addBindValue(EditId);
    q.addBindValue(no);
    if (!q.exec())
        return ShowDbError(q.lastError());
    if (q.next()) {
        edtDeptNo->setFocus();
        msg::show(QStringLiteral("此部门号已经存在,请在检查后重试!"), caption, InfoBox);
        return;
    }
    name.replace(u'\'', QChar(0x2019));
    q.prepare(QStringLiteral("select 1 from departmentinfo where id <> ? and departmentname = ?"));
    q.addBindValue(EditId);
    q.addBindValue(name);
    if (!q.exec())
        return ShowDbError(q.lastError());
    if (q.next()) {
        edtDeptName->setFocus();
        msg::show(QStringLiteral("此部门名称已经存在,请在检查后重试!"), caption, InfoBox);
        return;
    }

    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into departmentinfo (departmentno, departmentname) "
                                 "values (?, ?) returning id"));
        q.addBindValue(no);
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        emit saved(q.value(0).toInt());
        edtDeptNo->clear();
        edtDeptName->clear();
        edtDeptNo->setFocus();
        return;
    }
    // Keyed by the row, so an edited number renumbers the department.
    q.prepare(QStringLiteral(
            "update departmentinfo set departmentno = ?, departmentname = ? where id = ?"));
    q.addBindValue(no);
    q.addBindValue(name);
    q.addBindValue(EditId);
    if (!q.exec())
        return ShowDbError(q.lastError());
    emit saved(EditId);
    accept();
}
