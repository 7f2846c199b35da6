#pragma once
// Entry dialog of one extra-text record: its number (unique within its file, locked when
// modifying) and eight texts that together hold at most 497 characters (a line break counts
// as its two characters CR and LF).

#include <QDialog>
#include <QStringList>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDM;

class TFrmETInfoInput : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxLength = 497;

    explicit TFrmETInfoInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the record being modified, 0 when adding
    QString FileNr; // the file the record belongs to

    // Fills the dialog with a record to modify. Nothing is cut: a record longer than the limit
    // (one received from a scale) keeps its texts; typing is held until it is shortened.
    void FillRecord(int etNr, const QStringList &texts);
    // The sum of the lengths of the eight texts, each trimmed.
    int EtTextLength() const;

    QLineEdit *edtETNr;
    std::array<QPlainTextEdit *, 8> edtETText;
    QLabel *lblLength;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    void saved(int id, bool added);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM &m_dm;
    bool m_adjusting = false;
    int m_lastLength = 0;
    void edtETText1Change(QPlainTextEdit *memo);
    void showLength(int length);
    void btnSaveClick();
};
