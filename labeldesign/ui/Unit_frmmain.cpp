/*
 * Runs the designer's main window: a label is created or opened, edited on a drawing surface and
 * filed in a library of groups shown as a tree. One label object is refilled in place on opening,
 * creating and undoing, so LockDesigner drops the references into it first and ReloadPages picks
 * the current page again afterwards. Edits are reported to SetModified, which takes an undo
 * snapshot and refreshes the commands. CloseCurrentLabel asks about unsaved changes before tree
 * commands replace or remove the label, and changes to the tree are written to Labels.lst.
 */
#include "labeldesign/ui/Unit_frmmain.h"

#include "core/base/SafeSave.h"
#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/model/LabelFile.h"
#include "labeldesign/ui/ObjectInspector.h"
#include "labeldesign/ui/Unit_frminputname.h"
#include "labeldesign/ui/Unit_frmlabelattribute.h"
#include "labeldesign/ui/Unit_frmretrievelabel.h"
#include "labeldesign/ui/Unit_frmtrans.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

namespace labeldesign::ui {

using namespace model;

namespace {

// Each tree node keeps the number of its icon as data beside the picture itself.
constexpr int kIconRole = Qt::UserRole + 1;
// The values index the pixmap table in setNodeIcon, so both have to stay in the same order.
enum NodeIcon { GroupCollapsed = 0, GroupExpanded = 1, LabelIcon = 2, OpenLabelIcon = 3 };

const QStringList kHelpLines = {
    QStringLiteral("说明"),
    QStringLiteral("1，新建标签(指定标签号及尺寸方向"),
    QStringLiteral("),也可从秤内回收标签格式,双击打开"),
    QStringLiteral("进入编辑状态,双击编辑区空白的地"),
    QStringLiteral("方即可修改标签号及尺寸方向。"),
    QString(),
    QStringLiteral("2，在条码元素的属性框中可修改条"),
    QStringLiteral("码格式号，此处条码格式号与下发的"),
    QStringLiteral("条码格式的号必须一致。"),
    QString(),
    QStringLiteral("3，标签格式下发后，还需在通用标"),
    QStringLiteral("签中，将服务/预包装模式下的计数"),
    QStringLiteral("计重商品默认的标签号设置成与下发"),
    QStringLiteral("的标签号相一致。"),
};

// Unit texts of the status bar.
const QStringList kUnitTexts = { QStringLiteral("Millimeters"), QStringLiteral("Centimeters"),
                                 QStringLiteral("Inches"), QStringLiteral("Pixels"),
                                 QStringLiteral("Characters") };

// Converts at 96 pixels per inch and rounds to the nearest pixel: 56 mm gives 211.65, so 212.
int pixelsOf(double mm)
{
    return static_cast<int>(std::lround(mm * 96.0 / 25.4));
}

// A label without a file reads as Untitled, both in the caption and in the save question.
QString filePart(const QString &path)
{
    return path.isEmpty() ? TFrmMain::Untitled : QFileInfo(path).fileName();
}

// Declared ahead because SetModified needs it before the place where it is defined.
int pageIndexOf(const TKorvaneLabel &label, const TKorvaneLabelPage *page);

} // namespace

TFrmMain::TFrmMain(TDM &dm, TKorvaneLabel &label, const QString &settingsPath, QWidget *parent)
    : QMainWindow(parent),
      TfrxDesignerState(label),
      m_dm(dm),
      m_settingsPath(settingsPath.isEmpty() ? DesignerSettings::defaultPath() : settingsPath)
{
    setObjectName(QStringLiteral("FrmMain"));
    m_dm.FillLineHeights();
    TKorvanePictureView::setSampleFolder(m_dm.AppPath);
    // The inspector gets a function instead of a number, so it reads the unit in force at the
    // moment it asks.
    ObjectInspector = new TfrxObjectInspector(
            *this, [this] { return m_units; }, this);
    buildWindow();
    // The settings are applied only after buildWindow, since they act on the rulers, the surface
    // and the grid button it creates.
    m_settings = DesignerSettings::read(m_settingsPath);
    applySettings();
    DesignedLabel.Clear();
    UpdateCaption();
    loadLibraryTree();
    // The window starts at 250 %, whatever zoom applySettings has just set.
    SetScale(2.5);
    // No label is open yet; btnNewLabelClick and ReloadLabel bring the surface back.
    m_workspace->HideSurface();
}

TFrmMain::~TFrmMain()
{
    m_settings.Scale = m_scale;
    m_settings.Units = m_savedUnits;
    m_settings.Maximized = isMaximized();
    // The bounds of a maximized window are not stored, so the last normal size and position stay
    // in the settings for later.
    if (!isMaximized())
        m_settings.Bounds = geometry();
    m_settings.write(m_settingsPath);
}

// --- window ---------------------------------------------------------------------------------

QToolButton *TFrmMain::toolButton(QWidget *parent, const char *name, const QString &caption,
                                  void (TFrmMain::*handler)())
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Buttons whose action needs an argument pass nullptr here and are connected separately with a
    // lambda.
    if (handler)
        connect(b, &QToolButton::clicked, this, handler);
    // The parent must already have a layout; the group boxes get theirs in buildWindow before the
    // first button is added.
    parent->layout()->addWidget(b);
    return b;
}

