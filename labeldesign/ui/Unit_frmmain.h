#pragma once
// The label editor's main window and designer: the label library tree with its commands, the
// design surface with rulers and zoom, opening, saving and closing the label, and the stored
// settings. The designer state (TfrxDesignerState) is its base; every change of the label goes
// through SetModified.

#include "labeldesign/model/LabelDM.h"
#include "labeldesign/ui/DesignSurface.h"
#include "labeldesign/ui/DesignerSettings.h"
#include "labeldesign/ui/DesignerState.h"
#include "labeldesign/ui/LabelLibrary.h"
#include "labeldesign/ui/LabelUndo.h"

#include <QMainWindow>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace labeldesign::model {
class TDM;
}

namespace labeldesign::ui {

class TFrmMain : public QMainWindow, public TfrxDesignerState
{
    Q_OBJECT
public:
    // settingsPath empty: DesignerSettings::defaultPath().
    TFrmMain(model::TDM &dm, model::TKorvaneLabel &label, const QString &settingsPath = QString(),
             QWidget *parent = nullptr);
    ~TFrmMain() override;

    static inline const QString Untitled = QStringLiteral("Untitled.Label");
    static inline const QString CouldNotLoad = QStringLiteral("Couldn't load file");

    // --- designer -------------------------------------------------------------------------
    void SetModified(bool value) override;
    void SetCurrentPage(model::TKorvaneLabelPage *page) override;
    void LockDesigner();
    void ReloadPages(int index);
    void ReloadLabel();
    void RepaintPage();
    void ReloadObjects();
    void UpdatePageDimensions();

    // --- the label in the window ----------------------------------------------------------
    void btnNewLabelClick();
    void menuModifyLabelClick();
    bool CloseCurrentLabel();
    int AskSave();
    void UpdateCaption();
    // Empty name: the file dialog asks.
    void LoadLabel(const QString &fileName);
    void SaveLabel(bool saveAs);
    const QStringList &RecentFiles() const { return m_settings.RecentFiles; }

    // --- zoom, units, grid ----------------------------------------------------------------
    double Scale() const { return m_scale; }
    void SetScale(double value);
    int Units() const { return m_units; }
    void SetUnits(int unit);
    void SetShowGrid(bool value);
    void SetGridAlign(bool value);

    // --- the property panel's edits (MainPanelEdits.cpp) -----------------------------------
    // One edit code of the panel on the selection, number in the designer unit; ends with one
    // SetModified. Codes 60..65 are the alignments.
    void ApplyPanelEdit(int code, int value, const QString &text, double number);
    // The panel itself: created on first use, shown with the rows of the selection's kind.
    void ShowPropertyPanel(int mode, bool multiLine);
    void ClosePropertyPanel();
    // Chooses the panel's mode from the selection; run on every selection update.
    void UpdatePropertyPanel();
    class TFrmSelObjAttrib *FrmSelObjAttrib = nullptr;
    // Width of the element palette's panel on the right (0 while the window has none).
    int PaletteWidth() const;
    // The object inspector over the selection, created hidden with the window.
    class TfrxObjectInspector *ObjectInspector = nullptr;

    TfrxDesignerWorkspace *Workspace() const { return m_workspace; }

    // --- editing commands -----------------------------------------------------------------
    void btnUndoClick();
    void btnRedoClick();
    void btnCopyClick();
    void btnCutClick();
    void btnPasteClick();
    void btnDelClick();
    void btnGroupClick();
    void btnUnGroupClick();
    // lock: "锁定" adds the four restrictions to every selected object, else "解锁" removes them.
    void btnLockClick(bool lock);
    void btnSelectAllClick();
    // Turns the selected unlocked texts, pictures and barcodes to their next angle.
    void btnRotationClick();
    // 0 -> 90 -> 270 -> 0; 180 -> 0.
    static int nextRotation(int angle);
    // Enables the commands from the selection, the undo buffer and the clipboard.
    void UpdateControls();
    // The paste check the timer runs every second.
    void TimerTimer();
    const TfrxUndoBuffer &UndoBuffer() const { return m_undo; }
    TfrxClipboard &Clipboard() { return m_clipboard; }

    // --- placing elements, tools, keys and status bar (MainDesignerTools.cpp) ------------
    // Creates the armed element of the surface: sender null for a palette drop (with the
    // defaults of DroppedElement), the surface for one drawn on it; selects it alone and
    // returns to the select tool.
    void InsertElement(QObject *sender);
    void SetDroppedElement(const model::TSysElements &entry);
    model::TSysElements DroppedElement;
    // Fills the palette with the catalogue entries of one ElementKind (0: all).
    void LoadElementType(int filter);
    // toFront: "置前" moves the selected unlocked elements to the end of their parent's
    // children (drawn last), else "置后" to the start.
    void btnBringToFrontClick(bool toFront);
    // The select or pan tool from the buttons; ends a pending insertion.
    void ObjectSelectBClick();
    // The status bar's position panel from the surface's report.
    void OnNotifyPosition(double left, double top, double width, double height);
    // A double click on the unit panel: millimetres, centimetres, inches, millimetres.
    void StatusBarDblClick();
    // The selection's objects to the surface, the inspector and the enabling.
    void OnSelectionChanged();

