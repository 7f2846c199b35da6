/*
 * Fills a grid from the table barcodeinfo and turns the buttons into calls on the shared list
 * helpers, the entry dialog and the data file functions. The constructor builds and wires the
 * widgets and loads the list; a table found empty gets four default rows first. Append and modify
 * open TFrmBarcodeInfoInput, whose saved signal reports each stored row to List. Sending reads the
 * table again and writes a file, while receiving decodes a file into the table, both on the
 * connection m_dm.conn.
 */
#include "recorddata/ui/Unit_frmbarcodeinfo.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "recorddata/data/ReceivedText.h"
#include "recorddata/ui/SeedRows.h"
#include "recorddata/ui/Unit_frmbarcodeinfoinput.h"
#include "transfer/data/DataFileWriters.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {

using Input = TFrmBarcodeInfoInput;

// Makes a grid column that shows the item text of a stored number, so type 1 appears as EAN13. The
// lambda holds a reference to items, which must therefore outlive the grid; the lists of Input are
// function statics and do.
grid::Column coded(const char *field, const char *caption, const QStringList &items)
{
    grid::Column c{ QLatin1String(field), QString::fromUtf8(caption), true };
    c.text = [&items](const QVariant &v) { return Input::ItemText(items, v); };
    return c;
}

// Shared by the list query and the send query, so a change here alters both the grid's data and
// the rows that WriteBarcodeFile gets.
const QString Columns = QStringLiteral(
        "nr, type, articleshift, qtyshift, netshift, priceshift, totalpriceshift, barcodefmt");

} // namespace

