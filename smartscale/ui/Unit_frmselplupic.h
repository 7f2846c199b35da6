#pragma once
// The photo of one PLU of a photo folder: shown, chosen from a file, cleared, confirmed.

#include <QDialog>

class QLabel;
class QPushButton;
class TDM;

class TFrmSelPluPic : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSelPluPic(TDM &dm, QWidget *parent = nullptr);

    QString PicDir; // the folder's directory, ending with "/"; empty: no directory chosen
    qint64 PluNr = 0; // the PLU of the row the dialog was opened for
    QString PicFile; // the picture chosen (full path); empty: none

    QLabel *Image1;
    QLabel *lblPluName;
    QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton4, *SpeedButton3;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton4Click();
    void preview();

    TDM &m_dm;
};
