/*
 * Searches an address range for scales, lists those that answer and offers the tools that fit the
 * selected one. Probe results arrive as signals from the scan object and become grid rows;
 * selecting a row fills SelectedIP, SelectedType and SelectedRow, which the popup menu and its
 * commands work from. Classic scales open the remote control or firmware window, while smart-scale
 * commands are written as shell scripts and started. A registry handed in later adds ticking rows
 * and registering them, and switches the menu to the main program's form. Launcher, folder chooser
 * and clock are process-wide functions that can be replaced.
 */
#include "nettools/ui/Unit_frmnetscout.h"

#include "core/base/ShowMsg.h"
#include "core/ui/Choosers.h"
#include "core/ui/FormKit.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/probe/FinderRules.h"
#include "nettools/probe/Unit_scalefindthread.h"
#include "nettools/smart/SmartScripts.h"
#include "nettools/ui/Unit_frmburnway.h"
#include "nettools/ui/Unit_frmfarpanel.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The starting size of the grid, not a limit: ReportProbeResult adds rows beyond it.
constexpr int kResultRows = 64;
// Hidden column that carries the full reply text of a row for the detail pane.
constexpr int kDetailColumn = 8;
const QString kCaption = QStringLiteral("Korvane在线秤扫描、控制及升级...");
const QString kFailCaption = QStringLiteral("提示！");
// The folder of the FTP client's script under the program folder (the client itself is where
// its package puts it).
const QString kFtpClientFolder = QStringLiteral("FtpClient/");

// Just tells the user; the caller still has to give up the command.
void missingProgram(const QString &what, const QString &package)
{
    msg::show(QStringLiteral("未找到%1，无法执行！\n请先安装软件包 %2（scripts/deps.sh）。")
                      .arg(what, package),
              kFailCaption, msg::InfoBox);
}

// The default launcher. True means that the process was started, not that the script succeeded: it
// is detached, so neither its end nor its result is seen here, and it can outlive this program.
bool startScript(const QString &script, const QStringList &args, bool hidden)
{
    // Arguments travel as a list, so a path with spaces stays one argument. No terminal is opened
    // on this branch.
    if (hidden)
        return QProcess::startDetached(QStringLiteral("/bin/sh"), QStringList{ script } + args);
    // The user reads the progress in a terminal window: without one, say which is missing.
    const QString terminal = nettools::smart::TerminalProgram();
    if (terminal.isEmpty()) {
        missingProgram(QStringLiteral("终端程序（x-terminal-emulator 或 xterm）"),
                       nettools::smart::TerminalPackage);
        return false;
    }
    if (QProcess::startDetached(terminal, QStringList{ QStringLiteral("-e"), script } + args))
        return true;
    msg::show(QStringLiteral("无法启动终端程序 %1！").arg(terminal), kFailCaption, msg::InfoBox);
    return false;
}

// A static inside a function exists from its first use on, independent of the order in which other
// globals are set up. There is one for the whole process, so replacing it affects each window.
TFrmNetscout::Launcher &launcher()
{
    static TFrmNetscout::Launcher l = startScript;
    return l;
}

// The dialog returns an empty string when it is cancelled, which the push command takes as giving
// up.
TFrmNetscout::FolderChooser &folderChooser()
{
    static TFrmNetscout::FolderChooser c = [](QWidget *parent, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    };
    return c;
}

// Source of the time in folder names and transfer stamps; replaceable, so that a test gets
// predictable names.
std::function<QDateTime()> &stampClock()
{
    static std::function<QDateTime()> c = [] { return QDateTime::currentDateTime(); };
    return c;
}

// Folders of the smart scale: name, pulled/pushed caption, cleared caption.
struct FolderRow
{
    // Also the name of the subfolder under ScaleData into which a pull is stored.
    const char *name;
    const char *caption;
    const char *clearCaption;
};
const FolderRow kPLUPics{ "PLUPics", "商品图标", "商品图标..." };
const FolderRow kRuntime{ "runtime", "AI学习数据", "AI学习数据..." };
const FolderRow kADPics{ "ADPics", "广告图片", "广告图片..." };
const FolderRow kLogs{ "logs", "日志", "Log日志..." };
// The caption for transfers is empty because this folder is used by a clear command only.
const FolderRow kResultPic{ "ResultPic", "", "拍照历史..." };

// Picks which of the two captions goes with the folder name; clearing has its own wording.
nettools::smart::ScaleFolder folderOf(const FolderRow &r, bool clear)
{
    return { r.name, clear ? r.clearCaption : r.caption };
}

} // namespace