// Builds the window from top to bottom: button panels, tree and surface, status bar, actions,
// popup menu and timers. Widgets are created before the connections that use them, and FormResize
// comes last because it places the two button panels.
void TFrmMain::buildWindow()
{
    resize(1180, 624);
    auto *central = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // pnlTop has no layout of its own: FormResize sets the geometry of pnlA and pnlB by hand.
    pnlTop = new QWidget(central);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlA = new QWidget(pnlTop);
    pnlA->setObjectName(QStringLiteral("pnlA"));
    pnlB = new QWidget(pnlTop);
    pnlB->setObjectName(QStringLiteral("pnlB"));
    // The layout has to exist before group is called for this panel, as group adds its box to the
    // panel's layout.
    auto *rowA = new QHBoxLayout(pnlA);
    rowA->setContentsMargins(2, 2, 2, 2);
    auto group = [this](QWidget *panel, const QString &title) {
        auto *box = new QGroupBox(title, panel);
        box->setLayout(new QHBoxLayout);
        box->layout()->setContentsMargins(2, 2, 2, 2);
        panel->layout()->addWidget(box);
        return box;
    };
    QGroupBox *gLabel = group(pnlA, QStringLiteral("标签"));
    toolButton(gLabel, "btnFolder", QStringLiteral("新建组"), &TFrmMain::btnFolderClick);
    toolButton(gLabel, "btnNewLabel", QStringLiteral("新建"), &TFrmMain::btnNewLabelClick);
    // Connected further down, because LoadLabel takes a file name and an empty one makes it ask.
    toolButton(gLabel, "btnOpenFile", QStringLiteral("打开"), nullptr);
    toolButton(gLabel, "btnSave", QStringLiteral("保存"), &TFrmMain::btnSaveClick);
    QGroupBox *gFiles = group(pnlA, QStringLiteral("导入/导出"));
    toolButton(gFiles, "btnImport", QStringLiteral("导入"), &TFrmMain::btnImportClick);
    toolButton(gFiles, "btnExport", QStringLiteral("导出"), &TFrmMain::menuExportClick);
    QGroupBox *gTrans = group(pnlA, QStringLiteral("传输"));
    btnTransmit =
            toolButton(gTrans, "btnTransmit", QStringLiteral("下发"), &TFrmMain::btnTransmitClick);
    // Stays off until tvLabelChange sees a label or a group that contains labels.
    btnTransmit->setEnabled(false);
    toolButton(gTrans, "btnRetrieve", QStringLiteral("回收"), &TFrmMain::btnRetrieveClick);
    QGroupBox *gTools = group(pnlA, QStringLiteral("工具"));
    ObjectSelectB = toolButton(gTools, "ObjectSelectB", QStringLiteral("选择"),
                               &TFrmMain::ObjectSelectBClick);
    HandToolB =
            toolButton(gTools, "HandToolB", QStringLiteral("平移"), &TFrmMain::ObjectSelectBClick);
    ObjectSelectB->setCheckable(true);
    HandToolB->setCheckable(true);
    // Both buttons sit in the same group box, so checking one releases the other.
    ObjectSelectB->setAutoExclusive(true);
    HandToolB->setAutoExclusive(true);
    ObjectSelectB->setChecked(true);
    // 150, 200 and 250 become zoom factors 1.5, 2.0 and 2.5. The focus then returns to the surface
    // area so that it does not stay on the button.
    for (int zoom : { 150, 200, 250 }) {
        const QByteArray name = "btn" + QByteArray::number(zoom);
        QToolButton *b =
                toolButton(gTools, name.constData(), QStringLiteral("%1%").arg(zoom), nullptr);
        connect(b, &QToolButton::clicked, this, [this, zoom] {
            SetScale(zoom / 100.0);
            ScrollBox->setFocus();
        });
    }
    auto *rowB = new QHBoxLayout(pnlB);
    rowB->setContentsMargins(2, 2, 2, 2);
    QGroupBox *gEdit = group(pnlB, QStringLiteral("编辑"));
    btnUndo = toolButton(gEdit, "btnUndo", QStringLiteral("撤消"), &TFrmMain::btnUndoClick);
    btnRedo = toolButton(gEdit, "btnRedo", QStringLiteral("重做"), &TFrmMain::btnRedoClick);
    btnCopy = toolButton(gEdit, "btnCopy", QStringLiteral("拷贝"), &TFrmMain::btnCopyClick);
    btnCut = toolButton(gEdit, "btnCut", QStringLiteral("剪切"), &TFrmMain::btnCutClick);
    btnPaste = toolButton(gEdit, "btnPaste", QStringLiteral("粘贴"), &TFrmMain::btnPasteClick);
    btnDel = toolButton(gEdit, "btnDel", QStringLiteral("删元素"), &TFrmMain::btnDelClick);
    btnGroup = toolButton(gEdit, "btnGroup", QStringLiteral("组合"), &TFrmMain::btnGroupClick);
    btnUnGroup =
            toolButton(gEdit, "btnUnGroup", QStringLiteral("解散"), &TFrmMain::btnUnGroupClick);
    btnLock = toolButton(gEdit, "btnLock", QStringLiteral("锁定"), nullptr);
    connect(btnLock, &QToolButton::clicked, this, [this] { btnLockClick(true); });
    btnUnLock = toolButton(gEdit, "btnUnLock", QStringLiteral("解锁"), nullptr);
    connect(btnUnLock, &QToolButton::clicked, this, [this] { btnLockClick(false); });
    btnShowGridB = toolButton(gEdit, "btnShowGridB", QStringLiteral("网格"), nullptr);
    btnShowGridB->setCheckable(true);
    btnShowGridB->setChecked(true);
    connect(btnShowGridB, &QToolButton::clicked, this,
            [this] { SetShowGrid(btnShowGridB->isChecked()); });
    btnSelectAll =
            toolButton(gEdit, "btnSelectAll", QStringLiteral("全选"), &TFrmMain::btnSelectAllClick);
    btnRotation =
            toolButton(gEdit, "btnRotation", QStringLiteral("旋转"), &TFrmMain::btnRotationClick);
    rowB->addStretch();
    rowA->addStretch();
    mainLayout->addWidget(pnlTop);

    auto *body = new QSplitter(Qt::Horizontal, central);
    auto *left = new QWidget(body);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tvLabel = new QTreeWidget(left);
    tvLabel->setObjectName(QStringLiteral("tvLabel"));
    tvLabel->setHeaderHidden(true);
    tvLabel->setRootIsDecorated(false);
    tvLabel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo1 = new QPlainTextEdit(left);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(kHelpLines.join(QLatin1Char('\n')));
    Memo1->setFixedHeight(230);
    leftLayout->addWidget(tvLabel, 1);
    leftLayout->addWidget(Memo1);
    body->addWidget(left);

    ScrollPanel = new QWidget(body);
    ScrollPanel->setObjectName(QStringLiteral("ScrollPanel"));
    auto *grid = new QGridLayout(ScrollPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    TopRuler = new TfrxRuler(Qt::Horizontal, ScrollPanel);
    TopRuler->setObjectName(QStringLiteral("TopRuler"));
    LeftRuler = new TfrxRuler(Qt::Vertical, ScrollPanel);
    LeftRuler->setObjectName(QStringLiteral("LeftRuler"));
    ScrollBox = new QScrollArea(ScrollPanel);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // The content keeps the size UpdatePageDimensions gives it, so scroll bars appear when the
    // sheet is larger than the visible area.
    ScrollBox->setWidgetResizable(false);
    ScrollContent = new QWidget;
    ScrollContent->setObjectName(QStringLiteral("ScrollContent"));
    ScrollBox->setWidget(ScrollContent);
    // Lets eventFilter see double clicks that land beside the sheet.
    ScrollContent->installEventFilter(this);
    grid->addWidget(TopRuler, 0, 1);
    grid->addWidget(LeftRuler, 1, 0);
    grid->addWidget(ScrollBox, 1, 1);
    body->addWidget(ScrollPanel);
    body->setStretchFactor(1, 1);
    body->setSizes({ 220, 960 });
    mainLayout->addWidget(body, 1);
    setCentralWidget(central);

    m_workspace = new TfrxDesignerWorkspace(*this, ScrollContent);
    m_workspace->SetBackColor(palette().color(QPalette::Window));
    // Leaves a margin of 10 pixels, which UpdatePageDimensions counts again when it sizes the
    // content.
    m_workspace->SetSheetOrigin(QPoint(10, 10));
    // A double click with no element selected opens the attributes of the label; with elements
    // selected it does nothing here.
    connect(m_workspace, &TfrxDesignerWorkspace::doubleClicked, this, [this] {
        const auto selected = SelectedElements();
        if (CurrentPage() && selected.empty())
            menuModifyLabelClick();
    });
    // The rulers do not scroll themselves, so a move of the surface and of either scroll bar has
    // to realign them.
    connect(m_workspace, &TfrxDesignerWorkspace::surfaceMoved, this, &TFrmMain::ScrollBoxResize);
    connect(ScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TFrmMain::ScrollBoxResize);
    connect(ScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TFrmMain::ScrollBoxResize);

    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(75);
    StatusPanel1 = new TStatusPositionPanel(this);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFixedWidth(230);
    StatusPanel2 = new QLabel(this);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);
    statusBar()->addWidget(StatusPanel2, 1);

    OpenCmd = new QAction(QStringLiteral("打开"), this);
    OpenCmd->setObjectName(QStringLiteral("OpenCmd"));
    OpenCmd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(OpenCmd, &QAction::triggered, this, [this] { LoadLabel(QString()); });
    SaveCmd = new QAction(QStringLiteral("保存"), this);
    SaveCmd->setObjectName(QStringLiteral("SaveCmd"));
    SaveCmd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveCmd->setEnabled(false);
    connect(SaveCmd, &QAction::triggered, this, [this] { SaveLabel(false); });
    ExitCmd = new QAction(QStringLiteral("退出"), this);
    ExitCmd->setObjectName(QStringLiteral("ExitCmd"));
    ExitCmd->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(ExitCmd, &QAction::triggered, this, &QWidget::close);
    // The actions sit in no menu; adding them to the window is what makes their shortcuts work.
    addActions({ OpenCmd, SaveCmd, ExitCmd });
    auto command = [this](const char *name, const QString &text, void (TFrmMain::*handler)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        addAction(a);
        return a;
    };
    UndoCmd = command("UndoCmd", QStringLiteral("撤消"), &TFrmMain::btnUndoClick);
    UndoCmd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoCmd = command("RedoCmd", QStringLiteral("重做"), &TFrmMain::btnRedoClick);
    CopyCmd = command("CopyCmd", QStringLiteral("拷贝"), &TFrmMain::btnCopyClick);
    CutCmd = command("CutCmd", QStringLiteral("剪切"), &TFrmMain::btnCutClick);
    PasteCmd = command("PasteCmd", QStringLiteral("粘贴"), &TFrmMain::btnPasteClick);
    DeleteCmd = command("DeleteCmd", QStringLiteral("删元素"), &TFrmMain::btnDelClick);
    SelectAllCmd = command("SelectAllCmd", QStringLiteral("全选"), &TFrmMain::btnSelectAllClick);
    SelectAllCmd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // Ctrl+C, Ctrl+X and Ctrl+V act with a current page even while their commands are
    // disabled, so their keys belong to the window rather than to the actions.
    const std::pair<QKeyCombination, void (TFrmMain::*)()> clipKeys[] = {
        { Qt::CTRL | Qt::Key_C, &TFrmMain::btnCopyClick },
        { Qt::CTRL | Qt::Key_X, &TFrmMain::btnCutClick },
        { Qt::CTRL | Qt::Key_V, &TFrmMain::btnPasteClick },
    };
    for (const auto &[key, handler] : clipKeys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, handler] {
            if (CurrentPage())
                (this->*handler)();
        });
    }
    // Checks once a second whether the clipboard can be pasted, since its content can change
    // without any event in this window.
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TFrmMain::TimerTimer);
    Timer->start();
    // Every change the surface reports becomes an undo step through SetModified.
    connect(m_workspace, &TfrxDesignerWorkspace::modified, this, [this] { SetModified(true); });
    connect(m_workspace, &TfrxDesignerWorkspace::selectionChanged, this, &TFrmMain::UpdateControls);
    connect(findChild<QToolButton *>(QStringLiteral("btnOpenFile")), &QToolButton::clicked, this,
            [this] { LoadLabel(QString()); });

    pmLabel = new QMenu(this);
    pmLabel->setObjectName(QStringLiteral("pmLabel"));
    // The object names given here are the keys by which preparePopup shows and hides the entries.
    auto item = [this](const char *name, const QString &text, void (TFrmMain::*handler)()) {
        QAction *a = pmLabel->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    item("menuNewGroup", QStringLiteral("新建标签组"), &TFrmMain::btnFolderClick);
    item("menuRenameGroup", QStringLiteral("重命名标签组"), &TFrmMain::menuRenameGroupClick);
    item("menuDelGroup", QStringLiteral("删除标签组"), &TFrmMain::menuDelGroupClick);
    pmLabel->addSeparator();
    item("menuNewLabel", QStringLiteral("新建标签"), &TFrmMain::btnNewLabelClick);
    item("menuModifyLabel", QStringLiteral("修改标签"), &TFrmMain::menuModifyLabelClick);
    item("menuDelLabel", QStringLiteral("删除标签"), &TFrmMain::menuDelLabelClick);
    item("menuCopyAs", QStringLiteral("复制标签"), &TFrmMain::menuCopyAsClick);
    item("menuRenameLabel", QStringLiteral("重命名标签"), &TFrmMain::menuRenameLabelClick);
    pmLabel->addSeparator();
    item("menuTransmit", QStringLiteral("下发"), &TFrmMain::btnTransmitClick);
    item("menuRetrieve", QStringLiteral("回收"), &TFrmMain::btnRetrieveClick);
    item("menuExport", QStringLiteral("导出"), &TFrmMain::menuExportClick);
    item("menuImport", QStringLiteral("导入"), &TFrmMain::btnImportClick);

    connect(tvLabel, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { tvLabelChange(node); });
    connect(tvLabel, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *node) { tvLabelDblClick(node); });
    connect(tvLabel, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { setNodeIcon(node, GroupExpanded); });
    connect(tvLabel, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *node) { setNodeIcon(node, GroupCollapsed); });
    // The position is relative to the tree's viewport, so it is mapped from there and not from the
    // tree widget.
    connect(tvLabel, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        preparePopup()->popup(tvLabel->viewport()->mapToGlobal(at));
    });

    TimerAfterRun = new QTimer(this);
    TimerAfterRun->setObjectName(QStringLiteral("TimerAfterRun"));
    TimerAfterRun->setSingleShot(true);
    TimerAfterRun->setInterval(200);
    connect(TimerAfterRun, &QTimer::timeout, this, &TFrmMain::TimerAfterRunTimer);
    buildDesignerTools();
    FormResize();
}

