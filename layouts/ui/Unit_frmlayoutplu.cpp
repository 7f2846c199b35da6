/*
 * Lets a user arrange the PLU and subgroup keys of one layout file and send the result to scales.
 * FormShow fills the PLU list, builds one set of key widgets and selects the first group;
 * LoadGroupKeys then redraws those same widgets for whatever group, subgroup and page is current.
 * CurGroupNo, CurSubgroupNo and the two page numbers form the shared position that edits, drops
 * and tiling write to. An edit goes to the database first, and the keys are then updated or read
 * again. FileNr must be set before the dialog is shown, because the picture folder and the group
 * query depend on it.
 */
#include "layouts/ui/Unit_frmlayoutplu.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "layouts/data/KeyPictures.h"
#include "layouts/data/LayoutStore.h"
#include "layouts/ui/LayoutSend.h"
#include "layouts/ui/Unit_frmlayoutedit.h"
#include "layouts/ui/Unit_frmlayoutgroupmanage.h"
#include "layouts/ui/Unit_presetkey.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// The format name alone marks a PLU drag. The payload stays empty, and KeyDragDrop reads the row
// from the grid at the moment of the drop.
const QString TFrmLayoutPlu::PluMimeType = QStringLiteral("application/x-merchdesk-layout-plu");

namespace {

// Both bars are 18 pixels taller than a button, which leaves room to raise the current one: a
// normal group button ends at 12 + 32 = 44 of 50 pixels, the current one at 7 + 32 = 39.
constexpr int BarButtonHeight = 32;
constexpr int BarButtonWidth = 80;
constexpr int PageButtonWidth = 80;

const QString NoGroupText = QStringLiteral("请先设置并选择好准备布局的组!");

// Returns the id of the pressed button; callers go ahead on msg::IDYES and treat any other answer
// as a no.
int question(const QString &text)
{
    return msg::show(text, msg::Caption, msg::QuestionBox);
}

} // namespace

