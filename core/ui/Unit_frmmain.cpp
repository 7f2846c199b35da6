/*
 * Builds the main window: navigation buttons and menu entries that share handlers, beside a tab
 * widget holding the open screens. FormCreate runs the login and reports whether it succeeded; the
 * first show event then applies the flags kept in the shared TDM. Screen commands go through
 * openTab, openDialog or an action hook, and the screens come from the registry, so this code
 * knows a frame only as a QWidget. One QPointer per tabbed screen remembers its open frame, so a
 * second click activates the tab instead of adding another, and closing the tab clears the
 * pointer.
 */
#include "core/ui/Unit_frmmain.h"

#include "core/base/ProfileIni.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmlogin.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

using msg::Caption;

TFrmMain::TFrmMain(TDM &dm, QWidget *parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrmMain"));
    form::fillWorkArea(this);
    // The navigation panels at the left, the tabs of the open screens filling the rest.
    auto *centralwidget = form::named(new QWidget(this), "centralwidget");
    auto *layMain = form::named(new QHBoxLayout(centralwidget), "layMain");
    layMain->setSpacing(2);
    layMain->setContentsMargins(0, 0, 0, 0);
    CategoryPanelGroup1 = form::named(new QToolBox(centralwidget), "CategoryPanelGroup1");
    CategoryPanelGroup1->setMinimumSize(209, 0);
    CategoryPanelGroup1->setMaximumSize(209, QWIDGETSIZE_MAX);
    CategoryPanelGroup1->setStyleSheet(QStringLiteral(
            "QToolBox { background: rgb(141,185,220); } "
            "QToolBox::tab { font: bold 17px \"SimSun\"; color: black; background: "
            "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #87CEEB, stop:1 #99B4D1); } "
            "QToolButton { font: 16px \"SimSun\"; color: blue; text-align: left; }"));
    layMain->addWidget(CategoryPanelGroup1);
    MyPageControl = form::named(new QTabWidget(centralwidget), "MyPageControl");
    MyPageControl->setDocumentMode(true);
    layMain->addWidget(MyPageControl);
    setCentralWidget(centralwidget);
    mMenu = form::named(new QMenuBar(this), "mMenu");
    setMenuBar(mMenu);

    setWindowTitle(QStringLiteral("Korvane电子秤管理系统 v") + m_dm.VersionText);
    QFont f(QStringLiteral("SimSun"));
    f.setPixelSize(12);
    setFont(f);

    // Navigation panels, top to bottom, and the menus that mirror them.
    QWidget *cpnl01 = addPanel(QStringLiteral("cpnl01"), 1, QStringLiteral("基础数据管理"));
    QWidget *cpnl02 = addPanel(QStringLiteral("cpnl02"), 2, QStringLiteral("配置数据管理"));
    QWidget *cpnl04 = addPanel(QStringLiteral("cpnl04"), 4, QStringLiteral("标签管理"));
    QWidget *cpnl03 = addPanel(QStringLiteral("cpnl03"), 3, QStringLiteral("电子秤管理"));
    QWidget *cpnl05 = addPanel(QStringLiteral("cpnl05"), 5, QStringLiteral("系统管理"));
    QMenu *m1 = addMenu(QStringLiteral("基础数据管理[&B]"));
    QMenu *m2 = addMenu(QStringLiteral("配置数据管理[&C]"));
    QMenu *m4 = addMenu(QStringLiteral("标签管理[&L]"));
    QMenu *m3 = addMenu(QStringLiteral("电子秤管理[&S]"));
    QMenu *m5 = addMenu(QStringLiteral("系统管理[&O]"));
    QMenu *mView = addMenu(QStringLiteral("视图[&V]"));
    QMenu *mHelp = addMenu(QStringLiteral("帮助[&H]"));

    // Adds one command as a button and a menu entry. A null menuText repeats the caption in the
    // menu; otherwise the two differ, as with the button "皮重" and its entry, which also shows
    // [112]. The first name goes to the button, the second to the entry.
    const auto cmd = [&](QWidget *panel, QMenu *menu, const char *button, const char *entry,
                         const char *caption, const char *menuText, void (TFrmMain::*handler)()) {
        addCommand(panel, menu, QString::fromLatin1(button), QString::fromLatin1(entry),
                   QString::fromUtf8(caption), QString::fromUtf8(menuText ? menuText : caption),
                   handler);
    };
    cmd(cpnl01, m1, "btnDepart1", "btnDepart", "商品所属部门", nullptr, &TFrmMain::btnDepartClick);
    cmd(cpnl01, m1, "btnPLUEdit1", "btnPLUEdit", "商品信息", "商品信息       [101]",
        &TFrmMain::btnPLUEditClick);
    // The suffix 1 is on the menu entry here and not on the button, the reverse of the
    // neighbouring rows. btnAIPluClick looks the button up under this name, so swapping the two
    // would leave its tab without a title.
    cmd(cpnl01, m1, "btnAIPlu", "btnAIPlu1", "商品识别信息", nullptr, &TFrmMain::btnAIPluClick);
    cmd(cpnl01, m1, "btnExtraInfo1", "btnExtraInfo", "附加信息", "附加信息       [104]",
        &TFrmMain::btnExtraInfoClick);
    cmd(cpnl01, m1, "btnTare1", "btnTare", "皮重", "皮重             [112]",
        &TFrmMain::btnTareClick);
    cmd(cpnl01, m1, "btnPreKeyEdit1", "btnPreKeyEdit", "条码秤预置键管理", "条码秤预置键 [114]",
        &TFrmMain::btnPreKeyEditClick);
    cmd(cpnl01, m1, "btnLayout1", "btnLayout", "智能秤布局管理", nullptr,
        &TFrmMain::btnLayoutClick);
    cmd(cpnl01, m1, "btnPluPicManage1", "btnPluPicManage", "智能秤商品图片管理", nullptr,
        &TFrmMain::btnPluPicManageClick);
    cmd(cpnl01, m1, "btnAdvPicManage1", "btnAdvPicManage", "智能秤广告图片管理", nullptr,
        &TFrmMain::btnAdvPicManageClick);
    cmd(cpnl01, m1, "btnAIDataRecvSend1", "btnAIDataRecvSend", "智能秤AI数据收发", nullptr,
        &TFrmMain::btnAIDataRecvSendClick);
    cmd(cpnl01, m1, "btnTraceCode1", "btnTraceCode", "追溯码", "追溯码          [120]",
        &TFrmMain::btnTraceCodeClick);
    cmd(cpnl01, m1, "btnBarCode1", "btnBarCode", "条码格式", "条码格式       [110]",
        &TFrmMain::btnBarCodeClick);
    cmd(cpnl01, m1, "btnOperator1", "btnOperator", "操作员", "操作员          [108]",
        &TFrmMain::btnOperatorClick);
    cmd(cpnl01, m1, "btnTicketHeader1", "btnTicketHeader", "收据标头/页眉",
        "收据标头(页眉)     [117]", &TFrmMain::btnTicketHeaderClick);
    cmd(cpnl01, m1, "btnTicketFoot1", "btnTicketFoot", "收据脚注/页脚", "收据脚注(页脚)     [118]",
        &TFrmMain::btnTicketFootClick);
    cmd(cpnl01, m1, "btnShopName1", "btnShopName", "店名", "店名             [106]",
        &TFrmMain::btnShopNameClick);
    cmd(cpnl01, m1, "btnRunMsg1", "btnRunMsg", "游动字幕", "游动字幕       [110]",
        &TFrmMain::btnRunMsgClick);
    cmd(cpnl01, m1, "btnPicManage1", "btnPicManage", "图片管理", nullptr,
        &TFrmMain::btnPicManageClick);
    cmd(cpnl01, m1, "btnShopExt1", "btnShopExt", "门店附属信息", nullptr,
        &TFrmMain::btnShopExtClick);
    cmd(cpnl01, m1, "btnFlowInfo1", "btnFlowInfo", "交易流水查询", nullptr,
        &TFrmMain::btnFlowInfoClick);

    cmd(cpnl02, m2, "btnOperatorConfig1", "btnOperatorConfig", "操作配置", "操作配置 [&2]",
        &TFrmMain::btnOperatorConfigClick);
    cmd(cpnl02, m2, "btnGenLabel1", "btnGenLabel", "通用标签", "通用标签 [&4]",
        &TFrmMain::btnGenLabelClick);
    cmd(cpnl02, m2, "btnLabelConfig1", "btnLabelConfig", "标签配置", "标签配置 [&4]",
        &TFrmMain::btnLabelConfigClick);
    cmd(cpnl02, m2, "btnSpecialConfig1", "btnSpecialConfig", "特殊配置", "特殊配置 [&6]",
        &TFrmMain::btnSpecialConfigClick);
    cmd(cpnl02, m2, "btnTicketConfig1", "btnTicketConfig", "收据配置", "收据配置 [&7]",
        &TFrmMain::btnTicketConfigClick);
    cmd(cpnl02, m2, "btnQuanXian1", "btnQuanXian", "权限设置", "权限设置 [8]",
        &TFrmMain::btnQuanXianClick);
    cmd(cpnl02, m2, "btnSysConfig1", "btnSysConfig", "系统设置", "系统设置 [&9]",
        &TFrmMain::btnSysConfigClick);

    cmd(cpnl04, m4, "btnLblEdit1", "btnLblEdit", "标签编辑", nullptr, &TFrmMain::btnLblEditClick);

    cmd(cpnl03, m3, "btnIPAddress1", "btnIPAddress", "IP地址设置", nullptr,
        &TFrmMain::btnIPAddressClick);
    cmd(cpnl03, m3, "btnDepartScale1", "btnDepartScale", "所属部门设置", nullptr,
        &TFrmMain::btnDepartScaleClick);
    cmd(cpnl03, m3, "btnChkOnline1", "btnChkOnline", "在线状态检测", nullptr,
        &TFrmMain::btnChkOnlineClick);
    cmd(cpnl03, m3, "btnAdjustTime2", "btnAdjustTime", "时间校准", nullptr,
        &TFrmMain::btnAdjustTimeClick);
    // Despite the similar name, this handler opens the QRAM dialog; btnAIDataRecvSendClick is a
    // separate command.
    cmd(cpnl03, m3, "btnQRAM1", "btnQRAM", "qRAM收发", nullptr, &TFrmMain::btnAIDataRecvSendC);
    cmd(cpnl03, m3, "btnUpgradeFirmware1", "btnUpgradeFirmware", "秤内程序更新", nullptr,
        &TFrmMain::btnUpgradeFirmwareClick);
    cmd(cpnl03, m3, "btnRemoteControl1", "btnRemoteControl", "条码秤远程控制", nullptr,
        &TFrmMain::btnRemoteControlClick);

    cmd(cpnl05, m5, "btnUserManage1", "btnUserManage", "用户管理", nullptr,
        &TFrmMain::btnUserManageClick);
    cmd(cpnl05, m5, "btnChangePwd1", "btnChangePwd", "修改密码", nullptr,
        &TFrmMain::btnChangePwdClick);
    cmd(cpnl05, m5, "btnImportFileSetting1", "btnImportFileSetting", "数据文件导入设置", nullptr,
        &TFrmMain::btnImportFileSettingClick);
    cmd(cpnl05, m5, "btnImportDataFormat1", "btnImportDataFormat", "导入商品格式设置", nullptr,
        &TFrmMain::btnImportDataFormatClick);
    cmd(cpnl05, m5, "btnAutoTransSetting1", "btnAutoTransSetting", "数据自动下发设置", nullptr,
        &TFrmMain::btnAutoTransSettingClick);

    // The stretch has to follow the last button of a panel: it pushes the buttons to the top, and
    // one added later would land below the gap. The cast holds because addPanel gives each panel a
    // QVBoxLayout.
    for (QWidget *panel : { cpnl01, cpnl02, cpnl04, cpnl03, cpnl05 })
        static_cast<QVBoxLayout *>(panel->layout())->addStretch(1);

    btnHideNavigation = mView->addAction(QStringLiteral("显示/隐藏导航栏"));
    btnHideNavigation->setObjectName(QStringLiteral("btnHideNavigation"));
    btnHideNavigation->setCheckable(true);
    btnHideNavigation->setChecked(true);
    // triggered comes from the user's click and not from setChecked(), so FormShow and the handler
    // can set the check mark without flipping the flag again.
    connect(btnHideNavigation, &QAction::triggered, this, &TFrmMain::btnHideNavigationClick);

    QAction *scaleMenu = mHelp->addAction(QStringLiteral("秤内菜单"));
    scaleMenu->setObjectName(QStringLiteral("btnShowScaleMenu"));
    connect(scaleMenu, &QAction::triggered, this, &TFrmMain::btnShowScaleMenuClick);
    QAction *about = mHelp->addAction(QStringLiteral("关于(&A)"));
    about->setObjectName(QStringLiteral("btnAbout"));
    connect(about, &QAction::triggered, this, &TFrmMain::btnAboutClick);

    QAction *exitAction = mMenu->addAction(QStringLiteral("退出[&Q]"));
    exitAction->setObjectName(QStringLiteral("btnExit"));
    connect(exitAction, &QAction::triggered, this, &TFrmMain::btnExitClick);

    connect(CategoryPanelGroup1, &QToolBox::currentChanged, this, &TFrmMain::cpnl01Expand);
    connect(MyPageControl, &QTabWidget::currentChanged, this, &TFrmMain::MyPageControlChange);
    MyPageControl->tabBar()->setMinimumHeight(30);

    // The wait label lies outside the layouts, so FormShow and resizeEvent have to place it by
    // hand. It starts hidden.
    pnlWait = form::label(this, "pnlWait", QStringLiteral("数据处理中,请稍候..."));
    pnlWait->setAlignment(Qt::AlignCenter);
    pnlWait->setFrameShape(QFrame::Panel);
    pnlWait->setStyleSheet(QStringLiteral("font: bold 21px \"SimSun\"; background: white;"));
    pnlWait->resize(353, 129);
    pnlWait->hide();
}

