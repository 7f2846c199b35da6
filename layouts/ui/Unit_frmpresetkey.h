#pragma once
// The keyboard editor of one preset-key file: the keys of its keyboard type in one or two
// layers, and beside them the PLUs of a data file, the tares and the function keys to drag onto
// them. Every change of a key is stored at once; there is no save step.

#include "layouts/data/PresetKeyTables.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QTabWidget;
class QTableView;
class TDM;
class TPresetKey;
namespace grid {
class ListScreen;
}

class TFrmPresetKey : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPresetKey(TDM &dm, QWidget *parent = nullptr);
    ~TFrmPresetKey() override;

    QString FileNr;
    QString KeyBoardType;
    int PresetkeyLayerNum = 2;

    // The drag of a list row: "plu", "tare" or "fun"; the row is the list's current row.
    static const QString ListMimeType;

    // The key at row and column (from 1), nullptr where there is none.
    TPresetKey *key(int row, int col) const;
    int rowCount() const { return m_rows; }
    int colCount() const { return m_cols; }

    // Tiles the selected PLUs from the start key (the leftmost selected key of the lowest row
    // with one, else row 1, column 1) over the layer, row by row, with the show type.
    void TilePlus(int layer, int showType);
    // Empties the layers (1, 2, or 0 for both) of the selected keys or of all keys.
    void ClearKeys(bool selectedOnly, int layers);
    // Removes both layers of the selected keys.
    void btnDelClick();
    // The font size of all keys, their rows and config.ini.
    void SetFontSize(int size);
    void SetAllKeysSelected(bool on);
    // The show type of both layers of every key and of every row of the file.
    void SetShowType(int showType);

    // Whether a drag may drop on a key's layer, and the drop itself.
    bool KeyDragOver(const QMimeData *mime, TPresetKey *target, int layer) const;
    void KeyDragDrop(const QMimeData *mime, TPresetKey *target, int layer);

    QTabWidget *PageControl1;
    QComboBox *cboFileList;
    QLineEdit *edtPluNr;
    QLineEdit *edtPluName;
    QPushButton *btnSearch;
    QPushButton *btnCancelSearch;
    QTableView *grid;
    QLabel *lblCount;
    QPushButton *btnSelAll1;
    QPushButton *btnSelAll2;
    QTableView *gridTare;
    QTableView *gridFunList;
    QPushButton *btnDelSel;
    QPushButton *btnSortKey;
    QPushButton *btnShowType;
    QPushButton *btnChangeFontSize;
    QPushButton *btnDown;
    QPushButton *btnPrint;
    QPushButton *btnClose;
    QLabel *Label2;
    QLabel *Label3;
    QWidget *pnlMain;
    QCheckBox *chkSelAll;
    QMenu *PM1;
    QAction *btnSelAll, *btnSelNone, *btnDel;
    QMenu *PM2;
    QAction *menuD1, *menuD2, *menuD3, *menuC1, *menuC2, *menuC3;
    QMenu *PM3;
    QAction *menuPingPu1, *menuPingPu2;
    QMenu *PMFontSize;
    QList<QAction *> fontItems; // "8号字" … "14号字"
    QMenu *PM4;
    QAction *menuPrint;
    QAction *menuPrint2;
    grid::ListScreen *RS_Plu;
    grid::ListScreen *RS_Tare;
    grid::ListScreen *RS_Other;
    QString PluFileNr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void BuildKeys(int rows, int cols, int layers, int keyWidth, int keyHeight, int hGap, int vGap);
    void cboFileListChange();
    void btnSearchClick();
    void btnCancelSearchClick();
    void openPlu(const QString &number, const QString &name);
    void updateCount();
    void KeyClick(TPresetKey *key, Qt::KeyboardModifiers modifiers);
    void KeyDblClick(TPresetKey *key, int layer);
    void SaveKeyLayer(TPresetKey *key, int layer);
    void DeleteKeyLayer(TPresetKey *key, int layer);
    void ClearKeyLayers(TPresetKey *key, int layers);
    void btnSortKeyClick(int layer);
    void btnDownClick();
    void menuPrintClick(bool lineBreaks);

    TDM &m_dm;
    qint64 m_fileNr = 0;
    int m_rows = 0;
    int m_cols = 0;
    layouts::data::KeyboardType m_geometry;
    std::vector<TPresetKey *> m_keys;
};
