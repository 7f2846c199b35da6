/*
 * Shows the table barcodekeywordlist in a modal dialog and hands one chosen text back to the
 * caller. Each show first lets RestoreDefaults complete the table and then loads the list. Append
 * and modify go through TFrmBarcodeKeywordListInput, whose saved signal reports to List.
 * SelectedKeyword is filled just before the dialog closes with Accepted, so a caller reads it only
 * after that result.
 */
#include "recorddata/ui/Unit_frmbarcodekeywordlist.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "recorddata/ui/SeedRows.h"
#include "recorddata/ui/Unit_frmbarcodekeywordlistinput.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {

struct Snippet
{
    int id;
    const char *keyword;
    const char *desc;
};

// The descriptions must differ from each other, because RestoreDefaults takes an existing
// description as the sign that a snippet is there. Its first query looks for id 23, the last entry
// here; a longer list needs that id changed too, or tables that hold row 23 do not get the
// addition.
const Snippet Defaults[] = {
    { 1, "NNNN", "标签号" },
    { 2, "C", "校验位" },
    { 3, "BBBBBB", "金额_6位" },
    { 4, "BBBBB", "金额_5位" },
    { 5, "BBBB", "金额_4位" },
    { 6, "DD", "日期_2位" },
    { 7, "DDDD", "日期_4位" },
    { 8, "DDDDDD", "日期_6位" },
    { 9, "WW", "组号_2位" },
    { 10, "QQQQ", "重量或数量_4位" },
    { 11, "QQQQQ", "重量或数量_5位" },
    { 12, "PPPP", "PLU号_4位" },
    { 13, "PPPPP", "PLU号_5位" },
    { 14, "PPPPPP", "PLU号_6位" },
    { 15, "AAAA", "货号_4位" },
    { 16, "AAAAA", "货号_5位" },
    { 17, "AAAAAA", "货号_6位" },
    { 18, "$D(Barcode -id 1 -Sep 1310)", "QR码中嵌入1号条码_回车换行符作为多个一维条码分隔符" },
    { 19, "$D(Barcode -id 2 -Sep 1310)", "QR码中嵌入2号条码_回车换行符作为多个一维条码分隔符" },
    { 20, "$D(Barcode -id 1 -Sep 13)", "QR码中嵌入1号条码_回车符作为多个一维条码分隔符" },
    { 21, "$D(Barcode -id 2 -Sep 13)", "QR码中嵌入2号条码_回车符作为多个一维条码分隔符" },
    { 22, "$D(Barcode -id 1 -Sep 10)", "QR码中嵌入1号条码_换行符作为多个一维条码分隔符" },
    { 23, "$D(Barcode -id 2 -Sep 10)", "QR码中嵌入2号条码_换行符作为多个一维条码分隔符" },
};

} // namespace

bool TFrmBarcodeKeywordList::RestoreDefaults(TDM &dm)
{
    QSqlDatabase db = dm.conn;
    QSqlQuery q(db);
    // Row 23 stands for the whole set. While it exists nothing is restored, so a deleted snippet 5
    // stays away; once 23 is deleted, the next show brings back all missing defaults. A failed
    // query returns false without seeding.
    if (!q.exec(QStringLiteral("select 1 from barcodekeywordlist where id = 23")))
        return false;
    if (q.next())
        return true;
    return SeedRows(dm, "barcodekeywordlist", [](QSqlQuery &insert) {
        // A default whose description is there (a user's edit of it included) stays as it is;
        // a missing one goes in under its own id when that id is free.
        insert.prepare(QStringLiteral("insert into barcodekeywordlist (id, keyword, keyworddesc) "
                                      "select case when exists (select 1 from barcodekeywordlist "
                                      "where id = ?) then nextval('barcodekeywordlist_id_seq') "
                                      "else ? end, ?, ? where not exists (select 1 from "
                                      "barcodekeywordlist where keyworddesc = ?)"));
        for (const Snippet &s : Defaults) {
            const QString desc = QString::fromUtf8(s.desc);
            // Bound in placeholder order: id to test, id to use, keyword, description, description
            // to test. If a user's snippet holds id 5 and 金额_4位 is missing, that default goes in
            // under the next id of the sequence. For a default that is already there exec()
            // succeeds without adding a row, and the loop goes on.
            insert.addBindValue(s.id);
            insert.addBindValue(s.id);
            insert.addBindValue(QString::fromUtf8(s.keyword));
            insert.addBindValue(desc);
            insert.addBindValue(desc);
            if (!insert.exec())
                return false;
        }
        return true;
    });
}