// Builds the window in the finder form, without a registry: the tick and add buttons stay hidden
// until SetRegistry is called. The scan object is a child of the window and created before the
// body, so its signals can be connected here.
TFrmNetscout::TFrmNetscout(nettools::dm::TDM_SearchScale &dm, QWidget *parent)
    : QDialog(parent),
      m_dm(dm),
      m_scan(new TProbeScan(this))
{
    setObjectName(QStringLiteral("FrmNetscout"));
    setWindowTitle(kCaption);
    resize(1216, 561);

    cboIPAddress = form::combo(this, "cboIPAddress");
    cboIPAddress->setEditable(true);
    // Room for the longest address and the drop-down button.
    cboIPAddress->setMinimumWidth(
            cboIPAddress->fontMetrics().horizontalAdvance(QStringLiteral("888.888.888.888")) + 48);
    Label2 = form::label(this, "Label2", QStringLiteral("末段搜索范围"));
    ipSt = form::named(new QSpinBox(this), "ipSt");
    ipTo = form::named(new QSpinBox(this), "ipTo");
    // For a network of 256 addresses this leaves out 0, the network itself, and 255, the broadcast
    // address.
    for (QSpinBox *s : { ipSt, ipTo })
        s->setRange(1, 254);
    ipSt->setValue(1);
    ipTo->setValue(254);
    btnSearchIP = form::button(this, "btnSearchIP", QStringLiteral("搜索"));
    btnStop = form::button(this, "btnStop", QStringLiteral("停止"));
    btnSel = form::button(this, "btnSel", QStringLiteral("选中/反选"));
    btnSelAll = form::button(this, "btnSelAll", QStringLiteral("全选"));
    btnSelNone = form::button(this, "btnSelNone", QStringLiteral("全清"));
    btnAddList = form::button(this, "btnAddList", QStringLiteral("加入秤列表"));
    ProgressBar1 = form::named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("准备搜索IP地址段"), this));
    top->addWidget(cboIPAddress);
    top->addWidget(Label2);
    top->addWidget(ipSt);
    top->addWidget(new QLabel(QStringLiteral("------------------"), this));
    top->addWidget(ipTo);
    for (QPushButton *b : { btnSearchIP, btnStop, btnSel, btnSelAll, btnSelNone, btnAddList })
        top->addWidget(b);
    top->addWidget(ProgressBar1, 1);

    // The extra row is row 0, which holds the titles. Row r is therefore the r-th scale found, and
    // the same number indexes RowChecked.
    grid = form::named(new QTableWidget(kResultRows + 1, 9, this), "grid");
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->hide();
    grid->setColumnHidden(kDetailColumn, true);
    // Widths of columns 0 to 7; column 8 is hidden and needs none.
    const int widths[] = { 56, 62, 59, 62, 102, 111, 125, 240 };
    for (int c = 0; c < 8; ++c)
        grid->setColumnWidth(c, widths[c]);
    memDetailInfo = form::named(new QPlainTextEdit(this), "memDetailInfo");
    memDetailInfo->setReadOnly(true);
    memLog = form::named(new QPlainTextEdit(this), "memLog");
    memLog->setReadOnly(true);

    auto *centre = new QSplitter(Qt::Horizontal, this);
    centre->addWidget(grid);
    centre->addWidget(memDetailInfo);
    centre->setStretchFactor(0, 3);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(centre);
    split->addWidget(memLog);
    split->setStretchFactor(0, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    PopupMenu1 = form::named(new QMenu(this), "PopupMenu1");
    btnTk00Manage =
            form::named(PopupMenu1->addMenu(QStringLiteral("TK00条码秤管理")), "btnTk00Manage");
    connect(form::named(btnTk00Manage->addAction(QStringLiteral("远程控制")), "n"),
            &QAction::triggered, this, &TFrmNetscout::nClick);
    connect(form::named(btnTk00Manage->addAction(QStringLiteral("更新固件")), "N1"),
            &QAction::triggered, this, &TFrmNetscout::N1Click);
    btn5210ProManage = form::named(PopupMenu1->addMenu(QStringLiteral("5210Pro智能秤管理")),
                                   "btn5210ProManage");

    // Entry 0 belongs to the title row and stays unused, which saves converting between grid rows
    // and entries.
    RowChecked.assign(kResultRows + 1, false);
    BuildSmartMenu(false);
    // QLabel has no signal for a double click, so the event is caught in eventFilter.
    Label2->installEventFilter(this);

    // Without a registry (the finder program) nothing can be ticked or added.
    for (QPushButton *b : { btnSel, btnSelAll, btnSelNone, btnAddList })
        b->setVisible(false);

    connect(btnSearchIP, &QPushButton::clicked, this, &TFrmNetscout::btnSearchIPClick);
    connect(btnStop, &QPushButton::clicked, this, &TFrmNetscout::btnStopClick);
    connect(btnSel, &QPushButton::clicked, this, &TFrmNetscout::btnSelClick);
    connect(btnSelAll, &QPushButton::clicked, this, &TFrmNetscout::btnSelAllClick);
    connect(btnSelNone, &QPushButton::clicked, this, &TFrmNetscout::btnSelNoneClick);
    connect(btnAddList, &QPushButton::clicked, this, &TFrmNetscout::btnAddListClick);
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { gridSelectCell(row); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { gridDblClick(); });
    connect(m_scan, &TProbeScan::probeStarted, this, [this](const QString &address, int percent) {
        AddLog(QStringLiteral("开始搜索:") + address + QStringLiteral("..."));
        ProgressBar1->setValue(percent);
    });
    connect(m_scan, &TProbeScan::probeReported, this, &TFrmNetscout::ReportProbeResult);
    // The bar returns to zero whether the scan ran to its end or was stopped; the log line tells
    // the two apart.
    connect(m_scan, &TProbeScan::scanEnded, this, [this](bool stopped) {
        AddLog(stopped ? QStringLiteral("人为终止搜索！") : QStringLiteral("搜索完成！"));
        ProgressBar1->setValue(0);
    });

    // The local addresses have to be collected first because FillScanChoices reads them.
    ListLocalAddresses();
    FillScanChoices({});
    ResetGrid();
}

