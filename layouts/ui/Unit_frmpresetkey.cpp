/*
 * Implements a full-screen dialog in which the preset keys of one keyboard file are laid out as a
 * grid of widgets and can be filled, moved, cleared, sent and printed. FileNr, KeyBoardType and
 * PresetkeyLayerNum must be set before the first show, when FormShow opens the lists and BuildKeys
 * creates the key widgets. From then on the TPresetKey widgets hold the working state, and layerOf
 * and setLayer carry one layer at a time between them and the KeyLayer records of layouts::data.
 * Edits change the widgets and write to the database at once, with no separate save step. Drags
 * from the lists start in eventFilter, are judged by KeyDragOver and carried out by KeyDragDrop.
 */
#include "layouts/ui/Unit_frmpresetkey.h"

#include "core/base/ProfileIni.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListScreen.h"
#include "layouts/data/KeySheet.h"
#include "layouts/ui/KeySheetPrint.h"
#include "layouts/ui/PresetKeySend.h"
#include "layouts/ui/Unit_frmpresetkeyedit.h"
#include "layouts/ui/Unit_presetkey.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

// Marks drags that come from one of the three lists. The payload is just the word "plu", "tare" or
// "fun"; the dragged row is not in it, so the drop reads the current row of that list.
const QString TFrmPresetKey::ListMimeType =
        QStringLiteral("application/x-merchdesk-presetkey-list");

namespace {

using layouts::data::KeyLayer;

// Takes a copy of one layer of a key, so changes to the result reach the key only through
// setLayer. Any layer number other than 2 reads the first layer.
KeyLayer layerOf(const TPresetKey *k, int layer)
{
    KeyLayer l;
    l.row = k->Row();
    l.col = k->Col();
    l.layer = layer;
    // A key has one font size for both of its layers, so either layer's record carries the same
    // value.
    l.fontSize = k->FontSize();
    if (layer == 2) {
        l.keyType = k->KeyType2();
        l.value = k->KeyValue2();
        l.desc = k->KeyDesc2();
        l.showType = k->ShowType2();
        l.prefix = k->PrefixDesc2();
        l.suffix = k->SuffixDesc2();
    } else {
        l.keyType = k->KeyType1();
        l.value = k->KeyValue1();
        l.desc = k->KeyDesc1();
        l.showType = k->ShowType1();
        l.prefix = k->PrefixDesc1();
        l.suffix = k->SuffixDesc1();
    }
    return l;
}

// Counterpart of layerOf, but it leaves out row, column and font size. A layer taken from one key
// can therefore be put on another without moving it, and callers that want a new font size must
// call SaveFFontSize themselves.
void setLayer(TPresetKey *k, int layer, const KeyLayer &l)
{
    if (layer == 2) {
        k->SaveFKeyType2(l.keyType);
        k->SaveFKeyValue2(l.value);
        k->SaveFKeyDesc2(l.desc);
        k->SaveFShowType2(l.showType);
        k->SaveFPrefixDesc2(l.prefix);
        k->SaveFSuffixDesc2(l.suffix);
    } else {
        k->SaveFKeyType1(l.keyType);
        k->SaveFKeyValue1(l.value);
        k->SaveFKeyDesc1(l.desc);
        k->SaveFShowType1(l.showType);
        k->SaveFPrefixDesc1(l.prefix);
        k->SaveFSuffixDesc1(l.suffix);
    }
}

// Shows 0 as sold by weight and any other number as sold by count. A null or non-numeric value
// converts to 0 and so also reads as weight.
QString pluTypeText(const QVariant &v)
{
    return v.toInt() == 0 ? QStringLiteral("计重") : QStringLiteral("计数");
}

// Names the key types that the function list can supply. Type 3, which KeyDragDrop gives to tare
// keys, has no name here and would show as its number, like any other value.
QString funTypeText(const QVariant &v)
{
    switch (v.toInt()) {
    case 1:
        return QStringLiteral("功能键");
    case 2:
        return QStringLiteral("操作员");
    case 4:
        return QStringLiteral("折扣");
    default:
        return v.toString();
    }
}

using form::blueNote;

} // namespace

