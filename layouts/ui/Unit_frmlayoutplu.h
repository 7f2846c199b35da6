#pragma once
// The visual editor of one smart-scale layout file: the groups in use on a bar, six pages of 24
// keys for the current group or subgroup, and the PLUs of a PLU data file to drop or tile onto
// them. Every change is stored at once through the layout store; the editor only shows and
// wires. "下发" sends the layout to scales, clears it there or uploads its pictures.

#include <QDialog>
#include <QList>
#include <QString>

#include <vector>

class QAction;
class QComboBox;
class QDropEvent;
class QLabel;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TDM;
class TPresetKey;
namespace grid {
class ListScreen;
}

class TFrmLayoutPlu : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLayoutPlu(TDM &dm, QWidget *parent = nullptr);
    ~TFrmLayoutPlu() override;

    // The layout file's number as text, set before the dialog is shown.
    QString FileNr;

    // The drag of a PLU row from the grid (the grid's current row).
    static const QString PluMimeType;

    // Whether the URL of a folder could be handed to the desktop's file manager: 1 started,
    // 0 for an empty path, a missing folder or a failed start.
    static int OpenExplorerAt(const QString &folder);

    // Commands, as the buttons and the keys run them.
    bool LoadGroupBar(int page);
    void SelectGroup(int button);
    void LoadGroupKeys(int group, int subgroup, int page);
    void SelectKey(TPresetKey *key);
    void EditKey(TPresetKey *key);
    bool KeyDragOver(const QMimeData *mime) const;
    void KeyDragDrop(const QMimeData *mime, TPresetKey *key);
    void btnSortKeyClick();
    void Button7Click();
    void btnPageClick(int page);
    void btnGroupManageClick();
    void btnDownClick();
    void btnOpenPicDirClick();
    void SendLayoutToScales();
    void SendLayoutKeysToScales();
    void ClearLayoutOnScales();
    void UploadLayoutPictures();
    QString LookupPluName(int pluNr) const;

    TPresetKey *key(int k) const
    {
        return k >= 0 && k < int(m_keys.size()) ? m_keys[size_t(k)] : nullptr;
    }
    // The group numbers the six bar buttons carry (0: hidden).
    int groupButtonNo(int button) const;

    QString PicFolder;
    QString PluFileNr;
    int CurGroupNo = 0;
    int CurSubgroupNo = 0;
    int GroupBarPage = 0;
    int GroupPage = 1;
    int SubgroupPage = 1;

    QComboBox *cboFileList;
    QTableView *grid;
    grid::ListScreen *RS_Plu;
    QPushButton *btnSelAll1;
    QPushButton *btnSelAll2;
    QPushButton *Button7;
    QPushButton *Button8;
    QPushButton *btnOpenPicDir;
    QPushButton *btnDown;
    QPushButton *Button11;
    QWidget *pnlGroup;
    QList<QPushButton *> groupButtons;
    QPushButton *btnGroupPagePrior;
    QPushButton *btnGroupPageNext;
    QPushButton *btnGroupManage;
    QWidget *pnlMain;
    QList<QPushButton *> pageButtons;
    QLabel *lblHint;
    QMenu *PM1;
    QAction *menuDownGroup;
    QAction *menuDownLayout;
    QAction *btnDownLayoutPic;
    QAction *N1;
    QWidget *pnlState;
    QPlainTextEdit *memLog;
    QProgressBar *CGauge1;
    QLabel *lblAccount;
    QPushButton *btnExit;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void cboFileListChange();
    void BuildKeyPanels(int keyWidth, int keyHeight, int hGap, int vGap);
    void placeGroupBar();
    void placePageButtons(int page);
    bool needsGroup() const;
    void reloadPage();
    void showEmpty(TPresetKey *key);
    qint64 fileNr() const;
    QString picFolderOf() const;

    TDM &m_dm;
    std::vector<TPresetKey *> m_keys;
    QList<int> m_groupNos;
    bool m_shown = false;
    bool m_folderOk = false;
};