// The scan owns its workers; it stops them and waits for them as the window goes.
TFrmNetscout::~TFrmNetscout() = default;

// Turns the finder into the main program's version: shows the tick and add buttons, rebuilds the
// smart menu and puts registered addresses among the choices. The reopen function is kept and
// called after scales have been added.
void TFrmNetscout::SetRegistry(QSqlDatabase db, std::function<void()> reopen)
{
    m_registry = std::move(db);
    m_reopen = std::move(reopen);
    for (QPushButton *b : { btnSel, btnSelAll, btnSelNone, btnAddList })
        b->setVisible(true);
    BuildSmartMenu(true);
    FillScanChoices(nettools::probe::RegisteredAddresses(m_registry));
}

void TFrmNetscout::FillScanChoices(const QStringList &registered)
{
    // This computer's own networks first; then where the shop's scales are and the networks
    // scales usually sit on, which a computer on another network would otherwise have to type.
    const QString typed = cboIPAddress->currentText();
    cboIPAddress->clear();
    cboIPAddress->addItems(nettools::probe::ScanChoices(LocalAddresses, registered));
    if (cboIPAddress->count() > 0)
        cboIPAddress->setCurrentIndex(0);
    // Text that is not among the new choices is put back, so refilling the list does not lose an
    // address typed by hand. It was read before clear() because refilling selects the first entry.
    if (!typed.isEmpty() && cboIPAddress->findText(typed) < 0)
        cboIPAddress->setEditText(typed);
}

// Each showing starts with an empty log, detail pane and grid.
void TFrmNetscout::showEvent(QShowEvent *event)
{
    memLog->clear();
    memDetailInfo->clear();
    ResetGrid();
    // Hidden tick buttons mean that no registry was set. isHidden is asked because the window is
    // not on screen yet and isVisible would be false in both cases.
    if (btnSel->isHidden())
        setWindowTitle(kCaption + QStringLiteral(" build 20.21.12.9"));
    QDialog::showEvent(event);
}

// Collects the IPv4 addresses of this computer except loopback ones, and stops at 16.
void TFrmNetscout::ListLocalAddresses()
{
    LocalAddresses.clear();
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback())
            continue;
        LocalAddresses << a.toString().trimmed();
        if (LocalAddresses.size() == 16)
            break;
    }
}

// Returns the grid to 65 rows after a larger search and gives each cell a new item; the table
// deletes the items it replaces. No cell may be left without one, because gridSelectCell and
// btnAddListClick use items without testing for null.
void TFrmNetscout::ResetGrid()
{
    grid->setRowCount(kResultRows + 1);
    // Titles are ordinary cells in row 0, since the table's own header is hidden. Their order
    // fixes the column numbers used elsewhere: 3 type, 5 address, 8 details.
    const QStringList titles = { QStringLiteral("选择"),       QStringLiteral("序号"),
                                 QStringLiteral("秤号"),       QStringLiteral("秤类型"),
                                 QStringLiteral("固件版本"),   QStringLiteral("IP"),
                                 QStringLiteral("Mask"),       QStringLiteral("Mac"),
                                 QStringLiteral("详细信息...") };
    for (int c = 0; c < titles.size(); ++c) {
        auto *item = new QTableWidgetItem(titles[c]);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        grid->setItem(0, c, item);
    }
    for (int r = 1; r < grid->rowCount(); ++r)
        for (int c = 0; c <= kDetailColumn; ++c)
            grid->setItem(r, c, new QTableWidgetItem);
}