TFrmMain::~TFrmMain() = default;

// Pads a caption with blanks to a given width, so that centred button texts start at about the
// same place. Characters above 0x7F count as two columns and the others as one: "智能秤AI数据收发" is 7 *
// 2 + 2 = 16 wide, so columns = 20 adds 4 blanks. A caption that is already wider gets none and is
// never cut.
QString TFrmMain::PadCaption(const QString &caption, int columns)
{
    int width = 0;
    for (const QChar c : caption)
        width += c.unicode() > 0x7F ? 2 : 1;
    return caption + QString(std::max(0, columns - width), u' ');
}

// Creates a panel with an empty vertical layout for addCommand to fill. It is made without a
// parent because addItem() hands it to the tool box, which owns it from then on.
QWidget *TFrmMain::addPanel(const QString &name, int tag, const QString &caption)
{
    auto *panel = new QWidget;
    panel->setObjectName(name);
    panel->setProperty("Tag", tag);
    auto *lay = new QVBoxLayout(panel);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(0);
    CategoryPanelGroup1->addItem(panel, caption);
    return panel;
}

QMenu *TFrmMain::addMenu(const QString &caption)
{
    return mMenu->addMenu(caption);
}

// Creates the button and the menu entry and connects both to one handler, so the two ways in
// cannot drift apart. The object names matter: buttonCaption, menuCaption and FormShow find the
// controls by them, so a name changed in the constructor must be changed there too.
void TFrmMain::addCommand(QWidget *panel, QMenu *menu, const QString &buttonName,
                          const QString &menuName, const QString &caption, const QString &menuText,
                          void (TFrmMain::*handler)())
{
    auto *button = new QToolButton(panel);
    button->setObjectName(buttonName);
    button->setText(PadCaption(caption));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(36);
    panel->layout()->addWidget(button);
    connect(button, &QToolButton::clicked, this, handler);

    QAction *entry = menu->addAction(menuText);
    entry->setObjectName(menuName);
    connect(entry, &QAction::triggered, this, handler);
}