TFrmBarcodeInfo::TFrmBarcodeInfo(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBarcodeInfo"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnTrans = form::button(this, "btnTrans", QStringLiteral("下发"));
    btnRecv = form::button(this, "btnRecv", QStringLiteral("回收"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    btnDownSel = form::named(PopupMenu1->addAction(QStringLiteral("下发选中")), "btnDownSel");
    btnDownAll = form::named(PopupMenu1->addAction(QStringLiteral("下发全部")), "btnDownAll");
    grid1 = form::named(new QTableView(this), "grid1");
    List = new grid::ListScreen(grid1, m_dm.conn, this);
    List->setColumns({ { QStringLiteral("nr"), QStringLiteral("条码号"), true },
                       coded("type", "条码类型", Input::TypeItems()),
                       coded("articleshift", "货号移位", Input::ArticleShiftItems()),
                       coded("qtyshift", "数量移位", Input::QtyShiftItems()),
                       coded("netshift", "重量移位", Input::RightShiftItems()),
                       coded("priceshift", "单价移位", Input::RightShiftItems()),
                       coded("totalpriceshift", "总价移位", Input::RightShiftItems()),
                       { QStringLiteral("barcodefmt"), QStringLiteral("条码格式"), true } });
    // The id has no column in the grid; it is fetched besides the shown fields as the key of the
    // row.
    List->setQuery(QStringLiteral("select %1, id from barcodeinfo").arg(Columns), {},
                   QStringLiteral("nr"));
    RS = List->model();
    grid1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    lblCount = grid::layOutListScreen(
            this, { btnAppend, btnModify, btnDelete, btnTrans, btnRecv, btnPrint }, List);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmBarcodeInfo::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmBarcodeInfo::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBarcodeInfo::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBarcodeInfo::btnPrintClick);
    connect(btnRecv, &QPushButton::clicked, this, &TFrmBarcodeInfo::btnRecvClick);
    connect(btnTrans, &QPushButton::clicked, this,
            [this] { listcmd::popupBelow(PopupMenu1, btnTrans); });
    connect(btnDownSel, &QAction::triggered, this, [this] { DownClick(3); });
    connect(btnDownAll, &QAction::triggered, this, [this] { DownClick(1); });
    connect(grid1, &QTableView::doubleClicked, this, &TFrmBarcodeInfo::btnModifyClick);

    // Seeding needs a read that succeeded and returned no rows, since a failed reload must not
    // pass for an empty table. The second reload brings the new rows into the grid.
    if (List->reload() && List->rowCount() == 0) {
        seedDefaults();
        List->reload();
    }
}

void TFrmBarcodeInfo::seedDefaults()
{
    // Explicit ids, and the sequence moved past them at once so that the next row added in
    // this run does not take one of them.
    // A failure leaves the list empty, as an error while opening leaves it.
    SeedRows(m_dm, "barcodeinfo", [](QSqlQuery &insert) {
        // The shift columns are not named here, so they take the defaults of the table.
        insert.prepare(QStringLiteral("insert into barcodeinfo (id, nr, type, barcodefmt) "
                                      "values (?, ?, ?, ?)"));
        // The type is an index into Input::TypeItems(): 1 is EAN13, 3 is CODE128 and 6 is QR. Both
        // EAN13 formats have 13 characters, as in 21 + AAAAA + BBBBB + C. Id and nr are separate:
        // the row with id 4 has nr 5.
        const struct
        {
            int id, nr, type;
            const char *format;
        } defaults[] = { { 1, 1, 1, "21AAAAABBBBBC" },
                         { 2, 2, 1, "21PPPPPBBBBBC" },
                         { 3, 3, 3, "21PPPPPPQQQQQBBBBBC" },
                         { 4, 5, 6, "$D(Barcode -id 2 -Sep 1310)" } };
        for (const auto &d : defaults) {
            insert.addBindValue(d.id);
            insert.addBindValue(d.nr);
            insert.addBindValue(d.type);
            insert.addBindValue(QLatin1String(d.format));
            if (!insert.exec())
                return false;
        }
        return true;
    });
}

void TFrmBarcodeInfo::btnAppendClick()
{
    Input dialog(m_dm, this);
    // Mode and id must be set before exec(), because the dialog's showEvent reads the mode. Id 0
    // stands for no existing row. In this mode the dialog stays open after a save, so one exec()
    // can emit saved several times.
    dialog.EditMode = 1;
    dialog.EditId = 0;
    connect(&dialog, &Input::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmBarcodeInfo::btnModifyClick()
{
    const QVariant id = List->currentKey();
    // A double click on the grid ends up here too, so there may be no current row.
    if (!List->isOpen() || !id.isValid())
        return;
    Input dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    dialog.setWindowTitle(QStringLiteral("条码录入"));
    const auto value = [this](const char *field) {
        return List->currentValue(QLatin1String(field));
    };
    // Filled before exec(): showEvent clears fields only in mode 1, so these values survive. The
    // stored numbers are item indexes, and a null one becomes 0, the first item.
    dialog.edtNr->setText(value("nr").toString());
    dialog.cboType->setCurrentIndex(value("type").toInt());
    dialog.cboArticleShift->setCurrentIndex(value("articleshift").toInt());
    dialog.cboTotalPriceShift->setCurrentIndex(value("totalpriceshift").toInt());
    dialog.cboQTYShift->setCurrentIndex(value("qtyshift").toInt());
    dialog.cboNetShift->setCurrentIndex(value("netshift").toInt());
    dialog.cboPriceShift->setCurrentIndex(value("priceshift").toInt());
    dialog.edtBarcodeFmt->setPlainText(value("barcodefmt").toString());
    connect(&dialog, &Input::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmBarcodeInfo::btnDeleteClick()
{
    listcmd::deleteRows(m_dm, *List, "barcodeinfo", true);
}

void TFrmBarcodeInfo::btnPrintClick()
{
    listcmd::printList(*List, QStringLiteral("条码信息"), Qt::AlignLeft, false, this);
}

void TFrmBarcodeInfo::DownClick(int tag)
{
    // Tag 3 also needs a current row with a valid nr, as the query binds it. Only that row is
    // sent, however many are selected. The lambda below captures these locals by reference, so it
    // has to run before sendRows returns.
    const bool hasRows = List->isOpen() && List->rowCount() > 0;
    const QVariant currentNr = List->currentValue(QStringLiteral("nr"));
    // Data blocks only: the scale's other formats stay.
    listcmd::sendRows(m_dm, this, true, hasRows && (tag != 3 || currentNr.isValid()), 1214,
                      [&](const QString &file, QString *error) {
                          QSqlQuery RS_Down(m_dm.conn);
                          // The condition belongs between from and order by, so the text is put
                          // together in steps; tag 3 gives "... from barcodeinfo where nr = ?
                          // order by nr". The value is bound under the same test, which keeps
                          // placeholders and values equal in number.
                          QString sql = QStringLiteral("select %1 from barcodeinfo").arg(Columns);
                          if (tag == 3)
                              sql += QStringLiteral(" where nr = ?");
                          RS_Down.prepare(sql + QStringLiteral(" order by nr"));
                          if (tag == 3)
                              RS_Down.addBindValue(currentNr);
                          if (!RS_Down.exec())
                              return listcmd::sendReadFailed(RS_Down.lastError());
                          QueryRowSource rows(RS_Down);
                          return WriteBarcodeFile(rows, file, error);
                      });
}

void TFrmBarcodeInfo::btnRecvClick()
{
    // The table code is the same one that DownClick passes to sendRows. The parse callback hands
    // the path and the clearFirst flag on to DecodeBarcodeFile as they come.
    listcmd::ReceiveJob job{ .tableCode = 1214,
                             .fileName = QStringLiteral("Recv.bar"),
                             .table = "barcodeinfo",
                             .failText = QStringLiteral("回收条码数据失败！"),
                             .okText = QStringLiteral("回收条码数据成功！"),
                             .decodeFailText = QStringLiteral("回收条码数据解码失败！"),
                             .parse = [this](const QString &path, bool clearFirst) {
                                 return recorddata::data::DecodeBarcodeFile(m_dm.conn, path,
                                                                            clearFirst);
                             } };
    listcmd::receive(m_dm, this, *List, job);
}