// Builds the widgets and their connections only. The key grid has to wait for FormShow, because
// its size depends on the keyboard type, which is not a constructor argument.
TFrmPresetKey::TFrmPresetKey(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPresetKey"));
    setWindowTitle(QStringLiteral("键盘类型"));
    // The editor takes the whole work area of the screen, as the other full-screen editors do.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    PageControl1 = form::named(new QTabWidget(this), "PageControl1");
    auto *pluTab = form::named(new QWidget, "TabSheet1");
    auto *tareTab = form::named(new QWidget, "TabSheet3");
    auto *funTab = form::named(new QWidget, "TabSheet2");
    PageControl1->addTab(pluTab, QStringLiteral("商品数据"));
    PageControl1->addTab(tareTab, QStringLiteral("皮重数据"));
    PageControl1->addTab(funTab, QStringLiteral("功能键及操作员"));

    cboFileList = form::combo(pluTab, "cboFileList");
    // The box accepts typed text as well as listed files, so openPlu has to work from the text and
    // not from an item index.
    cboFileList->setEditable(true);
    edtPluNr = form::edit(pluTab, "edtPluNr", 8, "[0-9]*");
    edtPluName = form::edit(pluTab, "edtPluName", 28);
    btnSearch = form::button(pluTab, "btnSearch", QStringLiteral("搜索"));
    btnCancelSearch = form::button(pluTab, "btnCancelSearch", QStringLiteral("取消搜索"));
    grid = form::named(new QTableView(pluTab), "grid");
    RS_Plu = new grid::ListScreen(grid, m_dm.conn, this);
    RS_Plu->setColumns(
            { { QStringLiteral("plunr"), QStringLiteral("商品编号"), true },
              { QStringLiteral("name1"), QStringLiteral("品名"), true },
              { QStringLiteral("plutype"), QStringLiteral("商品类型"), true, 0, pluTypeText },
              { QStringLiteral("unitprice1"), QStringLiteral("单价"), true } });
    lblCount = form::label(pluTab, "lblCount", QStringLiteral("选中0/0"));
    btnSelAll1 = form::button(pluTab, "btnSelAll1", QStringLiteral("全部选中"));
    btnSelAll2 = form::button(pluTab, "btnSelAll2", QStringLiteral("全部不选"));
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("PLU号"), pluTab));
    search->addWidget(edtPluNr);
    search->addWidget(new QLabel(QStringLiteral("品名"), pluTab));
    search->addWidget(edtPluName);
    search->addWidget(btnSearch);
    search->addWidget(btnCancelSearch);
    auto *pluBottom = new QHBoxLayout;
    pluBottom->addWidget(lblCount);
    pluBottom->addStretch();
    pluBottom->addWidget(btnSelAll1);
    pluBottom->addWidget(btnSelAll2);
    grid::layOutListPage(
            pluTab, { new QLabel(QStringLiteral("商品数据文件"), pluTab), cboFileList, search },
            grid, { pluBottom });

    gridTare = form::named(new QTableView(tareTab), "gridTare");
    RS_Tare = new grid::ListScreen(gridTare, m_dm.conn, this);
    RS_Tare->setColumns({ { QStringLiteral("tarenr"), QStringLiteral("皮重号"), true },
                          { QStringLiteral("tarevalue"), QStringLiteral("皮重值(g)"), true } });
    // Only sets the statement; FormShow loads the rows with reload().
    RS_Tare->setQuery(QStringLiteral("select tarenr, tarevalue, id from tareinfo"), {},
                      QStringLiteral("tarenr"));
    grid::layOutListPage(tareTab, {}, RS_Tare);

    gridFunList = form::named(new QTableView(funTab), "gridFunList");
    RS_Other = new grid::ListScreen(gridFunList, m_dm.conn, this);
    RS_Other->setColumns(
            { { QStringLiteral("keytype"), QStringLiteral("快捷键类型"), true, 0, funTypeText },
              { QStringLiteral("keyvalue"), QStringLiteral("键值"), true, 0, {}, true },
              { QStringLiteral("keydesc"), QStringLiteral("描述"), true } });
    RS_Other->setQuery(QStringLiteral("select keytype, keyvalue, keydesc, id from funkeylist"), {},
                       QStringLiteral("keytype desc, keyvalue"));
    grid::layOutListPage(funTab, {}, RS_Other);

    btnDelSel = form::button(this, "btnDelSel", QStringLiteral("清除"));
    btnSortKey = form::button(this, "btnSortKey", QStringLiteral("平铺选中商品"));
    btnShowType = form::button(this, "btnShowType", QStringLiteral("改显示方式"));
    btnChangeFontSize = form::button(this, "btnChangeFontSize", QStringLiteral("改字号"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    btnClose = form::button(this, "btnClose", QStringLiteral("关闭"));
    Label2 = blueNote(this, "Label2", QStringLiteral("皮重、功能及操作员 等 仅支持在第一层！"));
    Label3 = blueNote(this, "Label3",
                      QStringLiteral("Ctrl+A全选，Shift+A全清，Delete删除选中，按住Ctrl点击可选中！"
                                     "按住Shift可拖拽到其它位置！"));
    pnlMain = form::named(new QWidget(this), "pnlMain");
    // Without this a plain child widget would not paint its own Window colour, and the white set
    // below would not show.
    pnlMain->setAutoFillBackground(true);
    QPalette white = pnlMain->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlMain->setPalette(white);
    PM1 = form::named(new QMenu(this), "PM1");
    btnSelAll = form::named(PM1->addAction(QStringLiteral("全选")), "btnSelAll");
    btnSelNone = form::named(PM1->addAction(QStringLiteral("全清")), "btnSelNone");
    btnDel = form::named(PM1->addAction(QStringLiteral("删除选中")), "btnDel");
    btnSelAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    btnSelNone->setShortcut(QKeySequence(QStringLiteral("Shift+A")));
    btnDel->setShortcut(QKeySequence(Qt::Key_Delete));
    // The shortcuts act wherever the editor has the focus.
    addActions({ btnSelAll, btnSelNone, btnDel });
    pnlMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM1->popup(pnlMain->mapToGlobal(at)); });
    connect(btnSelAll, &QAction::triggered, this, [this] { SetAllKeysSelected(true); });
    connect(btnSelNone, &QAction::triggered, this, [this] { SetAllKeysSelected(false); });
    connect(btnDel, &QAction::triggered, this, &TFrmPresetKey::btnDelClick);
    PM2 = form::named(new QMenu(this), "PM2");
    menuD1 = form::named(PM2->addAction(QStringLiteral("清除选中的第一层预置键")), "menuD1");
    menuD2 = form::named(PM2->addAction(QStringLiteral("清除选中的第二层预置键")), "menuD2");
    menuD3 = form::named(PM2->addAction(QStringLiteral("同时清除选中的两层预置键")), "menuD3");
    PM2->addSeparator();
    menuC1 = form::named(PM2->addAction(QStringLiteral("清除所有第一层预置")), "menuC1");
    menuC2 = form::named(PM2->addAction(QStringLiteral("清除所有第二层预置")), "menuC2");
    menuC3 = form::named(PM2->addAction(QStringLiteral("同时清除所有两层预置键")), "menuC3");
    // The order of this array carries meaning: the first three items act on selected keys, the
    // last three on all keys, and within each three the order is layer 1, layer 2, both.
    const QAction *clearItems[] = { menuD1, menuD2, menuD3, menuC1, menuC2, menuC3 };
    // Turns the index into the arguments of ClearKeys. For example, i = 1 gives (true, 2), i = 2
    // gives (true, 0) with 0 meaning both layers, and i = 3 gives (false, 1). Reordering the items
    // without this formula would clear the wrong layer.
    for (int i = 0; i < 6; ++i)
        connect(clearItems[i], &QAction::triggered, this,
                [this, i] { ClearKeys(i < 3, i % 3 == 2 ? 0 : i % 3 + 1); });
    PM3 = form::named(new QMenu(this), "PM3");
    menuPingPu1 = form::named(PM3->addAction(QStringLiteral("在第一层平铺[如有选中则从选中点排]")),
                              "menuPingPu1");
    menuPingPu2 = form::named(PM3->addAction(QStringLiteral("在第二层平铺[如有选中则从选中点排]")),
                              "menuPingPu2");
    connect(menuPingPu1, &QAction::triggered, this, [this] { btnSortKeyClick(1); });
    connect(menuPingPu2, &QAction::triggered, this, [this] { btnSortKeyClick(2); });
    PMFontSize = form::named(new QMenu(this), "PMFontSize");
    // An action group is exclusive by default, so checking one size unchecks the one before.
    auto *sizes = new QActionGroup(this);
    // The sizes run without a gap, so the item for a size sits at index size - 8 in fontItems: 8
    // at 0, 9 at 1, 14 at 6. FormShow and SetFontSize rely on this.
    for (int size = 8; size <= 14; ++size) {
        QAction *item = form::named(PMFontSize->addAction(QStringLiteral("%1号字").arg(size)),
                                    QStringLiteral("menuitem_font%1").arg(size));
        item->setCheckable(true);
        item->setData(size);
        sizes->addAction(item);
        fontItems << item;
        connect(item, &QAction::triggered, this, [this, size] { SetFontSize(size); });
    }
    const auto below = [](QMenu *menu, QPushButton *button) {
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    };
    connect(btnDelSel, &QPushButton::clicked, this, [this, below] {
        // A one-layer file offers the first layer only.
        const bool two = PresetkeyLayerNum >= 2;
        for (QAction *a : { menuD2, menuD3, menuC2, menuC3 })
            a->setVisible(two);
        below(PM2, btnDelSel);
    });
    connect(btnSortKey, &QPushButton::clicked, this, [this, below] {
        // As with the clear menu, the second layer is offered only when the file has one. This is
        // decided at each click, since PresetkeyLayerNum may not be set yet while the constructor
        // runs.
        menuPingPu2->setVisible(PresetkeyLayerNum >= 2);
        below(PM3, btnSortKey);
    });
    connect(btnShowType, &QPushButton::clicked, this, [this] {
        TFrmPresetKeyShowType chooser(this);
        if (chooser.exec() == QDialog::Accepted)
            SetShowType(chooser.ItemIndex());
    });
    connect(btnChangeFontSize, &QPushButton::clicked, this,
            [this, below] { below(PMFontSize, btnChangeFontSize); });
    PM4 = form::named(new QMenu(this), "PM4");
    menuPrint = form::named(PM4->addAction(QStringLiteral("直接打印")), "menuPrint");
    menuPrint2 = form::named(PM4->addAction(QStringLiteral("值和描述强制分行")), "menuPrint2");

    auto *bar = new QHBoxLayout;
    for (QPushButton *b :
         { btnDelSel, btnSortKey, btnShowType, btnChangeFontSize, btnDown, btnPrint, btnClose })
        bar->addWidget(b);
    bar->addWidget(Label2);
    bar->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(bar);
    right->addWidget(pnlMain, 1);
    chkSelAll = form::check(this, "chkSelAll", QStringLiteral("全选"));
    connect(chkSelAll, &QCheckBox::toggled, this, &TFrmPresetKey::SetAllKeysSelected);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkSelAll);
    bottom->addWidget(Label3);
    bottom->addStretch();
    right->addLayout(bottom);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(right, 1);

    // The filter goes on the viewports because a scroll area's mouse events arrive there and not
    // at the view itself.
    for (QTableView *view : { grid, gridTare, gridFunList })
        view->viewport()->installEventFilter(this);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // This fires on every change of the text, so typing in the box reopens the product list with
    // each character.
    connect(cboFileList, &QComboBox::currentTextChanged, this, &TFrmPresetKey::cboFileListChange);
    connect(btnSearch, &QPushButton::clicked, this, &TFrmPresetKey::btnSearchClick);
    connect(btnCancelSearch, &QPushButton::clicked, this, &TFrmPresetKey::btnCancelSearchClick);
    // Every change of the selection counts: clicks, keys, "全部选中", a read of the list.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrmPresetKey::updateCount);
    connect(btnSelAll1, &QPushButton::clicked, grid, &QTableView::selectAll);
    connect(btnSelAll2, &QPushButton::clicked, grid, &QTableView::clearSelection);
    connect(btnDown, &QPushButton::clicked, this, &TFrmPresetKey::btnDownClick);
    connect(btnPrint, &QPushButton::clicked, this,
            [this] { PM4->popup(btnPrint->mapToGlobal(QPoint(0, btnPrint->height()))); });
    connect(menuPrint, &QAction::triggered, this, [this] { menuPrintClick(false); });
    connect(menuPrint2, &QAction::triggered, this, [this] { menuPrintClick(true); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

// The key widgets are children of pnlMain and are deleted by Qt with it; m_keys holds plain
// pointers that must not be deleted here.
TFrmPresetKey::~TFrmPresetKey() = default;

// Rows and columns count from 1 and keys are stored row by row. With 5 columns, row 2 column 3 is
// index 1 * 5 + 2 = 7. A position outside the grid gives nullptr, which callers use to ignore
// stray records and to notice the end of the grid.
TPresetKey *TFrmPresetKey::key(int row, int col) const
{
    if (row < 1 || row > m_rows || col < 1 || col > m_cols)
        return nullptr;
    return m_keys[static_cast<std::size_t>((row - 1) * m_cols + (col - 1))];
}

void TFrmPresetKey::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come more than once, for example after the dialog was hidden. The grid is
    // built only while there are no keys and no file number, so a later show keeps the existing
    // widgets.
    if (m_keys.empty() && m_fileNr == 0)
        FormShow();
}

void TFrmPresetKey::FormShow()
{
    // Text that is not a whole number becomes 0, and m_fileNr is the file number used by every
    // later read and write of keys.
    m_fileNr = FileNr.toLongLong();
    {
        // Filling the box changes its current text, and each change would otherwise query the
        // product list.
        const QSignalBlocker quiet(cboFileList);
        cboFileList->clear();
        QSqlQuery q(m_dm.conn);
        if (q.exec(QStringLiteral("select filenr, filedesc from plulist order by filenr")))
            while (q.next())
                cboFileList->addItem(q.value(0).toString() + u' ' + q.value(1).toString());
    }
    if (cboFileList->count() > 0) {
        // The first item already became current while the signals were blocked, so this call
        // announces no change. That is why cboFileListChange is called by hand.
        cboFileList->setCurrentIndex(0);
        cboFileListChange();
    }
    RS_Tare->reload();
    QSqlError seedError;
    // Runs before RS_Other is loaded, so that rows it adds appear in the list. A failure is
    // reported, but the list is still opened.
    if (!layouts::data::SeedFunKeys(m_dm.conn, &seedError))
        ShowDbError(seedError);
    RS_Other->reload();

    // If the keyboard type is not found, no keys are built and the dialog opens with an empty
    // panel.
    const auto type = layouts::data::FindKeyboardType(m_dm.conn, KeyBoardType);
    if (type) {
        // Kept for printing, which needs the sizes again long after the grid was built.
        m_geometry = *type;
        const auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
        BuildKeys(type->rows, type->cols, PresetkeyLayerNum, whole(type->keyWidth),
                  whole(type->keyHeight), whole(type->hGap), whole(type->vGap));
        QSqlError error;
        const auto keys = layouts::data::LoadKeys(m_dm.conn, m_fileNr, &error);
        if (!keys)
            return ShowDbError(error);
        for (const KeyLayer &l : *keys) {
            // A record whose position lies outside this keyboard type, or whose layer is not 1 or
            // 2, is skipped and stays in the database untouched.
            TPresetKey *k = key(l.row, l.col);
            if (!k || (l.layer != 1 && l.layer != 2))
                continue;
            setLayer(k, l.layer, l);
            // Both layers share the key's one font size, so when both have a record, the one
            // loaded last decides.
            k->SaveFFontSize(l.fontSize);
        }
    }
    // Only 8 and 10..14 are offered besides 9.
    const int size = m_dm.PresetKeyFontSize;
    // Anything outside the offered sizes falls back to 9, for example 7 or 15. This must come
    // before the lookup below, where 7 would give index -1 and 15 index 7, past the last item.
    if (size != 8 && (size < 10 || size > 14))
        m_dm.PresetKeyFontSize = 9;
    fontItems[m_dm.PresetKeyFontSize - 8]->setChecked(true);
}

// Changes only the flags on the widgets; the selection is not stored.
void TFrmPresetKey::SetAllKeysSelected(bool on)
{
    for (TPresetKey *k : m_keys)
        k->SaveFSelFlag(on);
}

// Empties the given layer of one key, or both when layers is 0, and saves the emptied layer.
// btnDelClick differs in that it deletes the records and also resets the key type.
void TFrmPresetKey::ClearKeyLayers(TPresetKey *k, int layers)
{
    // The key leaves the selection, so a following command for selected keys does not touch it
    // again.
    k->SaveFSelFlag(false);
    for (int layer : { 1, 2 }) {
        if (layers != 0 && layers != layer)
            continue;
        KeyLayer l = layerOf(k, layer);
        // The key keeps its type: a cleared tare key is still a tare key.
        l.value.clear();
        l.desc.clear();
        l.prefix.clear();
        l.suffix.clear();
        l.showType = 0;
        setLayer(k, layer, l);
        // Set before SaveKeyLayer, which reads the font size back from the key.
        k->SaveFFontSize(m_dm.PresetKeyFontSize);
        SaveKeyLayer(k, layer);
    }
}

// With selectedOnly false the selection is ignored and the whole grid is cleared. Each key is
// tested before ClearKeyLayers drops its flag, so the reset cannot skip a key.
void TFrmPresetKey::ClearKeys(bool selectedOnly, int layers)
{
    for (TPresetKey *k : m_keys)
        if (!selectedOnly || k->SelFlag())
            ClearKeyLayers(k, layers);
}

// Removes both layers of every selected key, whatever the number of layers in the file. The keys
// stay selected, and their font size and show type are left as they were.
void TFrmPresetKey::btnDelClick()
{
    for (TPresetKey *k : m_keys) {
        if (!k->SelFlag())
            continue;
        for (int layer : { 1, 2 }) {
            DeleteKeyLayer(k, layer);
            KeyLayer l = layerOf(k, layer);
            // Type 0 is the product type, so an emptied key may again be dragged from the first
            // layer to the second; KeyDragOver refuses that for other types.
            l.keyType = 0;
            l.value.clear();
            l.desc.clear();
            l.prefix.clear();
            l.suffix.clear();
            setLayer(k, layer, l);
        }
    }
}

// Asks for the show type first; cancelling the question leaves the keys untouched.
void TFrmPresetKey::btnSortKeyClick(int layer)
{
    TFrmPresetKeyShowType chooser(this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    TilePlus(layer, chooser.ItemIndex());
}

// Puts the selected products on consecutive keys, left to right and then down, overwriting what
// the layer held. Keys need not be empty to be used.
void TFrmPresetKey::TilePlus(int layer, int showType)
{
    const QList<int> rows = RS_Plu->isOpen() ? RS_Plu->selectedRows() : QList<int>();
    if (rows.isEmpty()) {
        msg::show(QStringLiteral("请先选择需要平铺的商品!"), msg::Caption, msg::InfoBox);
        return;
    }
    // Without a selected key, tiling starts at the top left. Otherwise the later match replaces
    // the earlier one, and since columns run from right to left, the start is the leftmost
    // selected key of the lowest row that has one. With (1,2), (3,4) and (3,5) selected it is
    // (3,4).
    int row = 1;
    int col = 1;
    for (int i = 1; i <= m_rows; ++i)
        for (int j = m_cols; j >= 1; --j)
            if (key(i, j)->SelFlag()) {
                row = i;
                col = j;
            }
    grid::ListModel *model = RS_Plu->model();
    // All tiled keys in one transaction: a failure stores none of them.
    QSqlDatabase db = m_dm.conn;
    if (!db.transaction())
        return ShowDbError(db.lastError());
    QSqlError error;
    bool saved = true;
    for (int r : rows) {
        TPresetKey *k = key(row, col);
        // Products that do not fit are left out without an error, and those already placed are
        // still committed. On a grid of 3 rows and 5 columns, four products starting at (3,4) fill
        // (3,4) and (3,5); the next position is (4,1), where key() returns nullptr.
        if (!k)
            break;
        KeyLayer l = layerOf(k, layer);
        // A key that held a tare or function becomes a product key, so its type and its prefix and
        // suffix must go too.
        l.keyType = 0;
        l.value = model->fieldValue(r, QStringLiteral("plunr")).toString();
        l.desc = model->fieldValue(r, QStringLiteral("name1")).toString();
        l.showType = showType;
        l.prefix.clear();
        l.suffix.clear();
        setLayer(k, layer, l);
        k->SaveFFontSize(m_dm.PresetKeyFontSize);
        // The layer is read from the key again because l still carries the old font size.
        saved = layouts::data::SaveKeyLayer(db, m_fileNr, layerOf(k, layer), true, &error);
        if (!saved)
            break;
        if (++col > m_cols) {
            col = 1;
            ++row;
        }
    }
    if (!saved || !db.commit()) {
        // A failed save has already filled error. Only when the commit itself failed is it taken
        // from the connection, and that has to happen before the rollback, which may change
        // lastError().
        if (saved)
            error = db.lastError();
        db.rollback();
        ShowDbError(error);
    }
}

// Applies to the whole file, not just to selected keys, and to both layers. One update changes
// every stored record of the file; a key without a record changes only on screen.
void TFrmPresetKey::SetShowType(int showType)
{
    for (TPresetKey *k : m_keys) {
        k->SaveFShowType1(showType);
        k->SaveFShowType2(showType);
    }
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("update presetkeyinfo set showtype = ? where presetkeyfilenr = ?"));
    q.addBindValue(showType);
    q.addBindValue(m_fileNr);
    if (!q.exec())
        ShowDbError(q.lastError());
}

// Makes the size the default for keys filled later, applies it to every key and stored record of
// this file, and writes it to config.ini.
void TFrmPresetKey::SetFontSize(int size)
{
    m_dm.PresetKeyFontSize = size;
    for (TPresetKey *k : m_keys)
        k->SaveFFontSize(size);
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("update presetkeyinfo set fontsize = ? where presetkeyfilenr = ?"));
    q.addBindValue(size);
    q.addBindValue(m_fileNr);
    if (!q.exec())
        ShowDbError(q.lastError());
    ProfileIni ini(m_dm.AppPath + QStringLiteral("config.ini"));
    ini.writeInteger(QStringLiteral("System"), QStringLiteral("PresetKeyFontSize"), size);
    if (!ini.save())
        msg::show(ini.errorString(), msg::Caption, msg::WarningBox);
    // value() gives nullptr for an index outside the list, so a size that is not offered checks
    // nothing.
    if (QAction *item = fontItems.value(size - 8))
        item->setChecked(true);
}