// Creates and wires the widgets but loads no data. FileNr is assigned after construction and the
// size of pnlMain is settled when the dialog is shown, so the lists and the keys wait for
// FormShow.
TFrmLayoutPlu::TFrmLayoutPlu(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmLayoutPlu"));
    setWindowTitle(QStringLiteral("智能秤商品布局"));
    // The flag lives in the shared TDM, so a stop requested earlier would otherwise still be set
    // when this dialog opens.
    m_dm.CancelFlag = false;
    form::fillWorkArea(this);

    // Left column: the PLU data file and its PLUs.
    auto *left = form::named(new QWidget(this), "pnlLeft");
    left->setFixedWidth(289);
    cboFileList = form::combo(left, "cboFileList");
    grid = form::named(new QTableView(left), "grid");
    RS_Plu = new grid::ListScreen(grid, m_dm.conn, this);
    RS_Plu->setColumns({ { QStringLiteral("plunr"), QStringLiteral("商品编号"), true },
                         { QStringLiteral("name1"), QStringLiteral("品名"), true },
                         { QStringLiteral("plutype"), QStringLiteral("商品类型"), true },
                         { QStringLiteral("unitprice1"), QStringLiteral("单价"), true } });
    // Several rows can be selected for tiling with Button8, while a drag carries just the current
    // row.
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnSelAll1 = form::button(left, "btnSelAll1", QStringLiteral("全部选中"));
    btnSelAll2 = form::button(left, "btnSelAll2", QStringLiteral("全部不选"));
    auto *selRow = new QHBoxLayout;
    selRow->addWidget(btnSelAll1);
    selRow->addWidget(btnSelAll2);
    grid::layOutListPage(left, { new QLabel(QStringLiteral("商品数据文件"), left), cboFileList },
                         RS_Plu, { selRow });
    left->layout()->setContentsMargins(0, 0, 0, 0);

    // Right side: commands, group bar, keys, pages.
    Button7 = form::button(this, "Button7", QStringLiteral("清空组内布局"));
    Button8 = form::button(this, "Button8", QStringLiteral("平铺选中商品"));
    btnOpenPicDir = form::button(this, "btnOpenPicDir", QStringLiteral("打开图片目录"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    Button11 = form::button(this, "Button11", QStringLiteral("关闭"));
    auto *top = new QHBoxLayout;
    for (QPushButton *b : { Button7, Button8, btnOpenPicDir, btnDown, Button11 })
        top->addWidget(b);
    top->addStretch();

    pnlGroup = form::named(new QWidget(this), "pnlGroup");
    pnlGroup->setFixedHeight(BarButtonHeight + 18);
    // The loop index is the button's place on the bar, not a group number. SelectGroup translates
    // it through m_groupNos, which changes with each load of the bar. Object names count from 1,
    // the index from 0.
    for (int i = 0; i < layouts::data::GroupButtons; ++i) {
        auto *b = form::button(pnlGroup, "", QString());
        b->setObjectName(QStringLiteral("btnGroup%1").arg(i + 1));
        b->setFlat(true);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, i] { SelectGroup(i); });
        groupButtons << b;
    }
    btnGroupPagePrior = form::button(pnlGroup, "btnGroupPagePrior", QStringLiteral("上一页"));
    btnGroupPageNext = form::button(pnlGroup, "btnGroupPageNext", QStringLiteral("下一页"));
    btnGroupManage = form::button(pnlGroup, "btnGroupManage", QStringLiteral("编辑组"));
    btnGroupPagePrior->hide();
    btnGroupPageNext->hide();
    // Installed after the paging and manage buttons exist, since a resize leads to placeGroupBar,
    // which positions all of them by hand.
    pnlGroup->installEventFilter(this);

    pnlMain = form::named(new QWidget(this), "pnlMain");
    pnlMain->setAutoFillBackground(true);
    QPalette white = pnlMain->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlMain->setPalette(white);

    auto *bottom = form::named(new QWidget(this), "pnlBottom");
    bottom->setFixedHeight(BarButtonHeight + 18);
    const QString pageNames[] = { QStringLiteral("第一页"), QStringLiteral("第二页"),
                                  QStringLiteral("第三页"), QStringLiteral("第四页"),
                                  QStringLiteral("第五页"), QStringLiteral("第六页") };
    // Pages count from 1, unlike group buttons, hence i + 1 in the click. The buttons have fixed
    // places: the third one (i = 2) starts at 10 + 2 * 90 = 190.
    for (int i = 0; i < layouts::data::PagesPerLevel; ++i) {
        auto *b = form::button(bottom, "", pageNames[i]);
        b->setObjectName(QStringLiteral("btnPage%1").arg(i + 1));
        b->setGeometry(10 + i * (PageButtonWidth + 10), 14, PageButtonWidth, BarButtonHeight);
        connect(b, &QPushButton::clicked, this, [this, i] { btnPageClick(i + 1); });
        pageButtons << b;
    }
    lblHint = form::label(bottom, "lblHint", QString());
    lblHint->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    // Starts to the right of six page buttons: 10 + 6 * 90 + 10 = 560.
    lblHint->setGeometry(10 + 6 * (PageButtonWidth + 10) + 10, 14, 400, BarButtonHeight);

    auto *right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(pnlGroup);
    right->addWidget(pnlMain, 1);
    right->addWidget(bottom);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(left);
    layout->addLayout(right, 1);

    // The send menu and the state panel of the picture upload.
    PM1 = form::named(new QMenu(this), "PM1");
    menuDownGroup =
            form::named(PM1->addAction(QStringLiteral("下发分组及布局信息")), "menuDownGroup");
    menuDownLayout =
            form::named(PM1->addAction(QStringLiteral("下发组内布局信息")), "menuDownLayout");
    menuDownLayout->setVisible(false);
    btnDownLayoutPic =
            form::named(PM1->addAction(QStringLiteral("下发商品图片")), "btnDownLayoutPic");
    N1 = form::named(PM1->addAction(QStringLiteral("清空秤内布局和分组")), "N1");
    connect(menuDownGroup, &QAction::triggered, this, &TFrmLayoutPlu::SendLayoutToScales);
    connect(menuDownLayout, &QAction::triggered, this, &TFrmLayoutPlu::SendLayoutKeysToScales);
    connect(btnDownLayoutPic, &QAction::triggered, this, &TFrmLayoutPlu::UploadLayoutPictures);
    connect(N1, &QAction::triggered, this, &TFrmLayoutPlu::ClearLayoutOnScales);

    // The panel belongs to no layout, so it floats over the other widgets at a fixed size and
    // stays hidden here; its widgets are handed to the upload in UploadLayoutPictures.
    pnlState = form::named(new QWidget(this), "pnlState");
    pnlState->setAutoFillBackground(true);
    pnlState->setFixedSize(520, 320);
    memLog = form::named(new QPlainTextEdit(pnlState), "memLog");
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CGauge1 = form::named(new QProgressBar(pnlState), "CGauge1");
    CGauge1->setStyleSheet(
            QStringLiteral("QProgressBar { color: red; font-weight: bold; text-align: center }"
                           " QProgressBar::chunk { background: blue }"));
    lblAccount = form::label(pnlState, "lblAccount", QString());
    btnExit = form::button(pnlState, "btnExit", QStringLiteral("终止"));
    auto *stateLayout = new QVBoxLayout(pnlState);
    stateLayout->addWidget(memLog, 1);
    stateLayout->addWidget(CGauge1);
    stateLayout->addWidget(new QLabel(QStringLiteral("秤上FTP端口为2121，开启PASV"), pnlState));
    stateLayout->addWidget(lblAccount);
    stateLayout->addWidget(new QLabel(QStringLiteral("注意默认目录和防火墙设置！"), pnlState));
    stateLayout->addWidget(btnExit, 0, Qt::AlignRight);
    pnlState->hide();
    // The button only raises the shared flag. It does not hide the panel or interrupt anything by
    // itself.
    connect(btnExit, &QPushButton::clicked, this, [this] { m_dm.CancelFlag = true; });

    // The filter sits on the viewport because a table view receives its mouse presses there, not
    // on the view itself.
    grid->viewport()->installEventFilter(this);
    connect(cboFileList, &QComboBox::currentTextChanged, this, &TFrmLayoutPlu::cboFileListChange);
    connect(btnSelAll1, &QPushButton::clicked, grid, &QTableView::selectAll);
    connect(btnSelAll2, &QPushButton::clicked, grid, &QTableView::clearSelection);
    connect(btnGroupPagePrior, &QPushButton::clicked, this,
            [this] { LoadGroupBar(GroupBarPage - 1); });
    connect(btnGroupPageNext, &QPushButton::clicked, this,
            [this] { LoadGroupBar(GroupBarPage + 1); });
    connect(btnGroupManage, &QPushButton::clicked, this, &TFrmLayoutPlu::btnGroupManageClick);
    connect(Button7, &QPushButton::clicked, this, &TFrmLayoutPlu::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TFrmLayoutPlu::btnSortKeyClick);
    connect(btnOpenPicDir, &QPushButton::clicked, this, &TFrmLayoutPlu::btnOpenPicDirClick);
    connect(btnDown, &QPushButton::clicked, this, &TFrmLayoutPlu::btnDownClick);
    connect(Button11, &QPushButton::clicked, this, &QDialog::close);
}

