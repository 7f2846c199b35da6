#pragma once
// Pushrun's settings dialog ("数据下发管理"): when to send (sixteen time points, every full
// hour, every half hour), where the data comes from (a common format, an import solution, the
// database view) and where the file lies (local or FTP). "保存" checks the input in a fixed
// order, writes section Timer of PushrunConfig.ini and replaces the held settings, so the
// schedule works with them at once; the dialog stays open.

#include "autodownload/run/Unit_dm.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class TFrmImportSetting;

class TFrmSetting : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSetting(autodownload::run::TDM &dm, QWidget *parent = nullptr);

    // How long the FTP server of the FTP test may take to greet and log in (tests on a loaded
    // machine give it more room).
    int ftpConnectTimeoutMs = 1000;

    // Shows the import wizard modally (tests replace it to drive the wizard themselves).
    std::function<void(TFrmImportSetting &wizard)> RunWizard;

    void FormShow();
    void btnSaveClick();
    void btnSelAllClick(bool all);
    void btnSel1Click();
    void btnEditSolutionClick();
    void N1Click();
    void btnFTPTestClick();
    void btnDBConnTestClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The FTP checks of saving (minPort 20) and of the FTP test (minPort 1); false after the
    // message. *port gets the port that passed.
    bool checkFtpFields(int minPort, int *port);
    bool refuse(QWidget *control, const QString &text);
    QStringList solutionEntries() const;

    autodownload::run::TDM &m_dm;
    std::array<QCheckBox *, 17> chk{}; // 1..16
    std::array<QTimeEdit *, 17> time{}; // 1..16
    QCheckBox *chk20, *chk21;
    QPushButton *btnSelAll, *btnSelNone;
    QRadioButton *rb01, *rb02, *rb03;
    QComboBox *cbDataFmt, *cboImportSolution;
    QPushButton *btnEditSolution;
    QMenu *PopupMenu1;
    QLineEdit *edtFileName1;
    QPushButton *btnSel1;
    QRadioButton *rbFile1, *rbFile2;
    QLineEdit *edtServerIP, *edtPort, *edtUserName, *edtPwd, *edtFtpRemotePath, *edtFtpFileName;
    QPushButton *btnFTPTest, *btnDBConnTest;
    QLabel *Label6;
    QPushButton *btnSave, *btnCancel;
};
