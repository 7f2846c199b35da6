/*
 * Lists the recognition records of one PLU file and lets the user filter, bind, shelve, print,
 * export and send them to scales. FileNr must be set before the window is shown, because the first
 * show opens the list with it. Every reopening goes through ReopenAtRow, which builds the query
 * from FileNr and the applied filter, while commands that change records call the data functions
 * and then reload the list. Two table views share one model and one selection: the main grid, and
 * a narrow one laid over its left edge so that the first columns stay in view when scrolling
 * sideways.
 */
#include "smartscale/ui/Unit_frmaipluinfo.h"

#include "core/base/SafeSave.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "core/ui/SendStep.h"
#include "core/ui/Unit_frmcolumnselect.h"
#include "smartscale/data/RecognitionStore.h"
#include "smartscale/ui/Unit_frmaipluinfoinput.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

namespace {

using msg::Caption;
using msg::InfoBox;
using msg::QuestionBox;
// Columns 0 to 5 are the record's own fields; the slots start at column 6. The overlay shows the
// first group and leaves the slots to the main grid.
constexpr int FixedColumns = 6;

QString typeText(const QVariant &v)
{
    // Any value other than 0 reads as counted. A null converts to 0 and therefore reads as
    // weighed.
    return v.toInt() == 0 ? QStringLiteral("计重") : QStringLiteral("计数");
}
QString priorityText(const QVariant &v)
{
    // The same rule as for the type: 0 or null is low, every other value is high.
    return v.toInt() == 0 ? QStringLiteral("低") : QStringLiteral("高");
}

// The 46 columns in line order (the first four stay out of the column chooser), then the keys.
std::vector<grid::Column> recordColumns()
{
    // The headings are matched to the fields by position, and selectSql takes its columns from the
    // same list. A change in the order there must be followed here, or headings end up over the
    // wrong values.
    const QStringList &fields = smartscale::data::recordColumns();
    std::vector<grid::Column> c;
    c.push_back({ fields[0], QStringLiteral("商品编号"), true, 1 });
    c.push_back({ fields[1], QStringLiteral("品名"), true, 1 });
    c.push_back({ fields[2], QStringLiteral("单价"), true, 1,
                  [](const QVariant &v) { return QString::number(v.toDouble(), 'f', 2); } });
    c.push_back({ fields[3], QStringLiteral("商品类型"), true, 1, typeText });
    c.push_back({ fields[4], QStringLiteral("分组"), true });
    c.push_back({ fields[5], QStringLiteral("分类"), true });
    for (int n = 1; n <= smartscale::data::SlotCount; ++n) {
        const QString slot = QStringLiteral("识别%1|").arg(n);
        // Six record fields come first, then four per slot. Slot 2 starts at 6 + 4 * 1 = 10, so
        // its priority, index, name and frequency are columns 10 to 13.
        const int first = 6 + 4 * (n - 1);
        c.push_back({ fields[first], slot + QStringLiteral("优先级"), true, 0, priorityText });
        c.push_back({ fields[first + 1], slot + QStringLiteral("索引"), true });
        c.push_back({ fields[first + 2], slot + QStringLiteral("名称"), true });
        c.push_back({ fields[first + 3], slot + QStringLiteral("频率"), true });
    }
    // The keys have no heading and stand last, as in the select. The id is read back when a record
    // is modified or put on or off the shelf.
    c.push_back({ QStringLiteral("filenr"), QString(), false, 0, {}, true });
    c.push_back({ QStringLiteral("id"), QString(), false, 0, {}, true });
    return c;
}

QString selectSql()
{
    // Ends before the where clause, which each caller adds: ReopenAtRow with the filter, N1Click
    // for the whole file.
    return QStringLiteral("select ") + smartscale::data::recordColumns().join(QStringLiteral(", "))
            + QStringLiteral(", filenr, id from aipluinfo");
}

// Shown at open: PLU number, name, and each slot's name and frequency.
bool shownAtOpen(int column)
{
    if (column < 2)
        return true;
    if (column < 6)
        return false;
    // Position within the slot: column 12 gives (12 - 6) % 4 = 2, the name, and is shown; column
    // 10 gives 0, the priority, and is hidden.
    const int inSlot = (column - 6) % 4;
    return inSlot == 2 || inSlot == 3;
}

} // namespace