void TFrmMain::applySettings()
{
    // A maximized start does not touch the geometry. Empty bounds mean that none were stored, and
    // the size set in buildWindow stays.
    if (m_settings.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (!m_settings.Bounds.isEmpty())
        setGeometry(m_settings.Bounds);
    m_workspace->GridLCD = m_settings.GridLCD;
    SetScale(m_settings.Scale);
    // Kept apart from m_units because SetCurrentPage applies this unit again whenever a page
    // becomes current.
    m_savedUnits = m_settings.Units;
    SetUnits(m_settings.Units);
    SetShowGrid(m_settings.ShowGrid);
    SetGridAlign(m_settings.GridAlign);
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first showing starts the timer, so hiding and showing the window again does not ask
    // for a new label.
    if (!m_shownOnce) {
        m_shownOnce = true;
        TimerAfterRun->start();
    }
}

// Opens the new-label dialog shortly after the window has appeared; started directly from
// showEvent, the modal dialog would hold up the showing itself.
void TFrmMain::TimerAfterRunTimer()
{
    TimerAfterRun->stop();
    btnNewLabelClick();
}

void TFrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TFrmMain::FormResize()
{
    // A resize can arrive before buildWindow has created the panels.
    if (!pnlTop)
        return;
    // Below 1180 pixels the panels stand one above the other, each 70 high. From 1180 on they
    // stand side by side: 560 and 615 make 1175, which just fits.
    if (width() < 1180) {
        pnlTop->setFixedHeight(140);
        pnlA->setGeometry(0, 0, width(), 70);
        pnlB->setGeometry(0, 70, width(), 70);
    } else {
        pnlTop->setFixedHeight(70);
        pnlA->setGeometry(0, 0, 560, 70);
        pnlB->setGeometry(560, 0, 615, 70);
    }
}

// Yes saves, no closes without saving and cancel keeps the window. Only a close that goes through
// sets DesignerClosed and emits the signal.
void TFrmMain::closeEvent(QCloseEvent *event)
{
    if (Modified()) {
        const int answer = AskSave();
        if (answer == msg::IDCANCEL) {
            event->ignore();
            return;
        }
        if (answer == msg::IDYES) {
            SaveLabel(false);
            // A save that did not happen (no group chosen, the name dialog cancelled, a failed
            // write) keeps the window and the label open, as closing the label does.
            if (Modified()) {
                event->ignore();
                return;
            }
        }
    }
    DesignerClosed = true;
    event->accept();
    emit designerClosed();
}

// Returning true ends the handling of the double click; all other events go on to the base class.
bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScrollContent && event->type() == QEvent::MouseButtonDblClick) {
        ScrollBoxDblClick();
        return true;
    }
    if (watched == StatusPanel0 && event->type() == QEvent::MouseButtonDblClick) {
        StatusBarDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::ScrollBoxDblClick()
{
    LoadLabel(QString());
}

// Lines the rulers' zero marks up with the surface. A surface 12 pixels inside the box moves the
// zero mark by 12 and starts the scale at 0; one scrolled 30 pixels out of view leaves the mark at
// the edge and starts the scale at 30.
void TFrmMain::ScrollBoxResize()
{
    // Measured relative to ScrollPanel, the common parent of the rulers and the scroll area, so
    // the positions can be compared.
    const QPoint at = m_workspace->mapTo(ScrollPanel, QPoint(0, 0));
    const int boxLeft = ScrollBox->x();
    const int boxTop = ScrollBox->y();
    const int surfaceLeft = at.x() - boxLeft;
    const int surfaceTop = at.y() - boxTop;
    if (surfaceLeft >= 0) {
        // Offsets count from the ruler's own left edge, hence the subtraction of its x. The left
        // ruler shares its grid row with the box and needs no such step.
        TopRuler->SetOffset(boxLeft + surfaceLeft + 2 - TopRuler->x());
        TopRuler->SetStart(0);
    } else {
        TopRuler->SetOffset(boxLeft + 2 - TopRuler->x());
        TopRuler->SetStart(-surfaceLeft);
    }
    if (surfaceTop >= 0) {
        LeftRuler->SetOffset(surfaceTop + 2);
        LeftRuler->SetStart(0);
    } else {
        LeftRuler->SetOffset(2);
        LeftRuler->SetStart(-surfaceTop);
    }
}

// --- zoom, units, grid ----------------------------------------------------------------------

void TFrmMain::SetScale(double value)
{
    // A zoom of zero would shrink the sheet to nothing, so it becomes 1; values above 20 become
    // 20.
    if (value == 0)
        value = 1;
    if (value > 20)
        value = 20;
    m_scale = value;
    TopRuler->SetScale(value);
    LeftRuler->SetScale(value);
    m_workspace->SetZoom(value);
    // The sheet's size on screen changes with the zoom, so the scrolled area is measured again.
    // This also scrolls back to the top left.
    UpdatePageDimensions();
}

// Sets the unit for the status text, the rulers and the grid together. unit runs from 0 to 4 in
// the order of kUnitTexts.
void TFrmMain::SetUnits(int unit)
{
    m_units = unit;
    StatusPanel0->setText(kUnitTexts.value(unit));
    // Pixels and characters are mapped by name to the ruler's constants; 0 to 2 are passed on with
    // the same number.
    const auto rulerUnits =
            static_cast<TfrxRulerUnits>(unit == 3 ? ruPixels : (unit == 4 ? ruChars : unit));
    TopRuler->SetUnits(rulerUnits);
    LeftRuler->SetUnits(rulerUnits);
    switch (unit) {
    case 0:
        m_workspace->SetGridKind(gtMM);
        // Grid steps are kept in the unit and turned into pixels at 96 per inch: a step of 2 mm
        // gives about 7.56 pixels. The centimetre and inch cases do the same with their own
        // factors.
        m_workspace->GridX = m_workspace->GridY = m_settings.Grid1 * 3.77953;
        break;
    case 1:
        m_workspace->SetGridKind(gtCM);
        m_workspace->GridX = m_workspace->GridY = m_settings.Grid1 * 37.7953;
        break;
    case 2:
        m_workspace->SetGridKind(gtInch);
        m_workspace->GridX = m_workspace->GridY = m_settings.Grid2 * 96;
        break;
    case 3:
        m_workspace->SetGridKind(gtPoints);
        m_workspace->GridX = m_workspace->GridY = m_settings.Grid3;
        break;
    default:
        m_workspace->SetGridKind(gtChar);
        // The grid cell is one character, 9.6 pixels wide and 17 high, so no stored step is used.
        m_workspace->GridX = 9.6;
        m_workspace->GridY = 17;
        break;
    }
    // Values shown for the selection depend on the unit, so the selection is announced again.
    if (!Selection.empty())
        OnSelectionChanged();
}

// Setting, button and surface are changed together, so a call that does not come from the button
// leaves its checked state right as well.
void TFrmMain::SetShowGrid(bool value)
{
    m_settings.ShowGrid = value;
    btnShowGridB->setChecked(value);
    m_workspace->SetGridVisible(value);
}

void TFrmMain::SetGridAlign(bool value)
{
    m_settings.GridAlign = value;
    m_workspace->GridAlign = value;
}

// --- designer -------------------------------------------------------------------------------

void TFrmMain::SetModified(bool value)
{
    // The base call only records the state. Undo and redo call it directly, because the rest of
    // this method would add a snapshot and empty the redo list.
    TfrxDesignerState::SetModified(value);
    // Every report, a save included, is one undo step: the last snapshot is the label as it
    // is now.
    m_undo.SaveUndoSnapshot(DesignedLabel);
    // The redo states followed from the label as it was before this report, so they no longer
    // apply.
    m_undo.ClearRedoList();
    SaveCmd->setEnabled(value);
    UpdateControls();
    // A page size typed into the inspector changes the sheet the surface draws.
    if (Modifier == ObjectInspector && CurrentPage()
        && (Selection.empty() || Selection.front() == CurrentPage()))
        ReloadPages(pageIndexOf(DesignedLabel, CurrentPage()));
    // Redraws even when no page was reloaded, since the change may be one that only the surface
    // shows.
    m_workspace->RefreshView();
}

// A null page hides the rulers and the surface area. With a page, zoom, unit and sheet size are
// applied anew before the object list is rebuilt.
void TFrmMain::SetCurrentPage(TKorvaneLabelPage *page)
{
    TfrxDesignerState::SetCurrentPage(page);
    ScrollPanel->setVisible(page != nullptr);
    if (page) {
        m_workspace->SetBackColor(palette().color(QPalette::Window));
        m_workspace->SetZoom(m_scale);
        SetUnits(m_savedUnits);
        UpdatePageDimensions();
        // While the window is still hidden there is no sense in moving the focus.
        if (isVisible())
            ScrollBox->setFocus();
    }
    ReloadObjects();
}

// Has to run before the label's objects are replaced or deleted, so that the designer holds no
// pointers to them. The caller sets a current page again afterwards, usually through ReloadPages.
void TFrmMain::LockDesigner()
{
    ForgetObjects();
    m_workspace->RefreshView();
}

// Turns on design mode for the pages and makes one of them current. A negative index or a label
// without pages leaves no current page.
void TFrmMain::ReloadPages(int index)
{
    for (int i = 0; i < DesignedLabel.PageCount(); ++i)
        DesignedLabel.Page(i)->DesignMode = true;
    if (index < 0 || DesignedLabel.PageCount() == 0) {
        SetCurrentPage(nullptr);
        return;
    }
    // An index past the end falls back to the first page, for example index 2 after an undo to a
    // label with two pages.
    SetCurrentPage(DesignedLabel.Page(index < DesignedLabel.PageCount() ? index : 0));
}

void TFrmMain::ReloadLabel()
{
    // The designer needs a page to work on, so a label loaded without any gets an empty one.
    if (DesignedLabel.PageCount() == 0) {
        DesignedLabel.ClearLabel();
        auto *page = new TKorvaneLabelPage(&DesignedLabel);
        page->SetName(QStringLiteral("Label1"));
    }
    m_workspace->ShowSurface();
    ReloadPages(0);
    addRecentFile(DesignedLabel.LabelFileName);
    UpdateCaption();
    // The order matters: after the list is emptied, SetModified takes the first snapshot, the
    // label as loaded. One snapshot is the state in which nothing can be undone.
    m_undo.ClearUndoList();
    SetModified(false);
}

void TFrmMain::RepaintPage()
{
    m_workspace->RefreshView();
}

// Collects the objects of the page anew and puts each in design mode, so it has to follow every
// change of page.
void TFrmMain::ReloadObjects()
{
    ReloadObjectList();
    for (TfrxComponent *obj : PageObjects)
        obj->DesignMode = true;
    m_workspace->RefreshView();
}

void TFrmMain::UpdatePageDimensions()
{
    TKorvaneLabelPage *page = CurrentPage();
    if (!page)
        return;
    // Both bars go to zero first, so the sheet is laid out from its top left corner.
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    // A page with LargeDesignHeight is drawn five times as high while designing, 40 mm as 200 mm;
    // the paper height itself is not changed.
    const int height = page->LargeDesignHeight ? page->PaperHeight() * 5 : page->PaperHeight();
    // The sizes are given at zoom 1; SetZoom has already told the surface the factor.
    m_workspace->SetPageArea(pixelsOf(page->PaperWidth()), pixelsOf(height),
                             pixelsOf(page->LeftMargin), pixelsOf(page->TopMargin),
                             pixelsOf(page->RightMargin), pixelsOf(page->BottomMargin));
    m_workspace->SetSheetOrigin(QPoint(10, 10));
    const QSize sheet = m_workspace->sheetSize();
    // Adds 20 pixels, the 10 of the sheet origin on each side.
    ScrollContent->resize(sheet.width() + 20, sheet.height() + 20);
    ScrollBoxResize();
}

// --- editing commands -----------------------------------------------------------------------

namespace {
// Compares pointers, not names. Undo and redo keep the index because the page object may not
// survive the restore; an unknown page gives 0.
int pageIndexOf(const TKorvaneLabel &label, const TKorvaneLabelPage *page)
{
    for (int i = 0; i < label.PageCount(); ++i)
        if (label.Page(i) == page)
            return i;
    return 0;
}
} // namespace

// The last undo snapshot is the label as it stands, so at least two are needed to have an earlier
// state to return to.
void TFrmMain::btnUndoClick()
{
    TKorvaneLabelPage *page = CurrentPage();
    if (!page || m_undo.UndoSnapshotCount() < 2)
        return;
    // Read before LockDesigner, which lets go of the current page.
    const int index = pageIndexOf(DesignedLabel, page);
    LockDesigner();
    // The present state has to be kept for redo before RestoreUndo overwrites the label.
    m_undo.SaveRedoSnapshot(DesignedLabel);
    m_undo.RestoreUndo(DesignedLabel);
    // The base version is called so that the undo itself is not recorded as a new step and the
    // redo list survives.
    TfrxDesignerState::SetModified(true);
    SaveCmd->setEnabled(true);
    ReloadPages(index);
    UpdateControls();
}

// The reverse of btnUndoClick, with the same order of locking, restoring and reloading.
void TFrmMain::btnRedoClick()
{
    TKorvaneLabelPage *page = CurrentPage();
    if (!page || m_undo.RedoSnapshotCount() < 1)
        return;
    const int index = pageIndexOf(DesignedLabel, page);
    LockDesigner();
    m_undo.RestoreRedo(DesignedLabel);
    // Saved after the restore, so the last undo snapshot again equals the label on the surface.
    m_undo.SaveUndoSnapshot(DesignedLabel);
    TfrxDesignerState::SetModified(true);
    SaveCmd->setEnabled(true);
    ReloadPages(index);
    UpdateControls();
}

void TFrmMain::btnCopyClick()
{
    if (!CurrentPage())
        return;
    m_clipboard.CopySelection();
    // Updates the paste command at once instead of at the next tick of the timer.
    TimerTimer();
}

void TFrmMain::btnCutClick()
{
    if (!CurrentPage())
        return;
    m_clipboard.CopySelection();
    // The delete reports the change itself: a second report would make an undo step that
    // changes nothing.
    m_workspace->DeleteSelection();
}

// The clipboard returns an error text that is empty on success. The surface is raised before any
// message appears, and the pasted elements are left to follow the mouse.
void TFrmMain::btnPasteClick()
{
    if (!CurrentPage())
        return;
    const QString error = m_clipboard.PasteClipboard();
    m_workspace->raise();
    if (!error.isEmpty())
        msg::show(error, msg::Caption, msg::ErrorBox);
    SetModified(true);
    // The pasted elements come at the top-left of the page; they follow the mouse until a
    // press places them.
    m_workspace->BeginFollow();
}

// No SetModified here: the surface reports the deletion through its modified signal.
void TFrmMain::btnDelClick()
{
    m_workspace->DeleteSelection();
}

void TFrmMain::btnGroupClick()
{
    m_workspace->GroupSelection();
}

void TFrmMain::btnUnGroupClick()
{
    m_workspace->UngroupSelection();
}

// Locking sets all four restrictions on each selected object and unlocking clears all four; other
// bits of Restrictions keep their value.
void TFrmMain::btnLockClick(bool lock)
{
    if (Selection.empty())
        return;
    const int all = rfDontModify | rfDontSize | rfDontMove | rfDontDelete;
    for (TfrxComponent *obj : Selection)
        obj->Restrictions = lock ? (obj->Restrictions | all) : (obj->Restrictions & ~all);
    SetModified(true);
    UpdateControls();
}

// On an empty page the selection stays as it was, and the surface is told to refresh it in either
// case.
void TFrmMain::btnSelectAllClick()
{
    TKorvaneLabelPage *page = CurrentPage();
    if (page && !page->Objects().empty())
        Selection = page->Objects();
    m_workspace->SelectionChanged();
}

// Steps through 0, 90, 270 and back to 0, leaving out 180. Other angles are first cut down to a
// multiple of 90: 45 counts as 0 and gives 90, and 180 gives 0.
int TFrmMain::nextRotation(int angle)
{
    const int base = angle - angle % 90;
    return base == 0 ? 90 : base == 90 ? 270 : 0;
}

void TFrmMain::btnRotationClick()
{
    if (Selection.empty())
        return;
    for (TfrxComponent *obj : SelectedElements()) {
        // A locked element keeps its angle, while the others in the selection still turn.
        if (obj->Restrictions & rfDontMove)
            continue;
        if (auto *bar = dynamic_cast<TKorvaneBarcode *>(obj)) {
            bar->Rotation = nextRotation(bar->Rotation);
        } else if (auto *pic = dynamic_cast<TKorvanePictureView *>(obj)) {
            pic->SetRotation(nextRotation(pic->Rotation()));
        } else if (auto *text = dynamic_cast<TKorvaneMemoView *>(obj)) {
            const int next = nextRotation(text->Rotation());
            const bool wasVertical = text->Rotation() == 90 || text->Rotation() == 270;
            const bool turnsVertical = next == 90 || next == 270;
            // Width and height change places only when the text turns between lying and standing:
            // from 0 to 90 and from 270 to 0, but not from 90 to 270.
            if (wasVertical != turnsVertical) {
                // The element may refuse a new size, so ResizeUnlocked is raised for the exchange
                // and then put back to its earlier value.
                const bool unlocked = text->ResizeUnlocked;
                text->ResizeUnlocked = true;
                // Keeps the old width, which the next line overwrites.
                const double w = text->Width();
                text->SetWidth(text->Height());
                text->SetHeight(w);
                text->ResizeUnlocked = unlocked;
            }
            text->SetRotation(next);
        }
        // Reported inside the loop, so each element handled makes its own undo step.
        SetModified(true);
    }
}

// Also called directly after copying and from UpdateControls. Without a page the paste command is
// enabled as well, and btnPasteClick then returns at once.
void TFrmMain::TimerTimer()
{
    const bool canPaste = m_clipboard.CanPasteLabelObjects() || !CurrentPage();
    PasteCmd->setEnabled(canPaste);
    btnPaste->setEnabled(canPaste);
}

// Sets every editing command from the selection, the page and the undo lists. It runs on each
// change of selection and each report of a change, so it has to stay cheap and must not call
// SetModified.
void TFrmMain::UpdateControls()
{
    int elements = 0, locked = 0, grouped = 0;
    for (TfrxComponent *obj : SelectedElements()) {
        if (dynamic_cast<TfrxView *>(obj))
            ++elements;
        // The move restriction alone counts as locked, although btnLockClick sets four flags.
        locked += (obj->Restrictions & rfDontMove) != 0;
        grouped += obj->GroupIndex > 0;
    }
    const bool any = !Selection.empty();
    // Unlocking needs at least one locked element and locking at least one unlocked. With one of
    // three elements locked, both buttons are on.
    btnUnLock->setEnabled(any && locked > 0);
    btnUnGroup->setEnabled(any && grouped > 0);
    btnLock->setEnabled(any && locked < elements);
    // Grouping needs two or more elements, at least one of which belongs to no group yet.
    btnGroup->setEnabled(any && elements > 1 && grouped < elements);
    const bool hasPage = CurrentPage() != nullptr;
    const bool pageHasElements = hasPage && !CurrentPage()->Objects().empty();
    SelectAllCmd->setEnabled(pageHasElements);
    // One snapshot is just the current state, so with a page open undo starts at two.
    const bool canUndo = !(m_undo.UndoSnapshotCount() <= 1 && hasPage);
    UndoCmd->setEnabled(canUndo);
    btnUndo->setEnabled(canUndo);
    const bool canRedo = m_undo.RedoSnapshotCount() > 0 && hasPage;
    RedoCmd->setEnabled(canRedo);
    btnRedo->setEnabled(canRedo);
    // The page itself can be the selected object, and cutting, copying and deleting are not
    // offered for it.
    const bool elementsFirst = !Selection.empty() && Selection.front() != CurrentPage();
    const bool canCopy = !hasPage || elementsFirst;
    for (QAction *a : { CutCmd, CopyCmd })
        a->setEnabled(canCopy);
    btnCut->setEnabled(canCopy);
    btnCopy->setEnabled(canCopy);
    TimerTimer();
    SaveCmd->setEnabled(Modified());
    DeleteCmd->setEnabled(elementsFirst);
    btnDel->setEnabled(elementsFirst);
    HandToolB->setEnabled(hasPage);
    // Only a single selected object is named in the status bar. For a text element the first 128
    // characters of its display text follow the name.
    QString single;
    if (Selection.size() == 1) {
        single = Selection.front()->Name();
        if (auto *text = dynamic_cast<TKorvaneMemoView *>(Selection.front()))
            single += QStringLiteral(": ") + text->ScaleDispStr().left(128);
    }
    StatusPanel2->setText(single);
    // The property panel follows the selection: shown for elements, hidden for nothing or the page.
    UpdatePropertyPanel();
    // An edit made in the inspector itself does not refill it, which would disturb the row being
    // edited.
    if (ObjectInspector && Modifier != ObjectInspector)
        ObjectInspector->UpdateProperties();
}

// --- the label in the window ----------------------------------------------------------------

void TFrmMain::UpdateCaption()
{
    setWindowTitle(TDM::VersionText + QStringLiteral(" - ")
                   + filePart(DesignedLabel.LabelFileName));
}

// Only asks. The callers do the saving and then look at Modified to see whether it worked.
int TFrmMain::AskSave()
{
    return msg::show(QStringLiteral("保存修改到文件") + filePart(DesignedLabel.LabelFileName)
                             + QLatin1Char('?'),
                     QStringLiteral("Confirm"), msg::MB_YESNOCANCEL | msg::MB_ICONQUESTION);
}

// True means the caller may replace the label; false means the user cancelled or the save did not
// happen. The label's content is not removed here: the surface is only hidden, and the caller
// loads, clears or deletes afterwards.
bool TFrmMain::CloseCurrentLabel()
{
    if (Modified()) {
        const int answer = AskSave();
        if (answer == msg::IDCANCEL)
            return false;
        if (answer == msg::IDYES) {
            SaveLabel(false);
            // A save the user cancelled keeps the label open and changed.
            if (Modified())
                return false;
        }
    }
    // Also reached when the user answered no, so the discarded changes do not raise the question
    // again in a following LoadLabel.
    SetModified(false);
    m_workspace->HideSurface();
    return true;
}

void TFrmMain::btnNewLabelClick()
{
    if (!CloseCurrentLabel())
        return;
    TFrmLabelAttribute dialog(m_dm, this);
    dialog.DialogMode = TFrmLabelAttribute::NewLabel;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new label belongs to no node yet, so no node may keep the mark of an open label.
    ResetLabelIcons();
    ObjectSelectB->setChecked(true);
    ObjectSelectBClick();
    // From here on the old pages are deleted, so the designer has to let go of them first.
    LockDesigner();
    DesignedLabel.ClearLabel();
    DesignedLabel.LabelFileName.clear();
    auto *page = new TKorvaneLabelPage(&DesignedLabel);
    page->SetName(QStringLiteral("Label1"));
    // The defaults come before the dialog's values, which they would otherwise overwrite.
    page->ResetToDefaults();
    page->LabelNo = m_dm.LabelNo;
    page->LabelDesc = m_dm.LabelDesc;
    page->LabelDirection = m_dm.LabelDirection;
    page->SetPaperWidth(m_dm.PaperWidth);
    page->SetPaperHeight(m_dm.PaperHeight);
    m_workspace->ShowSurface();
    ReloadPages(0);
    UpdateCaption();
    // Undo never reaches back into the label that was open before.
    m_undo.ClearUndoList();
    // Takes the first snapshot, the new and still empty label, as the point where undo ends.
    SetModified(false);
}

void TFrmMain::menuModifyLabelClick()
{
    TKorvaneLabelPage *page = CurrentPage();
    if (!page || !m_workspace->sheet()->isVisible())
        return;
    // The dialog fills its fields from the data module in this mode, so the page's values have to
    // be there before it is shown.
    m_dm.LabelNo = page->LabelNo;
    m_dm.LabelDesc = page->LabelDesc;
    m_dm.LabelDirection = page->LabelDirection;
    m_dm.PaperWidth = page->PaperWidth();
    m_dm.PaperHeight = page->PaperHeight();
    TFrmLabelAttribute dialog(m_dm, this);
    dialog.DialogMode = TFrmLabelAttribute::ModifyLabel;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Compared before the values are copied, as afterwards page and module would always agree. An
    // OK without a change makes no undo step.
    const bool changed = page->LabelNo != m_dm.LabelNo || page->LabelDesc != m_dm.LabelDesc
            || page->LabelDirection != m_dm.LabelDirection || page->PaperWidth() != m_dm.PaperWidth
            || page->PaperHeight() != m_dm.PaperHeight;
    page->LabelNo = m_dm.LabelNo;
    page->LabelDesc = m_dm.LabelDesc;
    page->LabelDirection = m_dm.LabelDirection;
    page->SetPaperWidth(m_dm.PaperWidth);
    page->SetPaperHeight(m_dm.PaperHeight);
    // Applies the new paper size to the sheet, the rulers and the scrolled area.
    ReloadPages(0);
    UpdateCaption();
    // New attributes are a change of the label like any other: closing asks, saving writes
    // them, and the file agrees with what a send of the open label gives the scale.
    if (changed)
        SetModified(true);
}

// Opens a label by name, or asks for a file when the name is empty. Unsaved changes are settled
// after the choice of file, so cancelling the file dialog does not raise the save question.
void TFrmMain::LoadLabel(const QString &fileName)
{
    // Messages are switched on while loading; each way out of this method has to put the earlier
    // value back.
    const bool silent = DesignedLabel.engineOptions.SilentMode;
    DesignedLabel.engineOptions.SilentMode = false;
    QString name = fileName;
    bool askedForName = false;
    if (name.isEmpty()) {
        choose::FileRequest request;
        request.name = QStringLiteral("OpenDialog");
        name = choose::file(this, request);
        if (name.isEmpty()) {
            DesignedLabel.engineOptions.SilentMode = silent;
            return;
        }
        askedForName = true;
    }
    if (Modified()) {
        // Cancel, or a save that did not happen, keeps the open label as it is.
        const int answer = AskSave();
        if (answer == msg::IDYES)
            SaveLabel(false);
        if (answer == msg::IDCANCEL || (answer == msg::IDYES && Modified())) {
            DesignedLabel.engineOptions.SilentMode = silent;
            return;
        }
    }
    // Placed after the last early return: once the references are dropped, the method has to go on
    // to ReloadLabel, which sets a page again.
    LockDesigner();
    // Keeps errors of an earlier load out of the message below.
    DesignedLabel.LoadErrors.clear();
    try {
        if (!loadLabelFile(DesignedLabel, name) && !askedForName)
            msg::show(CouldNotLoad, QStringLiteral("Error"), msg::ErrorBox);
    } catch (const std::exception &) {
        // A label that failed partway is replaced by an empty one without a file name, so a later
        // save cannot write the fragment over the file.
        DesignedLabel.ClearLabel();
        DesignedLabel.LabelFileName.clear();
        auto *page = new TKorvaneLabelPage(&DesignedLabel);
        page->SetName(QStringLiteral("Label1"));
        msg::show(CouldNotLoad, QStringLiteral("Error"), msg::ErrorBox);
    }
    // Errors that did not stop the load are collected and shown in one message.
    if (!DesignedLabel.LoadErrors.isEmpty() && !DesignedLabel.engineOptions.SilentMode)
        msg::show(QStringLiteral("The following error(s) have occured:\r\n")
                          + DesignedLabel.LoadErrors.join(QStringLiteral("\r\n")),
                  QStringLiteral("Error"), msg::ErrorBox);
    DesignedLabel.engineOptions.SilentMode = silent;
    // Runs after a failed load too, so the window ends with a valid page and a fresh undo list in
    // either case.
    ReloadLabel();
}

// SaveLabel and btnSaveClick call each other, but without looping: an unnamed label is saved by
// btnSaveClick itself, and a named one comes back here with saveAs false and is written directly.
void TFrmMain::SaveLabel(bool saveAs)
{
    // Set before writing, so the file holds the time of this save.
    DesignedLabel.labelOptions.LastChange = nowAsDays();
    bool written = false;
    if (saveAs || DesignedLabel.LabelFileName.isEmpty()) {
        btnSaveClick();
        written = LastSaveDone;
    } else {
        QString error;
        written = saveLabelFile(DesignedLabel, DesignedLabel.LabelFileName, &error);
        if (!written)
            msg::show(error, msg::Caption, msg::WarningBox);
    }
    addRecentFile(DesignedLabel.LabelFileName);
    UpdateCaption();
    // A failed or cancelled save leaves the label modified, which closeEvent, CloseCurrentLabel
    // and LoadLabel take as the sign to stop.
    if (written)
        SetModified(false);
}

void TFrmMain::addRecentFile(const QString &name)
{
    if (name.isEmpty())
        return;
    // A name already in the list moves to the end, where the newest stand; past eight entries the
    // oldest drop off the front.
    m_settings.RecentFiles.removeAll(name);
    m_settings.RecentFiles << name;
    while (m_settings.RecentFiles.size() > 8)
        m_settings.RecentFiles.removeFirst();
}

// --- the label library ----------------------------------------------------------------------

QString TFrmMain::groupOf(const QTreeWidgetItem *node)
{
    // The tree has two levels: a node without a parent is a group, one with a parent is a label.
    // This and labelOf accept a null node and return an empty string.
    if (!node)
        return {};
    return node->parent() ? node->parent()->text(0) : node->text(0);
}

QString TFrmMain::labelOf(const QTreeWidgetItem *node)
{
    return node && node->parent() ? node->text(0) : QString();
}

QString TFrmMain::labelPathOf(const QTreeWidgetItem *node) const
{
    return m_dm.LabelFilePath(groupOf(node), labelOf(node));
}

void TFrmMain::setNodeIcon(QTreeWidgetItem *node, int index)
{
    static const QStyle::StandardPixmap pixmaps[] = { QStyle::SP_DirClosedIcon,
                                                      QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon,
                                                      QStyle::SP_DialogOpenButton };
    // index has to be a NodeIcon value, as it goes straight into the table above.
    node->setData(0, kIconRole, index);
    node->setIcon(0, style()->standardIcon(pixmaps[index]));
}

QTreeWidgetItem *TFrmMain::addLabelNode(QTreeWidgetItem *group, const QString &name, int icon)
{
    // The constructor appends the node to the group, which owns it from then on.
    auto *node = new QTreeWidgetItem(group, { name });
    setNodeIcon(node, icon);
    return node;
}

QTreeWidgetItem *TFrmMain::findLabelNode(QTreeWidgetItem *group, const QString &name) const
{
    // Upper and lower case count as the same, so saving "milk" finds an existing "MILK" and adds
    // no second node.
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0)
            return group->child(i);
    return nullptr;
}