TFrmLayoutPlu::~TFrmLayoutPlu() = default;

// Text that is not a number gives 0, so queries made with the result then look for file 0.
qint64 TFrmLayoutPlu::fileNr() const
{
    return FileNr.toLongLong();
}

// Returns the picture folder with a trailing slash, or an empty string when FileNr is not purely
// digits. For "12" the result is AppPath + "12/PLUPics/". AppPath is joined without a separator,
// so it has to end with one.
QString TFrmLayoutPlu::picFolderOf() const
{
    // The file number names a folder: only digits may reach the path.
    bool numeric = !FileNr.isEmpty();
    // The explicit range admits ASCII digits alone. QChar::isDigit would also accept digits of
    // other scripts, and a sign, dot or slash makes the result empty.
    for (QChar c : FileNr)
        numeric = numeric && c.unicode() >= u'0' && c.unicode() <= u'9';
    return numeric ? m_dm.AppPath + FileNr + QStringLiteral("/PLUPics/") : QString();
}

// A dialog gets a show event each time it reappears. The m_shown check keeps a second one from
// adding another set of keys and resetting the current group.
void TFrmLayoutPlu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

// First-time setup, in a fixed order: picture folder, PLU file list, key widgets, group bar, first
// group. Keys must exist before a group is selected, because LoadGroupKeys draws into m_keys and
// would otherwise show nothing.
void TFrmLayoutPlu::FormShow()
{
    m_shown = true;
    PicFolder = picFolderOf();
    if (!PicFolder.isEmpty()) {
        QDir().mkpath(m_dm.AppPath + FileNr);
        QDir().mkpath(PicFolder);
    }
    // The folder is tested after creation rather than trusting mkpath's result. Leaving here keeps
    // m_keys empty and CurGroupNo at 0, so commands that start with needsGroup answer with its
    // message.
    if (PicFolder.isEmpty() || !QFileInfo(PicFolder).isDir()) {
        msg::show(QStringLiteral("图片目录创建失败，请在检查后重试！"), msg::Caption, msg::InfoBox);
        return;
    }
    m_folderOk = true;
    {
        // Adding the first item to an empty combo box makes it current and emits
        // currentTextChanged. Signals are blocked while filling, and the handler is called once
        // below when the list is complete.
        const QSignalBlocker quiet(cboFileList);
        cboFileList->clear();
        QSqlQuery q(m_dm.conn);
        if (q.exec(QStringLiteral("select filenr, filedesc from plulist order by filenr")))
            while (q.next())
                cboFileList->addItem(q.value(0).toString() + u' ' + q.value(1).toString());
    }
    if (cboFileList->count() > 0) {
        const QSignalBlocker quiet(cboFileList);
        cboFileList->setCurrentIndex(0);
    }
    // Called directly because the signals were blocked. No keys exist yet, so this loads the PLU
    // grid without touching a layout page.
    cboFileListChange();
    // Forces the pending layout to be applied now; without it pnlMain could still report its size
    // from before the show, and the keys would be sized from that.
    if (QLayout *l = layout())
        l->activate();
    const QSize area = pnlMain->size();
    // Six columns need seven gaps of 10 and four rows need five, hence 70 and 50. An area of 1000
    // by 650 gives keys of 930 / 6 = 155 by 600 / 4 = 150 pixels. The keys keep this size
    // afterwards.
    BuildKeyPanels((area.width() - 70) / 6, (area.height() - 50) / 4, 10, 10);
    if (LoadGroupBar(1))
        SelectGroup(0);
}

