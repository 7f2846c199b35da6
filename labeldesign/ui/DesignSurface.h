#pragma once
// The design surface of the label editor: the paper sheet with the page's printable area on it,
// the grid, the label's elements drawn by their own Draw, red marks on the corners of unframed
// elements and the handles of the selection; the two rulers beside it. Geometry is in document
// units (pixels at 96 per inch); screen pixels are document units x zoom.

#include "labeldesign/ui/DesignerRules.h"
#include "labeldesign/ui/DesignerState.h"

#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace labeldesign::ui {

// Grid kinds of the surface: the main window picks one from the measuring unit.
enum GridKind {
    gtPoints = 0,
    gtMM = 1,
    gtCM = 2,
    gtInch = 3,
    gtDialog = 4,
    gtChar = 5,
    gtNone = 6,
};

class TfrxDesignerWorkspace;

// What the surface places next: the element's class name (empty: nothing armed), its rectangle
// in document units, the size a plain click gives, and the flags its designer constructor gets
// (for a line: non-zero draws it at any angle; for a shape: its kind).
struct TInsertion
{
    QString ClassName;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    double DefaultWidth = 0, DefaultHeight = 0;
    int Flags = 0;
    bool armed() const { return !ClassName.isEmpty(); }
    bool isLine() const { return ClassName == QLatin1String("TKorvaneLineView"); }
};

// The paper sheet: the whole paper at the zoom, the printable area outlined; it carries the
// surface at the page's margins. The margin works as part of the surface: presses, moves and
// releases on it go to the surface at the same place in the surface's pixels (so a band may
// start there, and a handle on the page's edge is reached from outside), and it shows the
// surface's cursor. While an element waits to be placed, the margin places nothing: a move
// there parks the outline as leaving the surface does.
class TMarginsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TMarginsPanel(QWidget *parent = nullptr);
    TfrxDesignerWorkspace *surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The event as the surface would get it at the same screen point; false when the surface
    // takes nothing from the margin now (an armed insertion).
    bool forward(QMouseEvent *event);
    friend class TfrxDesignerWorkspace;
    TfrxDesignerWorkspace *m_surface = nullptr;
    QRect m_printable; // sheet pixels
};

// The in-place text editor: a borderless multi-line box over a text element, without word
// wrap, growing with what is typed and never shrinking. Esc closes it unchanged; a press on it
// or on the surface closes it with the text taken over.
class TInplaceMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TInplaceMemo(TfrxDesignerWorkspace *surface);
    // Opens over the element at the zoom, all text selected.
    void open(model::TKorvaneMemoView *memo, double zoom);
    model::TKorvaneMemoView *target() const { return m_target; }
    QString openedText() const { return m_openedText; }
    QSize openedSize() const { return m_openedSize; }
    int fontPixelHeight() const { return m_fontPx; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void grow();
    TfrxDesignerWorkspace *m_surface;
    model::TKorvaneMemoView *m_target = nullptr;
    QString m_openedText;
    QSize m_openedSize;
    int m_fontPx = 0;
};

class TfrxDesignerWorkspace : public QWidget
{
    Q_OBJECT
public:
    // The sheet is created with the surface and shares its parent.
    TfrxDesignerWorkspace(TfrxDesignerState &state, QWidget *parent);

    TMarginsPanel *sheet() const { return m_sheet; }

    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    // Paper size and margins in whole pixels.
    void SetPageArea(int paperWidth, int paperHeight, int left, int top, int right, int bottom);
    void SetSheetOrigin(const QPoint &origin);
    void SetBackColor(const QColor &color);
    QColor BackColor() const { return m_backColor; }

    int GridKind() const { return m_gridKind; }
    // Also looks again for the handle under the pointer while something is selected: the
    // selection may have changed since the pointer last moved.
    void SetGridKind(int kind);
    bool GridVisible() const { return m_gridVisible; }
    void SetGridVisible(bool visible);
    double GridX = 3.77953;
    double GridY = 3.77953;
    bool GridAlign = true;
    bool GridLCD = false;
    bool MarkUnframed = true;

    void LockUpdates();
    void UnlockUpdates();
    bool UpdatesLocked() const { return m_locked; }
    // Repaints and reports the position.
    void RefreshView();
    void HideSurface();
    void ShowSurface();

    // The in-place editor: opened by an Alt+click on a text element; closing with commit puts
    // its lines into the element (through the sample text, so a fixed text's data source
    // follows) and widens the element when the box grew.
    TInplaceMemo *InplaceMemo() const { return m_inplace; }
    void openInplace(model::TfrxComponent *obj);
    void closeInplace(bool commit);
    bool ButtonDown() const { return m_buttonDown; }

    // The tool of the surface: select and edit, or pan the scroll box around it by dragging.
    enum Tool { toolSelect, toolPan };
    Tool CurrentTool() const { return m_tool; }
    void SetTool(Tool tool) { m_tool = tool; }

    // Drags from the element palette (a tree view named "tvTypeList") while a label page is
    // shown. A drop puts the point, cut to whole grid steps when snapping, to dropRequest and
    // then finishes as a release with a change.
    bool acceptsDragFrom(const QObject *source) const;
    void DropAt(const QObject *source, const QPointF &at);

    // Removes the selected objects that may be deleted (with their children); protected ones
    // stay selected. Reports a change and a selection change.
    void DeleteSelection();
    // Gives the selected objects the smallest group number the page's objects do not use.
    void GroupSelection();
    void UngroupSelection();
    // Completes the selection with the other members of its groups, reports it and repaints.
    void SelectionChanged();

