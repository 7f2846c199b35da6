#pragma once
// The photo screen of one photo folder: its PLUs (imported from a PLU data file) with their
// photos as thumbnails, the photo directory, the photo of one PLU set by hand, the auto-match
// from the picture library, and the exchange of the photos with smart scales.

#include <QDialog>

class PictureProgress;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TDM;
namespace grid {
class ListScreen;
}

class TFrmPluPicManage : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPluPicManage(TDM &dm, QWidget *parent = nullptr);

    QString FileNr; // the folder's number as text
    QString RootDir; // the folder's directory (ending with "/" once shown)

    QComboBox *cboFileList;
    QLineEdit *edtPicDir;
    QPushButton *btnSelPicDir, *btnReadFromScale, *btnSendToScale, *btnAutoMatchPic, *btnSearch,
            *btnRefresh;
    QMenu *pmSend;
    QAction *btnDownSel, *btnDownAll;
    QTableView *grid;
    grid::ListScreen *List;
    QLabel *lblCount;
    PictureProgress *pnlState;

    // The commands of the send menu: "下发选中" (selected true) and "下发全部".
    void btnDownSelClick(bool selected);
    // The folder that holds the picture library (the program folder's PicLib).
    QString PicLibPath() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void cboFileListChange(const QString &text);
    void btnSelPicDirClick();
    void btnRefreshClick();
    void btnSearchClick();
    void gridDblClick();
    void btnAutoMatchPicClick();
    void btnReadFromScaleClick();
    void btnSendToScaleClick();
    bool directoryReady();
    void showState(bool on);
    void reopen();
    qint64 folderNr() const;

    TDM &m_dm;
    bool m_busy = false; // a long command runs: the others wait
};