// Searches the whole window for the button and returns its text with any padding blanks. An
// unknown name gives an empty string, which would leave a tab without a title.
QString TFrmMain::buttonCaption(const QString &name) const
{
    const auto *b = findChild<QToolButton *>(name);
    return b ? b->text() : QString();
}

// The same lookup for menu entries, whose text is not padded. It suits commands with the same text
// in both places; for others, such as "追溯码" with [120] behind it, the number would end up in the
// tab title.
QString TFrmMain::menuCaption(const QString &name) const
{
    const auto *a = findChild<QAction *>(name);
    return a ? a->text() : QString();
}

// Starts a session: resets the tab numbering, forgets the last user and runs the modal login. True
// means that TFrmLogin accepted and has filled LoginUser; after a cancel it stays empty and the
// result is false.
bool TFrmMain::FormCreate()
{
    TabSeq = 0;
    m_dm.LoginUser.clear();
    TFrmLogin login(m_dm, this);
    return login.exec() == QDialog::Accepted;
}

// Show events can come again, for example after the window was hidden, so the flag limits the
// setup to the first one. Otherwise the navigation would jump back to its first panel each time.
void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

// Applies the TDM settings to the finished window, so NavigationShowFlag and AIPLUFUN must have
// their values before the window is first shown.
void TFrmMain::FormShow()
{
    pnlWait->move((width() - pnlWait->width()) / 2, (height() - pnlWait->height()) / 2);

    btnHideNavigation->setChecked(m_dm.NavigationShowFlag);
    CategoryPanelGroup1->setVisible(m_dm.NavigationShowFlag);
    CategoryPanelGroup1->setCurrentIndex(0);

    // Each name is tried as a button and as a menu entry. findChild() also checks the type and
    // gives null for the wrong kind, so the loop need not know which control carries the suffix 1.
    for (const char *name : { "btnAIPlu", "btnAIPlu1" }) {
        if (auto *w = findChild<QToolButton *>(QLatin1String(name)))
            w->setVisible(m_dm.AIPLUFUN);
        if (auto *a = findChild<QAction *>(QLatin1String(name)))
            a->setVisible(m_dm.AIPLUFUN);
    }
    // These three commands are hidden whatever the settings are: the plain names are the menu
    // entries, those ending in 1 the buttons.
    for (const char *name :
         { "btnImportFileSetting", "btnImportDataFormat", "btnAutoTransSetting",
           "btnImportFileSetting1", "btnImportDataFormat1", "btnAutoTransSetting1" }) {
        if (auto *w = findChild<QToolButton *>(QLatin1String(name)))
            w->setVisible(false);
        if (auto *a = findChild<QAction *>(QLatin1String(name)))
            a->setVisible(false);
    }
    raise();
    activateWindow();
}

void TFrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    pnlWait->move((width() - pnlWait->width()) / 2, (height() - pnlWait->height()) / 3);
}

// Every way of closing the window asks first, and only IDYES lets it go; any other answer keeps it
// open.
void TFrmMain::closeEvent(QCloseEvent *event)
{
    if (m_dm.ShowMsg(QStringLiteral("确认要退出程序吗？"), Caption, msg::QuestionBox) == msg::IDYES)
        event->accept();
    else
        event->ignore();
}

void TFrmMain::cpnl01Expand(int)
{
    // The tool box keeps one panel expanded at a time.
}

// Returns the frame to remember, or nullptr when nothing was opened. The database check comes
// first and applies to open screens too. An existing frame then only has its tab activated; for a
// new one the registry and the tab limit are asked before any widget is made, so neither refusal
// leaves an empty tab behind.
QWidget *TFrmMain::OpenFrameInTab(QWidget *frame, const QString &caption, screens::Frame screen)
{
    if (!m_dm.CheckDatabase())
        return nullptr;
    if (frame) {
        // The parent of a frame is its tab page, set when the frame was created below; this is how
        // the tab is found again without storing an index.
        if (QWidget *sheet = frame->parentWidget())
            MyPageControl->setCurrentWidget(sheet);
        return frame;
    }
    const screens::FrameEntry registered = screens::frame(screen);
    if (!registered)
        return nullptr; // the screen is not part of this build yet
    // Asked only when a new tab is needed, so the screens already open can still be activated at
    // the limit.
    if (MyPageControl->count() >= MaxTabs) {
        m_dm.ShowMsg(QStringLiteral("打开的标签页太多，请先关闭不需要使用的!"), Caption,
                     msg::InfoBox);
        return nullptr;
    }
    auto *sheet = new QWidget;
    // The number only grows and is not given back when a tab closes. After opening three tabs and
    // closing tabSheet2 the next one is tabSheet4, so no two open pages share a name, which the
    // close button relies on.
    ++TabSeq;
    sheet->setObjectName(QStringLiteral("tabSheet%1").arg(TabSeq));
    auto *lay = new QVBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, 0);
    const int index = MyPageControl->addTab(sheet, caption + QStringLiteral("  "));

    auto *close = new QPushButton(QStringLiteral("x"));
    close->setObjectName(QStringLiteral("btnCloseTab_") + sheet->objectName());
    close->setFixedSize(27, 24);
    // The lambda passes the button and not the tab index, since indexes shift when a tab further
    // left is closed.
    connect(close, &QPushButton::clicked, this, [this, close] { btnCloseTabSheetClick(close); });
    MyPageControl->tabBar()->setTabButton(index, QTabBar::RightSide, close);

    QWidget *created = registered.make();
    if (created) {
        // The page must be the direct parent: activating and closing a tab both compare
        // parentWidget() with it. Setting a parent hides a widget, hence the show() after it joins
        // the layout.
        created->setParent(sheet);
        lay->addWidget(created);
        created->show();
    }
    MyPageControl->setCurrentWidget(sheet);
    return created;
}