// Creates the widgets for one page, once. Changing page, group or subgroup reuses them with new
// values, so the index in m_keys is a place on the screen and not a stored position. pnlMain owns
// the widgets; the vector just points to them.
void TFrmLayoutPlu::BuildKeyPanels(int keyWidth, int keyHeight, int hGap, int vGap)
{
    for (int k = 0; k < layouts::data::KeysPerPage; ++k) {
        auto *key = new TPresetKey(pnlMain);
        key->setObjectName(QStringLiteral("key%1").arg(k + 1));
        key->SaveFPresetKeyLayerNum(1);
        key->SaveFFontSize(20);
        key->SaveFShowType1(2);
        key->SaveFKeyType1(1);
        // KeyValue2 carries the key's position within its level. This start value fits page 1, and
        // LoadGroupKeys replaces it for the page being shown.
        key->SaveFKeyValue2(QString::number(k + 1));
        // Keys run down a column before moving right: k = 5 lies in column 5 / 4 = 1 and row 5 % 4
        // = 1, the second key of the second column.
        key->setGeometry(hGap + (keyWidth + hGap) * (k / 4), vGap + (keyHeight + vGap) * (k % 4),
                         keyWidth, keyHeight);
        connect(key, &TPresetKey::keyClicked, this,
                [this](TPresetKey *target, int, Qt::KeyboardModifiers) { SelectKey(target); });
        connect(key, &TPresetKey::keyDoubleClicked, this,
                [this](TPresetKey *target, int) { EditKey(target); });
        connect(key, &TPresetKey::keyDragOver, this, [this](TPresetKey *, int, QDragMoveEvent *e) {
            if (KeyDragOver(e->mimeData()))
                e->acceptProposedAction();
            else
                e->ignore();
        });
        // The format is checked again on the drop, and the action is accepted before the database
        // write, so a failed write is reported by message and not as a refused drop.
        connect(key, &TPresetKey::keyDropped, this, [this](TPresetKey *target, int, QDropEvent *e) {
            if (!KeyDragOver(e->mimeData()))
                return;
            e->acceptProposedAction();
            KeyDragDrop(e->mimeData(), target);
        });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        key->show();
        m_keys.push_back(key);
    }
}

// Switches the PLU source, which affects the grid, the name lookup and the drops, but not the
// layout file being edited.
void TFrmLayoutPlu::cboFileListChange()
{
    // Entries read "number description", and the cut relies on file numbers of 14 digits:
    // "12345678901234 fruit" gives "12345678901234".
    PluFileNr = cboFileList->currentText().left(14).trimmed();
    // Closed before the empty check, so that no rows of the previous file remain when nothing is
    // chosen.
    RS_Plu->close();
    if (PluFileNr.isEmpty())
        return;
    RS_Plu->setQuery(QStringLiteral("select plunr, name1, plutype, unitprice1, id, filenr"
                                    " from pluinfo where filenr = :file"),
                     { { QStringLiteral(":file"), PluFileNr.toLongLong() } },
                     QStringLiteral("filenr, plunr"));
    RS_Plu->reload();
    // Keys stored without a name take it from the chosen PLU file, so the visible page has to be
    // drawn again.
    if (!m_keys.empty() && CurGroupNo > 0)
        reloadPage();
}

// Finds a name in the currently chosen PLU file. Where a number occurs twice, the row with the
// lowest id decides; no file, no match or a failed query all give the text for unknown.
QString TFrmLayoutPlu::LookupPluName(int pluNr) const
{
    bool ok = false;
    const qint64 file = PluFileNr.toLongLong(&ok);
    if (ok) {
        QSqlQuery q(m_dm.conn);
        q.prepare(QStringLiteral("select name1 from pluinfo where filenr = ? and plunr = ?"
                                 " order by id limit 1"));
        q.addBindValue(file);
        q.addBindValue(pluNr);
        if (q.exec() && q.next())
            return q.value(0).toString();
    }
    return QStringLiteral("未知");
}

// Gives 0 for a hidden button, for an index outside the bar and before the first load; SelectGroup
// ignores that value.
int TFrmLayoutPlu::groupButtonNo(int button) const
{
    return button >= 0 && button < m_groupNos.size() ? m_groupNos[button] : 0;
}

