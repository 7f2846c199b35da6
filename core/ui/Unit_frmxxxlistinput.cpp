#include "core/ui/Unit_frmxxxlistinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FileListFrame.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListScreen.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The tables this dialog serves; a list name selects one of them, so only these constant
// names ever reach a statement.
constexpr form::SqlName KnownTables[] = { "adpiclist", "plupiclist", "aiplulist" };

const form::SqlName *knownTable(const QString &listTable)
{
    for (const form::SqlName &table : KnownTables) {
        if (listTable.compare(QLatin1String(table.text), Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

void info(const QString &text)
{
    msg::show(text, msg::Caption, msg::MB_ICONINFORMATION);
}

} // namespace

TFrmXXXListInput::TFrmXXXListInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmXXXListInput"));
    setWindowTitle(QStringLiteral("AI商品识别数据文件"));
    auto *fields = new QFormLayout;
    edtNo = form::edit(this, "edtNo", 0, "[0-9]*");
    edtNo->setReadOnly(true);
    cboDataSource = form::combo(this, "cboDataSource");
    cboDataSource->setEditable(true);
    cboDataSource->setInsertPolicy(QComboBox::NoInsert);
    cboDataSource->addItems(
            { QStringLiteral("录入"), QStringLiteral("导入"), QStringLiteral("回收") });
    edtDesc = form::edit(this, "edtDesc", 32);
    fields->addRow(QStringLiteral("文件编号"), edtNo);
    fields->addRow(QStringLiteral("数据来源"), cboDataSource);
    fields->addRow(QStringLiteral("数据描述"), edtDesc);
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields, false);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;

    connect(btnSave, &QPushButton::clicked, this, &TFrmXXXListInput::btnSaveClick);
}

TFrmXXXListInput::~TFrmXXXListInput() = default;

QString TFrmXXXListInput::ListTableName(const QString &listTable)
{
    const form::SqlName *table = knownTable(listTable);
    return table ? QString::fromLatin1(table->text) : QString();
}

void TFrmXXXListInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmXXXListInput::FormShow()
{
    if (EditMode == 1)
        edtNo->setText(form::newFileNr());
    // Advertisement folders are only ever entered by hand.
    if (ListTableName(ListTable) == QLatin1String("adpiclist")) {
        while (cboDataSource->count() > 1)
            cboDataSource->removeItem(cboDataSource->count() - 1);
    }
}

void TFrmXXXListInput::btnSaveClick()
{
    const form::SqlName *known = knownTable(ListTable);
    if (!known) {
        // A caller's mistake; the statement is never built with an unknown name.
        info(QStringLiteral("数据文件列表[") + ListTable
             + QStringLiteral("]不存在,请在检查后重试!"));
        return;
    }
    const QString table = QString::fromLatin1(known->text);
    const std::optional<form::FileRowInput> row =
            form::checkFileRow(m_dm.conn, *known, edtNo, cboDataSource, EditId);
    if (!row)
        return;
    const auto [fileNr, source] = *row;
    const QString desc = edtDesc->text().trimmed().replace(u'\'', QChar(0x2019));

    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into %1 (FileNr, FileDesc, DataSource) "
                                 "values (:nr, :desc, :source)")
                          .arg(table));
        q.bindValue(QStringLiteral(":nr"), fileNr);
        q.bindValue(QStringLiteral(":desc"), desc);
        q.bindValue(QStringLiteral(":source"), source);
        if (!form::execFileInsert(q, edtNo))
            return;
        if (ListData)
            ListData->reloadToLast();
        // Ready for the next file; within the same second its number is refused as taken.
        edtNo->setText(form::newFileNr());
        cboDataSource->setFocus();
        edtDesc->clear();
        return;
    }

    q.prepare(QStringLiteral("update %1 set FileDesc = :desc, DataSource = :source "
                             "where FileNr = :nr")
                      .arg(table));
    q.bindValue(QStringLiteral(":desc"), desc);
    q.bindValue(QStringLiteral(":source"), source);
    q.bindValue(QStringLiteral(":nr"), fileNr);
    if (!ExecRowUpdate(q, QStringLiteral("数据文件已不存在,请在检查后重试!")))
        return;
    if (ListData)
        ListData->reload();
    accept();
}

void TFrmXXXListInput::AppendFile(TDM &dm, FileListFrame &list, const QString &listTable,
                                  const QString &caption)
{
    TFrmXXXListInput dialog(dm, &list);
    dialog.setWindowTitle(caption);
    dialog.ListTable = listTable;
    dialog.EditMode = 1;
    dialog.EditId = 0;
    dialog.ListData = list.List;
    dialog.exec();
}

void TFrmXXXListInput::ModifyFile(TDM &dm, FileListFrame &list, const QString &listTable,
                                  const QString &caption)
{
    if (!list.hasCurrentFile())
        return;
    const int row = list.List->currentRow();
    TFrmXXXListInput dialog(dm, &list);
    dialog.setWindowTitle(caption);
    dialog.ListTable = listTable;
    dialog.EditMode = 2;
    dialog.EditId = list.currentId().toInt();
    dialog.ListData = list.List;
    dialog.edtNo->setText(QString::number(list.currentFileNr()));
    dialog.edtDesc->setText(list.currentValue(QStringLiteral("filedesc")).toString());
    dialog.cboDataSource->setCurrentIndex(list.currentValue(QStringLiteral("datasource")).toInt());
    dialog.exec();
    list.List->reloadToRow(row);
}