TFrmAIPluInfo::TFrmAIPluInfo(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmAIPluInfo"));
    setWindowTitle(QStringLiteral("AI商品识别信息"));
    form::fillWorkArea(this);
    btnEnableUse = form::button(this, "btnEnableUse", QStringLiteral("上架"));
    btnDisableUse = form::button(this, "btnDisableUse", QStringLiteral("下架"));
    btnBind = form::button(this, "btnBind", QStringLiteral("绑定"));
    auto *filterLabel = new QLabel(QStringLiteral("品名筛选"), this);
    edtPluName = form::edit(this, "edtPluName", 28);
    btnFilter = form::button(this, "btnFilter", QStringLiteral("筛选"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("取消筛选"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnExport = form::button(this, "btnExport", QStringLiteral("导出"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnSelColumn = form::button(this, "btnSelColumn", QStringLiteral("列选"));
    for (QPushButton *b : { btnAppend, btnModify, btnDelete, btnSelColumn })
        b->hide();
    // Enter in the filter field filters; it presses no button of the window.
    for (QPushButton *b : { btnEnableUse, btnDisableUse, btnBind, btnFilter, btnCancel, btnDown,
                            btnExport, btnPrint, btnAppend, btnModify, btnDelete, btnSelColumn })
        b->setAutoDefault(false);

    grid = form::named(new QTableView(this), "grid");
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The overlay uses the same row height of 22 below; with different heights its rows would no
    // longer line up with the grid's.
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    List = new grid::ListScreen(grid, m_dm.conn, this);
    List->setColumns(recordColumns());
    // PLU number and id settle the order of rows that are equal in the sorted column, so such rows
    // keep a fixed order between reloads.
    List->setTieOrder(QStringLiteral("plunr, id"));
    RS = List->model();
    for (int c = 0; c < smartscale::data::FieldCount; ++c)
        grid->setColumnHidden(c, !shownAtOpen(c));

    // The fixed columns: a second view over the same rows and selection, laid over the left
    // edge of the grid, showing only the first six columns.
    gridFixed = form::named(new QTableView(grid), "gridFixed");
    // The model comes first: setModel gives a view a new selection model, which would replace the
    // shared one if the two calls were swapped. A shared selection also requires that both views
    // show the same model.
    gridFixed->setModel(RS);
    gridFixed->setSelectionModel(grid->selectionModel());
    gridFixed->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridFixed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gridFixed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keyboard focus stays with the main grid, so there is one place where keys act.
    gridFixed->setFocusPolicy(Qt::NoFocus);
    gridFixed->verticalHeader()->hide();
    gridFixed->verticalHeader()->setDefaultSectionSize(22);
    // The overlay shows no scroll bars; its vertical position is driven by the main grid's bar.
    gridFixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridFixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridFixed->setFrameShape(QFrame::NoFrame);
    gridFixed->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid gray; }"));
    // The overlay covers the grid's header for these columns, so its own header has to pass clicks
    // on to the sorting.
    connect(gridFixed->horizontalHeader(), &QHeaderView::sectionClicked, List,
            &grid::ListScreen::sortByColumn);
    // Linked in both directions so that scrolling over either view moves both. This does not loop,
    // because valueChanged is emitted only when the value really changes.
    connect(grid->verticalScrollBar(), &QAbstractSlider::valueChanged,
            gridFixed->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(gridFixed->verticalScrollBar(), &QAbstractSlider::valueChanged,
            grid->verticalScrollBar(), &QAbstractSlider::setValue);
    // Hiding a column (the column chooser) resizes its section to 0: follow every resize.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int, int, int) { placeFixed(); });
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &TFrmAIPluInfo::placeFixed);
    connect(RS, &QAbstractItemModel::modelReset, this, &TFrmAIPluInfo::placeFixed);

    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    // The tag is stored as the action's data. For the send menu it is the mode handed to N1Click;
    // the actions of the bind menu have slots of their own and do not read it.
    auto item = [](QMenu *menu, const char *name, const QString &caption, int tag) {
        QAction *a = form::named(menu->addAction(caption), name);
        a->setData(tag);
        return a;
    };
    // Modes used by this menu: 0 clears the scale, 1 sends all, 2 clears and sends all, 3 sends
    // the selection, 4 clears and sends the selection.
    N1 = item(PopupMenu1, "N1", QStringLiteral("清空秤内"), 0);
    QAction *n6 = form::named(PopupMenu1->addSeparator(), "N6");
    btnDownSel = item(PopupMenu1, "btnDownSel", QStringLiteral("下发选中"), 3);
    N2 = item(PopupMenu1, "N2", QStringLiteral("下发全部"), 1);
    QAction *n5 = form::named(PopupMenu1->addSeparator(), "N5");
    N4 = item(PopupMenu1, "N4", QStringLiteral("清空 并 下发选中"), 4);
    N3 = item(PopupMenu1, "N3", QStringLiteral("清空 并 下发全部"), 2);
    // Leaves sending the selection and sending all visible. The hidden actions keep their
    // connections, so making one visible is enough to offer it.
    for (QAction *a : { N1, n6, n5, N4, N3 })
        a->setVisible(false);

    PopupMenu2 = form::named(new QMenu(this), "PopupMenu2");
    MenuItem1 = item(PopupMenu2, "MenuItem1", QStringLiteral("相互识别绑定"), 0);
    PopupMenu2->addSeparator();
    MenuItem7 = item(PopupMenu2, "MenuItem7", QStringLiteral("清除选中绑定"), 0);
    PopupMenu2->addSeparator();
    N9 = item(PopupMenu2, "N9", QStringLiteral("清除所有绑定"), 0);

    const form::WaitPanel wait = form::waitPanel(this, "pnlWait", "lblWait", { 360, 90 },
                                                 QStringLiteral("数据处理中,请稍候..."));
    pnlWait = wait.panel;
    wait.text->setAlignment(Qt::AlignCenter);
    lblCurr = form::label(pnlWait, "lblCurr", QStringLiteral("-"));
    wait.layout->addWidget(lblCurr, 0, Qt::AlignCenter);

    lblCount = grid::layOutListScreen(this,
                                      { btnEnableUse, btnDisableUse, btnBind, filterLabel,
                                        edtPluName, btnFilter, btnCancel, btnDown, btnExport,
                                        btnPrint, btnAppend, btnModify, btnDelete, btnSelColumn },
                                      List);

    connect(btnFilter, &QPushButton::clicked, this, &TFrmAIPluInfo::btnFilterClick);
    connect(edtPluName, &QLineEdit::returnPressed, this, &TFrmAIPluInfo::btnFilterClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmAIPluInfo::btnCancelClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmAIPluInfo::btnPrintClick);
    connect(btnAppend, &QPushButton::clicked, this, &TFrmAIPluInfo::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmAIPluInfo::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmAIPluInfo::btnDeleteClick);
    connect(btnSelColumn, &QPushButton::clicked, this, &TFrmAIPluInfo::btnSelColumnClick);
    connect(btnBind, &QPushButton::clicked, this, &TFrmAIPluInfo::btnBindClick);
    connect(MenuItem1, &QAction::triggered, this, &TFrmAIPluInfo::MenuItem1Click);
    connect(MenuItem7, &QAction::triggered, this, &TFrmAIPluInfo::MenuItem7Click);
    connect(N9, &QAction::triggered, this, &TFrmAIPluInfo::N9Click);
    connect(btnDown, &QPushButton::clicked, this, &TFrmAIPluInfo::btnDownClick);
    // One slot serves all five actions and tells them apart by the stored mode.
    for (QAction *a : { N1, btnDownSel, N2, N4, N3 })
        connect(a, &QAction::triggered, this, [this, a] { N1Click(a->data().toInt()); });
    // The argument says whether the records are taken off the shelf, so the two buttons share one
    // slot with opposite values.
    connect(btnEnableUse, &QPushButton::clicked, this, [this] { btnEnableUseClick(false); });
    connect(btnDisableUse, &QPushButton::clicked, this, [this] { btnEnableUseClick(true); });
    connect(btnExport, &QPushButton::clicked, this, &TFrmAIPluInfo::btnExportClick);
}

void TFrmAIPluInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is opened on the first show only; a later show keeps the filter, the order and the
    // rows as they were.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmAIPluInfo::FormShow()
{
    form::centreInParent(pnlWait);
    m_filter.clear();
    OpenRecords();
}

void TFrmAIPluInfo::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    form::centreInParent(pnlWait);
    placeFixed();
}

// Brings the overlay in line with the grid: same hidden columns, same widths, and exactly as wide
// as its visible columns together. It is called after anything that can move the grid's edges,
// such as a resize, a column change or a model reset.
void TFrmAIPluInfo::placeFixed()
{
    QHeaderView *header = grid->horizontalHeader();
    int width = 0;
    for (int c = 0; c < RS->columnCount(); ++c) {
        const bool fixed = c < FixedColumns;
        // Hidden when it lies beyond the fixed group or when the grid hides it. At opening,
        // columns 0 and 1 remain; with widths of 80 and 120 the overlay becomes 200 wide.
        gridFixed->setColumnHidden(c, !fixed || grid->isColumnHidden(c));
        if (fixed && !grid->isColumnHidden(c)) {
            gridFixed->setColumnWidth(c, header->sectionSize(c));
            width += header->sectionSize(c);
        }
    }
    // Both headers need the same height, or the first row of the overlay would start higher or
    // lower than the grid's.
    gridFixed->horizontalHeader()->setFixedHeight(header->height());
    const int frame = grid->frameWidth();
    // Starts to the right of the row numbers and inside the frame, and reaches from the top of the
    // header to the bottom of the viewport, so it does not cover the horizontal scroll bar.
    gridFixed->setGeometry(grid->verticalHeader()->width() + frame, frame, width,
                           grid->viewport()->height() + header->height());
    // With all fixed columns hidden the width is 0, and the overlay is taken away so that no
    // border line remains.
    gridFixed->setVisible(width > 0);
}

bool TFrmAIPluInfo::hasRows() const
{
    return List->isOpen() && List->rowCount() > 0;
}

QString TFrmAIPluInfo::ColumnFile() const
{
    return m_dm.ConfigPath + QStringLiteral("ColumnSelect.ini");
}

void TFrmAIPluInfo::OpenRecords()
{
    // A fresh opening drops the order chosen by clicking a heading. ReopenAtRow on its own keeps
    // it, which is why saving a record goes there directly.
    List->resetOrder();
    ReopenAtRow(-1);
}

// Sets the query and loads it. A negative row means a plain opening; otherwise the list is
// reloaded to that row position, which is a place in the list and not a record id.
void TFrmAIPluInfo::ReopenAtRow(int row)
{
    // FileNr is text and is bound as a number; text that is not a number converts to 0.
    QVariantHash binds{ { QStringLiteral(":filenr"), FileNr.toLongLong() } };
    QString where = QStringLiteral(" where filenr = :filenr");
    if (!m_filter.isEmpty()) {
        // The text is a bound value; "%" and "_" in it keep their LIKE meaning.
        where += QStringLiteral(" and name1 like '%' || :name1 || '%'");
        // Bound only when the where clause contains :name1, so that names and bound values match
        // in both cases.
        binds.insert(QStringLiteral(":name1"), m_filter);
    }
    List->setQuery(selectSql() + where, binds, QStringLiteral("plunr, id"));
    if (row < 0)
        List->open();
    else
        List->reloadToRow(row);
}

void TFrmAIPluInfo::btnFilterClick()
{
    // The applied filter is kept apart from the input field: text typed later has no effect on a
    // reload until the filter is applied. A blank field lifts the filter.
    m_filter = edtPluName->text().trimmed();
    OpenRecords();
}

void TFrmAIPluInfo::btnCancelClick()
{
    // Only the applied filter is dropped; the text stays in the field and can be applied again.
    m_filter.clear();
    OpenRecords();
}

void TFrmAIPluInfo::btnPrintClick()
{
    // The preview switches row and multiple selection off while it is shown.
    listcmd::printList(*List, QStringLiteral("AI商品识别信息_") + FileNr, Qt::AlignLeft, true,
                       this);
}

void TFrmAIPluInfo::btnAppendClick()
{
    TFrmAIPluInfoInput dialog(m_dm, this);
    // Mode 1 with id 0 stands for a new record; btnModifyClick uses mode 2 with the id of an
    // existing one.
    dialog.InputMode = 1;
    dialog.RowID = 0;
    dialog.FileNr = FileNr;
    dialog.exec();
}

void TFrmAIPluInfo::btnModifyClick()
{
    // Taken once and used for both reading the values and returning to the place after saving.
    const int row = List->currentRow();
    if (!hasRows() || row < 0)
        return;
    TFrmAIPluInfoInput dialog(m_dm, this);
    dialog.InputMode = 2;
    dialog.FileNr = FileNr;
    dialog.RowID = RS->fieldValue(row, QStringLiteral("id")).toInt();
    // Values are fetched by field name, so hidden columns and the order of columns on screen do
    // not matter.
    const auto value = [this, row](const QString &field) { return RS->fieldValue(row, field); };
    const smartscale::data::RecognitionRecord r = smartscale::data::recordFromValues(value);
    dialog.edtPluNr->setText(QString::number(r.pluNr));
    dialog.edtPluName->setText(r.name1);
    dialog.edtUnitPrice->setText(QString::number(r.unitPrice, 'f', 2));
    // Mirrors typeText: every type other than 0 selects the second entry.
    dialog.cboPluType->setCurrentIndex(r.pluType == 0 ? 0 : 1);
    dialog.edtGroup->setText(r.kvGroup);
    dialog.edtCategory->setText(r.category);
    // Entry k fills the k-th field of each of the dialog's four arrays, so the arrays must hold at
    // least as many fields as the record has entries. Entry 0 is the slot headed 识别1.
    for (size_t k = 0; k < r.entries.size(); ++k) {
        dialog.cboAI_key_Prio[k]->setCurrentIndex(r.entries[k].priority == 0 ? 0 : 1);
        dialog.edtAI_key_key[k]->setText(QString::number(r.entries[k].key));
        dialog.edtAI_key_keyname[k]->setText(r.entries[k].keyName);
        dialog.edtAI_key_keyFrq[k]->setText(QString::number(r.entries[k].frequency));
    }
    // The list is refreshed when the dialog reports a save, not when it closes, so cancelling
    // causes no reload. The connection ends with the dialog, which is local to this method.
    connect(&dialog, &TFrmAIPluInfoInput::saved, this, [this, row] { ReopenAtRow(row); });
    dialog.exec();
}

void TFrmAIPluInfo::btnDeleteClick()
{
    if (!hasRows())
        return;
    listcmd::deleteRows(m_dm, *List, "aipluinfo", true);
}

void TFrmAIPluInfo::btnSelColumnClick()
{
    // The chooser applies the choice to the grid itself; the fixed columns follow.
    TFrmColumnSelect chooser(this);
    chooser.ColumnFile = ColumnFile();
    chooser.GridSection = QStringLiteral("AIPluGrid");
    chooser.TargetGrid = grid;
    chooser.exec();
    // Needed in addition to the resize signal so that the overlay is also right when the chooser
    // changed no width.
    placeFixed();
}

void TFrmAIPluInfo::btnBindClick()
{
    listcmd::popupBelow(PopupMenu2, btnBind);
}

void TFrmAIPluInfo::MenuItem1Click()
{
    if (!hasRows())
        return;
    const QList<int> rows = List->selectedRows();
    // A binding links records with each other, so one record alone has nothing to be bound to.
    if (rows.size() <= 1) {
        msg::show(QStringLiteral("至少要选中两条记录才能进行AI数据绑定！"), Caption, InfoBox);
        return;
    }
    // The message spells out the limit of 10, so it has to be changed together with
    // MaxBindMembers.
    if (rows.size() > smartscale::data::MaxBindMembers) {
        msg::show(QStringLiteral("最多只能选中10条记录进行AI数据相互绑定！"), Caption, InfoBox);
        return;
    }
    if (msg::show(QStringLiteral("确认要对选择的记录进行AI绑定相互数据吗？"), Caption, QuestionBox)
        != msg::IDYES)
        return;
    // Numbers and names are copied out of the model first, because row positions lose their
    // meaning once the list is reloaded.
    QList<smartscale::data::BindMember> members;
    for (int row : rows)
        members.append({ RS->fieldValue(row, QStringLiteral("plunr")).toInt(),
                         RS->fieldValue(row, QStringLiteral("name1")).toString() });
    QSqlError error;
    TDM::KeepAliveHold hold(m_dm);
    const bool ok =
            smartscale::data::BindLookAlikes(m_dm.conn, FileNr.toLongLong(), members, &error);
    // Reloaded on success and on failure alike, before the error is shown, so the list behind the
    // message shows what is stored.
    List->reload();
    if (!ok)
        ShowDbError(error);
}

void TFrmAIPluInfo::MenuItem7Click()
{
    if (!hasRows())
        return;
    const QList<int> rows = List->selectedRows();
    QList<int> pluNrs;
    // Without a selection the command falls back to the current row and asks a different question,
    // so the user sees which of the two is meant.
    if (rows.isEmpty()) {
        if (List->currentRow() < 0
            || msg::show(QStringLiteral("确认要清除当前记录的AI识别绑定数据吗？"), Caption,
                         QuestionBox)
                    != msg::IDYES)
            return;
        pluNrs << List->currentValue(QStringLiteral("plunr")).toInt();
    } else {
        if (msg::show(QStringLiteral("确认要删除选中的AI绑定数据吗？"), Caption, QuestionBox)
            != msg::IDYES)
            return;
        // Bindings are cleared by PLU number within the file, while shelving works with record
        // ids.
        for (int row : rows)
            pluNrs << RS->fieldValue(row, QStringLiteral("plunr")).toInt();
    }
    QSqlError error;
    TDM::KeepAliveHold hold(m_dm);
    const bool ok = smartscale::data::ClearBindings(m_dm.conn, FileNr.toLongLong(), pluNrs, &error);
    List->reload();
    if (!ok)
        ShowDbError(error);
}

void TFrmAIPluInfo::N9Click()
{
    if (!hasRows())
        return;
    if (msg::show(QStringLiteral("确认要清除所有AI绑定数据吗？"), Caption, QuestionBox)
        != msg::IDYES)
        return;
    // Every record of the file, also those the name filter hides.
    QSqlError error;
    const bool ok = smartscale::data::ClearAllBindings(m_dm.conn, FileNr.toLongLong(), &error);
    List->reload();
    if (!ok)
        ShowDbError(error);
}

void TFrmAIPluInfo::btnDownClick()
{
    listcmd::popupBelow(PopupMenu1, btnDown);
}

void TFrmAIPluInfo::N1Click(int mode)
{
    // Clearing the scale needs no records, so mode 0 is allowed on an empty list; the other modes
    // end here.
    if (mode != 0 && !hasRows())
        return;
    const QList<int> selection = List->selectedRows();
    // Only modes 3 and 4 depend on the selection, so only they are checked for one.
    if ((mode == 3 || mode == 4) && !listcmd::checkSendSelection(!selection.isEmpty()))
        return;
    // The function passed in writes the data file at the path it is given; a false result means
    // that no usable file was made and the reason is in error or has been handled by the panel
    // helper.
    listcmd::sendWithWaitPanel(m_dm, this, pnlWait, 1208, [&](const QString &file, QString *error) {
        if (mode <= 2) {
            // Every record of the file by PLU number, whatever the list's filter and order.
            QSqlQuery RS_Down(m_dm.conn);
            // A query of its own is used because the list may be filtered. With 200 records in the
            // file and 5 listed, sending all still writes 200.
            RS_Down.prepare(selectSql() + QStringLiteral(" where filenr = ? order by plunr, id"));
            RS_Down.addBindValue(FileNr.toLongLong());
            if (!RS_Down.exec())
                return listcmd::waitPanelReadFailed(pnlWait, RS_Down.lastError());
            QueryRowSource rows(RS_Down);
            return WriteAiPluFile(rows, {}, file, mode, m_dm.UnitPriceDotNum, error,
                                  m_dm.WriterPump());
        }
        // The selection holds row positions of the list, so the rows must come from the list's
        // model; in the separate query the same positions would name other records.
        QueryModelRowSource rows(*RS);
        return WriteAiPluFile(rows, selection, file, mode, m_dm.UnitPriceDotNum, error,
                              m_dm.WriterPump());
    });
}

void TFrmAIPluInfo::btnEnableUseClick(bool offShelf)
{
    if (!hasRows())
        return;
    const QList<int> rows = List->selectedRows();
    const QString question = offShelf ? QStringLiteral("确认要下架所选AI数据吗？")
                                      : QStringLiteral("确认要上架所选AI数据吗？");
    if (msg::show(question, Caption, QuestionBox) != msg::IDYES)
        return;
    // Ids are collected before the work starts, because the progress function processes events
    // while it runs.
    QList<int> ids;
    for (int row : rows)
        ids << RS->fieldValue(row, QStringLiteral("id")).toInt();
    lblCurr->clear();
    listcmd::WaitPanelShown shown(m_dm, pnlWait);
    QSqlError error;
    bool ok = true;
    {
        TDM::KeepAliveHold hold(m_dm);
        // The progress function lets events through, so the window is disabled meanwhile;
        // otherwise a second command could start in the middle of this one.
        setEnabled(false);
        // The flag is turned round here: taking off the shelf arrives as offShelf = true and is
        // passed on as false.
        ok = smartscale::data::SetShelf(
                m_dm.conn, ids, !offShelf,
                [this](int pluNr, int done, int total) {
                    lblCurr->setText(smartscale::data::shelfLine(pluNr, done, total));
                    m_dm.ProcessMessages();
                },
                &error);
        setEnabled(true);
    }
    // The panel goes away before the reload and the error box, so it does not stay over the list
    // or behind the message.
    shown.hide();
    List->reload();
    if (!ok)
        ShowDbError(error);
}

void TFrmAIPluInfo::btnExportClick()
{
    if (!hasRows())
        return;
    choose::FileRequest request =
            choose::FileRequest::save(QStringLiteral("AI数据格式|*.ai"), QStringLiteral("txt"));
    request.title = QStringLiteral("导出AI学习数据");
    request.name = QStringLiteral("SaveDialog1");
    const QString path = choose::file(this, request);
    if (path.isEmpty())
        return;
    // The rows as listed: the file, the name filter and the order shown.
    RS->fetchAll();
    QList<smartscale::data::RecognitionRecord> records;
    records.reserve(RS->rowCount());
    // All rows have been fetched before this point. Otherwise rowCount could stop at the part
    // loaded so far and the export would be cut short without notice.
    for (int row = 0; row < RS->rowCount(); ++row)
        records.append(smartscale::data::recordFromValues(
                [this, row](const QString &field) { return RS->fieldValue(row, field); }));
    // The complete text is built in memory first, so the target is touched only when all records
    // are ready to be written.
    if (!safesave::replaceFile(path, smartscale::data::exportText(records))) {
        msg::show(QStringLiteral("导出目标文件访问失败！"), Caption, InfoBox);
        return;
    }
    // Leaves the last exported row selected. The check at the start ensured at least one row, so
    // the index is 0 or higher.
    List->selectRow(RS->rowCount() - 1);
}
