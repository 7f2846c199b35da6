#pragma once
// The content of one layer of one preset key (value, text, prefix, suffix, show type, font
// size) with the value rules of its key type, and the show-type chooser of the keyboard
// editor's commands for many keys. Neither stores anything: the editor takes the fields after
// an accepted run.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QSpinBox;
class TDM;

class TFrmPresetkeyEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPresetkeyEdit(TDM &dm, QWidget *parent = nullptr);

    QString PluFileNr; // limits the PLU name look-up; empty: any data file
    int Row = 0;
    int Col = 0;
    int Layer = 1;
    int KeyType = 0;
    QString KeyValue;
    QString KeyDesc;
    QString PrefixDesc;
    QString SuffixDesc;
    int ShowType = 0;
    int FontSize = 9;

    QLabel *lblPosition;
    QLabel *lblKeyType;
    QLineEdit *edtKeyValue;
    QLineEdit *edtKeyDesc;
    QLineEdit *edtPrefix;
    QComboBox *cboShowType;
    QLineEdit *edtSuffix;
    QSpinBox *spinFontSize;
    QPushButton *btnSave;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void btnSaveClick();
    void edtKeyValueChange();
};

class TFrmPresetKeyShowType : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPresetKeyShowType(QWidget *parent = nullptr);

    // The chosen show type (0..3).
    int ItemIndex() const;

    QButtonGroup *rb;
    QPushButton *btnOk;
    QPushButton *Button2;
};
