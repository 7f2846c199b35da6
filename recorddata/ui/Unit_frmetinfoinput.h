#pragma once
// Entry dialog of one extra-text record: its number (unique within its file, locked when
// modifying) and eight texts that together hold at most 497 characters (a line break counts
// as its two characters CR and LF).

#include "core/ui/RowEntryDialog.h"

#include <QStringList>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TFrmETInfoInput : public RowEntryDialog
{
    Q_OBJECT

public:
    static constexpr int MaxLength = 497;

    explicit TFrmETInfoInput(TDM &dm, QWidget *parent = nullptr);

    QString FileNr; // the file the record belongs to

    // Fills the dialog with a record to modify. Nothing is cut: a record longer than the limit
    // (one received from a scale) keeps its texts; typing is held until it is shortened.
    void FillRecord(int etNr, const QStringList &texts);
    // The sum of the lengths of the eight texts, each trimmed.
    int EtTextLength() const;

    QLineEdit *edtETNr;
    std::array<QPlainTextEdit *, 8> edtETText;
    QLabel *lblLength;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_adjusting = false;
    int m_lastLength = 0;
    void edtETText1Change(QPlainTextEdit *memo);
    void showLength(int length);
    void btnSaveClick();
};
