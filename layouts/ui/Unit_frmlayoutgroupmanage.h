#pragma once
// The 18 groups of one layout file: order, names, use and pictures, stored at once.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TDM;
namespace grid {
class ListScreen;
class ListModel;
} // namespace grid

class TFrmLayoutGroupManage : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLayoutGroupManage(TDM &dm, QWidget *parent = nullptr);

    // The layout file's number as text, set before the dialog is shown.
    QString FileNr;
    QString PicFolder; // the file's picture folder, built when the dialog opens

    QTableView *DBGridEh1;
    grid::ListScreen *List;
    grid::ListModel *RS_Group; // List's model
    QLineEdit *edtGroupname;
    QLabel *Image1;
    QPushButton *btnSaveGroupName;
    QPushButton *btnSelPic;
    QPushButton *btnUp;
    QPushButton *btnDown;
    QPushButton *btnReturn;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    bool m_shown = false;
    qint64 fileNr() const;
    bool hasGroup() const;
    void FormShow();
    void RS_GroupAfterScroll();
    void move(int step);
    void btnSaveGroupNameClick();
    void btnSelPicClick();
    void DBGridEh1DblClick();
    void showPicture(const QString &path);
};
