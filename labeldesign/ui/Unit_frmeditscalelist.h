#pragma once
// The label editor's scale list editor "编辑秤列表" and its entry dialog "秤地址", over
// ScaleListModel; the list is written back to ScaleAddress.ini when the editor closes.

#include "labeldesign/link/ScaleList.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace labeldesign::model {
class TDM;
}

namespace labeldesign::ui {

class TFrmEditScaleList : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmEditScaleList(model::TDM &dm, QWidget *parent = nullptr);

    void btnAppendClick();
    void btnModifyClick();
    void btnDelClick();
    link::ScaleListModel &list() { return m_list; }
    // Shows the list's rows in the grid.
    void refreshGrid();

    void done(int result) override;

private:
    link::ScaleListModel m_list;
    QTableWidget *grid;
};

class TFrmInputScaleAddress : public QDialog
{
    Q_OBJECT
public:
    // changedRow: the list row in change mode (1..256).
    TFrmInputScaleAddress(link::ScaleListModel &list, link::ScaleAddressInput::Mode mode,
                          int changedRow = 0, QWidget *parent = nullptr);

    void setEntry(int scaleNo, const QString &ip, int port);
    void btnOkClick();

signals:
    // A row of the list was written (the editor shows it at once).
    void listChanged();

private:
    link::ScaleAddressInput m_input;
    QSpinBox *spinScaleNo;
    QLineEdit *edtIP;
    QSpinBox *spinPort;
};

} // namespace labeldesign::ui
