#pragma once
// The search dialog of the transaction viewer ("流水查询"): a time range, an optional scale and
// which lines (details, subtotals or both). After OK, Condition holds the search.

#include "recorddata/data/FlowRecords.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// The blue note of the viewer and its search: the scales and the receiver must be set up.
QString flowNoteText();

class TFrmFlowInfoSearch : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmFlowInfoSearch(QWidget *parent = nullptr);

    recorddata::data::FlowCondition Condition;

    QDateEdit *dtSt;
    QTimeEdit *stTime;
    QDateEdit *dtTo;
    QTimeEdit *toTime;
    QCheckBox *chkScale;
    QLineEdit *edtScaleNo;
    QRadioButton *rb01, *rb02, *rb03;
    QPushButton *btnSearch;
    QPushButton *btnCancel;

    // The day both date pickers show on showing (tests fix it; invalid: today).
    static void SetToday(const QDate &day);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnSearchClick();
};