    // --- the label library ----------------------------------------------------------------
    void btnSaveClick();
    bool LastSaveDone = false;
    void btnFolderClick();
    void menuRenameGroupClick();
    void menuDelGroupClick();
    void menuDelLabelClick();
    void menuCopyAsClick();
    void menuRenameLabelClick();
    void menuExportClick();
    void btnImportClick();
    void btnTransmitClick();
    void btnRetrieveClick();
    void ResetLabelIcons();
    // The pop-up menu for the selected node, its visible items set (not shown).
    QMenu *preparePopup();
    QMenu *popupMenu() const { return pmLabel; }

    // The group and label names of a node (label empty for a group node).
    static QString groupOf(const QTreeWidgetItem *node);
    static QString labelOf(const QTreeWidgetItem *node);

signals:
    void designerClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildWindow();
    QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption,
                            void (TFrmMain::*handler)());
    void TimerAfterRunTimer();
    void ScrollBoxDblClick();
    void ScrollBoxResize();
    void FormResize();
    void addRecentFile(const QString &name);
    void applySettings();
    // The palette, the order buttons and the wiring of the surface's reports.
    void buildDesignerTools();
    // A drop from the palette at left, top.
    void paletteDrop(const QObject *source, double left, double top);

    // Library tree and its file.
    void loadLibraryTree();
    bool saveLibraryTree();
    std::vector<LibraryGroup> treeGroups() const;
    QTreeWidgetItem *selectedNode() const;
    QTreeWidgetItem *selectedGroupNode() const;
    QTreeWidgetItem *addLabelNode(QTreeWidgetItem *group, const QString &name, int icon);
    QTreeWidgetItem *findLabelNode(QTreeWidgetItem *group, const QString &name) const;
    QString labelPathOf(const QTreeWidgetItem *node) const;
    void tvLabelChange(QTreeWidgetItem *node);
    void tvLabelDblClick(QTreeWidgetItem *node);
    void setNodeIcon(QTreeWidgetItem *node, int index);

    model::TDM &m_dm;
    TfrxUndoBuffer m_undo;
    TfrxClipboard m_clipboard{ *this };
    QString m_settingsPath;
    DesignerSettings m_settings;
    double m_scale = 2.5;
    int m_units = 0;
    int m_savedUnits = 0;

    QWidget *pnlTop = nullptr;
    QWidget *pnlA = nullptr;
    QWidget *pnlB = nullptr;
    QTreeWidget *tvLabel = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    TfrxRuler *TopRuler = nullptr;
    TfrxRuler *LeftRuler = nullptr;
    QWidget *ScrollPanel = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QWidget *ScrollContent = nullptr;
    TfrxDesignerWorkspace *m_workspace = nullptr;
    QLabel *StatusPanel0 = nullptr;
    TStatusPositionPanel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;
    QTimer *TimerAfterRun = nullptr;
    QToolButton *btnTransmit = nullptr;
    QToolButton *btnShowGridB = nullptr;
    QToolButton *ObjectSelectB = nullptr;
    QToolButton *HandToolB = nullptr;
    QToolButton *btnUndo = nullptr;
    QToolButton *btnRedo = nullptr;
    QToolButton *btnCopy = nullptr;
    QToolButton *btnCut = nullptr;
    QToolButton *btnPaste = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnGroup = nullptr;
    QToolButton *btnUnGroup = nullptr;
    QToolButton *btnLock = nullptr;
    QToolButton *btnUnLock = nullptr;
    QToolButton *btnSelectAll = nullptr;
    QToolButton *btnRotation = nullptr;
    QToolButton *btnBringToFront = nullptr;
    QToolButton *btnSendToBack = nullptr;
    QComboBox *cboDataField = nullptr;
    QTreeWidget *tvTypeList = nullptr;
    // Every new text takes the look of a default text element.
    model::TKorvaneMemoView m_sample;
    QAction *SelectAllCmd = nullptr;
    QAction *UndoCmd = nullptr;
    QAction *RedoCmd = nullptr;
    QAction *CopyCmd = nullptr;
    QAction *CutCmd = nullptr;
    QAction *PasteCmd = nullptr;
    QAction *DeleteCmd = nullptr;
    QTimer *Timer = nullptr;
    QAction *OpenCmd = nullptr;
    QAction *SaveCmd = nullptr;
    QAction *ExitCmd = nullptr;
    QMenu *pmLabel = nullptr;
    QTreeWidgetItem *LastLabelNode = nullptr;
    bool m_shownOnce = false;
};

} // namespace labeldesign::ui
