#pragma once
// The entry dialog of the scale registry: one scale, a run of scales on consecutive addresses,
// or the modification of one scale.

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

class TDM;

class TFrmIpAddressInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmIpAddressInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    // Called after every stored row so the list screen re-reads its list: the id to show, and
    // whether the list moves to its last row (adding) instead.
    std::function<void(int id, bool toLastRow)> ListChanged;

    // The address in normal form ("%d.%d.%d.%d", each part 0..254), or an empty text. Keeps
    // the address prefix ("a.b.c.") and the last part for a batch.
    QString NormalizeScaleIp(const QString &text);

    QRadioButton *rb01 = nullptr;
    QRadioButton *rb02 = nullptr;
    QWidget *pnlSingle = nullptr;
    QWidget *pnlBatch = nullptr;
    QLineEdit *edtScaleNo = nullptr;
    QLineEdit *edtScaleIP = nullptr;
    QLineEdit *edtScaleNo1 = nullptr;
    QLineEdit *edtIPA = nullptr;
    QSpinBox *spinIP = nullptr;
    QComboBox *cboScaleTypeNo = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtNotes = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void rb01Click();
    void rb02Click();
    void btnSaveClick();
    void btnCancelClick();

    void saveSingle();
    void saveBatch();
    bool scaleNoTaken(int scaleNo, int exceptId);
    bool scaleIpTaken(const QString &ip, int exceptId);
    // The checks both ways of adding share, in their order; each complains and fails.
    bool checkScaleNo(QLineEdit *edit, int exceptId, int &scaleNo);
    QString checkScaleIp(QLineEdit *edit, int exceptId);
    bool checkTypeAndPort(int &type, int &port);
    // Inserts one scale; its new id, or 0 after the database error was shown.
    int appendScale(int scaleNo, const QString &ip, int type, int port, const QString &notes);
    void complain(QWidget *control, const QString &text);

    QString m_ipPrefix;
    int m_startOctet = 0;
};
