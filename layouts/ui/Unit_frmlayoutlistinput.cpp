#include "layouts/ui/Unit_frmlayoutlistinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int InfoBox = msg::MB_OK | msg::MB_ICONINFORMATION;

// The item that is exactly the trimmed text of the combo, -1 when there is none.
int itemOf(const QComboBox *combo)
{
    return combo->findText(combo->currentText().trimmed(),
                           Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

} // namespace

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
    const QString &caption = msg::Caption;
    bool ok = false;
    const qint64 fileNr = edtNo->text().trimmed().toLongLong(&ok);
    if (!ok) {
        msg::show(QStringLiteral("文件编号输入有误,请在检查后重试!"), caption, InfoBox);
        return;
    }
    const int source = itemOf(cboDataSource);
    if (source < 0) {
        cboDataSource->setFocus();
        msg::show(QStringLiteral("数据来源选择错误,请重新输入!"), caption, InfoBox);
        return;
    }
    const std::optional<bool> taken =
            form::otherRowHolds(m_dm.conn, "layoutlist", "filenr", fileNr, RowID);
    if (!taken)
        return;
    const auto refuseNumber = [this, &caption] {
        edtNo->setFocus();
        msg::show(QStringLiteral("文件编号已经存在,请在检查后重试!"), caption, InfoBox);
    };
    if (*taken)
        return refuseNumber();

    const QString desc = edtDesc->text().trimmed().replace(u'\'', QChar(0x2019));
    QSqlQuery q(m_dm.conn);
    if (InputMode != 2) {
        q.prepare(QStringLiteral("insert into layoutlist (filenr, datasource, filedesc)"
                                 " values (?, ?, ?) returning id"));
        q.addBindValue(fileNr);
        q.addBindValue(source);
        q.addBindValue(desc);
        if (!q.exec() || !q.next()) {
            // Two dialogs saving in the same second: the unique index has the last word.
            if (IsUniqueViolation(q.lastError()))
                return refuseNumber();
            return ShowDbError(q.lastError());
        }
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