    // The selection (just pasted) follows the pointer by whole grid steps, its top-left at the
    // pointer, until a press places it; Esc, a right press or locking place it where it is.
    void BeginFollow();
    bool Following() const { return m_following; }

    // Arms the placing of a new element (empty class: ends it); a line draws from a cross.
    void BeginInsertion(const QString &className, double defaultWidth, double defaultHeight,
                        int flags);
    TInsertion &Insertion() { return m_insert; }

    // The sheet's size for the zoom and page area (also what SetZoom applies).
    QSize sheetSize() const;

    // Pixel colours of the grid lines.
    QColor darkLineColor() const { return QColor(GridLCD ? 0xE2E2E2 : 0xE8E8E8); }
    QColor lightLineColor() const { return QColor(GridLCD ? 0xF2F2F2 : 0xF8F8F8); }

    // Gestures of the mouse; the hover over a single selection arms a resize.
    enum Gesture {
        gsNone,
        gsMove,
        gsResize,
        gsMultiScale,
        gsInplace,
        gsBand,
        gsInsert,
        gsInsertLine
    };
    Gesture CurrentGesture() const { return m_gesture; }
    int CurrentHandle() const { return m_handle; }

signals:
    void doubleClicked();
    // Enter or a double click with one entry in the selection.
    void editRequest();
    // Once per gesture or command that changed objects.
    void modified();
    void selectionChanged();
    void surfaceMoved();
    // The rectangle of Insertion() is the element to create.
    void insertRequest();
    // One selected object: its geometry; several: their bounds; none: the pointer with no size.
    // While several are scaled: the bounds' width and height and the two factors.
    void positionChanged(double left, double top, double width, double height);
    // A palette entry dropped at left, top (document units, 8 decimals).
    void dropRequest(const QObject *source, double left, double top);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class TMarginsPanel;
    // An armed insertion goes out of sight until the pointer is back on the surface.
    void parkInsertion();
    void paintGrid(QPainter &p);
    void paintCornerMarks(QPainter &p, model::TfrxComponent *obj);
    void paintHandles(QPainter &p);
    void applyZoom();
    // An element's box in surface document units.
    DocBox boxOf(const model::TfrxComponent *obj) const;
    bool isElement(const model::TfrxComponent *obj) const;
    void hover(double x, double y);
    void moveSelection(double dx, double dy);
    void resizeSelection(double dx, double dy);
    // False when the bounds would turn over: nothing moves.
    bool scaleSelection(double dx, double dy);
    void reportPosition();
    void panBy(const QPointF &at);
    // While a button is down: scrolls the scroll box around the surface just as far as needed
    // to keep the pointer in view.
    void keepInView(const QPointF &at);
    // Ends the following of BeginFollow: the selection stays where it is.
    void placeFollowing();
    // The selected object whose bottom-right handle scales them all (null: fewer than two).
    model::TfrxComponent *scaleObject() const;
    // The outline of an armed insertion in screen pixels.
    void paintInsertion(QPainter &p);
    void releaseInsertion();

    TfrxDesignerState &m_state;
    TMarginsPanel *m_sheet;
    double m_zoom = 3.5;
    int m_paperWidth = 0, m_paperHeight = 0;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    QColor m_backColor = Qt::white;
    int m_gridKind = gtCM;
    bool m_gridVisible = true;
    bool m_locked = false;
    Gesture m_gesture = gsNone;
    int m_handle = 0;
    bool m_buttonDown = false;
    bool m_changed = false;
    bool m_following = false;
    double m_lastX = 0, m_lastY = 0;
    QPointF m_bandStart, m_bandEnd; // screen pixels
    TInsertion m_insert;
    TInplaceMemo *m_inplace;
    Tool m_tool = toolSelect;
    bool m_panning = false;
    QPointF m_panFrom; // surface pixels
    model::TfrxComponent *m_inplaceTarget = nullptr;
    // The selection before the latest press (a double click takes its second press back).
    std::vector<model::TfrxComponent *> m_beforePress;
    // Multi-scale: the selection's bounds at the press and now, and each object's box then.
    DocBox m_scaleFrom, m_scaleNow;
    std::vector<std::pair<model::TfrxComponent *, DocBox>> m_scaleBoxes;
    // The pointer in document units, for the report with nothing selected.
    double m_pointerX = 0, m_pointerY = 0;
};

// Measuring units of the rulers, the status bar and the grid.
enum TfrxRulerUnits { ruMM, ruCM, ruInches, ruPixels, ruChars };

class TfrxRuler : public QWidget
{
    Q_OBJECT
public:
    TfrxRuler(Qt::Orientation orientation, QWidget *parent = nullptr);

    TfrxRulerUnits Units() const { return m_units; }
    void SetUnits(TfrxRulerUnits units);
    double Scale() const { return m_scale; }
    void SetScale(double scale);
    int Offset() const { return m_offset; }
    void SetOffset(int offset);
    int Start() const { return m_start; }
    void SetStart(int start);
    double Position() const { return m_position; }
    void SetPosition(double position);

    // The distance of two ticks in pixels.
    double tickStep() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    TfrxRulerUnits m_units = ruPixels;
    double m_scale = 1;
    int m_offset = 0;
    int m_start = 0;
    double m_position = -1;
};

// Panel 1 of the main window's status bar: a position mark with the position text, a size
// mark with the size text (each drawn only when there is a text).
class TStatusPositionPanel : public QLabel
{
    Q_OBJECT
public:
    explicit TStatusPositionPanel(QWidget *parent = nullptr) : QLabel(parent) { }
    void SetTexts(const QString &position, const QString &size);
    QString PositionText() const { return m_position; }
    QString SizeText() const { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_position, m_size;
};

} // namespace labeldesign::ui