// The tree shows what Labels.lst names, not what the folders contain. A file copied in by hand
// therefore does not appear until it is imported.
void TFrmMain::loadLibraryTree()
{
    tvLabel->clear();
    for (const LibraryGroup &g : readLabelList(m_dm.LabelPath + QStringLiteral("Labels.lst"))) {
        auto *group = new QTreeWidgetItem(tvLabel, { g.name });
        for (const QString &label : g.labels)
            addLabelNode(group, label, LabelIcon);
    }
    ResetLabelIcons();
}

// Copies names in display order, so the list file keeps the order of the tree.
std::vector<LibraryGroup> TFrmMain::treeGroups() const
{
    std::vector<LibraryGroup> groups;
    for (int i = 0; i < tvLabel->topLevelItemCount(); ++i) {
        QTreeWidgetItem *g = tvLabel->topLevelItem(i);
        LibraryGroup group{ g->text(0), {} };
        for (int j = 0; j < g->childCount(); ++j)
            group.labels << g->child(j)->text(0);
        groups.push_back(group);
    }
    return groups;
}

// Writes the whole list each time. A failure is told to the user and leaves the tree as it is, one
// step ahead of the file.
bool TFrmMain::saveLibraryTree()
{
    QString error;
    if (writeLabelList(m_dm.LabelPath + QStringLiteral("Labels.lst"), treeGroups(), &error))
        return true;
    msg::show(error, msg::Caption, msg::WarningBox);
    return false;
}

