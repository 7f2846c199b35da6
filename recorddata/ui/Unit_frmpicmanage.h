#pragma once
// Label pictures (a frame in a tab of the main window): monochrome bitmaps under numbers 1 to
// 99999, shown as thumbnails four to a row; add, replace, delete and send them to scales.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QWidget>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QTableWidget;

class TDM;

// A stored picture (the BMP file's bytes) as an image for the screen: colour index 0 black,
// 1 white. A null image when the bytes are not a monochrome bitmap.
QImage MonoBmpImage(const QByteArray &bmp);

class TFrmPicManage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Columns = 4;
    static constexpr int CellWidth = 177;
    static constexpr int CellHeight = 144;

    explicit TFrmPicManage(TDM &dm, QWidget *parent = nullptr);

    // Reads the pictures again; the main window calls it each time it opens the screen.
    void RefreshList();

    struct Picture
    {
        int id = 0;
        int nr = 0;
        QByteArray pic;
    };
    const QList<Picture> &Pictures() const { return m_pictures; }
    // The picture under the grid's cursor (-1 when there is none).
    int CurrentIndex() const;
    void SelectPicture(int index);

    // Sends in a mode: 0 only the clearing block, 1 the pictures, 2 both.
    void N1Click(int mode);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnTrans;
    QMenu *PopupMenu1;
    QAction *N1, *N2, *N3;
    QTableWidget *grid;
    QFrame *pnlWait;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TDM &m_dm;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void fillGrid();

    QList<Picture> m_pictures;
};