TFrmBarcodeKeywordList::TFrmBarcodeKeywordList(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBarcodeKeywordList"));
    setWindowTitle(QStringLiteral("常用条码格式"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnImport = form::button(this, "btnImport", QStringLiteral("导入"));
    btnImport->hide();
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    btnSelConfirm = form::button(this, "btnSelConfirm", QStringLiteral("选择确认"));
    btnReturn = form::button(this, "btnReturn", QStringLiteral("返回"));
    grid = form::named(new QTableView(this), "grid");
    // The member grid does not hide the namespace here: a name before :: is looked up among
    // namespaces, types and templates only.
    List = new grid::ListScreen(grid, m_dm.conn, this);
    List->setColumns({ { QStringLiteral("keyworddesc"), QStringLiteral("格式描述") },
                       { QStringLiteral("keyword"), QStringLiteral("格式内容") } });
    List->setQuery(QStringLiteral("select keyworddesc, keyword, id from barcodekeywordlist"), {},
                   QStringLiteral("keyworddesc"));
    RS = List->model();
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);

    grid::layOutListScreen(
            this,
            { btnAppend, btnModify, btnDelete, btnImport, btnPrint, btnSelConfirm, btnReturn },
            grid, nullptr);
    resize(720, 480);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmBarcodeKeywordList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmBarcodeKeywordList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBarcodeKeywordList::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBarcodeKeywordList::btnPrintClick);
    connect(btnSelConfirm, &QPushButton::clicked, this,
            &TFrmBarcodeKeywordList::btnSelConfirmClick);
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::reject);
    // A double click edits the snippet; it does not choose it.
    connect(grid, &QTableView::doubleClicked, this, &TFrmBarcodeKeywordList::btnModifyClick);
}

void TFrmBarcodeKeywordList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Comes before reload() so that restored snippets appear in this same showing.
    RestoreDefaults(m_dm); // errors leave the list as the table is
    List->reload();
}

void TFrmBarcodeKeywordList::btnAppendClick()
{
    TFrmBarcodeKeywordListInput dialog(m_dm, this);
    // Set before exec(), as the dialog reads the mode while it is being shown.
    dialog.EditMode = 1;
    dialog.EditId = 0;
    connect(&dialog, &TFrmBarcodeKeywordListInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmBarcodeKeywordList::btnModifyClick()
{
    const QVariant id = List->currentKey();
    if (!List->isOpen() || !id.isValid())
        return;
    TFrmBarcodeKeywordListInput dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    // Both texts go in before exec(); in mode 2 the dialog keeps them and locks the description.
    dialog.edtKeywordDesc->setText(List->currentValue(QStringLiteral("keyworddesc")).toString());
    dialog.edtKeyword->setPlainText(List->currentValue(QStringLiteral("keyword")).toString());
    connect(&dialog, &TFrmBarcodeKeywordListInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmBarcodeKeywordList::btnDeleteClick()
{
    listcmd::deleteRows(m_dm, *List, "barcodekeywordlist", true);
}

void TFrmBarcodeKeywordList::btnPrintClick()
{
    listcmd::printList(*List, QStringLiteral("常用条码格式信息"), Qt::AlignLeft, false, this);
}

void TFrmBarcodeKeywordList::btnSelConfirmClick()
{
    // Without a current row the dialog stays open, so Accepted implies that a row was chosen.
    if (!List->isOpen() || List->rowCount() == 0 || !List->currentKey().isValid())
        return;
    // Blanks at both ends are dropped here, so they do not get into the format text at the
    // caller's caret.
    SelectedKeyword = List->currentValue(QStringLiteral("keyword")).toString().trimmed();
    accept();
}
