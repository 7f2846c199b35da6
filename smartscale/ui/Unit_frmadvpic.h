#pragma once
// The pictures of one advertisement set: its local folder, sent with the index pic.lst to the
// folder ADPics of chosen smart scales, or that folder emptied on them.

#include <QDialog>

class PictureProgress;
class QLineEdit;
class QPushButton;
class TDM;
namespace grid {
class ListScreen;
}

class TFrmAdvPic : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAdvPic(TDM &dm, QWidget *parent = nullptr);

    int SetID = 0; // the adpiclist row the dialog was opened for
    grid::ListScreen *ListData = nullptr; // the list, read again after a folder choice; not owned

    QLineEdit *edtAdvPath;
    QPushButton *btnSelPath, *btnClear, *btnDown, *btnReturn;
    PictureProgress *pnlState;

    QString PicPath() const { return m_picPath; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnSelPathClick();
    void btnDownClick();
    void btnClearClick();
    void showState(bool on);
    QStringList chosenAddresses();

    TDM &m_dm;
    QString m_picPath;
    int m_normalHeight = 0;
};