// Called before a node is marked as open, so no earlier node keeps that mark.
void TFrmMain::ResetLabelIcons()
{
    for (int i = 0; i < tvLabel->topLevelItemCount(); ++i) {
        QTreeWidgetItem *g = tvLabel->topLevelItem(i);
        setNodeIcon(g, GroupCollapsed);
        for (int j = 0; j < g->childCount(); ++j)
            setNodeIcon(g->child(j), LabelIcon);
    }
}

QTreeWidgetItem *TFrmMain::selectedNode() const
{
    const auto items = tvLabel->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// A label stands for the group it is in, so a command that needs a group works from either; null
// when nothing is selected.
QTreeWidgetItem *TFrmMain::selectedGroupNode() const
{
    QTreeWidgetItem *node = selectedNode();
    return node && node->parent() ? node->parent() : node;
}

// LastLabelNode is what btnTransmitClick sends. It is a plain pointer, so code that deletes nodes
// has to clear it.
void TFrmMain::tvLabelChange(QTreeWidgetItem *node)
{
    LastLabelNode = node;
    btnTransmit->setEnabled(node && (node->parent() || node->childCount() > 0));
}

// Double clicks on groups are ignored. The open label is closed before any icon changes, so a
// refusal leaves its mark in place.
void TFrmMain::tvLabelDblClick(QTreeWidgetItem *node)
{
    if (!node || !node->parent())
        return;
    if (!CloseCurrentLabel()) {
        msg::show(QStringLiteral("当前已打开的标签关闭失败！"), msg::Caption, msg::InfoBox);
        return;
    }
    ResetLabelIcons();
    setNodeIcon(node, OpenLabelIcon);
    // CloseCurrentLabel has cleared the modified state, so LoadLabel does not ask a second time.
    LoadLabel(labelPathOf(node));
}

// Offers only what fits the selection: without one just a new group, on a group the group
// commands, on a label the label commands. The entries are matched by object name.
QMenu *TFrmMain::preparePopup()
{
    QStringList shown;
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        shown = { "menuNewGroup" };
    else if (!node->parent())
        shown = { "menuNewGroup", "menuRenameGroup", "menuDelGroup", "menuNewLabel",
                  "menuTransmit", "menuRetrieve",    "menuExport",   "menuImport" };
    else
        shown = { "menuNewLabel",    "menuModifyLabel", "menuDelLabel", "menuCopyAs",
                  "menuRenameLabel", "menuTransmit",    "menuExport" };
    for (QAction *a : pmLabel->actions())
        if (!a->isSeparator())
            a->setVisible(shown.contains(a->objectName()));
    return pmLabel;
}

void TFrmMain::btnSaveClick()
{
    // LastSaveDone carries the outcome to SaveLabel and btnTransmitClick, as this method returns
    // nothing.
    LastSaveDone = true;
    if (!DesignedLabel.LabelFileName.isEmpty()) {
        SaveLabel(false);
        // SaveLabel clears the modified state only after a successful write, so that state tells
        // the outcome.
        LastSaveDone = !Modified();
        return;
    }
    // An unnamed label needs a group to be filed in; a selected label counts for its group.
    QTreeWidgetItem *group = selectedGroupNode();
    if (!group) {
        LastSaveDone = false;
        msg::show(QStringLiteral("请先选择标签组！"), msg::Caption, msg::InfoBox);
        return;
    }
    TFrmInputFileName dialog(m_dm, this);
    dialog.GroupName = group->text(0);
    if (dialog.exec() != QDialog::Accepted) {
        LastSaveDone = false;
        return;
    }
    QString error;
    // The list may name a group whose folder is not there, so it is created before the write.
    QDir().mkpath(m_dm.GroupPath(group->text(0)));
    if (!saveLabelFile(DesignedLabel, dialog.FilePath, &error)) {
        LastSaveDone = false;
        msg::show(error, msg::Caption, msg::WarningBox);
        return;
    }
    // Taken over only after the file was written. After a failure the label stays unnamed, and the
    // next save asks again.
    DesignedLabel.LabelFileName = dialog.FilePath;
    SetModified(false);
    UpdateCaption();
    const QString name = QFileInfo(dialog.FilePath).completeBaseName();
    // When an existing label was overwritten its node is used again, and the list file needs no
    // rewriting.
    if (QTreeWidgetItem *existing = findLabelNode(group, name)) {
        ResetLabelIcons();
        setNodeIcon(existing, OpenLabelIcon);
    } else {
        ResetLabelIcons();
        addLabelNode(group, name, OpenLabelIcon);
        saveLibraryTree();
    }
    group->setExpanded(true);
}

void TFrmMain::btnFolderClick()
{
    TFrmInputGroupName dialog(m_dm, this);
    dialog.setWindowTitle(QStringLiteral("标签名称:"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The folder is made first, then the node, then the list entry.
    QDir().mkpath(m_dm.GroupPath(dialog.GroupName));
    auto *group = new QTreeWidgetItem(tvLabel, { dialog.GroupName });
    setNodeIcon(group, GroupCollapsed);
    saveLibraryTree();
}

void TFrmMain::menuRenameGroupClick()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || node->parent())
        return;
    TFrmInputGroupName dialog(m_dm, this);
    // The open label is closed because its file path would no longer be right if its folder were
    // renamed.
    if (dialog.exec() != QDialog::Accepted || !CloseCurrentLabel())
        return;
    const QString oldName = node->text(0);
    if (dialog.GroupName == oldName)
        return;
    // Tree and list follow only when the folder was really renamed, so they keep naming a folder
    // that exists.
    if (m_dm.RenamePath(m_dm.GroupPath(oldName), m_dm.GroupPath(dialog.GroupName))) {
        node->setText(0, dialog.GroupName);
        saveLibraryTree();
    }
}

void TFrmMain::menuDelGroupClick()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || node->parent())
        return;
    const QString group = node->text(0);
    if (msg::show(QStringLiteral("确认要删除选中的标签组【") + group
                          + QStringLiteral("】吗？\r\n组中标签已会将一起被删除，是否继续？"),
                  msg::Caption, msg::QuestionBox)
        != msg::IDYES)
        return;
    // The open label of the group goes first, so nothing is left editing a deleted file.
    const QString folder = m_dm.GroupPath(group);
    const QString open = DesignedLabel.LabelFileName;
    // The label belongs to the group when the folder of its file is the group's folder; labels of
    // other groups stay open.
    if (!open.isEmpty() && QFileInfo(open).absolutePath() == QFileInfo(folder).absoluteFilePath()) {
        if (!CloseCurrentLabel())
            return;
        // Empties the designer entirely, name included, so a later save cannot write into the
        // deleted folder.
        LockDesigner();
        DesignedLabel.Clear();
        DesignedLabel.LabelFileName.clear();
        SetCurrentPage(nullptr);
        UpdateCaption();
    }
    // When the folder cannot be deleted, the node and the list entry stay.
    if (!m_dm.DeleteFolder(folder)) {
        msg::show(QStringLiteral("标签组【") + group
                          + QStringLiteral("】删除失败，请在检查后重试!"),
                  msg::Caption, msg::InfoBox);
        return;
    }
    // The node takes its labels with it, so the pointer is cleared for the group itself and for
    // any label in it.
    if (LastLabelNode == node || (LastLabelNode && LastLabelNode->parent() == node))
        LastLabelNode = nullptr;
    delete node;
    saveLibraryTree();
}