void TFrmMain::MyPageControlChange()
{
    // Each tab carries its own close button; nothing to place by hand.
}

// Closes the tab that belongs to a close button: finds the page by name, deletes its frame and
// clears the pointer to it, then removes the page. If no page has that name, nothing happens.
void TFrmMain::btnCloseTabSheetClick(QPushButton *button)
{
    // Skips the 12 characters of "btnCloseTab_", so "btnCloseTab_tabSheet3" gives "tabSheet3". The
    // prefix in OpenFrameInTab and this number have to change together.
    const QString sheetName = button->objectName().mid(12);
    QWidget *sheet = nullptr;
    for (int i = 0; i < MyPageControl->count(); ++i) {
        if (MyPageControl->widget(i)->objectName() == sheetName)
            sheet = MyPageControl->widget(i);
    }
    if (!sheet)
        return;
    // The frame is a child of the page and would die with it, but deleteLater() waits for the
    // event loop. Deleting it here empties its pointer at once, so the next click on the command
    // builds a new tab. A new screen opened through openTab needs its pointer in this list.
    for (QPointer<QWidget> *global :
         { &FrmPluDept, &FrmPluList, &FrmAIPluList, &FrmEtList, &FrmTareInfo, &FrmPresetkeyList,
           &FrmBarckword, &FrmBarcodeInfo, &FrmOperator, &FrmPicManage, &FrmShopExtInfo,
           &FrmIpAddress, &FrmDeptScale, &FrmPingScale, &FrmUserInfo, &FrmLayoutList,
           &FrmPluPicList, &FrmADPicList, &FrmFlowInfo }) {
        if (*global && (*global)->parentWidget() == sheet) {
            delete global->data();
            *global = nullptr;
        }
    }
    // The button is a child of the tab bar; removing the tab releases it after its click.
    MyPageControl->removeTab(MyPageControl->indexOf(sheet));
    // removeTab() only takes the page out of the tab widget and does not delete it, so it has to
    // be released here.
    sheet->deleteLater();
    MyPageControlChange();
}