void TFrmNetscout::AddLog(const QString &line)
{
    memLog->appendPlainText(line);
}

// Validates the address first, so a wrong entry leaves the previous results in place.
void TFrmNetscout::btnSearchIPClick()
{
    // Besides returning the address, this fills ScanPrefix, the part to which the scan adds the
    // last number.
    const QString address =
            nettools::probe::ParseScanAddress(cboIPAddress->currentText().trimmed(), &ScanPrefix);
    if (address.isEmpty()) {
        msg::show(QStringLiteral("请从列表中选择或输入正确的IP地址！"), QStringLiteral("提示！"),
                  msg::InfoBox);
        cboIPAddress->setFocus();
        return;
    }
    memLog->clear();
    ResetGrid();
    // A reversed range is turned round and shown that way: 200 to 20 becomes 20 to 200. The upper
    // value is saved first because setValue overwrites it.
    if (ipTo->value() < ipSt->value()) {
        const int first = ipTo->value();
        ipTo->setValue(ipSt->value());
        ipSt->setValue(first);
    }
    ProgressBar1->setValue(0);
    // Has to be reset before the scan starts, since each answer takes the next number as its row.
    FoundCount = 0;
    m_scan->Start(ScanPrefix, ipSt->value(), ipTo->value());
}

void TFrmNetscout::btnStopClick()
{
    m_scan->Stop();
}

// Adds one row for each scale that answered; results in other states are ignored. Rows follow the
// order of the answers, not of the addresses.
void TFrmNetscout::ReportProbeResult(const nettools::probe::ProbeResult &result)
{
    if (result.state != nettools::probe::ProbeAnswered
        && result.state != nettools::probe::ProbeSmart)
        return;
    ++FoundCount;
    // Up to 254 addresses can answer: the grid grows past its 64 result rows.
    if (FoundCount >= grid->rowCount()) {
        // The grid starts with 65 rows, the titles and 64 results. The 65th scale needs row 65, so
        // the count becomes 66, and the new row gets its items before they are written to.
        grid->setRowCount(FoundCount + 1);
        for (int c = 0; c <= kDetailColumn; ++c)
            grid->setItem(FoundCount, c, new QTableWidgetItem);
    }
    // Grows along with the grid. The entry is then cleared, because it may still hold a tick from
    // an earlier search.
    if (static_cast<int>(RowChecked.size()) <= FoundCount)
        RowChecked.resize(static_cast<std::size_t>(FoundCount) + 1, false);
    RowChecked[static_cast<std::size_t>(FoundCount)] = false;
    const int r = FoundCount;
    QStringList cells(kDetailColumn + 1);
    cells[1] = QString::number(r);
    cells[5] = result.address;
    if (result.state == nettools::probe::ProbeAnswered) {
        // The keys looked up below are in capitals, so the reply is converted first, and the
        // values shown are in capitals too. The untouched text goes to the detail column.
        const QString upper = result.replyText.toUpper();
        cells[2] = nettools::probe::ReplyValue(upper, QStringLiteral("SCALENUMBER:"));
        cells[3] = nettools::probe::ReplyValue(upper, QStringLiteral("SCALETYPE:"));
        cells[4] = nettools::probe::ReplyValue(upper, QStringLiteral("APPLSW:"));
        cells[6] = nettools::probe::ReplyValue(upper, QStringLiteral("MASK:"));
        cells[7] = nettools::probe::ReplyValue(upper, QStringLiteral("MAC:"));
        cells[8] = result.replyText;
    } else {
        // A smart scale is listed with a fixed type; number, version, mask, MAC and details stay
        // empty. This type is what gridSelectCell later hands to the choice of menus.
        cells[3] = QStringLiteral("5210PRO");
    }
    // Starts at 1 because column 0 belongs to PaintChecks.
    for (int c = 1; c <= kDetailColumn; ++c)
        grid->item(r, c)->setText(cells[c]);
    PaintChecks();
}

// Copies RowChecked to the grid; RowChecked is what the add command reads. It has to be called
// after each change of RowChecked or FoundCount.
void TFrmNetscout::PaintChecks()
{
    for (int r = 1; r < grid->rowCount(); ++r) {
        QTableWidgetItem *item = grid->item(r, 0);
        // Rows up to FoundCount get a check box. An empty QVariant removes the box altogether,
        // which differs from an unticked one.
        if (r <= FoundCount)
            item->setData(Qt::CheckStateRole,
                          RowChecked[static_cast<std::size_t>(r)] ? Qt::Checked : Qt::Unchecked);
        else
            item->setData(Qt::CheckStateRole, QVariant());
    }
}

