/*
 * Shows the product records of one data file in a paged grid, with filtering, editing, batch
 * changes, deletion, printing and sending to scales. One column table feeds both the select and
 * the grid's model, and whereClause turns FileNrText and CurrentFilter into the condition for the
 * grid as well as for sending everything. Changes to the filter and saved records go through
 * OpenRecords, which reads the list again and updates the status text. The send actions write a
 * file from a fresh query inside the wait panel helper, either for the whole filter or for the
 * selected keys.
 */
#include "products/ui/Unit_frmpluinfo.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFind.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "core/ui/SendStep.h"
#include "core/ui/Unit_frmcolumnselect.h"
#include "products/data/PluRecord.h"
#include "products/ui/Unit_frmpluinfobatchmodify.h"
#include "products/ui/Unit_frmpluinfoinput.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>

namespace {

using msg::Caption;
using msg::InfoBox;
using msg::QuestionBox;

// One grid column: its field name, its title, whether the chooser must leave it alone, and an
// optional conversion from the stored value to display text. Where no conversion is given, the
// model gets an empty function.
struct PluGridColumn
{
    const char *key; // the column's name, as the column file keys it
    const char *title;
    bool alwaysShown; // not offered by the column chooser
    std::function<QString(const QVariant &)> text;
};

// A null price converts to 0 here and so reads the same as a stored zero. The coded columns below
// treat null in the same way, through toInt.
QString price(const QVariant &v)
{
    return products::data::priceText(v.toDouble());
}
// Null gives an empty cell; a value is written with a 24-hour clock, for example 2024-03-05
// 14:07:00.
QString dateText(const QVariant &v)
{
    return v.isNull() ? QString() : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Coded values of several columns as text.
QString dateFlag(const QVariant &v)
{
    return products::data::dateFlagText(v.toInt());
}
QString dayDateType(const QVariant &v)
{
    return products::data::dayDateTypeText(v.toInt());
}
QString permission(const QVariant &v)
{
    return products::data::permissionText(v.toInt());
}

// The order here is the order of the select and of the model's columns, so a column added or moved
// in this table changes both together. Each key, in lower case, must be a field of pluinfo, or the
// reads that use selectSql fail. The list is built on the first call and shared afterwards.
const QList<PluGridColumn> &pluGridColumns()
{
    static const QList<PluGridColumn> columns = {
        { "PluNr", "商品编号", true, {} },
        { "EAN", "货号", true, {} },
        { "Name1", "品名", true, {} },
        { "Name2", "第二品名", false, {} },
        { "PluType", "商品类型", true,
          [](const QVariant &v) { return products::data::pluTypeText(v.toInt()); } },
        { "UnitPrice1", "单价", true, price },
        { "UnitPrice2", "第二单价", false, price },
        { "FixWeight", "固定重量", false, {} },
        { "TareNr", "皮重号", false, {} },
        { "BarcodeNr", "条码号", false, {} },
        { "ExtractTextNr", "附加信息号", false, {} },
        { "DepartmentNr", "部门号", false, {} },
        { "GroupNr", "组号", false, {} },
        { "LabelNr1", "标签号|1", false, {} },
        { "LabelNr2", "标签号|2", false, {} },
        { "LabelNr3", "标签号|3", false, {} },
        { "Graphic1", "图片号|1", false, {} },
        { "Graphic2", "图片号|2", false, {} },
        { "Graphic3", "图片号|3", false, {} },
        { "WeightUnitFlag", "计重计价单位", false,
          [](const QVariant &v) { return products::data::weightUnitText(v.toInt()); } },
        { "CountUnit", "计数商品单位", false, {} },
        { "PrintPacketDateFlag", "包装日期|打印", false, dateFlag },
        { "PrintPacketDateType", "包装日期|类型", false,
          [](const QVariant &v) { return products::data::packetDateTypeText(v.toInt()); } },
        { "PrintPacketDateOffset", "包装日期|天数", false, {} },
        { "PrintPacketDate", "包装日期|绝对日期", false, dateText },
        { "PrintSellByDateFlag", "保质日期|打印", false, dateFlag },
        { "PrintSellByDateType", "保质日期|类型", false, dayDateType },
        { "PrintSellByDateOffset", "保质日期|天数", false, {} },
        { "PrintSellByDate", "保质日期|绝对日期", false, dateText },
        { "PrintUseByDateFlag", "推荐日期|打印", false, dateFlag },
        { "PrintUseByDateType", "推荐日期|类型", false, dayDateType },
        { "PrintUseByDateOffset", "推荐日期|天数", false, {} },
        { "PrintUseByDate", "推荐日期|绝对日期", false, dateText },
        { "NFNr", "营养表编号", false, {} },
        { "SpecialPriceStartDate", "特价|开始时间", false, dateText },
        { "SpecialPriceEndDate", "特价|结束时间", false, dateText },
        { "SpecialPrice", "特价|价格", false, price },
        { "ChangeUnitPriceType", "秤内单价末次改价方式", false,
          [](const QVariant &v) {
              // Null is kept apart from 0 for this column, so the text function can tell a record
              // without a value from one with code 0.
              return products::data::changeUnitPriceTypeText(
                      v.isNull() ? std::nullopt : std::optional<int>(v.toInt()));
          } },
        { "ChangePriceFlag", "允许|改价", false, permission },
        { "DiscountFlag", "允许|打折", false, permission },
        { "SpecialPriceFlag", "允许|特价", false, permission },
        { "TraceablityPrintFlag", "允许|打印追溯码", false, permission },
    };
    return columns;
}

// The grid's columns in the select's order (the field names as the column file keys them),
// then the keys, never shown.
std::vector<grid::Column> modelColumns()
{
    std::vector<grid::Column> list;
    for (const PluGridColumn &c : pluGridColumns()) {
        const QString field = QString::fromLatin1(c.key);
        // ChangeUnitPriceType is the one column of the table that gets false here, so it starts
        // out differently from the rest.
        list.push_back({ field, QString::fromUtf8(c.title),
                         field != QLatin1String("ChangeUnitPriceType"), c.alwaysShown ? 1 : 0,
                         c.text });
    }
    // These two come last and in this order because selectSql ends its field list with the same
    // pair; the id is what modifying and sending look records up by.
    list.push_back({ QStringLiteral("filenr"), QString(), false, 0, {}, true });
    list.push_back({ QStringLiteral("id"), QString(), false, 0, {}, true });
    return list;
}

// Gives the field list without a condition, "select plunr, ean, name1, ... , filenr, id from
// pluinfo", and callers append their own where and order by. The grid and the send queries share
// it, so the file writers get the same fields the grid has.
QString selectSql()
{
    QStringList fields;
    for (const PluGridColumn &c : pluGridColumns())
        fields << QString::fromLatin1(c.key).toLower();
    return QStringLiteral("select ") + fields.join(QStringLiteral(", "))
            + QStringLiteral(", filenr, id from pluinfo");
}

} // namespace

// Builds the widgets, the send menu and the connections but reads no records; the first read waits
// for FormShow, when the window is shown.
TFrmPluInfo::TFrmPluInfo(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPluInfo"));
    setWindowTitle(QStringLiteral("商品信息"));
    form::fillWorkArea(this);
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnBatchModify = form::button(this, "btnBatchModify", QStringLiteral("批量修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    rb01 = form::named(new QRadioButton(QStringLiteral("PLU号"), this), "rb01");
    rb02 = form::named(new QRadioButton(QStringLiteral("品名"), this), "rb02");
    // The name filter is the starting choice, which is why edtPluNo is hidden below; rbClick keeps
    // the buttons and fields in step from then on.
    rb02->setChecked(true);
    edtPluNo = form::named(new QLineEdit(this), "edtPluNo");
    // Eight digits fit an int, which whereClause relies on when it converts the text.
    edtPluNo->setMaxLength(8);
    edtPluNo->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    edtPluNo->hide();
    edtPluName = form::named(new QLineEdit(this), "edtPluName");
    edtPluName->setMaxLength(28);
    btnFilter = form::button(this, "btnFilter", QStringLiteral("筛选"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("取消筛选"));
    btnSelColumn = form::button(this, "btnSelColumn", QStringLiteral("列选"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    btnSearch = form::button(this, "btnSearch", QStringLiteral("查找"));
    // The button stays hidden, and the Ctrl+F shortcut at the end of the constructor calls the
    // same slot.
    btnSearch->hide();
    // Enter in the filter fields filters; it presses no button of the window.
    for (QPushButton *b : { btnAppend, btnModify, btnBatchModify, btnDelete, btnFilter, btnCancel,
                            btnSelColumn, btnDown, btnPrint, btnSearch })
        b->setAutoDefault(false);
    auto *hint1 = new QLabel(QStringLiteral("点击表格标题栏，可进行排序！"), this);
    auto *hint2 = new QLabel(QStringLiteral("点选表格，按Ctrl+F可打开查找对话框"), this);
    for (QLabel *hint : { hint1, hint2 })
        hint->setStyleSheet(QStringLiteral("color: blue"));

    grid = form::named(new QTableView(this), "grid");
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    List = new grid::ListScreen(grid, m_dm.conn, this);
    List->setDatabaseMessage(true);
    // A data file may hold a million records: the grid reads them a page at a time.
    List->setPageRows(PageRows);
    List->setColumns(modelColumns());
    RS = List->model();
    // The count of a large file comes after its first rows show; a status text that waited
    // for it is written then.
    connect(RS, &grid::ListModel::counted, this, [this] {
        if (m_statusPending)
            WriteStatus();
    });

    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    // The tag is kept as the action's data and becomes the mode of N1Click: 0 empties the scale, 1
    // sends all, 2 empties and sends all, 3 sends the selection, 4 empties and sends the
    // selection. The -1 of btnDelSel never gets there, as that action has a slot of its own.
    auto item = [this](const char *name, const QString &caption, int tag) {
        QAction *a = form::named(PopupMenu1->addAction(caption), name);
        a->setData(tag);
        return a;
    };
    btnDelSel = item("btnDelSel", QStringLiteral("从秤内删除选中"), -1);
    N1 = item("N1", QStringLiteral("清空秤内"), 0);
    form::named(PopupMenu1->addSeparator(), "N6");
    btnDownSel = item("btnDownSel", QStringLiteral("下发选中"), 3);
    N2 = item("N2", QStringLiteral("下发全部"), 1);
    form::named(PopupMenu1->addSeparator(), "N5");
    N4 = item("N4", QStringLiteral("清空 并 下发选中"), 4);
    N3 = item("N3", QStringLiteral("清空 并 下发全部"), 2);

    const form::WaitPanel wait = form::waitPanel(this, "pnlWait", "lblWait", { 320, 80 },
                                                 QStringLiteral("数据预处理中,请稍候..."));
    pnlWait = wait.panel;
    wait.text->setAlignment(Qt::AlignCenter);

    StatusBar1 = form::named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = form::named(new QLabel(this), "StatusPanel");
    StatusBar1->addWidget(StatusPanel, 1);

    auto *filterBox = new QVBoxLayout;
    auto *radios = new QHBoxLayout;
    radios->addWidget(rb01);
    radios->addWidget(rb02);
    filterBox->addLayout(radios);
    filterBox->addWidget(edtPluNo);
    filterBox->addWidget(edtPluName);
    auto *hints = new QVBoxLayout;
    hints->addWidget(hint1);
    hints->addWidget(hint2);
    grid::layOutListScreen(this,
                           { btnAppend, btnModify, btnBatchModify, btnDelete, filterBox, btnFilter,
                             btnCancel, btnSelColumn, btnDown, btnPrint, btnSearch, hints },
                           grid, StatusBar1);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmPluInfo::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmPluInfo::btnModifyClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmPluInfo::btnModifyClick);
    connect(btnBatchModify, &QPushButton::clicked, this, &TFrmPluInfo::btnBatchModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmPluInfo::btnDeleteClick);
    connect(btnFilter, &QPushButton::clicked, this, &TFrmPluInfo::btnFilterClick);
    connect(edtPluNo, &QLineEdit::returnPressed, this, &TFrmPluInfo::btnFilterClick);
    connect(edtPluName, &QLineEdit::returnPressed, this, &TFrmPluInfo::btnFilterClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmPluInfo::btnCancelClick);
    connect(btnSelColumn, &QPushButton::clicked, this, &TFrmPluInfo::btnSelColumnClick);
    connect(btnDown, &QPushButton::clicked, this, &TFrmPluInfo::btnDownClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmPluInfo::btnPrintClick);
    connect(btnSearch, &QPushButton::clicked, this, &TFrmPluInfo::btnSearchClick);
    connect(rb01, &QRadioButton::clicked, this, &TFrmPluInfo::rbClick);
    connect(rb02, &QRadioButton::clicked, this, &TFrmPluInfo::rbClick);
    // Every change of the selection counts: clicks, keys, Ctrl+A, a read of the list.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrmPluInfo::WriteStatus);
    connect(btnDelSel, &QAction::triggered, this, &TFrmPluInfo::btnDelSelClick);
    // The action is captured by value, so each connection keeps its own and reads its tag when
    // triggered.
    for (QAction *a : { N1, btnDownSel, N2, N4, N3 })
        connect(a, &QAction::triggered, this, [this, a] { N1Click(a->data().toInt()); });
    auto *find = new QShortcut(QKeySequence::Find, grid);
    // The shortcut works while the focus is in the grid or one of its children, not in the filter
    // fields.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &TFrmPluInfo::btnSearchClick);
}

// The setup runs on the first show alone. Hiding and showing the window again therefore keeps the
// filter, the order and the rows.
void TFrmPluInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Starts with no filter and the default order, then applies the stored column choice to the grid.
void TFrmPluInfo::FormShow()
{
    form::centreInParent(pnlWait);
    CurrentFilter = {};
    OpenRecords(false);
    ApplyColumnFile();
    WriteStatus();
}

void TFrmPluInfo::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    form::centreInParent(pnlWait);
}

// Returns the condition and replaces the contents of binds with a value for each placeholder in
// it, so the two must be used together. The file number is part of every variant, which keeps
// records of other data files out.
QString TFrmPluInfo::whereClause(QVariantHash &binds) const
{
    binds = { { QStringLiteral(":filenr"), FileNrText.toLongLong() } };
    switch (CurrentFilter.kind) {
    case Filter::PluNr:
        // The number is compared as an integer: "0012" finds PLU 12, and "1" does not find 10 or
        // 100.
        binds.insert(QStringLiteral(":plunr"), CurrentFilter.value.toInt());
        return QStringLiteral("filenr = :filenr and plunr = :plunr");
    case Filter::Name1:
        // A plain substring test: "%" and "_" typed by the user match only themselves.
        binds.insert(QStringLiteral(":name1"), CurrentFilter.value);
        return QStringLiteral("filenr = :filenr and strpos(name1, :name1) > 0");
    case Filter::None:
        break;
    }
    return QStringLiteral("filenr = :filenr");
}

// Rebuilds the query from the current filter and reads the list. With keepOrder the sorting chosen
// by the user survives, as after a saved record; without it the list returns to its default order,
// as after a change of filter. A valid selectId names the record to go to.
void TFrmPluInfo::OpenRecords(bool keepOrder, const QVariant &selectId)
{
    QVariantHash binds;
    const QString where = whereClause(binds);
    List->setQuery(selectSql() + QStringLiteral(" where ") + where, binds, QStringLiteral("plunr"));
    if (!keepOrder)
        List->resetOrder();
    List->open(selectId);
    WriteStatus(); // a read that worked again, or failed, says so
}

QList<int> TFrmPluInfo::SelectedRows() const
{
    return List->selectedRows();
}

// Writes the selected and total counts, for example "选中2/350". It runs on each change of selection
// and after each read, so it has to cope with a list that is closed or not yet counted.
void TFrmPluInfo::WriteStatus()
{
    m_statusPending = false;
    if (!List->isOpen()) {
        // A list that could not be read does not pass for a data file without records.
        StatusPanel->setText(List->readFailed() ? QStringLiteral("读取失败")
                                                : QStringLiteral("选中0/0"));
        return;
    }
    // The total is not known yet, so the old text stays and the flag asks the counted handler to
    // call again. The flag is cleared at the top of each call, so a later count does not repeat a
    // text already written.
    if (!RS->isCounted()) {
        m_statusPending = true;
        return;
    }
    StatusPanel->setText(
            QStringLiteral("选中%1/%2").arg(List->selectedCount()).arg(RS->totalRows()));
}

// Fills records with the selected products and rows with their positions in that result. On false
// the reason is in records.lastError(), which both callers show, and rows is empty.
bool TFrmPluInfo::SelectedRecords(QSqlQuery &records, QList<int> &rows) const
{
    // The selected rows by their keys, read again in the grid's order: rows the grid never
    // showed are among them.
    rows.clear();
    QStringList ids;
    for (const QVariant &id : List->selectedKeys())
        ids << QString::number(id.toLongLong());
    // The result must be scrollable: its size is asked for below, and the writers are then given
    // row positions to read.
    records.setForwardOnly(false);
    if (!records.prepare(selectSql()
                         + QStringLiteral(" where id = any(cast(:ids as integer[])) order by ")
                         + List->orderBy()))
        return false;
    // All keys travel as one array text, such as {12,7,30}, so the statement has a single
    // placeholder however many rows are selected. Converting each key to a number first keeps the
    // array well formed.
    records.bindValue(QStringLiteral(":ids"), u'{' + ids.join(u',') + u'}');
    if (!records.exec())
        return false;
    // The positions count within this result, not within the grid. If three records were selected
    // and one has been deleted since, the result has two and rows becomes 0, 1.
    const int count = records.size();
    for (int row = 0; row < count; ++row)
        rows << row;
    return true;
}

QString TFrmPluInfo::ColumnFile() const
{
    // "ConfigColumnSelect.ini" beside the program: ConfigPath ends in "Config" without a separator.
    return m_dm.ConfigPath + QStringLiteral("ColumnSelect.ini");
}

// File and section must match those given to the chooser in btnSelColumnClick, or a stored choice
// would not come back.
void TFrmPluInfo::ApplyColumnFile()
{
    ApplyColumnSelection(grid, ColumnFile(), QStringLiteral("PluGrid"));
}

// Swaps the visible input and nothing more: the hidden field keeps its text, and the list keeps
// its filter until btnFilterClick runs.
void TFrmPluInfo::rbClick()
{
    edtPluNo->setVisible(rb01->isChecked());
    edtPluName->setVisible(!rb01->isChecked());
}

// Takes the text of the visible field. Blank input clears the filter, so it shows the whole data
// file just as btnCancelClick does.
void TFrmPluInfo::btnFilterClick()
{
    const QString text = (rb01->isChecked() ? edtPluNo : edtPluName)->text().trimmed();
    if (text.isEmpty())
        CurrentFilter = {};
    else
        CurrentFilter = { rb01->isChecked() ? Filter::PluNr : Filter::Name1, text };
    OpenRecords(false);
}

void TFrmPluInfo::btnCancelClick()
{
    CurrentFilter = {};
    OpenRecords(false);
}

void TFrmPluInfo::btnAppendClick()
{
    TFrmPluInfoInput dialog(m_dm, this);
    dialog.EditMode = 1;
    dialog.EditId = 0;
    dialog.FileNrText = FileNrText;
    // Runs for each record the dialog reports, reading the list again behind it in the user's
    // order and going to the new row.
    connect(&dialog, &TFrmPluInfoInput::saved, this, [this](int id) { OpenRecords(true, id); });
    dialog.exec();
}

void TFrmPluInfo::btnModifyClick()
{
    const QModelIndex current = grid->currentIndex();
    if (!List->isOpen() || !current.isValid())
        return;
    // The row supplies the key and nothing else; the record is read again with all its fields,
    // since the dialog fills itself from more than the grid need hold and should start from the
    // current values. If the record has gone or the read fails, no dialog opens.
    const QVariant id = RS->fieldValue(current.row(), QStringLiteral("id"));
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select * from pluinfo where id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return;
    TFrmPluInfoInput dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    dialog.FileNrText = FileNrText;
    dialog.FillFromRecord(PluRecord::fromSqlRecord(q.record()));
    connect(&dialog, &TFrmPluInfoInput::saved, this,
            [this](int saved) { OpenRecords(true, saved); });
    dialog.exec();
}

void TFrmPluInfo::btnBatchModifyClick()
{
    if (SelectedRows().isEmpty()) {
        msg::show(QStringLiteral("请先选中需要批量修改的记录！"), Caption, InfoBox);
        return;
    }
    // The batch dialog is handed this window itself, so the window has to outlive it; exec
    // returning before the end of this slot ensures that.
    TFrmPluInfoBatchModify dialog(m_dm, *this);
    dialog.exec();
}

void TFrmPluInfo::btnDeleteClick()
{
    // The selected records by their keys, else the current one, in one transaction.
    listcmd::deleteRows(m_dm, *List, "pluinfo", true);
    // Written whatever deleteRows did, so the counts also agree with the list after a cancelled
    // deletion.
    WriteStatus();
}

void TFrmPluInfo::btnPrintClick()
{
    // The preview switches row and multiple selection off while it is shown.
    grid::PrintSettings settings;
    settings.header = QStringLiteral("商品信息_") + FileNrText;
    grid::previewGrid(grid, settings, this);
}

void TFrmPluInfo::btnSelColumnClick()
{
    // The chooser applies the choice to the grid itself.
    TFrmColumnSelect chooser(this);
    // The same file that ApplyColumnFile reads when the window first opens.
    chooser.ColumnFile = ColumnFile();
    chooser.GridSection = QStringLiteral("PluGrid");
    chooser.TargetGrid = grid;
    chooser.exec();
}

void TFrmPluInfo::btnDownClick()
{
    PopupMenu1->popup(btnDown->mapToGlobal(QPoint(0, btnDown->height())));
}

void TFrmPluInfo::btnSearchClick()
{
    grid::findInGrid(grid, this);
}

// Handles the send actions except deleting the selection. Emptying the scale, mode 0, needs no
// records and goes ahead with an empty or unread list; the other modes stop without rows, and 3
// and 4 also need a selection. The file is written inside the callback, which sendWithWaitPanel is
// given together with the panel.
void TFrmPluInfo::N1Click(int mode)
{
    if (mode != 0 && (!List->isOpen() || RS->rowCount() == 0))
        return;
    if ((mode == 3 || mode == 4) && !listcmd::checkSendSelection(List->selectedCount() > 0))
        return;
    listcmd::sendWithWaitPanel(m_dm, this, pnlWait, 1207, [&](const QString &file, QString *error) {
        if (mode <= 2) {
            // Every record of the current filter in PLU order, whatever order the grid shows.
            QVariantHash binds;
            // Built from whereClause again rather than from the grid's rows, because the grid
            // reads by pages and may hold just part of the records. With a name filter set, "send
            // all" thus means all matches, not the whole data file.
            QSqlQuery RS_Down(m_dm.conn);
            RS_Down.prepare(selectSql() + QStringLiteral(" where ") + whereClause(binds)
                            + QStringLiteral(" order by plunr"));
            // Bound by name, since a hash has no fixed order. whereClause filled binds while the
            // statement text was being put together above.
            for (auto it = binds.cbegin(); it != binds.cend(); ++it)
                RS_Down.bindValue(it.key(), it.value());
            if (!RS_Down.exec())
                return listcmd::waitPanelReadFailed(pnlWait, RS_Down.lastError());
            QueryRowSource rows(RS_Down);
            // The row list stays empty because the query itself already picks the records; the
            // selection branch below passes positions instead.
            return WritePluFile(rows, {}, file, mode, m_dm.UnitPriceDotNum, error,
                                m_dm.WriterPump());
        }
        // Modes 3 and 4 follow the order shown in the grid, unlike the PLU order used above.
        QSqlQuery selected(m_dm.conn);
        QList<int> selection;
        if (!SelectedRecords(selected, selection))
            return listcmd::waitPanelReadFailed(pnlWait, selected.lastError());
        QueryRowSource rows(selected);
        return WritePluFile(rows, selection, file, mode, m_dm.UnitPriceDotNum, error,
                            m_dm.WriterPump());
    });
}

// Takes the same path as the selection modes of N1Click, through SelectedRecords and the wait
// panel, but writes a delete file, which needs neither a mode nor the number of price decimals.
void TFrmPluInfo::btnDelSelClick()
{
    if (!listcmd::checkSendSelection(List->selectedCount() > 0))
        return;
    listcmd::sendWithWaitPanel(m_dm, this, pnlWait, 1207, [&](const QString &file, QString *error) {
        QSqlQuery selected(m_dm.conn);
        QList<int> selection;
        if (!SelectedRecords(selected, selection))
            return listcmd::waitPanelReadFailed(pnlWait, selected.lastError());
        QueryRowSource rows(selected);
        return WritePluDeleteFile(rows, selection, file, error, m_dm.WriterPump());
    });
}
