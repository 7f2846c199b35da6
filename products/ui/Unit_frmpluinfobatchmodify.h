#pragma once
// Batch modification of the PLU records selected in the records screen: every ticked column is
// set (prices also multiplied, raised or lowered) in all selected records, in one transaction.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TDM;
class TFrmPluInfo;

class TFrmPluInfoBatchModify : public QDialog
{
    Q_OBJECT

public:
    TFrmPluInfoBatchModify(TDM &dm, TFrmPluInfo &screen);

    QPushButton *btnChangeAllSelect, *btnCancel;
    QFrame *pnlWait;
    QLabel *lblCurr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field;
    void btnChangeAllSelectClick();
    TDM &m_dm;
    TFrmPluInfo &m_screen;
    QList<Field *> m_fields;
};
