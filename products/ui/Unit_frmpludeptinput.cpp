/*
 * Checks and stores one department, as a new row or over an existing one. The caller sets EditMode
 * and EditId before exec; a save then goes through the number, the name and the two duplicate
 * checks, and each failed step returns with the dialog still open and the input kept. An insert
 * empties the fields for the next department, while an update closes the dialog.
 */
#include "products/ui/Unit_frmpludeptinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlQuery>

namespace {
using msg::InfoBox;
}

TFrmPluDeptInput::TFrmPluDeptInput(TDM &dm, QWidget *parent) : RowEntryDialog(dm, parent)
{
    setObjectName(QStringLiteral("FrmPluDeptInput"));
    setWindowTitle(QStringLiteral("部门信息录入"));
    edtDeptNo = form::named(new QLineEdit(this), "edtDeptNo");
    // Eight digits at most, 99999999, stay within an int, so toInt in btnSaveClick cannot
    // overflow.
    edtDeptNo->setMaxLength(8);
    edtDeptNo->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    edtDeptName = form::named(new QLineEdit(this), "edtDeptName");
    edtDeptName->setMaxLength(32);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("部门编号"), edtDeptNo);
    form->addRow(QStringLiteral("部门名称"), edtDeptName);
    layOutEntry(form);

    connect(btnSave, &QPushButton::clicked, this, &TFrmPluDeptInput::btnSaveClick);
}

void TFrmPluDeptInput::btnSaveClick()
{
    const QString &caption = msg::Caption;
    bool ok = false;
    // The validator lets an empty field through, and this conversion catches it. Leading zeros
    // vanish: "007" is checked and stored as 7.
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
    // The result has three states: no value means the lookup gave no answer and the save stops,
    // true means another row has the number, false lets the save go on.
    const std::optional<bool> noTaken =
            form::otherRowHolds(m_dm.conn, "departmentinfo", "departmentno", no, EditId);
    if (!noTaken)
        return;
    if (*noTaken) {
        edtDeptNo->setFocus();
        msg::show(QStringLiteral("此部门号已经存在,请在检查后重试!"), caption, InfoBox);
        return;
    }
    // Done before the lookup so that the name is compared in the form it is stored in: a straight
    // apostrophe becomes U+2019, one character for one, so the length limit still holds.
    name.replace(u'\'', QChar(0x2019));
    const std::optional<bool> nameTaken =
            form::otherRowHolds(m_dm.conn, "departmentinfo", "departmentname", name, EditId);
    if (!nameTaken)
        return;
    if (*nameTaken) {
        edtDeptName->setFocus();
        msg::show(QStringLiteral("此部门名称已经存在,请在检查后重试!"), caption, InfoBox);
        return;
    }
    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into departmentinfo (departmentno, departmentname) "
                                 "values (?, ?) returning id"));
        q.addBindValue(no);
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        emit saved(q.value(0).toInt(), true);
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
    if (!ExecRowUpdate(q, QStringLiteral("当前部门信息已丢失，请在检查后重试！")))
        return;
    emit saved(EditId, false);
    accept();
}
