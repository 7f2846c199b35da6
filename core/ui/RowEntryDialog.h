#pragma once
// The base of the entry dialogs that add or modify one row of a table (an operator, a tare, a
// data file, ...): the mode and row, the "保存" and "返回" buttons below the dialog's fields and
// the signal of a written row. The dialog builds its fields, lays them out with layOutEntry and
// connects btnSave to its save:
//
//   TFrmTareInfoInput::TFrmTareInfoInput(TDM &dm, QWidget *parent) : RowEntryDialog(dm, parent)
//   {
//       ...
//       layOutEntry(fields);
//       connect(btnSave, &QPushButton::clicked, this, &TFrmTareInfoInput::btnSaveClick);
//   }

#include <QDialog>

class QLayout;
class QPushButton;
class TDM;

class RowEntryDialog : public QDialog
{
    Q_OBJECT

public:
    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

signals:
    // A row was written: its id, and whether it was added.
    void saved(int id, bool added);

protected:
    RowEntryDialog(TDM &dm, QWidget *parent);

    // The fields, then the button row (form::layOutEntryDialog); sets btnSave and btnCancel.
    // "返回" closes the dialog. enterSaves: the Enter key in a box presses "保存".
    void layOutEntry(QLayout *fields, bool enterSaves = true);

    TDM &m_dm;
};