void TFrmMain::menuDelLabelClick()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !node->parent())
        return;
    // Taken while the node still exists, as it is needed after closing the label.
    const QString path = labelPathOf(node);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        if (msg::show(QStringLiteral("是否删除删除选中的标签？"), msg::Caption, msg::QuestionBox)
            != msg::IDYES)
            return;
        // A cancelled close keeps both the file and the node.
        if (CloseCurrentLabel()) {
            QFile::remove(path);
            if (LastLabelNode == node)
                LastLabelNode = nullptr;
            delete node;
        }
    } else {
        // Without a file there is nothing to confirm: the user is told and the stale node is
        // dropped.
        msg::show(QStringLiteral("选中的标签文件不存在！"), msg::Caption, msg::InfoBox);
        if (LastLabelNode == node)
            LastLabelNode = nullptr;
        delete node;
    }
    saveLibraryTree();
}

void TFrmMain::menuCopyAsClick()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !node->parent())
        return;
    TFrmInputFileName dialog(m_dm, this);
    dialog.setWindowTitle(QStringLiteral("标签名称:"));
    dialog.GroupName = groupOf(node);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // completeBaseName cuts only the last extension, so "a.b.Label" gives "a.b".
    const QString newName = QFileInfo(dialog.FilePath).completeBaseName();
    // A copy onto the label itself would be a copy over its own source: nothing to do.
    if (newName.compare(node->text(0), Qt::CaseInsensitive) == 0)
        return;
    // The copy is taken from the file, so unsaved changes of an open label are not part of it.
    QFile source(labelPathOf(node));
    if (!source.open(QIODevice::ReadOnly))
        return;
    QString error;
    if (!safesave::replaceFile(dialog.FilePath, source.readAll(), &error)) {
        msg::show(error, msg::Caption, msg::WarningBox);
        return;
    }
    // Overwriting a label that is already in the group needs no second node.
    if (!findLabelNode(node->parent(), newName))
        addLabelNode(node->parent(), newName, LabelIcon);
    saveLibraryTree();
}

