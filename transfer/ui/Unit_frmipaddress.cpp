#include "transfer/ui/Unit_frmipaddress.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ScreenRegistry.h"
#include "transfer/ui/ScaleAddressFile.h"
#include "transfer/ui/ScaleListModel.h"
#include "transfer/ui/Unit_frmipaddressinput.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Caption = QStringLiteral("提示");

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TFrmIpAddress::TFrmIpAddress(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmIpAddress"));
    btnAppend = makeButton(this, "btnAppend", QStringLiteral("添加"));
    btnModify = makeButton(this, "btnModify", QStringLiteral("修改"));
    btnDelete = makeButton(this, "btnDelete", QStringLiteral("删除"));
    btnFind = makeButton(this, "btnFind", QStringLiteral("在线秤扫描、控制及升级"));
    btnPrint = makeButton(this, "btnPrint", QStringLiteral("打印"));
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : { btnAppend, btnModify, btnDelete, btnFind, btnPrint })
        bar->addWidget(b);
    bar->addStretch();

    m_model = scalelist::makeModel(DM->conn, false, this);
    grid1 = new QTableView(this);
    grid1->setObjectName(QStringLiteral("grid1"));
    listgrid::setupGrid(grid1, m_model, QAbstractItemView::ExtendedSelection);
    grid1->horizontalHeader()->setSectionsClickable(true);

    auto *main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(grid1);
    m_footerCount = listgrid::addCountFooter(main, this);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmIpAddress::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmIpAddress::btnModifyClick);
    connect(grid1, &QTableView::doubleClicked, this, &TFrmIpAddress::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmIpAddress::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmIpAddress::btnPrintClick);
    connect(btnFind, &QPushButton::clicked, this, &TFrmIpAddress::btnFindClick);
    connect(grid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmIpAddress::grid1TitleBtnClick);

    // An error while opening leaves the list empty; the file is written from what is there.
    reloadList(0);
    WriteScaleAddressIni();
}

void TFrmIpAddress::RefreshList()
{
    reloadList(m_model->idAt(currentRow()));
}

void TFrmIpAddress::WriteScaleAddressIni()
{
    // A list that could not be read is no empty registry: the file keeps the scales it has.
    if (!m_model->lastErrorText().isEmpty())
        return;
    transfer::writeScaleAddressIni(DM->AppPath, scalelist::rows(*m_model));
}

int TFrmIpAddress::currentRow() const
{
    const QModelIndex cur = grid1->currentIndex();
    return cur.isValid() ? cur.row() : (m_model->rowCount() > 0 ? 0 : -1);
}

void TFrmIpAddress::reloadList(int id, bool toLastRow)
{
    m_model->reload();
    // An id no longer listed falls back to the first row.
    listgrid::showRow(grid1, m_model, toLastRow ? m_model->rowCount() - 1 : m_model->rowOfId(id),
                      m_footerCount);
}

void TFrmIpAddress::grid1TitleBtnClick(int column)
{
    // The first click on a column sorts descending, the next one ascending, and so on.
    const int id = m_model->idAt(currentRow());
    listgrid::sortByTitle(grid1, m_model, m_markers, column);
    reloadList(id);
}

void TFrmIpAddress::btnAppendClick()
{
    TFrmIpAddressInput dlg(this);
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
    TFrmIpAddressInput dlg(this);
    dlg.EditMode = 2;
    dlg.setWindowTitle(QStringLiteral("秤IP地址录入"));
    dlg.EditId = m_model->idAt(row);
    dlg.edtScaleNo->setText(m_model->rawValue(row, QStringLiteral("scaleno")).toString());
    dlg.edtScaleIP->setText(m_model->rawValue(row, QStringLiteral("scaleip")).toString());
    dlg.edtPort->setText(m_model->rawValue(row, QStringLiteral("port")).toString());
    dlg.edtNotes->setText(m_model->rawValue(row, QStringLiteral("notes")).toString());
    const int type = m_model->rawValue(row, QStringLiteral("scaletypeno")).toInt();
    // A model outside the list leaves the box empty: saving then asks for a model.
    dlg.cboScaleTypeNo->setCurrentIndex(scalemodel::isKnown(type) ? type : -1);
    dlg.ListChanged = [this](int id, bool toLast) { reloadList(id, toLast); };
    dlg.exec();
    WriteScaleAddressIni();
}

void TFrmIpAddress::btnDeleteClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    QModelIndexList selected = grid1->selectionModel()->selectedRows();
    const int currentId = m_model->idAt(row);
    QList<int> ids;
    if (selected.isEmpty()) {
        if (msg::show(QStringLiteral("确认要删除当前的记录行吗？"), Caption,
                      msg::MB_YESNO | msg::MB_ICONQUESTION)
            == msg::IDYES)
            ids << currentId;
    } else if (msg::show(QStringLiteral("确认要删除选中的记录吗？"), Caption,
                         msg::MB_YESNO | msg::MB_ICONQUESTION)
               == msg::IDYES) {
        std::sort(selected.begin(), selected.end(),
                  [](const QModelIndex &a, const QModelIndex &b) { return a.row() > b.row(); });
        for (const QModelIndex &i : selected)
            ids << m_model->idAt(i.row());
    }

    if (!ids.isEmpty()) {
        // By key, in one transaction: either every chosen row goes or none.
        QSqlDatabase db = DM->conn;
        TDM::KeepAliveHold hold(*DM);
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("delete from scaleinfo where id = :id"));
        bool ok = true;
        for (int id : ids) {
            q.bindValue(QStringLiteral(":id"), id);
            if (!q.exec()) {
                ok = false;
                break;
            }
        }
        if (ok) {
            db.commit();
        } else {
            const QSqlError error = q.lastError();
            db.rollback();
            ShowDbError(error);
        }
        reloadList(currentId);
    }
    WriteScaleAddressIni();
}

void TFrmIpAddress::btnPrintClick()
{
    if (m_model->rowCount() == 0)
        return;
    // The preview switches row selection off while it is shown.
    grid::PrintSettings settings;
    settings.header = QStringLiteral("秤列表信息");
    grid::previewGrid(grid1, settings, this);
}

void TFrmIpAddress::btnFindClick()
{
    // The scale finder joins through the screen registry once the network tools exist; it gets
    // the list (ScaleListDataSet) and may add or change registered scales.
    if (const screens::DialogHook finder = screens::dialogHook(QStringLiteral("TFrmNetscout"))) {
        QVariantHash fields;
        fields.insert(QStringLiteral("ScaleListDataSet"), QVariant::fromValue<QObject *>(m_model));
        finder(this, fields, QString());
    }
    // The finder may have added or changed rows behind the list: re-read it before writing.
    RefreshList();
    WriteScaleAddressIni();
}
