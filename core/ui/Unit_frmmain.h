#pragma once
// The main window of Merchdesk: login gate, navigation panels and menus of every command, and
// the tab shell in which list screens open as frames.

#include "core/ui/ScreenRegistry.h"

#include <QMainWindow>
#include <QPointer>
#include <QVariantHash>

#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolBox;
class QToolButton;
class QVBoxLayout;
class TDM;

class TFrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFrmMain(TDM &dm, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The login gate: shows the login dialog modally; false when it was not a successful
    // login (the program then ends without showing the window and without the exit question).
    bool FormCreate();

    // Activates the screen's tab when frame is set, else opens a new tab with a frame of the
    // screen registered under the key. Returns the frame, or nothing after a failed database
    // check, at the tab limit, or when the screen is not available.
    QWidget *OpenFrameInTab(QWidget *frame, const QString &caption, screens::Frame screen);

    static constexpr int MaxTabs = 20;
    // Caption of a speed button: padded with blanks to 18 columns, a Chinese character
    // counting two.
    static QString PadCaption(const QString &caption, int columns = 18);

    int TabSeq = 0; // tabs opened so far; names the sheets "tabSheet" + TabSeq

    // The frames of the open screens (empty while a screen is closed).
    QPointer<QWidget> FrmPluDept, FrmPluList, FrmAIPluList, FrmEtList, FrmTareInfo,
            FrmPresetkeyList, FrmBarckword, FrmBarcodeInfo, FrmOperator, FrmPicManage,
            FrmShopExtInfo, FrmIpAddress, FrmDeptScale, FrmPingScale, FrmUserInfo, FrmLayoutList,
            FrmPluPicList, FrmADPicList, FrmFlowInfo;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Navigation and menus
    QWidget *addPanel(const QString &name, int tag, const QString &caption);
    QMenu *addMenu(const QString &caption);
    void addCommand(QWidget *panel, QMenu *menu, const QString &buttonName, const QString &menuName,
                    const QString &caption, const QString &menuCaption,
                    void (TFrmMain::*handler)());
    QString buttonCaption(const QString &name) const;
    QString menuCaption(const QString &name) const;

    // Command patterns
    void openTab(QPointer<QWidget> &global, const QString &caption, screens::Frame screen);
    void openDialog(screens::Dialog dialog, const QVariantHash &fields, const QString &caption,
                    bool checkDatabase);
    void startProgram(const QString &relativePath, const QString &missingText, int icon);

    // Events
    void FormShow();
    void cpnl01Expand(int index);
    void MyPageControlChange();
    void btnCloseTabSheetClick(QPushButton *button);
    void btnHideNavigationClick();
    void btnExitClick();

    // Commands
    void btnDepartClick();
    void btnPLUEditClick();
    void btnAIPluClick();
    void btnExtraInfoClick();
    void btnTareClick();
    void btnPreKeyEditClick();
    void btnLayoutClick();
    void btnPluPicManageClick();
    void btnAdvPicManageClick();
    void btnAIDataRecvSendClick();
    void btnTraceCodeClick();
    void btnBarCodeClick();
    void btnOperatorClick();
    void btnTicketHeaderClick();
    void btnTicketFootClick();
    void btnShopNameClick();
    void btnRunMsgClick();
    void btnPicManageClick();
    void btnShopExtClick();
    void btnFlowInfoClick();
    void btnOperatorConfigClick();
    void btnGenLabelClick();
    void btnLabelConfigClick();
    void btnSpecialConfigClick();
    void btnTicketConfigClick();
    void btnQuanXianClick();
    void btnSysConfigClick();
    void btnLblEditClick();
    void btnIPAddressClick();
    void btnDepartScaleClick();
    void btnChkOnlineClick();
    void btnAdjustTimeClick();
    void btnAIDataRecvSendC();
    void btnUpgradeFirmwareClick();
    void btnRemoteControlClick();
    void btnUserManageClick();
    void btnChangePwdClick();
    void btnImportFileSettingClick() { }
    void btnImportDataFormatClick() { }
    void btnAutoTransSettingClick() { }
    void btnShowScaleMenuClick();
    void btnAboutClick() { }

    TDM &m_dm;
    QToolBox *CategoryPanelGroup1 = nullptr; // the navigation panels
    QTabWidget *MyPageControl = nullptr; // the tabs of the open screens
    QMenuBar *mMenu = nullptr;
    QLabel *pnlWait = nullptr;
    QAction *btnHideNavigation = nullptr;
    bool m_shownOnce = false;
};
