/*
 * Keeps the operator list of vendorinfo and exchanges it with scales. PINs lie in the table in a
 * stored form and are turned back through SecretStore::reveal in two places: for the edit dialog
 * and for the rows sent to a scale. Adding and modifying share one dialog, told apart by EditMode,
 * and its saved signal refreshes the list. Sending reads the table afresh, while receiving
 * describes its job in a ReceiveJob and leaves the steps to listcmd::receive.
 */
#include "recorddata/ui/Unit_frmoperator.h"

#include "core/base/SecretStore.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "recorddata/data/ReceivedText.h"
#include "recorddata/ui/Unit_frmoperatorinput.h"
#include "transfer/data/DataFileWriters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {

// The message when a stored PIN cannot be opened with this machine's key.
QString pinUnreadable(const QVariant &no)
{
    return QStringLiteral("操作员%1的密码无法读取,请重新输入该操作员的密码!").arg(no.toString());
}

} // namespace

TFrmOperator::TFrmOperator(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmOperator"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    btnTrans = form::button(this, "btnTrans", QStringLiteral("下发"));
    btnRecv = form::button(this, "btnRecv", QStringLiteral("回收"));
    grid1 = form::named(new QTableView(this), "grid1");
    List = new grid::ListScreen(grid1, m_dm.conn, this);
    // Built apart from the others so that hidden can be set. The column has to stay in the list,
    // as btnModifyClick reads the stored PIN through it.
    grid::Column pwd{ QStringLiteral("vendorpwd"), QStringLiteral("密码"), true };
    pwd.hidden = true;
    List->setColumns({ { QStringLiteral("vendornr"), QStringLiteral("操作员号"), true },
                       pwd,
                       { QStringLiteral("vendorname"), QStringLiteral("操作员名称"), true } });
    List->setQuery(QStringLiteral("select vendornr, vendorpwd, vendorname, id from vendorinfo"), {},
                   QStringLiteral("vendornr"));
    RS = List->model();
    // Ctrl and Shift can select several rows; modifying still works on the current row alone.
    grid1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // The layout call also supplies the count label and hands it back, so it is not created here.
    lblCount = grid::layOutListScreen(
            this, { btnAppend, btnModify, btnDelete, btnPrint, btnTrans, btnRecv }, List);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmOperator::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmOperator::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmOperator::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmOperator::btnPrintClick);
    connect(btnTrans, &QPushButton::clicked, this, &TFrmOperator::btnTransClick);
    connect(btnRecv, &QPushButton::clicked, this, &TFrmOperator::btnRecvClick);
    // Passes no index on: a double click opens the current row, as the button does.
    connect(grid1, &QTableView::doubleClicked, this, &TFrmOperator::btnModifyClick);
    List->reload();
}

void TFrmOperator::btnAppendClick()
{
    TFrmOperatorInput dialog(m_dm, this);
    // Mode 1 with id 0 is a new operator; btnModifyClick uses mode 2 with the id of the row.
    dialog.EditMode = 1;
    dialog.EditId = 0;
    // Connected before exec, which returns only when the dialog is closed; a save in between would
    // otherwise not reach the list.
    connect(&dialog, &TFrmOperatorInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmOperator::btnModifyClick()
{
    // Without an open list or a current row there is nothing to edit, and the click is ignored
    // without a message.
    const QVariant id = List->currentKey();
    if (!List->isOpen() || !id.isValid())
        return;
    TFrmOperatorInput dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    const QVariant no = List->currentValue(QStringLiteral("vendornr"));
    dialog.edtVendorNr->setText(no.toString());
    // reveal reports through opened whether the stored PIN could be read. If not, no PIN is filled
    // in and the dialog still opens after the message, so that a new one can be typed.
    bool opened = true;
    // Revealed only into the masked edit.
    const QString pin = SecretStore::reveal(
            List->currentValue(QStringLiteral("vendorpwd")).toString(), &opened);
    if (opened)
        dialog.edtVendorPwd->setText(pin);
    else
        msg::show(pinUnreadable(no), msg::Caption, msg::InfoBox);
    dialog.edtVendorName->setText(List->currentValue(QStringLiteral("vendorname")).toString());
    connect(&dialog, &TFrmOperatorInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmOperator::btnDeleteClick()
{
    listcmd::deleteRows(m_dm, *List, "vendorinfo", true);
}

void TFrmOperator::btnPrintClick()
{
    listcmd::printList(*List, QStringLiteral("操作员信息"), Qt::AlignLeft, false, this);
}

void TFrmOperator::btnTransClick()
{
    // Every operator at once, never a clearing block first.
    listcmd::sendRows(
            m_dm, this, true, List->isOpen() && List->rowCount() > 0, 1204,
            [this](const QString &file, QString *error) {
                // Reads the table and not the grid, so neither the selection nor an outdated
                // display affects what is sent.
                QSqlQuery RS_Down(m_dm.conn);
                if (!RS_Down.exec(QStringLiteral("select vendornr, vendorpwd, vendorname from "
                                                 "vendorinfo order by vendornr")))
                    return listcmd::sendReadFailed(RS_Down.lastError());
                // The scale needs the PIN in clear: revealed into the writer's rows only.
                RecordRowSource rows({ QStringLiteral("VendorNr"), QStringLiteral("VendorPwd"),
                                       QStringLiteral("VendorName") },
                                     {});
                // All rows are gathered before the file is written. One PIN that can't be read
                // names its operator and ends the job with -1, so no list lacking an operator is
                // written.
                while (RS_Down.next()) {
                    bool opened = true;
                    const QString pin = SecretStore::reveal(RS_Down.value(1).toString(), &opened);
                    if (!opened) {
                        msg::show(pinUnreadable(RS_Down.value(0)), msg::Caption, msg::InfoBox);
                        return -1;
                    }
                    // The values must keep the order of the names given to rows: number, PIN,
                    // name. The PIN is the revealed text, not column 1 as it was read.
                    rows.append({ RS_Down.value(0), pin, RS_Down.value(2) });
                }
                return WriteVendorFile(rows, file, error);
            });
}

void TFrmOperator::btnRecvClick()
{
    // Designated initialisers have to follow the order in which ReceiveJob declares its members.
    // parse captures this and gets clearFirst from its caller, so the decision to clear reaches
    // the decoder together with the path.
    listcmd::ReceiveJob job{ .tableCode = 1204,
                             .fileName = QStringLiteral("Recv.usr"),
                             .table = "vendorinfo",
                             .failText = QStringLiteral("回收操作员失败！"),
                             .okText = QStringLiteral("回收操作员成功！"),
                             .decodeFailText = QStringLiteral("回收操作员数据解码失败！"),
                             .parse =
                                     [this](const QString &path, bool clearFirst) {
                                         return recorddata::data::DecodeVendorFile(m_dm.conn, path,
                                                                                   clearFirst);
                                     },
                             .secret = true };
    listcmd::receive(m_dm, this, *List, job);
}
