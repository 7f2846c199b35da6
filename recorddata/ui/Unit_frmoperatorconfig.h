#pragma once
// The parameter editor: one range of the scale settings catalogue as rows of controls, built
// when the dialog is shown. Each row has a tick box (what "仅保存选中项" saves and "下发" sends),
// its caption and an editor by value kind. Values are saved into the catalogue or sent to
// scales as block files straight from the controls, saved or not.
//
// Row controls are named after n = ItemNo × 100 + SubItemNo: chkSel<n>, lbl<n>, edt<n> and/or
// cbo<n>; each editor's "Tag" property holds the kind it was built for (a PIN edit: 3).

#include "recorddata/data/ConfigBlockFiles.h"

#include <QDialog>
#include <QList>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QScrollArea;
class QSqlQuery;

class TDM;

class TFrmOperatorConfig : public QDialog, private recorddata::data::ConfigRowReader
{
    Q_OBJECT

public:
    explicit TFrmOperatorConfig(TDM &dm, QWidget *parent = nullptr);

    // The main window's hook: the range and caption of one of its seven commands.
    static void runFromMainWindow(QWidget *parent, const QVariantHash &fields,
                                  const QString &caption);

    int RangeLow = 0;
    int RangeHigh = 0;

    QScrollArea *ScrollBox1;
    QWidget *RowBox; // the scroll box's content: every row control is its child
    QCheckBox *chkSelAll;
    QPushButton *btnSave;
    QPushButton *btnTrans;
    QPushButton *btnReturn;
    QMenu *PopupMenu1;
    QAction *N1; // Tag 0: every row
    QAction *N2; // Tag 1: the ticked rows

    // Working values of the last ReadRowValue.
    int ItemValue1 = 0;
    double ItemValue2 = 0;
    QString ItemValue3;

    void LoadConfigRange(int low, int high);
    QWidget *FindControlByName(const QString &name) const;
    bool IsRowChecked(int itemNo, int subItemNo) const;
    // Reads the row's control(s) into the working values; false when the editor is missing.
    bool ReadRowValue(int itemNo, int subItemNo, int kind);
    // Writes the value columns of the range's rows (only the ticked ones when onlyChecked) in
    // one transaction: false, and no row changed, when any row cannot be read or written.
    bool SaveConfigItems(int low, int high, bool onlyChecked);
    void N1Click(int tag);
    void btnTransClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM &m_dm;
    bool m_built = false;
    int m_cursor = 10; // top of the next row
    QWidget *m_left = nullptr; // the control whose leaving was checked last
    QList<QCheckBox *> m_rowChecks; // in query order

    void BuildConfigRow(int itemNo, int subItemNo, const QString &subItemName, int kind, int value1,
                        double value2, const QString &value3, const QString &range);
    bool saveRows(QSqlQuery &rows, QSqlQuery &update, int low, int high, bool onlyChecked);
    void chkSelAllClick(bool checked);
    void refuse(QWidget *control, const QString &text);
    bool isRowChecked(int itemNo, int subItemNo) const override;
    bool readRowValue(int itemNo, int subItemNo, int kind,
                      recorddata::data::ConfigRowValues &values) override;
};