// Creates rows * cols key widgets inside pnlMain. The sizes come in millimetres and are converted
// to pixels here; row and column numbers start at 1, as key() expects.
void TFrmPresetKey::BuildKeys(int rows, int cols, int layers, int keyWidth, int keyHeight, int hGap,
                              int vGap)
{
    m_rows = rows;
    m_cols = cols;
    m_keys.assign(static_cast<std::size_t>(rows * cols), nullptr);
    const double w = layouts::data::MmToPixels(keyWidth);
    const double h = layouts::data::MmToPixels(keyHeight);
    const double gx = layouts::data::MmToPixels(hGap);
    const double gy = layouts::data::MmToPixels(vGap);
    // Positions are added up as doubles and cut to whole pixels only in setGeometry, so rounding
    // errors do not pile up across a row or column.
    double y = gy;
    for (int i = 1; i <= rows; ++i) {
        double x = gx;
        for (int j = 1; j <= cols; ++j) {
            auto *k = new TPresetKey(pnlMain);
            k->setObjectName(QStringLiteral("key%1_%2").arg(i).arg(j));
            k->SaveFRow(i);
            k->SaveFCol(j);
            k->SaveFPresetKeyLayerNum(layers);
            k->SaveFFontSize(m_dm.PresetKeyFontSize);
            connect(k, &TPresetKey::keyDragOver, this,
                    [this](TPresetKey *target, int layer, QDragMoveEvent *e) {
                        if (KeyDragOver(e->mimeData(), target, layer))
                            e->acceptProposedAction();
                    });
            connect(k, &TPresetKey::keyDropped, this,
                    [this](TPresetKey *target, int layer, QDropEvent *e) {
                        // Checked again at the drop, so the event is accepted only for a drop that
                        // KeyDragDrop will also take.
                        if (!KeyDragOver(e->mimeData(), target, layer))
                            return;
                        e->acceptProposedAction();
                        KeyDragDrop(e->mimeData(), target, layer);
                    });
            connect(k, &TPresetKey::keyClicked, this,
                    [this](TPresetKey *target, int, Qt::KeyboardModifiers modifiers) {
                        KeyClick(target, modifiers);
                    });
            connect(k, &TPresetKey::keyDoubleClicked, this, &TFrmPresetKey::KeyDblClick);
            k->setGeometry(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                           static_cast<int>(h));
            // Needed because the panel is already visible when FormShow runs; Qt does not show
            // children added to a visible widget by itself.
            k->show();
            // The same row-by-row index that key() computes, so both must change together.
            m_keys[static_cast<std::size_t>((i - 1) * cols + (j - 1))] = k;
            x += w + gx;
        }
        y += h + gy;
    }
    // One gap before the first key and one after each key, plus a spare pixel for the fractions
    // cut off. With 4 columns, w = 60 and gx = 5 the width is 5 + 65 * 4 + 1 = 266.
    pnlMain->setMinimumSize(static_cast<int>(gx + (w + gx) * cols) + 1,
                            static_cast<int>(gy + (h + gy) * rows) + 1);
}

