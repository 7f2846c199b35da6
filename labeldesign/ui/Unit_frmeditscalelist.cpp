/*
 * Shows the scale list as a fixed table and edits it through a second dialog, with both working on
 * the list model that the table dialog owns. The constructor loads the model, the buttons change
 * it, refreshGrid copies it back into the table and done writes it to the file. The entry dialog
 * is handed the same model, so it has to be gone before the table dialog is. Model rows count from
 * 1 and grid rows from 0, so a row number shifts by one when it passes between them.
 */
#include "labeldesign/ui/Unit_frmeditscalelist.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormWidgets.h"
#include "labeldesign/model/LabelDM.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace labeldesign::ui {

using namespace link;

// The file name is appended to AppPath without a separator, so AppPath has to end with one.
TFrmEditScaleList::TFrmEditScaleList(model::TDM &dm, QWidget *parent)
    : QDialog(parent),
      m_list(dm.AppPath + QStringLiteral("ScaleAddress.ini"))
{
    setObjectName(QStringLiteral("FrmEditScaleList"));
    setWindowTitle(QStringLiteral("编辑秤列表"));
    grid = form::named(new QTableWidget(kScaleListRows, 3, this), "grid");
    grid->setHorizontalHeaderLabels(
            { QStringLiteral(" 秤号"), QStringLiteral(" IP地址"), QStringLiteral(" 端口") });
    grid->setColumnWidth(0, 70);
    grid->setColumnWidth(1, 130);
    grid->setColumnWidth(2, 70);
    grid->verticalHeader()->hide();
    // Cells cannot be typed into, which leaves the double click free to open the change dialog.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { btnModifyClick(); });
    QPushButton *btnAppend = form::button(this, "btnAppend", QStringLiteral("新增"));
    QPushButton *btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    QPushButton *btnDel = form::button(this, "btnDel", QStringLiteral("删除"));
    QPushButton *btnReturn = form::button(this, "btnReturn", QStringLiteral("返回"));
    connect(btnAppend, &QPushButton::clicked, this, &TFrmEditScaleList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmEditScaleList::btnModifyClick);
    connect(btnDel, &QPushButton::clicked, this, &TFrmEditScaleList::btnDelClick);
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : { btnAppend, btnModify, btnDel, btnReturn })
        row->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addWidget(grid);
    main->addLayout(row);
    resize(320, 420);
    // The model has to be loaded before refreshGrid, which copies only what the model holds at
    // that moment.
    m_list.LoadScaleList();
    refreshGrid();
    // Makes the first row current so that 修改 and 删除 have a row to act on before the user clicks
    // anywhere.
    grid->setCurrentCell(0, 0);
}

// Rewrites the whole table: model row 1 goes to grid row 0, row 2 to row 1 and so on. setItem
// deletes the item it replaces, so pointers to cells do not survive a refresh.
void TFrmEditScaleList::refreshGrid()
{
    for (int r = 1; r <= kScaleListRows; ++r) {
        const ScaleListRow &cells = m_list.row(r);
        const QString texts[] = { cells.No, cells.IP, cells.Port };
        for (int c = 0; c < 3; ++c)
            grid->setItem(r - 1, c, new QTableWidgetItem(texts[c]));
    }
}

void TFrmEditScaleList::btnAppendClick()
{
    TFrmInputScaleAddress dialog(m_list, ScaleAddressInput::AddMode, 0, this);
    // In add mode the entry dialog stays open after a row is added; the signal lets the table
    // behind it show each new row at once.
    connect(&dialog, &TFrmInputScaleAddress::listChanged, this, &TFrmEditScaleList::refreshGrid);
    dialog.exec();
    refreshGrid();
}

void TFrmEditScaleList::btnModifyClick()
{
    // Without a current cell currentRow is -1, which gives 0 here and is turned away by the r < 1
    // test.
    const int r = grid->currentRow() + 1;
    int no = 0, port = 3001;
    QString ip;
    if (r < 1 || !m_list.entryOf(r, no, ip, port))
        return;
    TFrmInputScaleAddress dialog(m_list, ScaleAddressInput::ChangeMode, r, this);
    dialog.setEntry(no, ip, port);
    dialog.exec();
    refreshGrid();
}

// The table is redrawn only when the model reports that it deleted something.
void TFrmEditScaleList::btnDelClick()
{
    const int r = grid->currentRow() + 1;
    if (r >= 1 && m_list.btnDelClick(r))
        refreshGrid();
}

// accept and reject both end in done, so one override covers the return button and the window's
// close button. A failed write is reported but does not keep the dialog open.
void TFrmEditScaleList::done(int result)
{
    // The file follows the grid whatever the way of closing; a failed write is said.
    QString error;
    if (!m_list.SaveScaleList(&error))
        msg::show(QStringLiteral("秤列表保存失败！\r\n") + error, msg::Caption, msg::WarningBox);
    QDialog::done(result);
}

TFrmInputScaleAddress::TFrmInputScaleAddress(ScaleListModel &list, ScaleAddressInput::Mode mode,
                                             int changedRow, QWidget *parent)
    : QDialog(parent),
      m_input(list, mode, changedRow)
{
    setObjectName(QStringLiteral("FrmInputScaleAddress"));
    setWindowTitle(QStringLiteral("秤地址"));
    spinScaleNo = form::named(new QSpinBox(this), "spinScaleNo");
    spinScaleNo->setRange(1, 256);
    // The start values come from the input object, so the dialog opens with the number and port it
    // proposes.
    spinScaleNo->setValue(m_input.spinScaleNo());
    edtIP = form::edit(this, "edtIP");
    spinPort = form::named(new QSpinBox(this), "spinPort");
    spinPort->setRange(1000, 65535);
    spinPort->setValue(m_input.spinPort());
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("秤  号"), spinScaleNo);
    fields->addRow(QStringLiteral("IP地址"), edtIP);
    fields->addRow(QStringLiteral("端口号"), spinPort);
    QPushButton *ok = form::button(this, "btnOk", QStringLiteral("确定"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFrmInputScaleAddress::btnOkClick);
    QPushButton *cancel = form::button(this, "btnReturn", QStringLiteral("取消"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(row);
}

// Number and port pass through the input object and are read back, so the fields show what it
// kept. The IP text goes only into the field and reaches the input object in btnOkClick.
void TFrmInputScaleAddress::setEntry(int scaleNo, const QString &ip, int port)
{
    m_input.setSpinScaleNo(scaleNo);
    m_input.setSpinPort(port);
    spinScaleNo->setValue(m_input.spinScaleNo());
    spinPort->setValue(m_input.spinPort());
    edtIP->setText(ip);
}

void TFrmInputScaleAddress::btnOkClick()
{
    // Resolves half-typed text before value() is read; 80 in the port field, for example, lies
    // below its minimum of 1000.
    spinScaleNo->interpretText();
    spinPort->interpretText();
    m_input.setSpinScaleNo(spinScaleNo->value());
    m_input.setSpinPort(spinPort->value());
    m_input.edtIP = edtIP->text();
    // An added row leaves the dialog open for the next entry, a changed row closes it, and a
    // refusal leaves the input as typed with the cursor in the IP field.
    switch (m_input.btnOkClick()) {
    case ScaleAddressInput::Added:
        spinScaleNo->setValue(m_input.spinScaleNo());
        edtIP->clear();
        emit listChanged();
        break;
    case ScaleAddressInput::Changed:
        emit listChanged();
        accept();
        break;
    case ScaleAddressInput::Refused:
        edtIP->setFocus();
        break;
    }
}

} // namespace labeldesign::ui