void TFrmMain::menuRenameLabelClick()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !node->parent())
        return;
    TFrmInputFileName dialog(m_dm, this);
    dialog.setWindowTitle(QStringLiteral("标签名称:"));
    dialog.GroupName = groupOf(node);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString newName = QFileInfo(dialog.FilePath).completeBaseName();
    // Renaming a label onto its own name changes nothing (and must not lose its file).
    if (newName.compare(node->text(0), Qt::CaseInsensitive) == 0)
        return;
    // Asks only after the early returns, so a rename that does nothing leaves the open label
    // alone.
    if (!CloseCurrentLabel())
        return;
    // Read before the node gets its new text, from which the path is built.
    const QString oldPath = labelPathOf(node);
    QFile source(oldPath);
    QString error;
    // The new file is written in full before the old one is removed, so a failure at this point
    // leaves the label under its old name.
    if (!source.open(QIODevice::ReadOnly)
        || !safesave::replaceFile(dialog.FilePath, source.readAll(), &error)) {
        // error is filled only by the write; when opening failed it is empty and the reason comes
        // from the file object.
        msg::show(error.isEmpty() ? source.errorString() : error, msg::Caption, msg::WarningBox);
        return;
    }
    // Windows does not delete a file that is still open.
    source.close();
    QFile::remove(oldPath);
    // A label of that name already in the group is the same file now: one node stays.
    if (QTreeWidgetItem *other = findLabelNode(node->parent(), newName); other && other != node) {
        if (LastLabelNode == other)
            LastLabelNode = nullptr;
        delete other;
    }
    node->setText(0, newName);
    saveLibraryTree();
    ResetLabelIcons();
    setNodeIcon(node, OpenLabelIcon);
    // The renamed label is opened on the surface, whether or not it was the open one before.
    LoadLabel(dialog.FilePath);
}