// Another file opens without narrowing; texts left in the search fields are not applied until the
// search button is clicked.
void TFrmPresetKey::cboFileListChange()
{
    openPlu({}, {});
}

void TFrmPresetKey::btnSearchClick()
{
    openPlu(edtPluNr->text().trimmed(), edtPluName->text().trimmed());
}

void TFrmPresetKey::btnCancelSearchClick()
{
    openPlu({}, {});
}

// Reopens the product list for the file in the box, narrowed by parts of number and name: number
// "12" finds 12, 112 and 1203. Null texts are replaced before binding, because a null QString is
// bound as SQL NULL and a comparison with NULL matches no row.
void TFrmPresetKey::openPlu(const QString &number, const QString &name)
{
    // Items read "number description", and the first 14 characters are taken as the file number.
    // This relies on the number filling them: "10000000000001 Fruit" gives 10000000000001.
    PluFileNr = cboFileList->currentText().trimmed().left(14).trimmed();
    RS_Plu->close();
    // With no file given, the list stays closed and the count below becomes 0/0.
    if (!PluFileNr.isEmpty()) {
        // Both narrowings are always in the statement, empty texts matching every row.
        RS_Plu->setQuery(QStringLiteral("select plunr, name1, plutype, unitprice1, id, filenr"
                                        " from pluinfo where filenr = :file"
                                        " and strpos(cast(plunr as text), :nr) > 0"
                                        " and strpos(name1, :name) > 0"),
                         { { QStringLiteral(":file"), PluFileNr.toLongLong() },
                           { QStringLiteral(":nr"), number.isNull() ? QString("") : number },
                           { QStringLiteral(":name"), name.isNull() ? QString("") : name } },
                         QStringLiteral("filenr, plunr"));
        RS_Plu->reload();
    }
    updateCount();
}