// Reads the groups in use and shows the slice PageGroupBar picks for the page. Returns false when
// there is nothing to show, which also covers a failed query, since the list is then empty. It
// does not select a group; callers follow a true result with SelectGroup(0) if they want one.
bool TFrmLayoutPlu::LoadGroupBar(int page)
{
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select groupno, groupname from layout_group where filenr = ? and"
                             " useflag = 1 order by position, id"));
    q.addBindValue(fileNr());
    QList<QPair<int, QString>> groups;
    if (q.exec())
        while (q.next())
            groups.append({ q.value(0).toInt(), q.value(1).toString() });
    else
        ShowDbError(q.lastError());
    const layouts::data::GroupBar bar = layouts::data::PageGroupBar(int(groups.size()), page);
    m_groupNos.clear();
    for (int i = 0; i < layouts::data::GroupButtons; ++i) {
        QPushButton *b = groupButtons[i];
        if (i < bar.shown) {
            const auto &g = groups[bar.first + i];
            b->setText(g.second);
            m_groupNos << g.first;
            b->show();
        } else {
            // Hidden buttons get a 0 as well, so that an index into m_groupNos stays equal to the
            // button index.
            m_groupNos << 0;
            b->hide();
        }
    }
    btnGroupPagePrior->setVisible(bar.paging);
    btnGroupPageNext->setVisible(bar.paging);
    // Keeps the page PageGroupBar returned, not the requested one, because the paging buttons ask
    // for one less or one more without checking the range.
    GroupBarPage = bar.page;
    if (bar.page == 0)
        CurGroupNo = 0;
    // Runs after m_groupNos is rebuilt, as the raised button is found by its group number. After
    // paging, no button is raised if the current group is on another page.
    placeGroupBar();
    return bar.page > 0;
}

// Places the bar from the right edge inwards and shares the rest among six buttons. With a width
// of 1000 the manage, next and prior buttons start at 910, 820 and 730, and bw = (730 - 70) / 6 =
// 110; the sixth group button then ends at 720.
void TFrmLayoutPlu::placeGroupBar()
{
    const int w = pnlGroup->width();
    btnGroupManage->setGeometry(w - 10 - BarButtonWidth, 12, BarButtonWidth, BarButtonHeight);
    btnGroupPageNext->setGeometry(btnGroupManage->x() - 10 - BarButtonWidth, 12, BarButtonWidth,
                                  BarButtonHeight);
    btnGroupPagePrior->setGeometry(btnGroupPageNext->x() - 10 - BarButtonWidth, 12, BarButtonWidth,
                                   BarButtonHeight);
    // The lower limit keeps the width positive when the panel is narrower than the fixed buttons
    // need.
    const int bw = std::max(1, (btnGroupPagePrior->x() - 70) / 6);
    for (int i = 0; i < groupButtons.size(); ++i) {
        const bool current = CurGroupNo > 0 && groupButtonNo(i) == CurGroupNo;
        groupButtons[i]->setGeometry(10 + i * (bw + 10), current ? 7 : 12, bw, BarButtonHeight);
    }
}

// Raises the current page's button by 5 pixels and returns the others to their line. Only y
// changes; x was fixed at construction.
void TFrmLayoutPlu::placePageButtons(int page)
{
    for (int i = 0; i < pageButtons.size(); ++i)
        pageButtons[i]->move(pageButtons[i]->x(), i + 1 == page ? 9 : 14);
}