// Flips the shared flag and brings the check mark and the panel in line with it. The flag decides,
// not the state that the click gave the checkable action. The choice is then stored for later
// starts.
void TFrmMain::btnHideNavigationClick()
{
    m_dm.NavigationShowFlag = !m_dm.NavigationShowFlag;
    btnHideNavigation->setChecked(m_dm.NavigationShowFlag);
    CategoryPanelGroup1->setVisible(m_dm.NavigationShowFlag);
    ProfileIni ini(m_dm.AppPath + QStringLiteral("config.ini"));
    // Set before save(), so that a newly created file is readable and writable by its owner only.
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ini.writeBool(QStringLiteral("System"), QStringLiteral("NavigationShowFlag"),
                  m_dm.NavigationShowFlag);
    // A failed write is only logged; the new state still holds for this session.
    if (!ini.save())
        qWarning().noquote() << "config.ini not written:" << ini.errorString();
}

void TFrmMain::btnExitClick()
{
    // Leads to closeEvent, so the confirmation is asked here as well.
    close();
}

// --- command patterns ---------------------------------------------------------------------

void TFrmMain::openTab(QPointer<QWidget> &global, const QString &caption, screens::Frame screen)
{
    // The pointer is overwritten only by a real frame, so a refusal keeps the one already
    // remembered. It is passed by reference, which lets one function serve all the tabbed screens.
    if (QWidget *frame = OpenFrameInTab(global, caption, screen))
        global = frame;
    // List screens registered with their refresh read their rows now, also when the command
    // only activated the open tab.
    if (const screens::FrameEntry registered = screens::frame(screen); registered.refresh && global)
        registered.refresh(global);
}

// Runs a registered dialog with the window as its parent. The fields are named start values handed
// to the hook unchanged. A caller passes checkDatabase as false when its dialog should open
// without the connection check.
void TFrmMain::openDialog(screens::Dialog dialog, const QVariantHash &fields,
                          const QString &caption, bool checkDatabase)
{
    if (checkDatabase && !m_dm.CheckDatabase())
        return;
    // A dialog with no registered hook makes the command do nothing, without a message.
    if (const screens::DialogHook hook = screens::dialogHook(dialog))
        hook(this, fields, caption);
}

// Starts a separate program from below the application folder. The path is joined without a
// separator, so AppPath must end with one. If the file is missing or not executable, missingText
// is shown with the given icon; an empty text keeps this silent.
void TFrmMain::startProgram(const QString &relativePath, const QString &missingText, int icon)
{
    const QString path = m_dm.AppPath + relativePath;
    const QFileInfo fi(path);
    if (fi.isFile() && fi.isExecutable()) {
        // Detached, so the program keeps running when this window closes. It works in its own
        // folder: for "Tagsmith/Tagsmith" that is the Tagsmith folder below AppPath.
        QProcess::startDetached(path, {}, fi.absolutePath());
        return;
    }
    if (!missingText.isEmpty())
        m_dm.ShowMsg(missingText, Caption, icon);
}

// --- commands -----------------------------------------------------------------------------

void TFrmMain::btnDepartClick()
{
    openTab(FrmPluDept, buttonCaption("btnDepart1"), screens::Frame::PluDept);
}