// A closed list counts as 0 of 0, so this can be called at any time, including while openPlu has
// the list closed.
void TFrmPresetKey::updateCount()
{
    const int total = RS_Plu->isOpen() ? RS_Plu->rowCount() : 0;
    const int selected = RS_Plu->isOpen() ? static_cast<int>(RS_Plu->selectedRows().size()) : 0;
    lblCount->setText(QStringLiteral("选中%1/%2").arg(selected).arg(total));
}

bool TFrmPresetKey::eventFilter(QObject *watched, QEvent *event)
{
    // A press on a list starts the drag of its current row at once, after the list took it.
    if (event->type() == QEvent::MouseButtonPress) {
        const char *kind = watched == grid->viewport() ? "plu"
                : watched == gridTare->viewport()      ? "tare"
                : watched == gridFunList->viewport()   ? "fun"
                                                       : nullptr;
        if (kind) {
            auto *view = static_cast<QTableView *>(watched->parent());
            // The filter is taken off while the press is sent on, or sendEvent would come straight
            // back here and recurse. The table thus handles the press first and makes the pressed
            // row current, which is the row KeyDragDrop reads.
            view->viewport()->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            view->viewport()->installEventFilter(this);
            auto *mime = new QMimeData;
            mime->setData(ListMimeType, kind);
            TPresetKey::RunDrag(view, mime);
            // The table already had this press, so it must not be delivered a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Decides whether a drop is allowed and changes nothing. It is called while the mouse moves and
// again at the drop, so both follow the same rules.
bool TFrmPresetKey::KeyDragOver(const QMimeData *mime, TPresetKey *target, int layer) const
{
    if (!mime || !target || (layer != 1 && layer != 2))
        return false;
    if (mime->hasFormat(ListMimeType)) {
        const QByteArray kind = mime->data(ListMimeType);
        if (kind == "plu")
            return true;
        // Tares, function and operator keys live on the first layer only.
        return (kind == "tare" || kind == "fun") && layer == 1;
    }
    // Otherwise the drag may be a layer of a key, identified by row, column and layer. The
    // position is looked up in this grid, and one that does not exist here is refused.
    if (const auto from = TPresetKey::readLayerDrag(mime)) {
        const TPresetKey *source = key(from->row, from->col);
        if (!source)
            return false;
        // Dropping a layer on itself is refused, because KeyDragDrop writes the target and then
        // empties the source, which would wipe it. Moving between the two layers of one key is
        // allowed.
        if (source == target && from->layer == layer)
            return false;
        // Only product keys, type 0, may move from the first layer to the second.
        if (layer == 2 && from->layer == 1 && source->KeyType1() != 0)
            return false;
        return true;
    }
    return false;
}

// Carries out a drop, either filling the target from the current row of a list or moving a layer
// from another place in the grid.
void TFrmPresetKey::KeyDragDrop(const QMimeData *mime, TPresetKey *target, int layer)
{
    if (!KeyDragOver(mime, target, layer))
        return;
    // Starting from the target's own layer keeps its row, column and layer number; the branches
    // below replace the content.
    KeyLayer l = layerOf(target, layer);
    if (mime->hasFormat(ListMimeType)) {
        const QByteArray kind = mime->data(ListMimeType);
        l.prefix.clear();
        l.suffix.clear();
        if (kind == "plu") {
            // A list without a current row gives nothing to store.
            if (!RS_Plu->isOpen() || !RS_Plu->currentKey().isValid())
                return;
            l.keyType = 0;
            l.value = RS_Plu->currentValue(QStringLiteral("plunr")).toString();
            l.desc = RS_Plu->currentValue(QStringLiteral("name1")).toString();
            l.showType = 2;
            target->SaveFFontSize(m_dm.PresetKeyFontSize);
        } else if (kind == "tare") {
            if (!RS_Tare->isOpen() || !RS_Tare->currentKey().isValid())
                return;
            const QString value =
                    QString::number(RS_Tare->currentValue(QStringLiteral("tarevalue")).toInt());
            // Type 3 marks a tare key. A tare of 50 is stored with value and description both
            // "50", and the prefix and suffix add the tare word and the unit around it.
            l.keyType = 3;
            l.value = value;
            l.desc = value;
            l.showType = 1;
            l.prefix = QStringLiteral("皮重");
            l.suffix = QStringLiteral("g");
            target->SaveFFontSize(9);
        } else {
            if (!RS_Other->isOpen() || !RS_Other->currentKey().isValid())
                return;
            const int type = RS_Other->currentValue(QStringLiteral("keytype")).toInt();
            // Rows of other types are ignored. In particular, type 3 belongs to tares, which come
            // from their own list.
            if (type != 1 && type != 2 && type != 4)
                return;
            l.keyType = type;
            l.value = RS_Other->currentValue(QStringLiteral("keyvalue")).toString();
            l.desc = RS_Other->currentValue(QStringLiteral("keydesc")).toString();
            // Only discounts use show type 1 and a suffix: a discount with key value 10 keeps
            // value "10" and gets the discount word as prefix and "%" as suffix. Operators get a
            // prefix alone, function keys neither.
            l.showType = type == 4 ? 1 : 0;
            l.prefix = type == 2 ? QStringLiteral("操作员")
                    : type == 4  ? QStringLiteral("折扣")
                                 : QString();
            l.suffix = type == 4 ? QStringLiteral("%") : QString();
            target->SaveFFontSize(m_dm.PresetKeyFontSize);
        }
        setLayer(target, layer, l);
        SaveKeyLayer(target, layer);
        return;
    }
    // KeyDragOver has already accepted this drag, so both the position and the source key are
    // known to exist.
    const auto from = TPresetKey::readLayerDrag(mime);
    TPresetKey *source = key(from->row, from->col);
    // A move, not an exchange: the target takes the source layer, the source layer empties.
    KeyLayer moved = layerOf(source, from->layer);
    // The layer was copied before this, so the move also works when source and target are two
    // layers of the same key.
    setLayer(target, layer, moved);
    target->SaveFFontSize(source->FontSize());
    KeyLayer empty;
    setLayer(source, from->layer, empty);
    // The target is stored before the source record is deleted, so the content is written to its
    // new place before it leaves the old one.
    SaveKeyLayer(target, layer);
    DeleteKeyLayer(source, from->layer);
}

// A click with Ctrl selects the key and does not toggle it, so a second Ctrl click leaves it
// selected.
void TFrmPresetKey::KeyClick(TPresetKey *k, Qt::KeyboardModifiers modifiers)
{
    // A plain click unselects the key.
    k->SaveFSelFlag(modifiers & Qt::ControlModifier);
}

// Edits one layer of the key in a dialog that works on copies; the key changes only after the
// dialog is accepted.
void TFrmPresetKey::KeyDblClick(TPresetKey *k, int layer)
{
    const KeyLayer l = layerOf(k, layer);
    TFrmPresetkeyEdit dialog(m_dm, this);
    dialog.PluFileNr = PluFileNr;
    dialog.Row = k->Row();
    dialog.Col = k->Col();
    dialog.Layer = layer;
    dialog.KeyType = l.keyType;
    dialog.KeyValue = l.value;
    dialog.KeyDesc = l.desc;
    dialog.PrefixDesc = l.prefix;
    dialog.SuffixDesc = l.suffix;
    // An empty layer has no show type worth keeping, so the dialog starts with 2, the same one a
    // dropped product gets.
    dialog.ShowType = l.value.isEmpty() ? 2 : l.showType;
    dialog.FontSize = k->FontSize();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Copying the old layer keeps the row, column and layer number, which the dialog does not hand
    // back.
    KeyLayer edited = l;
    edited.keyType = dialog.KeyType;
    edited.value = dialog.KeyValue;
    edited.desc = dialog.KeyDesc;
    edited.prefix = dialog.PrefixDesc;
    edited.suffix = dialog.SuffixDesc;
    edited.showType = dialog.ShowType;
    setLayer(k, layer, edited);
    k->SaveFFontSize(dialog.FontSize);
    SaveKeyLayer(k, layer);
}

// Stores the layer as the key holds it now, so setLayer and SaveFFontSize must run before this
// call. A failure is shown to the user and not returned to the caller.
void TFrmPresetKey::SaveKeyLayer(TPresetKey *k, int layer)
{
    QSqlError error;
    if (!layouts::data::SaveKeyLayer(m_dm.conn, m_fileNr, layerOf(k, layer), false, &error))
        ShowDbError(error);
}

// Works from the key's position alone, so it makes no difference whether the key was emptied
// before or after the call.
void TFrmPresetKey::DeleteKeyLayer(TPresetKey *k, int layer)
{
    QSqlError error;
    if (!layouts::data::DeleteKeyLayer(m_dm.conn, m_fileNr, k->Row(), k->Col(), layer, &error))
        ShowDbError(error);
}

void TFrmPresetKey::btnDownClick()
{
    SendPresetKeyFile(m_dm, this, m_fileNr, KeyBoardType);
}

// Builds the print sheet from the keys on screen, not from the database. With lineBreaks set,
// ComposeSheetText is asked to put value and description on separate lines.
void TFrmPresetKey::menuPrintClick(bool lineBreaks)
{
    // The sizes are rounded to whole millimetres, as FormShow does for the screen, so the sheet
    // keeps the same proportions.
    layouts::data::KeySheet sheet = layouts::data::LayoutKeySheet(
            PresetkeyLayerNum, std::round(m_geometry.keyWidth), std::round(m_geometry.keyHeight),
            std::round(m_geometry.hGap), std::round(m_geometry.vGap), m_rows, m_cols);
    for (int i = 1; i <= m_rows; ++i) {
        for (int j = 1; j <= m_cols; ++j) {
            const TPresetKey *k = key(i, j);
            const QString one = layouts::data::ComposeSheetText(lineBreaks, k->ShowType1(),
                                                                k->KeyValue1(), k->KeyDesc1(),
                                                                k->PrefixDesc1(), k->SuffixDesc1());
            const QString two = layouts::data::ComposeSheetText(lineBreaks, k->ShowType2(),
                                                                k->KeyValue2(), k->KeyDesc2(),
                                                                k->PrefixDesc2(), k->SuffixDesc2());
            // Every key is printed in the current default font size, even if the key itself was
            // given another one.
            layouts::data::SetSheetKeyTexts(sheet, i, j, one, two, m_dm.PresetKeyFontSize);
        }
    }
    layouts::ui::PreviewKeySheet(sheet, this);
}
