#pragma once
// The design surface of the label editor: the paper sheet with the page's printable area on it,
// the grid, the label's elements drawn by their own Draw, red marks on the corners of unframed
// elements and the handles of the selection; the two rulers beside it. Geometry is in document
// units (pixels at 96 per inch); screen pixels are document units x zoom.

#include "labeldesign/ui/DesignerRules.h"
#include "labeldesign/ui/DesignerState.h"

#include <QColor>
#include <QWidget>

namespace labelui {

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

// The paper sheet: the whole paper at the zoom, the printable area outlined; it carries the
// surface at the page's margins.
class TMarginsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TMarginsPanel(QWidget *parent = nullptr);
    TfrxDesignerWorkspace *surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TfrxDesignerWorkspace;
    TfrxDesignerWorkspace *m_surface = nullptr;
    QRect m_printable; // sheet pixels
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
    void RefreshView() { update(); }
    void HideSurface();
    void ShowSurface();

    // Removes the selected objects that may be deleted (with their children); protected ones
    // stay selected. Reports a change and a selection change.
    void DeleteSelection();
    // Gives the selected objects the smallest group number the page's objects do not use.
    void GroupSelection();
    void UngroupSelection();
    // Completes the selection with the other members of its groups, reports it and repaints.
    void SelectionChanged();

    // The sheet's size for the zoom and page area (also what SetZoom applies).
    QSize sheetSize() const;

    // Pixel colours of the grid lines.
    QColor darkLineColor() const { return QColor(GridLCD ? 0xE2E2E2 : 0xE8E8E8); }
    QColor lightLineColor() const { return QColor(GridLCD ? 0xF2F2F2 : 0xF8F8F8); }

    // Gestures of the mouse; the hover over a single selection arms a resize.
    enum Gesture { gsNone, gsMove, gsResize, gsBand };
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void paintGrid(QPainter &p);
    void paintCornerMarks(QPainter &p, labelmodel::TfrxComponent *obj);
    void paintHandles(QPainter &p);
    void applyZoom();
    // An element's box in surface document units.
    DocBox boxOf(const labelmodel::TfrxComponent *obj) const;
    bool isElement(const labelmodel::TfrxComponent *obj) const;
    void hover(double x, double y);
    void moveSelection(double dx, double dy);
    void resizeSelection(double dx, double dy);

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
    double m_lastX = 0, m_lastY = 0;
    QPointF m_bandStart, m_bandEnd; // screen pixels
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

} // namespace labelui
