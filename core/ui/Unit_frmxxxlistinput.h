#pragma once
// One row of a data-file list (advertisement picture folders "adpiclist", product photo
// folders "plupiclist", recognition data files "AIPluList"): file number from the clock,
// data source and description. The caller passes the table's name and its list grid; the name
// only selects one of the known tables and is never put into a statement as given.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class FileListFrame;
class TDM;
namespace grid {
class ListScreen;
}

class TFrmXXXListInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmXXXListInput(TDM &dm, QWidget *parent = nullptr);
    ~TFrmXXXListInput() override;

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // ID of the row being modified, 0 when adding
    QString ListTable; // "adpiclist", "plupiclist" or "AIPluList"
    grid::ListScreen *ListData = nullptr; // the caller's list, re-read after a save; not owned

    QLineEdit *edtNo;
    QComboBox *cboDataSource;
    QLineEdit *edtDesc;

    // The table behind a list name (letter case ignored), empty for any other name.
    static QString ListTableName(const QString &listTable);

    // "添加" and "修改" of the lists this dialog serves: the dialog with its caption, for a new
    // file of listTable or for the list's current file (nothing without one); after a modify
    // the list is read again at the same row.
    static void AppendFile(TDM &dm, FileListFrame &list, const QString &listTable,
                           const QString &caption);
    static void ModifyFile(TDM &dm, FileListFrame &list, const QString &listTable,
                           const QString &caption);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnSaveClick();

    TDM &m_dm;
    QPushButton *btnSave;
    QPushButton *btnCancel;
};
