#pragma once
// One single text of the shop, edited, saved and sent to scales: the receipt header or footer
// (1211, index 0 or 1), the shop name with the shop and logo numbers (1212) or the running
// message (1213). The main window sets TextKind, TextIndex, TextMaxLength and the caption.

#include <QDialog>
#include <QVariantHash>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TDM;

class TFrmTextInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmTextInput(TDM &dm, QWidget *parent = nullptr);

    int TextKind = 1211;
    int TextIndex = 0;
    int TextMaxLength = 200;

    QWidget *pnlTop;
    QLineEdit *edtStoreNr;
    QLineEdit *edtLogoNr;
    QPlainTextEdit *memContent;
    QPushButton *btnSave;
    QPushButton *btnDown;
    QPushButton *btnCancel;

    // The main window's hook: fields DataType, DataIndex and MaxLen, the caption; modal.
    static void runFromMainWindow(QWidget *parent, const QVariantHash &fields,
                                  const QString &caption);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void btnSaveClick();
    void btnDownClick();
    // The memo's text trimmed, line breaks as CR LF.
    QString content() const;
    bool readNumbers(int &storeNr, int &logoNr);
};