void TFrmMain::menuExportClick()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    // Checked before the folder is asked for, so the user does not choose a target for nothing.
    if (!node->parent() && node->childCount() == 0) {
        msg::show(QStringLiteral("当前标签组中没有标签！"), msg::Caption, msg::InfoBox);
        return;
    }
    choose::FileRequest request = choose::FileRequest::folder(QString());
    request.title = QStringLiteral("请选择标签导出目录");
    request.name = QStringLiteral("ExportFolder");
    const QString folder = choose::file(this, request);
    if (folder.isEmpty())
        return;
    if (!QFileInfo(folder).isDir()) {
        msg::show(QStringLiteral("目标目录【") + folder + QStringLiteral("】不存在，无法导出！"),
                  msg::Caption, msg::WarningBox);
        return;
    }
    if (msg::show(QStringLiteral("是否确认导出标签到【") + folder + QStringLiteral("】中？"),
                  msg::Caption, msg::QuestionBox)
        != msg::IDYES)
        return;
    // A label is exported alone, a group with all of its labels.
    QList<QTreeWidgetItem *> labels;
    if (node->parent())
        labels << node;
    else
        for (int i = 0; i < node->childCount(); ++i)
            labels << node->child(i);
    bool allCopied = true;
    // A label that fails is reported by name and the loop goes on with the next; only when none
    // failed does the closing message appear.
    for (QTreeWidgetItem *label : labels) {
        QFile source(labelPathOf(label));
        QString error;
        if (!source.open(QIODevice::ReadOnly))
            error = source.errorString();
        else if (safesave::replaceFile(folder + QLatin1Char('/') + label->text(0)
                                               + QStringLiteral(".Label"),
                                       source.readAll(), &error))
            continue;
        allCopied = false;
        msg::show(QStringLiteral("标签【") + label->text(0)
                          + QStringLiteral("】导出失败，请在检查后重试！\r\n") + error,
                  msg::Caption, msg::WarningBox);
    }
    if (allCopied)
        msg::show(QStringLiteral("标签导出完成！"), msg::Caption, msg::WarningBox);
}

void TFrmMain::btnImportClick()
{
    QTreeWidgetItem *group = selectedGroupNode();
    if (!group)
        return;
    choose::FileRequest request = choose::FileRequest::open(QStringLiteral("*.label|*.label"));
    request.title = QStringLiteral("导入标签");
    request.name = QStringLiteral("OpenDialog1");
    const QString chosen = choose::file(this, request);
    if (chosen.isEmpty())
        return;
    const QString fileName = QFileInfo(chosen).fileName();
    const QString name = QFileInfo(chosen).completeBaseName();
    // Whatever the extension's case, the library keeps the label as N.Label, the name it opens.
    const QString target = m_dm.LabelFilePath(group->text(0), name);
    // An empty target means the name cannot be used; it skips the overwrite question and ends in
    // the failure message below.
    const bool existed = !target.isEmpty() && QFileInfo::exists(target);
    if (existed
        && msg::show(QStringLiteral("标签【") + fileName + QStringLiteral("】已存在，是否覆盖？"),
                     msg::Caption, msg::QuestionBox)
                != msg::IDYES)
        return;
    QFile source(chosen);
    // The order of the conditions matters: the target is checked first, then the source is opened,
    // and only an opened source is read and written.
    if (target.isEmpty() || !source.open(QIODevice::ReadOnly)
        || !safesave::replaceFile(target, source.readAll())) {
        msg::show(QStringLiteral("标签【") + name + QStringLiteral("】导入失败，请在检查后重试！"),
                  msg::Caption, msg::WarningBox);
        return;
    }
    // An overwritten label keeps its node.
    if (!findLabelNode(group, name))
        addLabelNode(group, name, LabelIcon);
    saveLibraryTree();
}

void TFrmMain::btnTransmitClick()
{
    // Unsaved changes are saved first, and a save that was cancelled or failed stops the sending.
    if (Modified()) {
        btnSaveClick();
        if (!LastSaveDone)
            return;
    }
    QStringList entries;
    // A single label gives one entry such as "group\label"; a group gives one for each of its
    // labels.
    if (QTreeWidgetItem *node = LastLabelNode) {
        if (node->parent())
            entries << groupOf(node) + QLatin1Char('\\') + node->text(0);
        else
            for (int i = 0; i < node->childCount(); ++i)
                entries << node->text(0) + QLatin1Char('\\') + node->child(i)->text(0);
    }
    const QString file = DesignedLabel.LabelFileName;
    // An open, saved label is enough to go on, even when nothing in the tree was chosen.
    if (entries.isEmpty() && file.isEmpty()) {
        msg::show(QStringLiteral("请先在左侧列表中选择要下发的标签组或标签！"), msg::Caption,
                  msg::WarningBox);
        return;
    }
    TFrmTrans dialog(m_dm, this);
    if (!file.isEmpty()) {
        // The label as it stands in the designer, whatever its file holds.
        const QString copy = m_dm.AppPath + QStringLiteral("tmplbl.~~");
        if (QString error; !saveLabelFile(DesignedLabel, copy, &error)) {
            msg::show(error, msg::Caption, msg::ErrorBox);
            return;
        }
        // The label keeps its library file name, so the next save goes there and not to the
        // temporary copy.
        DesignedLabel.LabelFileName = file;
        UpdateCaption();
        dialog.OpenFilePath = copy;
        // The option to send just the open label is offered only when there is one with a file.
        dialog.setOnlyOpenFileEnabled(true);
    } else {
        dialog.setOnlyOpenFileEnabled(false);
    }
    for (const QString &entry : entries)
        dialog.addLabelEntry(entry);
    dialog.exec();
}

void TFrmMain::btnRetrieveClick()
{
    // The retrieval only adds new, time-stamped files to a group: the open label stays on the
    // surface as it is, changed or not, while the dialog is open and afterwards.
    QTreeWidgetItem *group = selectedGroupNode();
    if (!group) {
        msg::show(QStringLiteral("请先选择一个标签组用于存放回收到的标签！"), msg::Caption,
                  msg::InfoBox);
        return;
    }
    TFrmRetrieveLabel dialog(m_dm, this);
    // Has to be set before exec, as the dialog needs the group the labels are meant for.
    dialog.GroupName = group->text(0);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        // Names the group already shows get no second node; the list is then written once for all
        // new ones.
        for (const QString &name : dialog.ResultNames)
            if (!findLabelNode(group, name))
                addLabelNode(group, name, LabelIcon);
        saveLibraryTree();
    }
    group->setExpanded(true);
    // The message comes after the group is expanded, so the new labels are already visible behind
    // it.
    if (ok)
        msg::show(QStringLiteral("标签回收成功，共[") + QString::number(dialog.ResultNames.size())
                          + QStringLiteral("]张标签！"),
                  msg::Caption, msg::InfoBox);
}

} // namespace labeldesign::ui
