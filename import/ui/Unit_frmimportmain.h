#pragma once
// The import solution chooser ("商品、附加文本数据导入"): picks the solution of an import and
// manages the stored solutions (new, modify, delete, export, import). Only "立即导入" closes it
// with the OK result; SelectedSolution then holds the chosen name.

#include "import/ui/SolutionCommands.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;
class TFrmImportSetting;

class TFrmImportMain : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmImportMain(const QString &appPath, QWidget *parent = nullptr);

    QString SelectedSolution;
    bool SheetLibReady = true;
    // Shows the wizard modally (tests replace it to drive the wizard themselves).
    std::function<void(TFrmImportSetting &wizard)> RunWizard;

    void RefreshSolutionList();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString name() const;
    QString solutionFile() const;
    slncmd::Target commandTarget();
    QStringList entries() const;
    void setEntries(const QStringList &entries);
    bool isEntry(const QString &name) const;

    void btnImportSettingClick();
    void btnChangeSlnClick();
    void btnDelSolutionClick();
    void btnExportSlnClick();
    void btnImportSlnClick();
    void btnImportClick();

    QString m_appPath;
    QComboBox *cboImportSolution;
    QPushButton *btnImportSetting, *btnChangeSln, *btnDelSolution, *btnExportSln, *btnImportSln,
            *btnImport, *btnExit;
    QListWidget *lstLog;
};
