#pragma once
// The name dialog of a new import solution ("保存导入方案").

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmImportSaveSolution : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmImportSaveSolution(const QString &appPath, QWidget *parent = nullptr);
    // The name typed, trimmed (valid after the OK result).
    QString SolutionName;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void btnSaveClick();
    QString m_appPath;
    QLineEdit *edtSolutionName;
    QComboBox *cboImportSolution;
    QPushButton *btnSave;
    QPushButton *btnCancel;
};