void TFrmMain::btnPLUEditClick()
{
    openTab(FrmPluList, buttonCaption("btnPLUEdit1"), screens::Frame::PluList);
}

// The button has no suffix 1 here; under "btnAIPlu1" only the menu entry would be found, and
// buttonCaption would return an empty string.
void TFrmMain::btnAIPluClick()
{
    openTab(FrmAIPluList, buttonCaption("btnAIPlu"), screens::Frame::AIPluList);
}

void TFrmMain::btnExtraInfoClick()
{
    openTab(FrmEtList, buttonCaption("btnExtraInfo1"), screens::Frame::EtList);
}

void TFrmMain::btnTareClick()
{
    openTab(FrmTareInfo, buttonCaption("btnTare1"), screens::Frame::TareInfo);
}

void TFrmMain::btnPreKeyEditClick()
{
    openTab(FrmPresetkeyList, buttonCaption("btnPreKeyEdit1"), screens::Frame::PresetkeyList);
}

// The title comes from the menu entry, which has the plain name and no padding.
void TFrmMain::btnLayoutClick()
{
    openTab(FrmLayoutList, menuCaption("btnLayout"), screens::Frame::LayoutList);
}

void TFrmMain::btnPluPicManageClick()
{
    openTab(FrmPluPicList, menuCaption("btnPluPicManage"), screens::Frame::PluPicList);
}

void TFrmMain::btnAdvPicManageClick()
{
    openTab(FrmADPicList, menuCaption("btnAdvPicManage"), screens::Frame::ADPicList);
}

// Opens without the database check, unlike the similarly named btnAIDataRecvSendC.
void TFrmMain::btnAIDataRecvSendClick()
{
    openDialog(screens::Dialog::AIDataRecvSend, {}, QString(), false);
}

void TFrmMain::btnTraceCodeClick()
{
    openTab(FrmBarckword, buttonCaption("btnTraceCode1"), screens::Frame::Barckword);
}

void TFrmMain::btnBarCodeClick()
{
    openTab(FrmBarcodeInfo, buttonCaption("btnBarCode1"), screens::Frame::BarcodeInfo);
}

void TFrmMain::btnOperatorClick()
{
    openTab(FrmOperator, buttonCaption("btnOperator1"), screens::Frame::Operator);
}

// Header and footer share DataType 1211 and are told apart by DataIndex, 0 here and 1 in
// btnTicketFootClick. Mixing them up would edit the other text.
void TFrmMain::btnTicketHeaderClick()
{
    openDialog(screens::Dialog::TextInput,
               { { "DataType", 1211 }, { "DataIndex", 0 }, { "MaxLen", 200 } },
               QStringLiteral("标头信息录入"), true);
}

void TFrmMain::btnTicketFootClick()
{
    openDialog(screens::Dialog::TextInput,
               { { "DataType", 1211 }, { "DataIndex", 1 }, { "MaxLen", 200 } },
               QStringLiteral("脚注信息录入"), true);
}

// The shop name and the running text each have a DataType of their own, 1212 and 1213, with
// DataIndex 0; the running text gets a MaxLen of 100 instead of 200.
void TFrmMain::btnShopNameClick()
{
    openDialog(screens::Dialog::TextInput,
               { { "DataType", 1212 }, { "DataIndex", 0 }, { "MaxLen", 200 } },
               QStringLiteral("店名录入"), true);
}

void TFrmMain::btnRunMsgClick()
{
    openDialog(screens::Dialog::TextInput,
               { { "DataType", 1213 }, { "DataIndex", 0 }, { "MaxLen", 100 } },
               QStringLiteral("游动字幕录入"), true);
}

void TFrmMain::btnPicManageClick()
{
    openTab(FrmPicManage, buttonCaption("btnPicManage1"), screens::Frame::PicManage);
}

void TFrmMain::btnShopExtClick()
{
    openTab(FrmShopExtInfo, buttonCaption("btnShopExt1"), screens::Frame::ShopExtInfo);
}

void TFrmMain::btnFlowInfoClick()
{
    openTab(FrmFlowInfo, menuCaption("btnFlowInfo"), screens::Frame::FlowInfo);
}

// This command and the six after it open the same dialog and differ only in the item range and the
// title; here the range is 200 to 299. The ranges do not overlap, so each item number belongs to
// one command at most.
void TFrmMain::btnOperatorConfigClick()
{
    openDialog(screens::Dialog::OperatorConfig, { { "ItemNoFrom", 200 }, { "ItemNoTo", 299 } },
               QStringLiteral("操作配置"), true);
}