void TFrmNetscout::gridSelectCell(int row)
{
    // The table reports row -1 when it has no current cell any more; the last selection is kept
    // then.
    if (row < 0)
        return;
    memDetailInfo->setPlainText(grid->item(row, kDetailColumn)->text());
    SelectedIP = grid->item(row, 5)->text().trimmed();
    SelectedRow = row;
    SelectedType = grid->item(row, 3)->text().trimmed();
}

// Writes both results whatever the answer, so neither pointer may be null, and returns whether at
// least one menu applies.
bool TFrmNetscout::PopupOffered(bool *classic, bool *smart) const
{
    const nettools::probe::PopupChoice choice =
            nettools::probe::ChoosePopup(SelectedType, SelectedIP);
    *classic = choice.classic;
    *smart = choice.smart;
    return choice.any();
}

// The control window is made on first use and reused afterwards. The test for a visible window
// comes first, so the address field of a running connection is not overwritten.
void TFrmNetscout::nClick()
{
    if (FrmFarpanel && FrmFarpanel->isVisible()) {
        msg::show(QStringLiteral("远程控制界面已打开！！！"), msg::Caption, msg::InfoBox);
        return;
    }
    if (!FrmFarpanel)
        FrmFarpanel = new TFrmFarpanel(m_dm, this);
    FrmFarpanel->edtIP->setText(SelectedIP);
    FrmFarpanel->show();
}

// Both tool windows are tested before deciding, so the user is told about each one that is still
// open.
void TFrmNetscout::done(int result)
{
    // The tool windows belong to this one: leaving them open would end them with it.
    bool refuse = false;
    if (FrmFarpanel && FrmFarpanel->isVisible()) {
        msg::show(QStringLiteral("退出前请先退出远程控制界面！"), msg::Caption, msg::InfoBox);
        refuse = true;
    }
    if (FrmBurnway && FrmBurnway->isVisible()) {
        msg::show(m_mainProgram ? QStringLiteral("退出前请先退出程序更新界面！")
                                : QStringLiteral("退出前请先退出固件更新界面！"),
                  msg::Caption, msg::InfoBox);
        refuse = true;
    }
    // Skipping the base call is what keeps this window open.
    if (!refuse)
        QDialog::done(result);
}

// Works like nClick, with one window reused. The address has to be handed over before show(),
// since the update window expects it by then.
void TFrmNetscout::N1Click()
{
    if (FrmBurnway && FrmBurnway->isVisible()) {
        msg::show(QStringLiteral("固件更新界面已打开！！！"), msg::Caption, msg::InfoBox);
        return;
    }
    if (!FrmBurnway)
        FrmBurnway = new TFrmBurnway(m_dm, this);
    FrmBurnway->TargetAddress = SelectedIP;
    FrmBurnway->show();
}

void TFrmNetscout::gridDblClick()
{
    // The type is brought to capitals before the choice of menus, whatever way the cell spelled
    // it.
    SelectedType = SelectedType.trimmed().toUpper();
    bool classic = false;
    bool smart = false;
    if (!PopupOffered(&classic, &smart))
        return;
    // A submenu is hidden through the action that represents it in the parent menu.
    btnTk00Manage->menuAction()->setVisible(classic);
    btn5210ProManage->menuAction()->setVisible(smart);
    PopupMenu1->popup(QCursor::pos());
}

void TFrmNetscout::btnSelClick()
{
    // Row 0 is the title row or a temporary address, and rows beyond FoundCount are empty; none of
    // them has a tick to change.
    if (SelectedRow < 1 || SelectedRow > FoundCount)
        return;
    const auto r = static_cast<std::size_t>(SelectedRow);
    RowChecked[r] = !RowChecked[r];
    PaintChecks();
}

// Stops at FoundCount, so entries for empty rows are not ticked.
void TFrmNetscout::btnSelAllClick()
{
    for (int r = 1; r <= FoundCount; ++r)
        RowChecked[static_cast<std::size_t>(r)] = true;
    PaintChecks();
}

void TFrmNetscout::btnSelNoneClick()
{
    for (int r = 1; r <= FoundCount; ++r)
        RowChecked[static_cast<std::size_t>(r)] = false;
    PaintChecks();
}

