#pragma once
// The grid column chooser: lists the columns of one grid with a check box each, applies the
// choice to the grid at once and stores it in the column file, one section per grid, the
// column's field name as key and "1" shown or "0" hidden. Columns with tag 1 (grid::TagRole)
// stay as designed and are neither offered nor stored.
//
//   TFrmColumnSelect dlg(this);
//   dlg.ColumnFile = m_dm.ConfigPath + "ColumnSelect.ini";   // AppPath + "ConfigColumnSelect.ini"
//   dlg.GridSection = "PluGrid";
//   dlg.TargetGrid = ui->gridPlu;
//   dlg.exec();

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmColumnSelect : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmColumnSelect(QWidget *parent = nullptr);
    ~TFrmColumnSelect() override;

    QString ColumnFile; // full path of the column file
    QString GridSection; // the grid's section: PluGrid, AIPluGrid, ExtractTextGrid
    QTableView *TargetGrid = nullptr; // not owned

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void chkLstChange();
    void chkSelAllClick();
    void btnSaveClick();
    void btnCancelClick();

    QTreeWidget *chkLst;
    QCheckBox *chkSelAll;
    QPushButton *btnSave;
    QPushButton *btnCancel;
    QStringList m_fields; // field name of each item, in list order
    bool m_filling = false;
};

// A grid column's field name (grid::FieldNameRole, else its title) and tag (grid::TagRole).
QString GridColumnField(const QTableView *grid, int column);
int GridColumnTag(const QTableView *grid, int column);

// What a screen with a chosen grid does when it is shown: hides the columns stored as hidden
// in the grid's section and shows the others (a missing file or key means shown). Columns with
// tag 1 are left alone. False when the file exists but cannot be read (nothing is changed).
bool ApplyColumnSelection(QTableView *grid, const QString &columnFile, const QString &section);