bool TFrmLayoutPlu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlGroup && event->type() == QEvent::Resize)
        placeGroupBar();
    // A press on the PLU grid starts the drag of its current row at once, after the grid took
    // the press.
    if (watched == grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The press is sent on to the grid so that the clicked row becomes current before the drag
        // begins. The filter is taken off meanwhile, or the resent event would come straight back
        // here and recurse.
        grid->viewport()->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        grid->viewport()->installEventFilter(this);
        auto *mime = new QMimeData;
        mime->setData(PluMimeType, QByteArray());
        TPresetKey::RunDrag(grid, mime);
        // The grid has already handled the press, so it must not be delivered a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Guard for commands that work on the current group: true means that none is selected, that the
// user has been told, and that the caller has to stop.
bool TFrmLayoutPlu::needsGroup() const
{
    if (CurGroupNo > 0)
        return false;
    msg::show(NoGroupText, msg::Caption, msg::InfoBox);
    return true;
}

// Enters a group at its top level and first page, leaving any subgroup. CurGroupNo is set before
// placeGroupBar because that method raises the button of the current group.
void TFrmLayoutPlu::SelectGroup(int button)
{
    const int group = groupButtonNo(button);
    if (group <= 0)
        return;
    CurSubgroupNo = 0;
    CurGroupNo = group;
    placeGroupBar();
    LoadGroupKeys(group, 0, 1);
}

// An empty place is a key of the PLU type without a value. EditKey reads that value as number 0
// and therefore looks for no picture.
void TFrmLayoutPlu::showEmpty(TPresetKey *k)
{
    k->SaveFKeyType1(1);
    k->SaveFKeyValue1(QString());
    k->SaveFKeyDesc1(QString());
}

// Makes the given level and page current and draws it. A subgroup of 0 means the group's own keys.
// Values outside the page range are clamped, so page 0 becomes 1, and the call does nothing for a
// group below 1.
void TFrmLayoutPlu::LoadGroupKeys(int group, int subgroup, int page)
{
    if (group < 1)
        return;
    // For a subgroup the hint is left alone, since EditKey writes it with the subgroup's name when
    // entering.
    if (subgroup < 1)
        lblHint->setText(QStringLiteral("组编辑状态"));
    const int p = std::clamp(page, 1, layouts::data::PagesPerLevel);
    CurGroupNo = group;
    CurSubgroupNo = std::max(subgroup, 0);
    (CurSubgroupNo > 0 ? SubgroupPage : GroupPage) = p;
    placePageButtons(p);
    QSqlError error;
    const auto rows =
            layouts::data::LoadLevelKeys(m_dm.conn, { fileNr(), group, CurSubgroupNo }, &error);
    // After a failed read the loop still runs and draws all keys empty, so no key of the previous
    // level stays on screen.
    if (!rows)
        ShowDbError(error);
    for (int k = 0; k < int(m_keys.size()); ++k) {
        TPresetKey *key = m_keys[size_t(k)];
        // The selection belongs to the page that was shown before. If it were kept, tiling would
        // start from a key chosen on another page.
        key->SaveFSelFlag(false);
        const int position = layouts::data::KeyPosition(p, k);
        key->SaveFKeyValue2(QString::number(position));
        // A place without a row is drawn empty; if two rows share a position, the first one in the
        // list is used.
        const layouts::data::KeyRow *row = nullptr;
        if (rows)
            for (const layouts::data::KeyRow &r : *rows)
                if (r.position == position) {
                    row = &r;
                    break;
                }
        if (!row) {
            showEmpty(key);
        } else if (row->recType == layouts::data::RecPlu) {
            key->SaveFKeyType1(1);
            key->SaveFKeyValue1(QString::number(row->pluNr));
            // A stored name has priority; a blank one is looked up for display and is not written
            // back.
            key->SaveFKeyDesc1(row->name.trimmed().isEmpty() ? LookupPluName(row->pluNr)
                                                             : row->name);
        } else {
            key->SaveFKeyType1(2);
            key->SaveFKeyValue1(QString::number(row->subgroupNo));
            key->SaveFKeyDesc1(row->name);
        }
    }
}

void TFrmLayoutPlu::reloadPage()
{
    // Picks the remembered page of the level in use, so a redraw after an edit stays where the
    // user was.
    LoadGroupKeys(CurGroupNo, CurSubgroupNo, CurSubgroupNo > 0 ? SubgroupPage : GroupPage);
}

// Marks one key and clears the rest. btnSortKeyClick uses the marked key as its starting place.
void TFrmLayoutPlu::SelectKey(TPresetKey *target)
{
    if (needsGroup())
        return;
    for (TPresetKey *k : m_keys)
        k->SaveFSelFlag(k == target);
}

bool TFrmLayoutPlu::KeyDragOver(const QMimeData *mime) const
{
    return mime && mime->hasFormat(PluMimeType);
}

// Stores the grid's current PLU at the target's position. The key is repainted after the save
// succeeds, so a failed write leaves the old contents visible.
void TFrmLayoutPlu::KeyDragDrop(const QMimeData *mime, TPresetKey *target)
{
    if (!KeyDragOver(mime) || !target || needsGroup())
        return;
    if (!RS_Plu->isOpen() || !RS_Plu->currentKey().isValid())
        return;
    const int plu = RS_Plu->currentValue(QStringLiteral("plunr")).toInt();
    const QString name = RS_Plu->currentValue(QStringLiteral("name1")).toString();
    QSqlError error;
    if (!layouts::data::SaveLayoutKey(m_dm.conn, { fileNr(), CurGroupNo, CurSubgroupNo },
                                      CurSubgroupNo, name, plu, layouts::data::RecPlu,
                                      target->KeyValue2().toInt(), &error))
        return ShowDbError(error);
    target->SaveFKeyType1(1);
    target->SaveFKeyValue1(QString::number(plu));
    target->SaveFKeyDesc1(name);
    target->SaveFPrefixDesc1(QString());
    target->SaveFSuffixDesc1(QString());
}

// A double click on a subgroup key offers to open the subgroup; answering no goes on to edit the
// key itself. Other keys go straight to the edit dialog, whose EditAction then decides what is
// stored.
void TFrmLayoutPlu::EditKey(TPresetKey *target)
{
    if (!target || needsGroup())
        return;
    const layouts::data::Level level{ fileNr(), CurGroupNo, CurSubgroupNo };
    const int subgroup = target->KeyValue1().toInt();
    if (target->KeyType1() == layouts::data::RecSubgroup && subgroup > 0
        && question(QStringLiteral("是否编辑子组布局？")) == msg::IDYES) {
        CurSubgroupNo = subgroup;
        lblHint->setText(QStringLiteral("子组【") + target->KeyDesc1()
                         + QStringLiteral("】编辑状态"));
        LoadGroupKeys(CurGroupNo, subgroup, 1);
        return;
    }
    // Records what the key held before the dialog, since saving needs both the old and the new
    // contents. Any type other than a subgroup counts as a PLU.
    const layouts::data::KeyBefore before{ target->KeyType1() == layouts::data::RecSubgroup
                                                   ? layouts::data::RecSubgroup
                                                   : layouts::data::RecPlu,
                                           target->KeyValue1().toInt() };
    const int position = target->KeyValue2().toInt();
    TFrmLayoutEdit dialog(m_dm, this);
    dialog.PluFileNr = PluFileNr;
    dialog.EditLayoutFileNr = FileNr;
    dialog.EditGroupNo = CurGroupNo;
    dialog.EditSubgroupNo = CurSubgroupNo;
    dialog.EditPosition = position;
    dialog.EditKeyType = target->KeyType1();
    dialog.EditKeyValue = target->KeyValue1();
    dialog.EditKeyName = target->KeyDesc1();
    // Subgroup pictures are named from group and subgroup number, PLU pictures from the PLU number
    // alone. An empty key has number 0 and keeps an empty base, which skips the search.
    QString base;
    if (before.recType == layouts::data::RecSubgroup)
        base = layouts::data::SubgroupPictureName(CurGroupNo, before.number);
    else if (before.number > 0)
        base = layouts::data::PluPictureName(before.number);
    if (!base.isEmpty()) {
        const QString picture = layouts::data::FindKeyPicture(PicFolder, base);
        if (!picture.isEmpty())
            dialog.SetPicture(picture);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    QSqlError error;
    bool ok = true;
    std::vector<layouts::data::KeyRow> removed;
    switch (dialog.EditAction) {
    case TFrmLayoutEdit::Save: {
        const QString source = dialog.edtPicFileName->text();
        const layouts::data::KeyAfter after{ dialog.EditKeyType == layouts::data::RecSubgroup
                                                     ? layouts::data::RecSubgroup
                                                     : layouts::data::RecPlu,
                                             dialog.EditKeyValue.toInt(), dialog.EditKeyName };
        // A source path is passed on only if it names an existing file; otherwise the store
        // receives an empty string.
        ok = layouts::data::SaveEditedKey(m_dm.conn, level, position, before, after,
                                          QFileInfo(source).isFile() ? source : QString(),
                                          PicFolder, &error);
        if (ok) {
            target->SaveFKeyType1(after.recType);
            target->SaveFKeyValue1(dialog.EditKeyValue);
            target->SaveFKeyDesc1(dialog.EditKeyName);
        }
        break;
    }
    case TFrmLayoutEdit::Empty:
        ok = layouts::data::EmptyPlace(m_dm.conn, level, position, &removed, &error);
        if (ok) {
            ok = layouts::data::DeleteRowPictures(m_dm.conn, level.fileNr, PicFolder, removed,
                                                  &error);
            // The place is already empty in the database here, so the key is cleared even if
            // deleting its pictures failed; that error is still reported below.
            showEmpty(target);
        }
        break;
    case TFrmLayoutEdit::Insert:
        ok = layouts::data::InsertPlace(m_dm.conn, level, position, nullptr, &error);
        // Read again in full instead of changing one key, whether or not the call succeeded, so
        // the page shows what is stored.
        reloadPage();
        break;
    case TFrmLayoutEdit::Delete:
        // DeletePlace fills the removed rows and DeleteRowPictures works from them. The && keeps
        // the pictures untouched when the rows could not be deleted.
        ok = layouts::data::DeletePlace(m_dm.conn, level, position, &removed, &error)
                && layouts::data::DeleteRowPictures(m_dm.conn, level.fileNr, PicFolder, removed,
                                                    &error);
        reloadPage();
        break;
    default:
        break;
    }
    if (!ok)
        ShowDbError(error);
}

// Lays the selected PLUs on consecutive places from the marked key, or from the first key of the
// page when none is marked.
void TFrmLayoutPlu::btnSortKeyClick()
{
    if (needsGroup())
        return;
    const QList<int> rows = RS_Plu->isOpen() ? RS_Plu->selectedRows() : QList<int>();
    if (rows.isEmpty()) {
        msg::show(QStringLiteral("请先选择需要平铺的商品!"), msg::Caption, msg::InfoBox);
        return;
    }
    int first = 0;
    for (int k = 0; k < int(m_keys.size()); ++k)
        if (m_keys[size_t(k)]->SelFlag()) {
            first = k;
            break;
        }
    // With 24 keys on a page, a start at first = 20 leaves 24 - 20 = 4 places there.
    const int page = CurSubgroupNo > 0 ? SubgroupPage : GroupPage;
    const int n = int(rows.size());
    // Stays false unless the user agrees, so later pages are not used without a yes.
    bool spill = false;
    if (layouts::data::TilingAsks(n, first, page))
        spill = question(QStringLiteral("当前选中的商品数量超出当前页剩余空间，是否自动排入后续"
                                        "页面？"))
                == msg::IDYES;
    const layouts::data::TilingPlan plan = layouts::data::PlanTiling(n, first, page, spill);
    std::vector<layouts::data::PluItem> plus;
    grid::ListModel *model = RS_Plu->model();
    for (int r : rows)
        plus.push_back({ model->fieldValue(r, QStringLiteral("plunr")).toInt(),
                         model->fieldValue(r, QStringLiteral("name1")).toString() });
    QSqlError error;
    if (!layouts::data::TilePlus(m_dm.conn, { fileNr(), CurGroupNo, CurSubgroupNo }, plan, plus,
                                 &error))
        ShowDbError(error);
    // Shows the page the user was on, even when tiling went on to later pages. The redraw also
    // clears the marked key, so the next tiling starts at the top unless a key is marked again.
    reloadPage();
}

// Clears the current level alone: inside a subgroup its keys, otherwise the group's own. The first
// page is shown afterwards, read from the database, so a failed clear shows the keys still stored.
void TFrmLayoutPlu::Button7Click()
{
    if (needsGroup())
        return;
    const QString text = CurSubgroupNo > 0 ? QStringLiteral("是否清空当前子组内布局？")
                                           : QStringLiteral("是否清空当前组内布局？");
    if (question(text) != msg::IDYES)
        return;
    QSqlError error;
    if (!layouts::data::ClearLevel(m_dm.conn, { fileNr(), CurGroupNo, CurSubgroupNo }, &error))
        ShowDbError(error);
    LoadGroupKeys(CurGroupNo, CurSubgroupNo, 1);
}

void TFrmLayoutPlu::btnPageClick(int page)
{
    if (needsGroup())
        return;
    LoadGroupKeys(CurGroupNo, CurSubgroupNo, page);
}

void TFrmLayoutPlu::btnGroupManageClick()
{
    {
        // The block destroys the dialog before the bar is read again.
        TFrmLayoutGroupManage dialog(m_dm, this);
        dialog.FileNr = FileNr;
        dialog.exec();
    }
    // The subgroup or group that was open may no longer exist after managing, so the editor starts
    // over at the first group.
    CurSubgroupNo = 0;
    if (LoadGroupBar(1)) {
        SelectGroup(0);
        return;
    }
    CurGroupNo = 0;
    // With no group left LoadGroupKeys is not called, so the keys of the last group have to be
    // cleared here.
    for (TPresetKey *k : m_keys) {
        showEmpty(k);
        k->SaveFSelFlag(false);
    }
}

// The menu needs a selected group to open, although its sending commands pass the file number and
// not the group.
void TFrmLayoutPlu::btnDownClick()
{
    if (needsGroup())
        return;
    listcmd::popupBelow(PM1, btnDown);
}

int TFrmLayoutPlu::OpenExplorerAt(const QString &folder)
{
    const QString path = folder.trimmed();
    // The check comes first because openUrl would hand any existing file to its default program,
    // not just open folders.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return 0;
    // The desktop's own opener starts the file manager without a shell in between.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())) ? 1
                                                                                              : 0;
}

void TFrmLayoutPlu::btnOpenPicDirClick()
{
    // Tried again in case the folder was not set yet; a file number that is not all digits still
    // gives an empty path, and OpenExplorerAt then opens nothing.
    if (PicFolder.isEmpty())
        PicFolder = picFolderOf();
    OpenExplorerAt(PicFolder);
}

// The last argument separates the two send commands: true is used by the entry for groups and
// layout, false by the one for the layout within groups.
void TFrmLayoutPlu::SendLayoutToScales()
{
    layouts::ui::SendLayout(m_dm, this, fileNr(), true);
}

void TFrmLayoutPlu::SendLayoutKeysToScales()
{
    layouts::ui::SendLayout(m_dm, this, fileNr(), false);
}

void TFrmLayoutPlu::ClearLayoutOnScales()
{
    layouts::ui::ClearLayout(m_dm, this);
}

// Lends the state panel's widgets to the upload for its log, progress and account text; they
// remain owned by this dialog.
void TFrmLayoutPlu::UploadLayoutPictures()
{
    if (PicFolder.isEmpty())
        PicFolder = picFolderOf();
    layouts::ui::UploadPanel panel{ pnlState, memLog, CGauge1, lblAccount };
    layouts::ui::UploadPictures(m_dm, this, PicFolder, panel);
}