// Address and type are read back from the grid, columns 5 and 3. The registry answers with log
// lines, and the reopen function runs afterwards even when nothing was ticked.
void TFrmNetscout::btnAddListClick()
{
    // A default-constructed database handle is invalid, which is the state before SetRegistry.
    if (!m_registry.isValid())
        return;
    std::vector<nettools::probe::FoundScale> ticked;
    for (int r = 1; r <= FoundCount; ++r)
        if (RowChecked[static_cast<std::size_t>(r)])
            ticked.push_back(
                    { grid->item(r, 5)->text().trimmed(), grid->item(r, 3)->text().trimmed() });
    for (const QString &line : nettools::probe::AddFoundScales(m_registry, ticked))
        AddLog(line);
    if (m_reopen)
        m_reopen();
}

// An empty function restores the default, so a test can undo its replacement. The setting is
// shared by the whole process, not kept in one window.
void TFrmNetscout::SetLauncher(Launcher l)
{
    launcher() = l ? std::move(l) : Launcher(startScript);
}

void TFrmNetscout::SetClock(std::function<QDateTime()> c)
{
    stampClock() = c ? std::move(c) : [] { return QDateTime::currentDateTime(); };
}

// The default is written out again here because the first one exists only as the initial value of
// the static.
void TFrmNetscout::SetFolderChooser(FolderChooser c)
{
    folderChooser() = c ? std::move(c) : FolderChooser([](QWidget *parent, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    });
}

QString TFrmNetscout::ProgramFolder() const
{
    return m_dm.AppPath;
}

// Can be called repeatedly: the old entries are cleared first. Both forms offer the same commands;
// they differ in the order and captions at the top, and m_mainProgram later selects some messages
// and the uninstall script.
void TFrmNetscout::BuildSmartMenu(bool mainProgram)
{
    m_mainProgram = mainProgram;
    btn5210ProManage->clear();
    // The name is both the object name and the command key, so it has to match a string compared
    // in RunSmartCommand exactly. An unknown name would do nothing, without a message.
    auto item = [this](const char *name, const QString &caption) {
        QAction *a = form::named(btn5210ProManage->addAction(caption), name);
        const QString n = QString::fromLatin1(name);
        // The key is captured by value because the action is triggered long after this lambda has
        // returned.
        connect(a, &QAction::triggered, this, [this, n] { RunSmartCommand(n); });
        return a;
    };
    // An entry without a connection: it shows a remark, and choosing it has no effect.
    auto note = [this](const QString &caption) {
        form::named(btn5210ProManage->addAction(caption), "Win71");
    };
    if (mainProgram) {
        item("btnFtp", QStringLiteral("FTP连接到秤..."));
        btn5210ProManage->addSeparator();
        note(QStringLiteral("★以下功能仅支持Win7、Win10★"));
        item("btnShowSysInfo", QStringLiteral("★查看秤安卓系统信息★"));
        btn5210ProManage->addSeparator();
        item("btnUpdateApp", QStringLiteral("APP安装"));
    } else {
        note(QStringLiteral("以下功能仅支持Win7、Win10"));
        item("btnShowSysInfo", QStringLiteral("查看系统信息"));
        btn5210ProManage->addSeparator();
        item("btnFtp", QStringLiteral("FTP连接..."));
        item("btnUpdateApp", QStringLiteral("APP安装"));
    }
    btn5210ProManage->addSeparator();
    item("btnRecvPluPic", QStringLiteral("回收商品图标"));
    item("btnRecvAIData", QStringLiteral("回收AI数据"));
    item("btnRecvAdvPic", QStringLiteral("回收广告图片"));
    item("btnRecvLog", QStringLiteral("回收日志"));
    btn5210ProManage->addSeparator();
    item("btnDownPluPic", QStringLiteral("下发商品图标"));
    item("btnDownAIData", QStringLiteral("下发AI数据"));
    item("btnDownAdvPic", QStringLiteral("下发广告图片"));
    btn5210ProManage->addSeparator();
    item("btnClearTakePicture", QStringLiteral("清空拍照历史"));
    item("btnClearPluIcon", QStringLiteral("清空商品图标"));
    item("btnClearAIData", QStringLiteral("清空AI学习数据"));
    item("btnClearAdvData", QStringLiteral("清空广告图片"));
    item("btnClearLogs", QStringLiteral("清空日志"));
    btn5210ProManage->addSeparator();
    item("btnStartApp", QStringLiteral("启动KorvaneAPP程序"));
    item("btnExitApp", QStringLiteral("退出KorvaneAPP程序"));
    item("APP1", QStringLiteral("强制卸载APP程序"));
    btn5210ProManage->addSeparator();
    item("btnReboot", QStringLiteral("安卓系统重启"));
}

