#pragma once
// The import solution chooser ("商品、附加文本数据导入"): picks the solution of an import and
// manages the stored solutions (new, modify, delete, export, import). Only "立即导入" closes it
// with the OK result; SelectedSolution then holds the chosen name.

#include "imports/solution/ImportSolutionFile.h"
#include "imports/ui/SolutionCommands.h"

#include <QDialog>

#include <functional>
#include <optional>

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

    // What "自定义方案导入" of a data-file list asks before its conversion: the solution in this
    // chooser, then the file to convert (filter as the file chooser takes it), then the stored
    // solution. Nothing when the user closed either; nothing, said why, when the file is not
    // there ("选择的文件不存在，请重新选择！") or the solution does not load ("自定义导入方案加载失败！").
    struct SolutionImport
    {
        QString source;
        imports::solution::ImportSolutionFile solution;
    };
    static std::optional<SolutionImport> AskSolutionImport(const QString &appPath,
                                                           bool sheetLibReady,
                                                           const QString &filter, QWidget *parent);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString name() const;
    QString solutionFile() const;
    imports::ui::Target commandTarget();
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