// The numbers from 400 are split between two commands: 400 and 401 here, 402 to 499 in
// btnLabelConfigClick. Moving one bound means moving the other.
void TFrmMain::btnGenLabelClick()
{
    openDialog(screens::Dialog::OperatorConfig, { { "ItemNoFrom", 400 }, { "ItemNoTo", 401 } },
               QStringLiteral("通用标签"), true);
}

void TFrmMain::btnLabelConfigClick()
{
    openDialog(screens::Dialog::OperatorConfig, { { "ItemNoFrom", 402 }, { "ItemNoTo", 499 } },
               QStringLiteral("标签配置"), true);
}

void TFrmMain::btnSpecialConfigClick()
{
    openDialog(screens::Dialog::OperatorConfig, { { "ItemNoFrom", 600 }, { "ItemNoTo", 699 } },
               QStringLiteral("特殊配置"), true);
}

void TFrmMain::btnTicketConfigClick()
{
    openDialog(screens::Dialog::OperatorConfig, { { "ItemNoFrom", 700 }, { "ItemNoTo", 799 } },
               QStringLiteral("收据配置"), true);
}

void TFrmMain::btnQuanXianClick()
{
    openDialog(screens::Dialog::OperatorConfig, { { "ItemNoFrom", 800 }, { "ItemNoTo", 899 } },
               QStringLiteral("权限配置"), true);
}

void TFrmMain::btnSysConfigClick()
{
    openDialog(screens::Dialog::OperatorConfig, { { "ItemNoFrom", 900 }, { "ItemNoTo", 999 } },
               QStringLiteral("系统配置"), true);
}

void TFrmMain::btnLblEditClick()
{
    startProgram(QStringLiteral("Tagsmith/Tagsmith"),
                 QStringLiteral("标签编辑器程序【Tagsmith.exe】未找到！"), msg::InfoBox);
}

void TFrmMain::btnIPAddressClick()
{
    openTab(FrmIpAddress, buttonCaption("btnIPAddress1"), screens::Frame::IpAddress);
}

void TFrmMain::btnDepartScaleClick()
{
    openTab(FrmDeptScale, buttonCaption("btnDepartScale1"), screens::Frame::DeptScale);
}

// Opens the tab and also starts a helper program. The empty text makes a missing helper pass
// without a message, so the icon value 0 is not used.
void TFrmMain::btnChkOnlineClick()
{
    openTab(FrmPingScale, buttonCaption("btnChkOnline1"), screens::Frame::PingScale);
    startProgram(QStringLiteral("Netscout"), QString(), 0);
}

// The hook takes only the window, so the database check that openDialog would make is done here.
void TFrmMain::btnAdjustTimeClick()
{
    if (!m_dm.CheckDatabase())
        return;
    if (const screens::ActionHook hook = screens::actionHook(screens::Action::ScaleClock))
        hook(this);
}

void TFrmMain::btnAIDataRecvSendC()
{
    openDialog(screens::Dialog::QRAM, {}, QString(), true);
}

void TFrmMain::btnUpgradeFirmwareClick()
{
    startProgram(QStringLiteral("Burnway"),
                 QStringLiteral("秤内程序更新模块【Burnway】不存在，请从官方网站重新下载！"),
                 msg::WarningBox);
}

void TFrmMain::btnRemoteControlClick()
{
    startProgram(QStringLiteral("Farpanel"),
                 QStringLiteral("条码秤远程控制模块【Farpanel】不存在，请从官方网站重新下载！"),
                 msg::WarningBox);
}

// Only the administrator gets this tab. Both names are compared in upper case, so a login typed as
// "Admin" matches "ADMIN"; other users see a message with the required name. LoginUser is the name
// as typed at login, without outer blanks.
void TFrmMain::btnUserManageClick()
{
    if (!m_dm.CheckDatabase())
        return;
    if (m_dm.LoginUser.toUpper() == m_dm.AdminName().toUpper()) {
        openTab(FrmUserInfo, buttonCaption("btnUserManage1"), screens::Frame::UserInfo);
        return;
    }
    m_dm.ShowMsg(QStringLiteral("用户管理功能仅[") + m_dm.AdminName().toUpper()
                         + QStringLiteral("]用户才有权操作！"),
                 Caption, msg::InfoBox);
}

void TFrmMain::btnChangePwdClick()
{
    openDialog(screens::Dialog::ChangePwd, {}, QString(), true);
}

// Works without the database check, so the list can be opened while there is no connection.
void TFrmMain::btnShowScaleMenuClick()
{
    openDialog(screens::Dialog::ScaleMenuList, {}, QString(), false);
}