// Returning true consumes the double click; other events go on to the base class.
bool TFrmNetscout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonDblClick) {
        Label2DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmNetscout::Label2DblClick()
{
    bool ok = false;
    const QString typed =
            QInputDialog::getText(this, QStringLiteral("输入临时IP"), QStringLiteral("IP地址"),
                                  QLineEdit::Normal, QString(), &ok);
    // The tests run from left to right, so a cancelled or empty entry ends here without the
    // message about a wrong address.
    if (!ok || typed.isEmpty() || !UseTemporaryAddress(typed))
        return;
    PopupMenu1->popup(Label2->mapToGlobal(QPoint(0, 0)));
}

// Makes a typed address the selection without a grid row, so tools can be used on a scale that the
// search did not list. A refused address leaves the previous selection alone.
bool TFrmNetscout::UseTemporaryAddress(const QString &typed)
{
    // The address goes into shell scripts: only a plain dotted address is taken.
    const QString ip = nettools::smart::NormalizeIPv4(typed);
    if (ip.isEmpty()) {
        msg::show(QStringLiteral("请输入正确的IP地址！"), kFailCaption, msg::InfoBox);
        return false;
    }
    SelectedIP = ip;
    // Row 0 stands for no grid row: btnSelClick ignores it, and script names end in 0.
    SelectedRow = 0;
    // The kind of scale is unknown for a typed address, so both submenus are offered.
    btnTk00Manage->menuAction()->setVisible(true);
    btn5210ProManage->menuAction()->setVisible(true);
    return true;
}

// The failure text covers writing the script; a launch that fails is left to the launcher to
// report. True means that the script was started.
bool TFrmNetscout::WriteAndStart(const QString &path, const QStringList &lines, bool hidden,
                                 const QString &failure, const QStringList &args)
{
    if (!nettools::smart::WriteScript(path, lines)) {
        msg::show(failure, kFailCaption, msg::InfoBox);
        return false;
    }
    return launcher()(path, args, hidden);
}

// Finds the command by its name and builds the script for the selected address. Most commands go
// through the helpers pull, push and clear, which end in adbScript; FTP and the app installation
// call WriteAndStart themselves.
void TFrmNetscout::RunSmartCommand(const QString &item)
{
    // Checked again here because SelectedIP may come from a grid cell and goes into shell scripts.
    // Text that is no address ends the command silently.
    const QString ip = nettools::smart::NormalizeIPv4(SelectedIP);
    if (ip.isEmpty())
        return;
    // Part of the script's file name, so scripts for different rows do not overwrite each other: a
    // pull for row 3 writes recv_data3.sh.
    const QString row = QString::number(SelectedRow);
    // Folder names are appended to AppPath directly, so it has to end with a slash.
    const QString adbFolder = m_dm.AppPath + QStringLiteral("kv_adb/");
    auto adbScript = [&](const QString &stem, const QStringList &body, const QString &failure,
                         bool sysInfo = false) {
        WriteAndStart(adbFolder + stem + row + QStringLiteral(".sh"),
                      nettools::smart::AdbScript(ip, body, sysInfo), false, failure);
    };
    const QString pullFail = QStringLiteral("系统文件生成失败，无法回收！");
    auto pull = [&](const FolderRow &f) {
        // One stamp serves both the folder name and the script lines, so the two cannot differ by
        // a tick of the clock.
        const QString stamp = nettools::smart::Stamp(stampClock()());
        const QString dest = m_dm.AppPath + QStringLiteral("ScaleData/")
                + QString::fromLatin1(f.name) + u'/' + stamp;
        // The target has to exist before the script is written, because the script is told to
        // store into it. A new stamp puts each pull into its own folder, such as ScaleData/logs/
        // followed by the stamp.
        if (!QDir().mkpath(dest)) {
            msg::show(pullFail, kFailCaption, msg::InfoBox);
            return;
        }
        adbScript(QStringLiteral("recv_data"),
                  nettools::smart::PullLines(ip, folderOf(f, false), dest, stamp), pullFail);
    };
    auto push = [&](const FolderRow &f) {
        // Starts where pull stores its folders, so data taken from one scale can be sent to
        // another.
        const QString start = m_dm.AppPath + QStringLiteral("ScaleData");
        const QString source = folderChooser()(this, start);
        if (source.isEmpty())
            return;
        adbScript(QStringLiteral("download_data"),
                  nettools::smart::PushLines(ip, folderOf(f, false), source,
                                             nettools::smart::Stamp(stampClock()())),
                  QStringLiteral("系统文件生成失败，无法下发文件！"));
    };
    // The one flag fills the last two arguments of ClearLines, so both options are switched on or
    // off together.
    auto clear = [&](const FolderRow &f, bool both) {
        adbScript(QStringLiteral("remove_data"),
                  nettools::smart::ClearLines(ip, folderOf(f, true), both, both),
                  QStringLiteral("系统文件生成失败，无法清空！"));
    };

    if (item == QLatin1String("btnFtp")) {
        const QString failure = QStringLiteral("系统文件生成失败，无法连接！");
        // Looked up before anything is written, so a missing client leaves no folder or account
        // data behind.
        const QString client = nettools::smart::FtpClientProgram();
        if (client.isEmpty()) {
            missingProgram(QStringLiteral("FTP客户端程序（filezilla）"),
                           nettools::smart::FtpClientPackage);
            return;
        }
        // The script's own folder is made when missing; one that cannot be is the failure.
        QDir().mkpath(m_dm.AppPath + kFtpClientFolder);
        // The account goes to the client through a private folder that the script removes;
        // it is removed here when the script never starts.
        const QString site =
                nettools::smart::WriteFtpSite(ip, m_dm.FtpUser, m_dm.FtpPassword, m_dm.AppPath);
        if (site.isEmpty()) {
            msg::show(failure, kFailCaption, msg::InfoBox);
            return;
        }
        // Runs without a terminal, and the script receives the private folder as its first
        // argument. False covers both a script that could not be written and one that could not be
        // started.
        if (!WriteAndStart(m_dm.AppPath + kFtpClientFolder + QStringLiteral("ftptokvscale.sh"),
                           nettools::smart::FtpScript(client, ip), true, failure, { site }))
            QDir(site).removeRecursively();
    } else if (item == QLatin1String("btnShowSysInfo")) {
        adbScript(QStringLiteral("download_scaleinfo"), nettools::smart::SysInfoLines(ip),
                  QStringLiteral("系统文件生成失败，无法查看！"), true);
    } else if (item == QLatin1String("btnUpdateApp")) {
        choose::FileRequest r = choose::FileRequest::open(QStringLiteral("Apk|*.apk"));
        r.title = QStringLiteral("选择APP安装包");
        r.name = QStringLiteral("OpenDialog1");
        const QString apk = choose::file(this, r);
        // An empty path means that the dialog was cancelled.
        if (apk.isEmpty())
            return;
        // Has its own name pattern with an underscore before the row, for example
        // install_apk_3.sh.
        WriteAndStart(adbFolder + QStringLiteral("install_apk_") + row + QStringLiteral(".sh"),
                      nettools::smart::AdbScript(ip, nettools::smart::InstallLines(ip, apk)), false,
                      QStringLiteral("系统文件生成失败，无法安装！"));
    } else if (item == QLatin1String("btnRecvPluPic")) {
        pull(kPLUPics);
    } else if (item == QLatin1String("btnRecvAIData")) {
        pull(kRuntime);
    } else if (item == QLatin1String("btnRecvAdvPic")) {
        pull(kADPics);
    } else if (item == QLatin1String("btnRecvLog")) {
        pull(kLogs);
    } else if (item == QLatin1String("btnDownPluPic")) {
        push(kPLUPics);
    } else if (item == QLatin1String("btnDownAIData")) {
        push(kRuntime);
    } else if (item == QLatin1String("btnDownAdvPic")) {
        push(kADPics);
    } else if (item == QLatin1String("btnClearTakePicture")) {
        clear(kResultPic, false);
    } else if (item == QLatin1String("btnClearPluIcon")) {
        clear(kPLUPics, false);
    } else if (item == QLatin1String("btnClearAIData")) {
        // The one clear command that sets the flag.
        clear(kRuntime, true);
    } else if (item == QLatin1String("btnClearAdvData")) {
        clear(kADPics, false);
    } else if (item == QLatin1String("btnClearLogs")) {
        clear(kLogs, false);
    } else if (item == QLatin1String("btnStartApp")) {
        adbScript(QStringLiteral("startscale"), nettools::smart::StartAppLines(ip),
                  m_mainProgram ? QStringLiteral("系统文件生成失败，无法启动！")
                                : QStringLiteral("系统文件生成失败，无法启动APP！"));
    } else if (item == QLatin1String("btnExitApp")) {
        adbScript(QStringLiteral("exitapp"), nettools::smart::ExitAppLines(ip),
                  m_mainProgram ? QStringLiteral("系统文件生成失败，无法退出APP！")
                                : QStringLiteral("系统文件生成失败，无法退出！"));
    } else if (item == QLatin1String("APP1")) {
        // Here m_mainProgram goes into the script's lines, whereas the start and exit commands use
        // it to choose the message only.
        adbScript(QStringLiteral("uninstallapp"),
                  nettools::smart::UninstallLines(ip, m_mainProgram),
                  QStringLiteral("系统文件生成失败，无法卸载！"));
    } else if (item == QLatin1String("btnReboot")) {
        adbScript(QStringLiteral("rebootscale"), nettools::smart::RebootLines(ip),
                  QStringLiteral("系统文件生成失败，无法重启！"));
    }
}
