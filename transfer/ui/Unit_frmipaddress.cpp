#include "transfer/ui/Unit_frmipaddress.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "core/ui/ScreenRegistry.h"
#include "transfer/ui/ScaleAddressFile.h"
#include "transfer/ui/ScaleListModel.h"
#include "transfer/ui/Unit_frmipaddressinput.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using msg::Caption;

} // namespace

TFrmIpAddress::TFrmIpAddress(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmIpAddress"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnFind = form::button(this, "btnFind", QStringLiteral("在线秤扫描、控制及升级"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));

    grid1 = form::named(new QTableView(this), "grid1");
    grid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A title click sorts: the first click on a column descending, the next ascending, and so on.
    m_list = new grid::ListScreen(grid1, m_dm.conn, this);
    transfer::ui::setup(*m_list, false);

    grid::layOutListScreen(this, { btnAppend, btnModify, btnDelete, btnFind, btnPrint }, m_list);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmIpAddress::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmIpAddress::btnModifyClick);
    connect(grid1, &QTableView::doubleClicked, this, &TFrmIpAddress::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmIpAddress::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmIpAddress::btnPrintClick);
    connect(btnFind, &QPushButton::clicked, this, &TFrmIpAddress::btnFindClick);

    // An error while opening leaves the list empty; the file is written from what is there.
    reloadList(0);
    WriteScaleAddressIni();
}

grid::ListModel *TFrmIpAddress::listModel() const
{
    return m_list->model();
}

void TFrmIpAddress::RefreshList()
{
    m_list->reload();
}

void TFrmIpAddress::WriteScaleAddressIni()
{
    // A list that could not be read is no empty registry: the file keeps the scales it has.
    if (m_list->lastError().isValid())
        return;
    // A file that could not be saved is said: the sends would still use the old one.
    QString error;
    transfer::ui::writeScaleAddressIni(m_dm.AppPath, transfer::ui::rows(*m_list->model()), &error);
    if (!error.isEmpty())
        msg::show(error, Caption, msg::WarningBox);
}

int TFrmIpAddress::currentRow() const
{
    const QModelIndex cur = grid1->currentIndex();
    return cur.isValid() ? cur.row() : (m_list->rowCount() > 0 ? 0 : -1);
}

void TFrmIpAddress::reloadList(int id, bool toLastRow)
{
    // An id no longer listed falls back to the first row.
    if (toLastRow)
        m_list->reloadToLast();
    else
        m_list->reload(id);
}

void TFrmIpAddress::btnAppendClick()
{
    TFrmIpAddressInput dlg(m_dm, this);
    dlg.EditMode = 1;
    dlg.EditId = 0;
    dlg.ListChanged = [this](int id, bool toLast) { reloadList(id, toLast); };
    dlg.exec();
    WriteScaleAddressIni();
}

void TFrmIpAddress::btnModifyClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    TFrmIpAddressInput dlg(m_dm, this);
    dlg.EditMode = 2;
    dlg.setWindowTitle(QStringLiteral("秤IP地址录入"));
    const grid::ListModel *m = m_list->model();
    dlg.EditId = m->fieldValue(row, QStringLiteral("id")).toInt();
    dlg.edtScaleNo->setText(m->fieldValue(row, QStringLiteral("scaleno")).toString());
    dlg.edtScaleIP->setText(m->fieldValue(row, QStringLiteral("scaleip")).toString());
    dlg.edtPort->setText(m->fieldValue(row, QStringLiteral("port")).toString());
    dlg.edtNotes->setText(m->fieldValue(row, QStringLiteral("notes")).toString());
    const int type = m->fieldValue(row, QStringLiteral("scaletypeno")).toInt();
    // A model outside the list leaves the box empty: saving then asks for a model.
    dlg.cboScaleTypeNo->setCurrentIndex(transfer::link::isKnown(type) ? type : -1);
    dlg.ListChanged = [this](int id, bool toLast) { reloadList(id, toLast); };
    dlg.exec();
    WriteScaleAddressIni();
}

void TFrmIpAddress::btnDeleteClick()
{
    // The selected scales, else the current one, in one transaction; a refusal keeps them all.
    listcmd::deleteRows(m_dm, *m_list, "scaleinfo", true);
    WriteScaleAddressIni();
}

void TFrmIpAddress::btnPrintClick()
{
    if (m_list->rowCount() == 0)
        return;
    // The preview switches row selection off while it is shown.
    grid::PrintSettings settings;
    settings.header = QStringLiteral("秤列表信息");
    grid::previewGrid(grid1, settings, this);
}

void TFrmIpAddress::btnFindClick()
{
    // The scale finder joins through the screen registry once the network tools exist; it may
    // add or change registered scales, and the list is read again after each add.
    if (const screens::ScaleFinderHook finder = screens::scaleFinder()) {
        const QPointer<TFrmIpAddress> self(this);
        finder(this, [self] {
            if (self)
                self->RefreshList();
        });
    }
    // The finder may have added or changed rows behind the list: re-read it before writing.
    RefreshList();
    WriteScaleAddressIni();
}
