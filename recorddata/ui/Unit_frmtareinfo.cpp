/*
 * Lists the preset tares of tareinfo and moves them to and from scales. The ListScreen holds the
 * query and the current row, and the entry dialog's saved signal is wired straight to it. Nothing
 * is read until RefreshList is called. Sending queries the table afresh and writes a file, while
 * receiving describes its work in a job whose parse step decodes the received file through the
 * same database connection.
 */
#include "recorddata/ui/Unit_frmtareinfo.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "recorddata/data/ReceivedText.h"
#include "recorddata/ui/Unit_frmtareinfoinput.h"
#include "transfer/data/DataFileWriters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

TFrmTareInfo::TFrmTareInfo(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmTareInfo"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnRecv = form::button(this, "btnRecv", QStringLiteral("回收"));
    grid = form::named(new QTableView(this), "grid");
    // The member grid and the namespace grid share a name; in front of :: only the namespace is
    // found, so this line is unambiguous.
    List = new grid::ListScreen(grid, m_dm.conn, this);
    // Titles are not sort buttons: a title click leaves the order as it is.
    List->setColumns({ { QStringLiteral("tarenr"), QStringLiteral("皮重号") },
                       { QStringLiteral("tarevalue"), QStringLiteral("皮重值(g)") } });
    // id has no column of its own but travels with each row, as the dialog updates by id and not
    // by tare number.
    List->setQuery(QStringLiteral("select tarenr, tarevalue, id from tareinfo"), {},
                   QStringLiteral("tarenr"));
    RS = List->model();
    // Modify and delete work on the current row, and single selection keeps the marked row and the
    // affected one the same.
    grid->setSelectionMode(QAbstractItemView::SingleSelection);

    lblCount = grid::layOutListScreen(
            this, { btnAppend, btnModify, btnDelete, btnPrint, btnDown, btnRecv }, List);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmTareInfo::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmTareInfo::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmTareInfo::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmTareInfo::btnPrintClick);
    connect(btnDown, &QPushButton::clicked, this, &TFrmTareInfo::btnDownClick);
    connect(btnRecv, &QPushButton::clicked, this, &TFrmTareInfo::btnRecvClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmTareInfo::btnModifyClick);
    // No read here: the main window calls RefreshList when it opens the screen.
}

// Runs the query set in the constructor, so columns and query have to be set before the first
// call.
void TFrmTareInfo::RefreshList()
{
    List->reload();
}

void TFrmTareInfo::btnAppendClick()
{
    TFrmTareInfoInput dialog(m_dm, this);
    dialog.EditMode = 1;
    dialog.EditId = 0;
    // The signal carries the row id and whether the row is new, and goes to the list without a
    // handler here. It comes once per saved tare, as the dialog stays open in add mode.
    connect(&dialog, &TFrmTareInfoInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmTareInfo::btnModifyClick()
{
    // An empty list has no current key, so this one check also covers a double click or button
    // press with nothing to modify.
    const QVariant id = List->currentKey();
    if (!List->isOpen() || !id.isValid())
        return;
    TFrmTareInfoInput dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    // Filled before exec, because the dialog's showEvent leaves the fields untouched in modify
    // mode.
    dialog.edtTareNr->setText(List->currentValue(QStringLiteral("tarenr")).toString());
    dialog.edtTareValue->setText(List->currentValue(QStringLiteral("tarevalue")).toString());
    connect(&dialog, &TFrmTareInfoInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

// Passes no question text of its own, so deleteRows falls back on its default.
void TFrmTareInfo::btnDeleteClick()
{
    listcmd::deleteRows(m_dm, *List, "tareinfo", false);
}

void TFrmTareInfo::btnPrintClick()
{
    listcmd::printList(*List, QStringLiteral("皮重信息"), Qt::AlignHCenter, true, this);
}

// The callback runs with the path of the file to fill. It reads the table rather than the list, so
// the file holds what is stored at the moment of sending.
void TFrmTareInfo::btnDownClick()
{
    // All tares in one block, never a clearing block first.
    listcmd::sendRows(m_dm, this, true, List->isOpen() && List->rowCount() > 0, 1215,
                      [this](const QString &file, QString *error) {
                          QSqlQuery RS_Down(m_dm.conn);
                          // The explicit order gives the file ascending tare numbers whatever
                          // order the rows were entered in.
                          if (!RS_Down.exec(QStringLiteral(
                                      "select tarenr, tarevalue from tareinfo order by tarenr")))
                              return listcmd::sendReadFailed(RS_Down.lastError());
                          // Reads from RS_Down while the file is being written, so both stay local
                          // to the callback and end together.
                          QueryRowSource rows(RS_Down);
                          return WriteTareFile(rows, file, error);
                      });
}

// Uses the same table code as the sending above; the two have to stay equal for tares to go out
// and come back as the same table. The job bundles the names, the messages and the decoding, and
// receive runs the sequence.
void TFrmTareInfo::btnRecvClick()
{
    listcmd::ReceiveJob job{ .tableCode = 1215,
                             .fileName = QStringLiteral("Recv.tare"),
                             .table = "tareinfo",
                             .failText = QStringLiteral("回收皮重失败！"),
                             .okText = QStringLiteral("回收皮重成功！"),
                             .decodeFailText = QStringLiteral("回收皮重数据解码失败！"),
                             .parse = [this](const QString &path, bool clearFirst) {
                                 return recorddata::data::DecodeTareFile(m_dm.conn, path,
                                                                         clearFirst);
                             } };
    listcmd::receive(m_dm, this, *List, job);
}
