/*
 * Shows the label page at a zoom and turns mouse, key and drag input into changes of its elements.
 * A pointer move without a button chooses the gesture in m_gesture from the handle under the
 * pointer; the press keeps that choice or picks by hit test, further moves apply snapped deltas,
 * and the release rounds the bounds and goes back to rest. Pointer positions and element boxes are
 * compared in page pixels at zoom 1, so widget positions are divided by m_zoom first. Drags and
 * arrow keys note a change in m_changed, and one modified() signal follows when the button or key
 * is released. Around the surface lies the sheet, its parent widget, which passes on mouse events
 * from the margins; rulers, the in-place text editor and the status panel complete the view.
 */
#include "labeldesign/ui/DesignSurface.h"

#include "labeldesign/convert/LabelUnits.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace labeldesign::ui {

using namespace model;

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, so positions on both sides of the
// origin round alike.
int rnd(double v)
{
    return static_cast<int>(std::lround(v));
}

// The pencil a line is drawn with: its tip at the bottom left.
QCursor pencilCursor()
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it is cleared before the few strokes are drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(1, 14, 13, 2);
    // The white stroke beside the black one keeps the pencil visible on dark elements as well as
    // on light ones.
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(3, 14, 14, 3);
    // The hot spot (0, 15) is the bottom-left pixel of the 16 x 16 picture, so a line starts where
    // the tip points.
    return QCursor(pm, 0, 15);
}

} // namespace

// --- sheet ----------------------------------------------------------------------------------

TMarginsPanel::TMarginsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MarginsPanel"));
    // paintEvent fills the whole rectangle itself, so Qt need not erase it first.
    setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and the margins could neither
    // show handle cursors nor park an insertion.
    setMouseTracking(true);
}

// Hands an event from the margin to the surface and returns whether it was taken. The position is
// shifted by the surface's place on the sheet: with the surface at (10, 10), a press at (4, 30)
// arrives as (-6, 20). Negative positions therefore reach the surface's handlers, which lets a
// handle on the page edge be caught from outside.
bool TMarginsPanel::forward(QMouseEvent *event)
{
    // While an insertion is armed the margin does not count as page: nothing is forwarded, and
    // mouseMoveEvent parks the outline instead.
    if (!m_surface || m_surface->m_insert.armed())
        return false;
    const QPointF at = event->position() - QPointF(m_surface->pos());
    QMouseEvent moved(event->type(), at, event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), event->modifiers());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click in the margin goes in as a plain press, so it does not reach the surface's
    // double-click handling and opens no editor.
    case QEvent::MouseButtonDblClick:
        m_surface->mousePressEvent(&moved);
        break;
    case QEvent::MouseMove:
        m_surface->mouseMoveEvent(&moved);
        break;
    case QEvent::MouseButtonRelease:
        m_surface->mouseReleaseEvent(&moved);
        break;
    default:
        return false;
    }
    return true;
}

void TMarginsPanel::mousePressEvent(QMouseEvent *event)
{
    forward(event);
}

void TMarginsPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!forward(event) && m_surface && !m_surface->m_buttonDown)
        m_surface->parkInsertion();
}

void TMarginsPanel::mouseReleaseEvent(QMouseEvent *event)
{
    forward(event);
}

void TMarginsPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QColor(0x505050));
    // A one-pixel outline covers one pixel more than its width and height, so 1 is taken off to
    // keep the right and bottom edges inside the widget.
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawLine(1, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, w - 1, 0);
    p.setPen(QColor(0x808080));
    p.drawPoint(0, h - 1);
    p.drawPoint(w - 1, 0);
    QPen dotted(QColor(Qt::lightGray));
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    // The dotted frame lies one pixel outside the printable area, where the surface does not cover
    // it. An area from 10 with width 100 fills pixels 10 to 109, and the lines fall on 9 and 110.
    p.drawRect(m_printable.adjusted(-1, -1, 0, 0));
}

// --- surface --------------------------------------------------------------------------------

TfrxDesignerWorkspace::TfrxDesignerWorkspace(TfrxDesignerState &state, QWidget *parent)
    : QWidget(nullptr),
      m_state(state),
      m_sheet(new TMarginsPanel(parent))
{
    setObjectName(QStringLiteral("DesignSurface"));
    // The base class is built before m_sheet exists, so the surface starts without a parent and is
    // placed on the sheet here. From then on the sheet owns it and deletes it.
    setParent(m_sheet);
    m_inplace = new TInplaceMemo(this);
    setAcceptDrops(true);
    m_sheet->m_surface = this;
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    applyZoom();
}

// The factor must be above zero: pointer positions are divided by it, and the line loop in
// paintGrid comes to an end only because its positions grow with it.
void TfrxDesignerWorkspace::SetZoom(double zoom)
{
    m_zoom = zoom;
    applyZoom();
}

// The sizes are kept as given, at zoom 1, and applyZoom scales them anew each time. Repeated
// zooming therefore adds up no rounding errors.
void TfrxDesignerWorkspace::SetPageArea(int paperWidth, int paperHeight, int left, int top,
                                        int right, int bottom)
{
    m_paperWidth = paperWidth;
    m_paperHeight = paperHeight;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    applyZoom();
}

QSize TfrxDesignerWorkspace::sheetSize() const
{
    return QSize(rnd(m_paperWidth * m_zoom), rnd(m_paperHeight * m_zoom));
}

void TfrxDesignerWorkspace::applyZoom()
{
    const QSize sheet = sheetSize();
    m_sheet->resize(sheet);
    const int l = rnd(m_left * m_zoom);
    const int t = rnd(m_top * m_zoom);
    // The two margins are rounded as one sum: paper 100 with margins of 10 at zoom 1.5 gives a
    // sheet of 150, a left of 15 and a width of 150 - 30 = 120.
    const int w = sheet.width() - rnd((m_left + m_right) * m_zoom);
    const int h = sheet.height() - rnd((m_top + m_bottom) * m_zoom);
    // Margins larger than the paper would give a negative size, so both extents stop at 0.
    setGeometry(l, t, std::max(w, 0), std::max(h, 0));
    // Here each margin is rounded by itself, so the frame can differ from the surface by a pixel:
    // margins of 3 and 3 at zoom 1.5 take 5 + 5 = 10 here, but 9 from the surface.
    m_sheet->m_printable = QRect(l, t, sheet.width() - rnd(m_right * m_zoom) - l,
                                 sheet.height() - rnd(m_bottom * m_zoom) - t);
    m_sheet->update();
    update();
}

void TfrxDesignerWorkspace::SetSheetOrigin(const QPoint &origin)
{
    m_sheet->move(origin);
    // Moving the sheet leaves the surface's place inside it unchanged, so moveEvent does not run
    // and the signal has to be sent from here.
    emit surfaceMoved();
}

void TfrxDesignerWorkspace::SetBackColor(const QColor &color)
{
    m_backColor = color;
    // The sheet paints its ground from its palette's Window colour, while the surface uses
    // m_backColor; both must be set for margins and page to match.
    QPalette pal = m_sheet->palette();
    pal.setColor(QPalette::Window, color);
    m_sheet->setPalette(pal);
    update();
}

void TfrxDesignerWorkspace::SetGridKind(int kind)
{
    m_gridKind = kind;
    // With a selection and nothing under way, gesture and cursor are worked out again at the last
    // pointer position, as a move would do. During a drag, a follow or an insertion this would
    // overwrite the running gesture, so it is left out.
    if (!m_locked && m_state.CurrentPage() && !m_buttonDown && !m_following && !m_insert.armed()
        && m_tool == toolSelect && !m_state.SelectedElements().empty())
        hover(m_pointerX, m_pointerY);
    update();
}

bool TfrxDesignerWorkspace::event(QEvent *event)
{
    // The sheet around the surface shows the surface's cursor.
    if (event->type() == QEvent::CursorChange) {
        // The attribute is set only while the surface has a cursor of its own. After unsetCursor()
        // the sheet must drop its copy too, because a widget without a cursor shows its parent's,
        // and the old one would come back that way.
        if (testAttribute(Qt::WA_SetCursor))
            m_sheet->setCursor(cursor());
        else
            m_sheet->unsetCursor();
    }
    return QWidget::event(event);
}

void TfrxDesignerWorkspace::SetGridVisible(bool visible)
{
    m_gridVisible = visible;
    update();
}

// Stops work on the elements until UnlockUpdates: meanwhile mouse events are ignored, keys go to
// the base class, and painting ends after background and grid, so no element pointer is followed
// while the label changes.
void TfrxDesignerWorkspace::LockUpdates()
{
    m_locked = true;
    // The label is about to be replaced: what followed the pointer stays, unreported.
    m_following = false;
    m_changed = false;
    // The empty class name disarms an insertion. The call has to come after m_following is
    // cleared, because BeginInsertion would otherwise place the following elements, which writes
    // their bounds and can emit modified().
    BeginInsertion(QString(), 0, 0, 0);
    m_gesture = gsNone;
    m_buttonDown = false;
    update();
}

void TfrxDesignerWorkspace::RefreshView()
{
    update();
    reportPosition();
}

// Arms the insertion of a class, or ends it when the class name is empty. From here mouse moves
// shift the outline, a press fixes its start, and the release ends in insertRequest(). An
// insertion stays armed after that until this method is called with an empty name.
void TfrxDesignerWorkspace::BeginInsertion(const QString &className, double defaultWidth,
                                           double defaultHeight, int flags)
{
    // Elements still following the pointer are placed first, since mouseMoveEvent serves them
    // before the insertion and the outline would not move.
    if (m_following)
        placeFollowing();
    m_insert.ClassName = className;
    m_insert.Left = m_insert.Top = 0;
    m_insert.DefaultWidth = defaultWidth;
    m_insert.DefaultHeight = defaultHeight;
    m_insert.Width = defaultWidth;
    m_insert.Height = defaultHeight;
    m_insert.Flags = flags;
    if (className.isEmpty()) {
        // Only the insertion gestures are reset, so ending an insertion leaves some other gesture,
        // such as a move, as it was.
        if (m_gesture == gsInsert || m_gesture == gsInsertLine)
            m_gesture = gsNone;
        unsetCursor();
    } else if (m_insert.isLine()) {
        m_gesture = gsInsertLine;
        setCursor(pencilCursor());
    } else {
        m_gesture = gsInsert;
        setCursor(Qt::CrossCursor);
    }
    update();
}

void TfrxDesignerWorkspace::paintInsertion(QPainter &p)
{
    QPen pen(QColor(Qt::lightGray));
    p.setPen(pen);
    // XOR keeps the outline visible on light and dark ground: light gray, 192 per channel, turns
    // white (255) into 63 and black (0) into 192.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const double l = m_insert.Left * m_zoom;
    const double t = m_insert.Top * m_zoom;
    if (m_gesture == gsInsert) {
        // A drag to the left or upwards gives a negative width or height, and normalized() turns
        // the rectangle the right way round.
        p.drawRect(QRectF(l, t, m_insert.Width * m_zoom, m_insert.Height * m_zoom).normalized());
        return;
    }
    auto cross = [&](double x, double y) {
        p.drawLine(QPointF(x - 4, y), QPointF(x + 5, y));
        p.drawLine(QPointF(x, y - 4), QPointF(x, y + 5));
    };
    // Before the press there is no line yet, so a single cross marks where it would start.
    if (!m_buttonDown) {
        cross(l, t);
        return;
    }
    double w = m_insert.Width * m_zoom;
    double h = m_insert.Height * m_zoom;
    // A straight line follows the axis the pointer went further along.
    if (m_insert.Flags == 0) {
        // The same test stands in releaseInsertion, so the preview shows the line that will be
        // made. An extent of 30 by -12 keeps the 30 and draws level; equal extents give an upright
        // line.
        if (std::fabs(w) > std::fabs(h))
            h = 0;
        else
            w = 0;
    }
    cross(l + w, t + h);
    p.drawLine(QPointF(l, t), QPointF(l + w, t + h));
}

void TfrxDesignerWorkspace::UnlockUpdates()
{
    m_locked = false;
    update();
}

void TfrxDesignerWorkspace::HideSurface()
{
    m_sheet->hide();
}

void TfrxDesignerWorkspace::ShowSurface()
{
    // Both are shown because a child that was hidden by itself stays hidden when its parent
    // appears.
    m_sheet->show();
    show();
}

// Paints from the ground up: background, grid, page, elements in list order, then handles and the
// outline of a running gesture. The later an element stands in PageObjects, the higher it lies,
// and mousePressEvent searches the list backwards to match.
void TfrxDesignerWorkspace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_backColor);
    if (m_gridVisible)
        paintGrid(p);
    TKorvaneLabelPage *page = m_state.CurrentPage();
    if (m_locked || !page)
        return;
    // Guides never persist on a label page, and the page re-aligns its children each time.
    page->HGuides.clear();
    page->VGuides.clear();
    page->ApplyAlign();
    const double k = convert::kPixelsPerMm;
    // The page is drawn shifted by its own margins, from millimetres to pixels to zoom, so its
    // printable corner lands on the surface's (0, 0).
    page->Draw(p, m_zoom, m_zoom, -page->LeftMargin * k * m_zoom, -page->TopMargin * k * m_zoom);
    for (TfrxComponent *obj : m_state.PageObjects) {
        // The list may hold the page and the label themselves; the page is already painted and
        // neither is an element.
        if (obj == page || obj == &m_state.DesignedLabel)
            continue;
        // Pen, brush or transform set by one element's Draw must not carry over to the next.
        p.save();
        obj->Draw(p, m_zoom, m_zoom, -page->AbsLeft() * m_zoom, -page->AbsTop() * m_zoom);
        p.restore();
        if (MarkUnframed)
            paintCornerMarks(p, obj);
    }
    // Handles are hidden while a button is held, so they do not cover what is being dragged.
    if (!m_buttonDown)
        paintHandles(p);
    if (m_gesture == gsInsert || m_gesture == gsInsertLine) {
        p.save();
        paintInsertion(p);
        p.restore();
    }
    if (m_gesture == gsBand && m_buttonDown) {
        QPen dotted(QColor(Qt::lightGray));
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // The band is kept in widget pixels straight from the mouse events, so no zoom is applied
        // here, unlike the insertion outline.
        p.drawRect(QRectF(m_bandStart, m_bandEnd).normalized());
    }
}

// Draws the chosen pattern from the surface's top-left corner, as lines or as dots. A kind that
// has no case leaves the ground plain.
void TfrxDesignerWorkspace::paintGrid(QPainter &p)
{
    const int w = width();
    const int h = height();
    const int limit = std::max(w, h);
    auto lines = [&](double pitch, int lightEvery, int darkEvery) {
        for (int i = 0;; ++i) {
            // The position comes from the index and not from a running sum, so distant lines do
            // not drift. One loop serves both directions up to the longer side, and what passes
            // the shorter side is clipped.
            const double at = i * pitch * m_zoom;
            if (at >= limit)
                break;
            QColor colour;
            // The dark test comes first because with steps 5 and 10 every dark line is also a
            // multiple of the light step. Pitch 0.755906 at zoom 1 thus gives a light line at
            // 3.77953 pixels and a dark one at 7.55906.
            if (i % darkEvery == 0)
                colour = darkLineColor();
            else if (i % lightEvery == 0)
                colour = lightLineColor();
            else
                continue;
            p.setPen(colour);
            const int x = rnd(at);
            p.drawLine(x, 0, x, h);
            p.drawLine(0, x, w, x);
        }
    };
    auto dots = [&](const QColor &colour) {
        const double sx = GridX * m_zoom;
        const double sy = GridY * m_zoom;
        // Dots two pixels apart or closer would run into a solid area, and a step of zero would
        // never end the loops below.
        if (sx <= 2 || sy <= 2)
            return;
        p.setPen(colour);
        for (double y = 0; y < h; y += sy)
            for (double x = 0; x < w; x += sx)
                p.drawPoint(rnd(x), rnd(y));
    };
    switch (m_gridKind) {
    case gtPoints:
    case gtChar:
        dots(QColor(0x808080));
        break;
    case gtDialog:
        dots(Qt::black);
        break;
    case gtMM:
        lines(0.755906, 5, 10);
        break;
    case gtCM:
        lines(3.77953, 5, 10);
        break;
    case gtInch:
        lines(9.6, 1, 10);
        break;
    default:
        break;
    }
}

void TfrxDesignerWorkspace::paintCornerMarks(QPainter &p, TfrxComponent *obj)
{
    auto *view = dynamic_cast<TfrxView *>(obj);
    // A view with all four low frame bits set already shows its box and gets no marks; one with
    // just some of them set still does. Lines have no corners to mark.
    if (!view || dynamic_cast<TKorvaneLineView *>(obj) || (view->Frame.Typ & 15) == 15)
        return;
    const int l = rnd(obj->AbsLeft() * m_zoom);
    const int t = rnd(obj->AbsTop() * m_zoom);
    const int r = rnd((obj->AbsLeft() + obj->Width()) * m_zoom);
    const int b = rnd((obj->AbsTop() + obj->Height()) * m_zoom);
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(l, t + 3, l, t);
    p.drawLine(l, t, l + 4, t);
    p.drawLine(l, b - 3, l, b);
    p.drawLine(l, b, l + 4, b);
    p.drawLine(r - 3, t, r, t);
    p.drawLine(r, t, r, t + 4);
    p.drawLine(r - 3, b, r, b);
    p.drawLine(r, b, r, b - 4);
}

// Picks the element that carries the common scale handle, or null for fewer than two. With right
// edges 60, 80, 80 and bottoms 40, 20, 30 the third wins; on a full tie the first found stays.
// paintHandles and hover both ask here, so the coloured square is the one that can be caught.
TfrxComponent *TfrxDesignerWorkspace::scaleObject() const
{
    const auto selected = m_state.SelectedElements();
    if (selected.size() < 2)
        return nullptr;
    TfrxComponent *found = nullptr;
    for (TfrxComponent *obj : selected) {
        const double r = obj->AbsLeft() + obj->Width();
        const double b = obj->AbsTop() + obj->Height();
        if (!found || r > found->AbsLeft() + found->Width()
            || (r == found->AbsLeft() + found->Width() && b > found->AbsTop() + found->Height()))
            found = obj;
    }
    return found;
}

void TfrxDesignerWorkspace::paintHandles(QPainter &p)
{
    const auto selected = m_state.SelectedElements();
    if (selected.empty())
        return;
    // The sizes are odd, so a square has a middle pixel: 5 wide reaches 2 to either side of its
    // point.
    const int n = m_zoom < 0.7 ? 3 : (m_zoom <= 1.7 ? 5 : 7);
    // With several selected, the object with the greatest right edge (then bottom edge)
    // carries the handle that scales them all.
    TfrxComponent *const scaler = scaleObject();
    // XOR with white inverts what lies beneath, so the squares show on any colour.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    auto square = [&](double x, double y, const QColor &colour) {
        p.fillRect(rnd(x * m_zoom) - n / 2, rnd(y * m_zoom) - n / 2, n, n, colour);
    };
    for (TfrxComponent *obj : selected) {
        const double l = obj->AbsLeft();
        const double t = obj->AbsTop();
        const double r = l + obj->Width();
        const double b = t + obj->Height();
        const bool line = dynamic_cast<TKorvaneLineView *>(obj) != nullptr;
        square(l, t, Qt::white);
        square(r, b, obj == scaler ? QColor(Qt::darkCyan) : QColor(Qt::white));
        // A line has just its two end points to pull, and both are drawn by now.
        if (line)
            continue;
        square(r, t, Qt::white);
        square(l, b, Qt::white);
        // Handles at the middle of the sides appear for a single element; a larger selection is
        // scaled from the one handle hover looks for.
        if (selected.size() == 1) {
            square((l + r) / 2, t, Qt::white);
            square((l + r) / 2, b, Qt::white);
            square(l, (t + b) / 2, Qt::white);
            square(r, (t + b) / 2, Qt::white);
        }
    }
}

// --- gestures -------------------------------------------------------------------------------

namespace {
// Drops the noise that repeated additions leave in a double: 0.1 + 0.2 is stored as
// 0.30000000000000004 and comes back as 0.3. It is applied when a gesture ends, so clean numbers
// reach the label.
double round8(double v)
{
    return std::round(v * 1e8) / 1e8;
}
bool isLine(const TfrxComponent *obj)
{
    return dynamic_cast<const TKorvaneLineView *>(obj) != nullptr;
}
// The extents a handle, the multi-scale or Shift+arrow may change. A text element is not held
// by rfDontSize (a one-line text carries it from the palette): it keeps the extent of its one
// line, and its whole size while it is locked in place. Any other element keeps its size under
// rfDontSize.
struct Sizable
{
    bool width, height;
};
Sizable sizable(const TfrxComponent *obj)
{
    if (const auto *text = dynamic_cast<const TKorvaneMemoView *>(obj)) {
        if (obj->Restrictions & rfDontMove)
            return { false, false };
        return { text->WidthFree(), text->HeightFree() };
    }
    const bool free = !(obj->Restrictions & rfDontSize);
    return { free, free };
}
} // namespace

// Gives the element's box relative to the page, the system that pointer positions divided by the
// zoom are in. Width and height keep their sign, so callers that need true edges call
// normalized().
DocBox TfrxDesignerWorkspace::boxOf(const TfrxComponent *obj) const
{
    const TKorvaneLabelPage *page = m_state.CurrentPage();
    const double ox = page ? page->AbsLeft() : 0;
    const double oy = page ? page->AbsTop() : 0;
    return DocBox{ obj->AbsLeft() - ox, obj->AbsTop() - oy, obj->Width(), obj->Height() };
}

bool TfrxDesignerWorkspace::isElement(const TfrxComponent *obj) const
{
    return obj != m_state.CurrentPage() && obj != &m_state.DesignedLabel;
}

// Decides before the press what the press will do: mousePressEvent keeps a gsResize or
// gsMultiScale found here and does no hit test. It must therefore run on moves without a button,
// and not during a drag.
void TfrxDesignerWorkspace::hover(double x, double y)
{
    const auto selected = m_state.SelectedElements();
    m_gesture = gsNone;
    m_handle = hNone;
    if (selected.size() == 1) {
        m_handle = handleAt(boxOf(selected.front()), x, y, isLine(selected.front()));
        if (m_handle != hNone)
            m_gesture = gsResize;
    } else if (TfrxComponent *scaler = scaleObject()) {
        double hx = 0, hy = 0;
        handlePoint(hBottomRight, boxOf(scaler), hx, hy);
        // The catch area reaches from 2 before to 3 after the corner in page pixels, so it grows
        // with the zoom: 5 units are 10 screen pixels at zoom 2.
        if (x >= hx - 2 && x <= hx + 3 && y >= hy - 2 && y <= hy + 3) {
            m_gesture = gsMultiScale;
            m_handle = hBottomRight;
        }
    }
    setCursor(handleCursor(m_handle));
}

// Sends four numbers whose meaning depends on the state: while scaling, the new size and both
// factors; for one element, its position and size; with nothing selected, the pointer and zeros;
// for several, their common bounds.
void TfrxDesignerWorkspace::reportPosition()
{
    const auto selected = m_state.SelectedElements();
    if (m_gesture == gsMultiScale && m_buttonDown) {
        // Bounds without width or height report a factor of 1 instead of dividing by zero, as
        // scaleSelection does. Going from 40 to 60 wide reports 1.5.
        const double sx = m_scaleFrom.width == 0 ? 1 : m_scaleNow.width / m_scaleFrom.width;
        const double sy = m_scaleFrom.height == 0 ? 1 : m_scaleNow.height / m_scaleFrom.height;
        emit positionChanged(m_scaleNow.width, m_scaleNow.height, sx, sy);
        return;
    }
    if (selected.size() == 1) {
        const TfrxComponent *obj = selected.front();
        // The extents go out as stored, so a line that runs backwards shows a negative width or
        // height.
        emit positionChanged(obj->Left(), obj->Top(), obj->Width(), obj->Height());
        return;
    }
    if (selected.empty()) {
        emit positionChanged(m_pointerX, m_pointerY, 0, 0);
        return;
    }
    // The bounds start inside out, so the first box replaces all four values.
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    for (const TfrxComponent *obj : selected) {
        const DocBox box = boxOf(obj).normalized();
        l = std::min(l, box.left);
        t = std::min(t, box.top);
        r = std::max(r, box.right());
        b = std::max(b, box.bottom());
    }
    emit positionChanged(l, t, r - l, b - t);
}

// Lets the selection hang on the pointer without a button, until a press or a new insertion places
// it. Nothing happens while locked or with an empty selection.
void TfrxDesignerWorkspace::BeginFollow()
{
    const auto selected = m_state.SelectedElements();
    if (m_locked || selected.empty())
        return;
    double l = 1e300, t = 1e300;
    for (const TfrxComponent *obj : selected) {
        const DocBox box = boxOf(obj).normalized();
        l = std::min(l, box.left);
        t = std::min(t, box.top);
    }
    m_following = true;
    m_changed = false;
    m_gesture = gsMove;
    m_handle = hNone;
    // The reference is the selection's own top-left and not the pointer, so the next move brings
    // that corner to the pointer: a copy at (0, 0) with the pointer at (160, 80) and Alt held
    // moves by exactly (160, 80).
    m_lastX = l;
    m_lastY = t;
}

void TfrxDesignerWorkspace::placeFollowing()
{
    m_following = false;
    m_gesture = gsNone;
    for (TfrxComponent *obj : m_state.SelectedElements())
        obj->SetBounds(round8(obj->Left()), round8(obj->Top()), round8(obj->Width()),
                       round8(obj->Height()));
    update();
    if (m_changed) {
        // Cleared before the signal, so a slot that leads back here does not report the same
        // change twice.
        m_changed = false;
        emit modified();
    }
    reportPosition();
}

// Scrolls the nearest enclosing scroll area just far enough to show the pointer, so a drag can go
// on beyond the visible part.
void TfrxDesignerWorkspace::keepInView(const QPointF &at)
{
    QScrollArea *box = nullptr;
    for (QWidget *w = parentWidget(); w && !box; w = w->parentWidget())
        box = qobject_cast<QScrollArea *>(w);
    // mapTo needs a real ancestor, so nothing is done when the surface lies outside the scroll
    // area's content widget.
    if (!box || !box->widget() || !box->widget()->isAncestorOf(this))
        return;
    // The pointer in the scroll box's content: the surface lies there at the sheet's origin
    // plus the page's margins at the zoom.
    const QPoint inContent = mapTo(box->widget(), at.toPoint());
    box->ensureVisible(inContent.x(), inContent.y(), 0, 0);
}

void TfrxDesignerWorkspace::mousePressEvent(QMouseEvent *event)
{
    if (m_locked || !m_state.CurrentPage())
        return;
    // This comes before the button tests, so the right button places the elements too. The press
    // ends here and selects nothing.
    if (m_following) {
        // Pasted elements that followed the pointer are placed by any press.
        placeFollowing();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // A right press breaks off a running gesture, but an armed insertion keeps its gesture and
        // can still be drawn.
        m_gesture = m_insert.armed() ? m_gesture : gsNone;
        m_buttonDown = false;
        update();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_tool == toolPan) {
        m_panning = true;
        m_panFrom = event->position();
        return;
    }
    // Text typed in place is committed before the press can change selection or bounds.
    closeInplace(true);
    // Kept for mouseDoubleClickEvent, which puts this selection back.
    m_beforePress = m_state.Selection;
    const auto before = m_state.Selection;
    // Presses in the margin arrive as plain method calls, for which Qt's click focus does nothing,
    // so focus is taken by hand.
    setFocus();
    m_buttonDown = true;
    m_changed = false;
    m_lastX = event->position().x() / m_zoom;
    m_lastY = event->position().y() / m_zoom;
    // A gesture chosen by hover, by Alt or by BeginInsertion is kept and returns from here. Only
    // without one does the press go on to look for an element.
    switch (m_gesture) {
    case gsResize:
    case gsInplace:
    case gsInsert:
        return;
    case gsInsertLine:
        // The line grows from the press point, so it starts without extent. A box keeps its
        // default size, which a click without a move then uses.
        m_insert.Width = m_insert.Height = 0;
        return;
    case gsMultiScale: {
        // The boxes are recorded at the press, so that every later step scales from these
        // originals and not from results already scaled.
        m_scaleBoxes.clear();
        double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
        for (TfrxComponent *obj : m_state.SelectedElements()) {
            const DocBox box = boxOf(obj);
            m_scaleBoxes.emplace_back(obj, box);
            const DocBox n = box.normalized();
            l = std::min(l, n.left);
            t = std::min(t, n.top);
            r = std::max(r, n.right());
            b = std::max(b, n.bottom());
        }
        m_scaleFrom = m_scaleNow = DocBox{ l, t, r - l, b - t };
        return;
    }
    default:
        break;
    }
    const auto mods = event->modifiers();
    auto startBand = [&] {
        m_state.Selection.clear();
        m_gesture = gsBand;
        m_bandStart = m_bandEnd = event->position();
    };
    // With Shift held a band starts even on top of an element, which allows selecting inside a
    // larger one.
    if (mods & Qt::ShiftModifier) {
        startBand();
    } else {
        TfrxComponent *found = nullptr;
        // Searched from the end of the list, so the element painted last, and thus on top, is
        // found first.
        for (auto it = m_state.PageObjects.rbegin(); it != m_state.PageObjects.rend(); ++it)
            if (isElement(*it) && hitsBox(boxOf(*it), m_lastX, m_lastY, isLine(*it))) {
                found = *it;
                break;
            }
        if (!found) {
            startBand();
        } else {
            if (mods & Qt::ControlModifier) {
                if (m_state.isSelected(found))
                    std::erase(m_state.Selection, found);
                else
                    m_state.Selection.push_back(found);
            } else if (!m_state.isSelected(found)) {
                // A press on an element that is already selected leaves the selection alone, so
                // several can be dragged by one of them.
                m_state.Selection = { found };
            }
            // A Ctrl+press may have removed the last selected element, and then there is nothing
            // to move.
            m_gesture = m_state.SelectedElements().empty() ? gsNone : gsMove;
        }
    }
    if (m_state.Selection != before)
        SelectionChanged();
    else
        update();
}

// Shifts the selected elements by a delta and then holds them on the page. The limits are applied
// after the move, and elements with rfDontMove stay where they are.
void TfrxDesignerWorkspace::moveSelection(double dx, double dy)
{
    for (TfrxComponent *obj : m_state.SelectedElements()) {
        if (obj->Restrictions & rfDontMove)
            continue;
        obj->SetLeft(obj->Left() + dx);
        if (!m_state.isSelected(obj->Parent()))
            obj->SetTop(obj->Top() + dy);
        // Something of a dragged element always stays on the page.
        if (obj->Top() + obj->Height() < 0)
            obj->SetTop(2 - obj->Height());
        // The left stops at 0, whereas the top may go negative as long as 2 pixels remain: an
        // element 30 high pushed to -40 comes back to 2 - 30 = -28.
        if (obj->Left() < 0)
            obj->SetLeft(0);
        // To the right and below, 2 pixels of the paper's extent remain for the element's corner.
        if (obj->Left() > m_paperWidth - 2)
            obj->SetLeft(m_paperWidth - 2);
        if (obj->Top() > m_paperHeight - 2)
            obj->SetTop(m_paperHeight - 2);
    }
}

void TfrxDesignerWorkspace::resizeSelection(double dx, double dy)
{
    const auto selected = m_state.SelectedElements();
    if (selected.size() != 1)
        return;
    TfrxComponent *obj = selected.front();
    // An extent the element keeps does not take the pointer's delta, so the handle's side of
    // the box stays where it is.
    const Sizable free = sizable(obj);
    if (!free.width)
        dx = 0;
    if (!free.height)
        dy = 0;
    if (!free.width && !free.height)
        return;
    DocBox box{ obj->Left(), obj->Top(), obj->Width(), obj->Height() };
    applyHandle(m_handle, dx, dy, box);
    // A label line may run backwards; anything else turns its handle over instead.
    if (!isLine(obj) && (box.width < 0 || box.height < 0)) {
        // Pulling a handle past the opposite side makes an extent negative. The handle becomes its
        // counterpart and the box is turned, so the same drag goes on smoothly: left 50 with width
        // -5 becomes left 45 with width 5.
        m_handle = swapHandle(m_handle, box.width < 0, box.height < 0);
        box = box.normalized();
    }
    if (box.left < 0)
        box.left = 0;
    obj->SetBounds(box.left, box.top, box.width, box.height);
}

// Scales the selection from its bottom-right corner, with the top-left of its common bounds fixed.
// Returns false without touching anything when the bounds would turn over; the caller then leaves
// its reference where it is, so scaling resumes once the pointer is back.
bool TfrxDesignerWorkspace::scaleSelection(double dx, double dy)
{
    const double right = m_scaleNow.right() + dx;
    const double bottom = m_scaleNow.bottom() + dy;
    if (right < m_scaleNow.left || bottom < m_scaleNow.top)
        return false;
    m_scaleNow.width = right - m_scaleNow.left;
    m_scaleNow.height = bottom - m_scaleNow.top;
    // Bounds without width or height give no factor on that axis: it keeps 1.
    const double sx = m_scaleFrom.width == 0 ? 1 : m_scaleNow.width / m_scaleFrom.width;
    const double sy = m_scaleFrom.height == 0 ? 1 : m_scaleNow.height / m_scaleFrom.height;
    for (const auto &[obj, from] : m_scaleBoxes) {
        const Sizable free = sizable(obj);
        if ((obj->Restrictions & rfDontMove) || (!free.width && !free.height))
            continue;
        const DocBox now = boxOf(obj);
        // Distances from the fixed corner are scaled, not positions: with bounds at 10 growing
        // from 40 to 60 wide, sx is 1.5, and an element at 30 goes to (30 - 10) * 1.5 + 10 = 40.
        const double l = (from.left - m_scaleFrom.left) * sx + m_scaleFrom.left;
        const double t = (from.top - m_scaleFrom.top) * sy + m_scaleFrom.top;
        // The target is in page coordinates but SetBounds takes the element's own Left and Top, so
        // the page difference is added to these. For an element inside a parent the two systems
        // differ.
        obj->SetBounds(obj->Left() + l - now.left, obj->Top() + t - now.top, from.width * sx,
                       from.height * sy);
    }
    return true;
}

// Serves the states in a fixed order: pan, following elements, armed insertion, plain hover, and
// last the running drag. A state that applies ends the call, so the ones below never see the
// event.
void TfrxDesignerWorkspace::mouseMoveEvent(QMouseEvent *event)
{
    if (m_locked || !m_state.CurrentPage())
        return;
    const double x = event->position().x() / m_zoom;
    const double y = event->position().y() / m_zoom;
    // Stored for every move, since SetGridKind and reportPosition use the last position without an
    // event of their own.
    m_pointerX = x;
    m_pointerY = y;
    if (m_tool == toolPan) {
        setCursor(Qt::OpenHandCursor);
        if (m_panning)
            panBy(event->position());
        return;
    }
    // Both must hold: a press that merely placed pasted elements, or one made in another widget,
    // leaves m_buttonDown false and starts no drag.
    const bool down = (event->buttons() & Qt::LeftButton) && m_buttonDown;
    const bool alt = event->modifiers() & Qt::AltModifier;
    auto snapped = [&](double dx, double dy) {
        return snapDelta(dx, dy, GridX, GridY, GridAlign, alt);
    };
    if (m_following && m_state.SelectedElements().empty()) {
        // The pasted elements went (deleted or cut) before they were placed.
        m_following = false;
        m_changed = false;
        m_gesture = gsNone;
    }
    if (m_following) {
        // The pasted selection's top-left follows the pointer by whole grid steps.
        const SnappedDelta d = snapped(x - m_lastX, y - m_lastY);
        if (d.move) {
            moveSelection(d.dx, d.dy);
            m_changed = true;
            // The reference advances by the delta applied and not to the pointer, so what the grid
            // held back counts towards the next step.
            m_lastX += d.dx;
            m_lastY += d.dy;
            update();
            reportPosition();
        }
        return;
    }
    if (down)
        keepInView(event->position());
    if (m_insert.armed()) {
        if (!down) {
            // The outline (or the line's start cross) follows the pointer by whole steps.
            const SnappedDelta d = snapped(x - m_insert.Left, y - m_insert.Top);
            if (d.move) {
                m_insert.Left += d.dx;
                m_insert.Top += d.dy;
                update();
            }
        } else if (m_gesture == gsInsert) {
            const SnappedDelta d = snapped(x - m_insert.Left, y - m_insert.Top);
            if (d.move) {
                // The size is measured from the fixed start each time and therefore replaced; a
                // line, below, measures from its current end and adds.
                m_insert.Width = d.dx;
                m_insert.Height = d.dy;
                update();
            }
        } else if (m_gesture == gsInsertLine) {
            const SnappedDelta d =
                    snapped(x - m_insert.Left - m_insert.Width, y - m_insert.Top - m_insert.Height);
            if (d.move) {
                m_insert.Width += d.dx;
                m_insert.Height += d.dy;
                update();
            }
        }
        return;
    }
    if (!down) {
        hover(x, y);
        if (alt) {
            // Alt over a text element arms its in-place editing.
            m_gesture = gsNone;
            m_inplaceTarget = nullptr;
            for (TfrxComponent *obj : m_state.PageObjects)
                if (dynamic_cast<TKorvaneMemoView *>(obj) && isElement(obj)
                    && hitsBox(boxOf(obj), x, y, false)) {
                    m_inplaceTarget = obj;
                    m_gesture = gsInplace;
                    setCursor(Qt::IBeamCursor);
                    break;
                }
        }
        // Without a selection the report shows the pointer itself, so it has to follow each move.
        if (m_state.SelectedElements().empty())
            reportPosition();
        return;
    }
    if (m_gesture == gsBand) {
        // Only the band's end follows the pointer; which elements it takes is decided at the
        // release.
        m_bandEnd = event->position();
        update();
        reportPosition();
        return;
    }
    if (m_gesture != gsMove && m_gesture != gsResize && m_gesture != gsMultiScale)
        return;
    const SnappedDelta d = snapped(x - m_lastX, y - m_lastY);
    if (!d.move)
        return;
    if (m_gesture == gsMove)
        moveSelection(d.dx, d.dy);
    else if (m_gesture == gsResize)
        resizeSelection(d.dx, d.dy);
    else if (!scaleSelection(d.dx, d.dy))
        return;
    // Reached only when something was applied: a delta below a grid step or a refused scaling has
    // returned already, so the reference stays and the distance keeps adding up.
    m_changed = true;
    m_lastX += d.dx;
    m_lastY += d.dy;
    update();
    reportPosition();
}

// Turns the drawn outline into final bounds, stores them back in m_insert and asks for the element
// through insertRequest(). The creation itself happens in whatever is connected to that signal, so
// the bounds must be complete before it is sent.
void TfrxDesignerWorkspace::releaseInsertion()
{
    TInsertion &in = m_insert;
    double l = in.Left, t = in.Top, w = in.Width, h = in.Height;
    if (in.isLine() && in.Flags == 0) {
        // A straight line keeps the extent it was drawn along and runs left to right or
        // top to bottom.
        if (std::fabs(w) > std::fabs(h)) {
            // A line from x = 50 drawn by -30 across and 4 down becomes level: h is 0, l moves to
            // 20 and w is 30.
            h = 0;
            if (w < 0)
                l += w, w = -w;
        } else {
            w = 0;
            if (h < 0)
                t += h, h = -h;
        }
    } else if (!in.isLine()) {
        // A click, or a drag too small to mean a size, gives the default size.
        if ((w >= 0 && w < 4) || (h > 0 && h < 4)) {
            w = in.DefaultWidth;
            h = in.DefaultHeight;
        }
        const DocBox n = DocBox{ l, t, w, h }.normalized();
        l = n.left, t = n.top, w = n.width, h = n.height;
    }
    in.Left = round8(l);
    in.Top = round8(t);
    in.Width = round8(w);
    in.Height = round8(h);
    // A change is recorded only if the number of elements differs after the signal, so a refused
    // request does not mark the label as modified.
    const size_t objects = m_state.PageObjects.size();
    emit insertRequest();
    if (m_state.PageObjects.size() != objects)
        m_changed = true;
}

void TfrxDesignerWorkspace::panBy(const QPointF &at)
{
    QAbstractScrollArea *box = nullptr;
    for (QWidget *w = parentWidget(); w && !box; w = w->parentWidget())
        box = qobject_cast<QAbstractScrollArea *>(w);
    if (!box)
        return;
    // The content moves with the pointer; at a scroll end the reference follows the pointer,
    // so a drag back scrolls at once.
    auto scroll = [](QScrollBar *bar, double delta, double pointer, double &reference) {
        const int old = bar->value();
        // The sign is reversed: a pointer moving right lowers the scroll value, and the content
        // goes right with it.
        bar->setValue(old - static_cast<int>(std::lround(delta)));
        if (bar->value() == old)
            reference = pointer;
    };
    double rx = m_panFrom.x(), ry = m_panFrom.y();
    scroll(box->horizontalScrollBar(), at.x() - rx, at.x(), rx);
    scroll(box->verticalScrollBar(), at.y() - ry, at.y(), ry);
    // Positions are relative to the surface, which moves along with the scrolled content. After a
    // scroll the pointer is back at the old reference, so the reference must not be advanced as
    // well.
    m_panFrom = QPointF(rx, ry);
}

bool TfrxDesignerWorkspace::acceptsDragFrom(const QObject *source) const
{
    // A drag from another program has no source object, and the null test turns it away. Of the
    // widgets here, only the one with this object name is accepted.
    return source && source->objectName() == QLatin1String("tvTypeList") && m_state.CurrentPage()
            && !m_locked;
}

void TfrxDesignerWorkspace::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDragFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfrxDesignerWorkspace::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDragFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfrxDesignerWorkspace::dropEvent(QDropEvent *event)
{
    DropAt(event->source(), event->position());
    event->acceptProposedAction();
}

// Places a palette entry at a surface position. It is separate from dropEvent so that a drop can
// be made without a drag event.
void TfrxDesignerWorkspace::DropAt(const QObject *source, const QPointF &at)
{
    if (m_locked || !m_state.CurrentPage())
        return;
    double left = at.x() / m_zoom;
    double top = at.y() / m_zoom;
    if (GridAlign) {
        // Cuts down to the grid line before the point instead of taking the nearest: with a step
        // of 8, 21 becomes 16.
        left = std::trunc(left / GridX) * GridX;
        top = std::trunc(top / GridY) * GridY;
    }
    const auto before = m_state.Selection;
    emit dropRequest(source, round8(left), round8(top));
    // As a release at the drop point, with a change.
    m_buttonDown = false;
    if (m_state.Selection != before)
        SelectionChanged();
    else
        update();
    emit modified();
    m_handle = hNone;
    // An insertion that was armed before the drop stays armed, so its gesture is restored;
    // otherwise the surface is at rest.
    m_gesture = !m_insert.armed() ? gsNone : (m_insert.isLine() ? gsInsertLine : gsInsert);
    reportPosition();
}

void TfrxDesignerWorkspace::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_locked || !m_state.CurrentPage())
        return;
    if (m_panning) {
        m_panning = false;
        return;
    }
    const auto before = m_state.Selection;
    // Cleared before any signal goes out, so a repaint from here on shows the handles again.
    m_buttonDown = false;
    if (m_insert.armed() && (m_gesture == gsInsert || m_gesture == gsInsertLine)) {
        releaseInsertion();
    } else if (m_gesture == gsBand) {
        m_bandEnd = event->position();
        const QRectF r = QRectF(m_bandStart, m_bandEnd).normalized();
        // The band is in widget pixels and element boxes are in page pixels, so it is divided by
        // the zoom before they are compared.
        const DocBox band{ r.left() / m_zoom, r.top() / m_zoom, r.width() / m_zoom,
                           r.height() / m_zoom };
        m_state.Selection.clear();
        for (TfrxComponent *obj : m_state.PageObjects)
            if (isElement(obj) && bandTakes(band, boxOf(obj), isLine(obj)))
                m_state.Selection.push_back(obj);
    } else if (m_gesture == gsMove || m_gesture == gsResize || m_gesture == gsMultiScale) {
        // Deltas added step by step leave rounding noise, which is removed once here and not
        // during the drag.
        for (TfrxComponent *obj : m_state.SelectedElements())
            obj->SetBounds(round8(obj->Left()), round8(obj->Top()), round8(obj->Width()),
                           round8(obj->Height()));
    } else if (m_gesture == gsInplace && m_inplaceTarget) {
        m_state.Selection = { m_inplaceTarget };
    }
    // Going through SelectionChanged matters for the band too: it adds the rest of a group of
    // which the band took one member.
    if (m_state.Selection != before)
        SelectionChanged();
    else
        update();
    if (m_changed) {
        m_changed = false;
        emit modified();
    }
    // The editor opens after the signals, so their slots run before it takes the focus, and before
    // the gesture is reset below, because this test still needs it.
    if (m_gesture == gsInplace && m_inplaceTarget)
        openInplace(m_inplaceTarget);
    m_handle = hNone;
    m_gesture = !m_insert.armed() ? gsNone : (m_insert.isLine() ? gsInsertLine : gsInsert);
    reportPosition();
}

void TfrxDesignerWorkspace::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click came just before: it is taken back, so it never
    // starts a move or changes the selection.
    if (m_tool == toolPan) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !m_insert.armed()) {
        m_gesture = gsNone;
        m_state.Selection = m_beforePress;
    }
    emit doubleClicked();
    if (m_state.Selection.size() == 1)
        emit editRequest();
    event->accept();
}

// Moves the outline out of sight when the pointer leaves the page. During a drag it does nothing,
// because Left and Top then hold the start point of the drawing.
void TfrxDesignerWorkspace::parkInsertion()
{
    if (m_buttonDown || !m_insert.armed())
        return;
    if (m_gesture == gsInsert) {
        // A whole number of grid steps: the outline returns by whole steps as well, so it comes
        // back on the grid lines.
        m_insert.Left = -1000 * GridX;
        m_insert.Top = -1000 * GridY;
    } else {
        const double part = m_gridKind == gtChar ? 0.5 : 1;
        m_insert.Left = -part * GridX;
        m_insert.Top = -part * GridY;
    }
    update();
}

void TfrxDesignerWorkspace::leaveEvent(QEvent *event)
{
    // Parked out of sight until the pointer comes back.
    parkInsertion();
    QWidget::leaveEvent(event);
}

void TfrxDesignerWorkspace::moveEvent(QMoveEvent *)
{
    // Reports a change of the surface's place on the sheet, as after a zoom; a move of the sheet
    // itself is reported by SetSheetOrigin.
    emit surfaceMoved();
}

// --- rulers ---------------------------------------------------------------------------------

TfrxRuler::TfrxRuler(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent),
      m_orientation(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(28);
    else
        setFixedWidth(28);
}

void TfrxRuler::SetUnits(TfrxRulerUnits units)
{
    m_units = units;
    update();
}

void TfrxRuler::SetScale(double scale)
{
    m_scale = scale;
    update();
}

void TfrxRuler::SetOffset(int offset)
{
    m_offset = offset;
    update();
}

void TfrxRuler::SetStart(int start)
{
    m_start = start;
    update();
}

void TfrxRuler::SetPosition(double position)
{
    m_position = position;
    update();
}

// The distance between two ticks on screen. For all units but pixels ten ticks make one numbered
// step: ruCM at scale 2 gives 7.55906 per tick and about 75.6 pixels from number to number.
double TfrxRuler::tickStep() const
{
    switch (m_units) {
    case ruMM:
        return 0.377953 * m_scale;
    case ruCM:
        return 3.77953 * m_scale;
    case ruInches:
        return 9.6 * m_scale;
    case ruChars:
        return (m_orientation == Qt::Horizontal ? 9.6 : 17.0) * m_scale / 10;
    case ruPixels:
        break;
    }
    return m_scale;
}

void TfrxRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool horz = m_orientation == Qt::Horizontal;
    p.fillRect(rect(), palette().color(QPalette::Button));
    const int length = horz ? width() : height();
    const int across = horz ? height() : width();
    if (horz)
        p.fillRect(QRect(m_offset, 3, width() - m_offset, height() - 8),
                   palette().color(QPalette::Base));
    else
        p.fillRect(QRect(3, m_offset, width() - 8, height() - m_offset),
                   palette().color(QPalette::Base));

    const double step = tickStep();
    // With a step of zero the tick loop below would not end.
    if (step <= 0)
        return;
    const bool pixels = m_units == ruPixels;
    const int mid = pixels ? 50 : 5;
    const int longGroup = pixels ? 100 : 10;
    const double span = longGroup * step;
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    p.setFont(font);
    const QFontMetrics fm(font);
    // An upper estimate of the largest number on the ruler, used only to measure how wide the
    // labels can get.
    const long biggest = std::lround((length + m_start) / step) + m_start;
    const int w = fm.horizontalAdvance(QString::number(pixels ? biggest : biggest / 10));
    // Numbers are thinned out when they would crowd each other: a label 20 wide at a span of 25
    // exceeds 0.7 * 25 = 17.5 but not 37.5, so every second one is written.
    const int numberEvery = w > 1.5 * span ? 4 : (w > 0.7 * span ? 2 : 1);
    // On the character ruler the marks move by half a character, so they stand at the middle of a
    // cell and not at its edge.
    const double shift = m_units == ruChars ? (horz ? 9.6 : 17.0) * m_scale / 2 : 0;
    p.setPen(palette().color(QPalette::WindowText));
    auto tick = [&](double at, int from, int len) {
        const int a = static_cast<int>(std::lround(at));
        if (horz)
            p.drawLine(a, from, a, from + len - 1);
        else
            p.drawLine(from, a, from + len - 1, a);
    };
    for (int i = 0; i * step < length + m_start; ++i) {
        // m_start is the part scrolled away and m_offset is where the scale begins: with offset
        // 28, start 100 and step 10, tick 10 falls on 28. Earlier ticks would land before the
        // scale and are skipped, as is the zero.
        const double at = m_offset - m_start + i * step + shift;
        if (i == 0 || at < m_offset)
            continue;
        int g = 0;
        // The tick length falls with its rank, 6, 4 or 2. The lower ranks vanish when a numbered
        // step gets narrower than 21 or 41 pixels, and the pixel ruler has no smallest rank.
        if (i % longGroup == 0)
            g = 6;
        else if (i % mid == 0)
            g = span < 21 ? 0 : 4;
        else
            g = (pixels || span < 41) ? 0 : 2;
        if (g == 0)
            continue;
        // A long tick whose number is left out by the thinning falls through to the plain tick at
        // the end of the loop.
        if (g == 6 && (i / longGroup) % numberEvery == 0) {
            tick(at, (13 - 6) / 2 + 3, 12);
            const QString text = QString::number(pixels ? i : i / 10);
            const int tw = fm.horizontalAdvance(text);
            if (horz) {
                p.drawText(QPointF(at - tw / 2.0 + 1, 20), text);
            } else {
                p.save();
                // The origin goes half the text's width below the tick before the quarter turn, so
                // the number reads upwards and is centred on its tick.
                p.translate(across - fm.height() - 6 + fm.ascent(), at + tw / 2.0 + 1);
                p.rotate(-90);
                p.drawText(QPointF(0, 0), text);
                p.restore();
            }
            continue;
        }
        tick(at, (13 - g) / 2 + 3, g);
    }
    if (m_position >= 0) {
        // The position counts numbered units of ten ticks each, or single ticks on the pixel
        // ruler: 2.5 lies 25 ticks beyond the offset. A negative position shows no marker.
        const double at = m_offset + m_position * step * (pixels ? 1 : 10);
        if (at >= m_offset)
            tick(at, 3, 13);
    }
}

// --- keys -----------------------------------------------------------------------------------

void TfrxDesignerWorkspace::keyPressEvent(QKeyEvent *event)
{
    if (m_locked || !m_state.CurrentPage()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Alt) {
        // The I-beam over a text shows at once, without waiting for the pointer to move.
        const QPointF at = mapFromGlobal(QCursor::pos());
        QMouseEvent move(QEvent::MouseMove, at, mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::AltModifier);
        mouseMoveEvent(&move);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_state.Selection.size() == 1)
            emit editRequest();
        return;
    }
    if (key == Qt::Key_Delete) {
        DeleteSelection();
        return;
    }
    int dx = 0, dy = 0;
    ArrowDirection dir = dirRight;
    switch (key) {
    case Qt::Key_Left:
        dx = -1, dir = dirLeft;
        break;
    case Qt::Key_Right:
        dx = 1, dir = dirRight;
        break;
    case Qt::Key_Up:
        dy = -1, dir = dirUp;
        break;
    case Qt::Key_Down:
        dy = 1, dir = dirDown;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const auto selected = m_state.SelectedElements();
    const auto mods = event->modifiers();
    // With the character grid an arrow goes one cell, 9.6 across or 17 down, and otherwise one
    // page pixel.
    const double fx = m_gridKind == gtChar ? 9.6 : 1;
    const double fy = m_gridKind == gtChar ? 17 : 1;
    // Ctrl moves the selection and Shift changes its size. Without these a single selected element
    // is needed: Alt moves it against its neighbour, and a plain arrow selects the nearest other
    // element.
    if (mods & Qt::ControlModifier) {
        for (TfrxComponent *obj : selected)
            if (!(obj->Restrictions & rfDontMove)) {
                obj->SetLeft(obj->Left() + dx * fx);
                obj->SetTop(obj->Top() + dy * fy);
                // Only noted here; keyReleaseEvent sends modified(), so a held key that repeats
                // many times reports one change.
                m_changed = true;
            }
    } else if (mods & Qt::ShiftModifier) {
        for (TfrxComponent *obj : selected) {
            const Sizable free = sizable(obj);
            if (!free.width && !free.height)
                continue;
            const double w = obj->Width() + dx * fx;
            const double h = obj->Height() + dy * fy;
            // A change that would turn an extent over is not made.
            if (w < 0 || h < 0)
                continue;
            obj->SetWidth(w);
            obj->SetHeight(h);
            m_changed = true;
        }
    } else if (selected.size() == 1) {
        TfrxComponent *c = selected.front();
        // Both lists are filled together, so an index found among the boxes names the element at
        // the same place in others.
        std::vector<TfrxComponent *> others;
        std::vector<DocBox> boxes;
        for (TfrxComponent *obj : m_state.PageObjects)
            if (isElement(obj) && obj != c) {
                others.push_back(obj);
                boxes.push_back(boxOf(obj));
            }
        const DocBox cb = boxOf(c).normalized();
        if (mods & Qt::AltModifier) {
            const int i = pickNeighbour(dir, cb, boxes);
            if (i >= 0 && !(c->Restrictions & rfDontMove)) {
                const DocBox to = placeAgainst(dir, cb, boxes[static_cast<size_t>(i)].normalized());
                // Both boxes are in page coordinates, so their difference is added to the
                // element's own Left and Top, which may be relative to a parent.
                c->SetLeft(c->Left() + to.left - cb.left);
                c->SetTop(c->Top() + to.top - cb.top);
                m_changed = true;
            }
        } else {
            const int i = pickNearest(dir, cb, boxes, width() + height());
            if (i >= 0) {
                m_state.Selection = { others[static_cast<size_t>(i)] };
                SelectionChanged();
            }
        }
    }
    update();
}

void TfrxDesignerWorkspace::keyReleaseEvent(QKeyEvent *event)
{
    // A held key can produce releases marked as auto-repeat; they are passed over until the real
    // one.
    if (m_changed && !event->isAutoRepeat()) {
        m_changed = false;
        emit modified();
    }
    QWidget::keyReleaseEvent(event);
}

// --- editing --------------------------------------------------------------------------------

void TfrxDesignerWorkspace::DeleteSelection()
{
    std::vector<TfrxComponent *> kept;
    for (TfrxComponent *obj : m_state.Selection) {
        // The page and the label can be selected but are not deleted here. They stay in the
        // selection, as do elements with rfDontDelete.
        const bool element = obj != m_state.CurrentPage() && obj != &m_state.DesignedLabel;
        if (!element || (obj->Restrictions & rfDontDelete)) {
            kept.push_back(obj);
            continue;
        }
        // A deleted parent takes its children along, selected or not.
        std::vector<TfrxComponent *> gone = obj->AllObjects();
        gone.push_back(obj);
        for (TfrxComponent *g : gone) {
            std::erase(m_state.PageObjects, g);
            std::erase(kept, g);
        }
    }
    // Children go before their parents, so nothing is destroyed twice.
    std::vector<TfrxComponent *> doomed;
    for (TfrxComponent *obj : m_state.Selection)
        if (std::find(kept.begin(), kept.end(), obj) == kept.end())
            doomed.push_back(obj);
    m_state.Selection = kept;
    for (TfrxComponent *obj : doomed) {
        bool insideAnother = false;
        for (TfrxComponent *other : doomed)
            if (other != obj) {
                const auto inner = other->AllObjects();
                insideAnother |= std::find(inner.begin(), inner.end(), obj) != inner.end();
            }
        if (!insideAnother)
            delete obj;
    }
    emit modified();
    SelectionChanged();
}

void TfrxDesignerWorkspace::GroupSelection()
{
    const auto selected = m_state.SelectedElements();
    // The old numbers are cleared first, so a number used only by the selected elements counts as
    // free again. An element has one GroupIndex, so regrouping takes it out of its former group.
    for (TfrxComponent *obj : selected)
        obj->GroupIndex = 0;
    std::vector<int> used;
    for (TfrxComponent *obj : m_state.PageObjects)
        used.push_back(obj->GroupIndex);
    // With 1 and 3 in use elsewhere the new group gets 2. The value 0 stands for no group.
    const int group = smallestFreeGroup(used);
    for (TfrxComponent *obj : selected)
        obj->GroupIndex = group;
    emit modified();
    SelectionChanged();
}

void TfrxDesignerWorkspace::UngroupSelection()
{
    for (TfrxComponent *obj : m_state.SelectedElements())
        obj->GroupIndex = 0;
    emit modified();
    SelectionChanged();
}

// To be called after the selection was changed. It completes groups, so selecting one member
// selects them all, and then tells the listeners.
void TfrxDesignerWorkspace::SelectionChanged()
{
    // A copy is walked because m_state.Selection grows inside the loop. One pass is enough: an
    // added member has the same group as the one that brought it in.
    const std::vector<TfrxComponent *> picked = m_state.SelectedElements();
    for (TfrxComponent *obj : picked) {
        if (obj->GroupIndex == 0)
            continue;
        for (TfrxComponent *member : m_state.PageObjects)
            if (member->GroupIndex == obj->GroupIndex && !m_state.isSelected(member))
                m_state.Selection.push_back(member);
    }
    emit selectionChanged();
    update();
}

} // namespace labeldesign::ui

namespace labeldesign::ui {

// --- in-place editor ------------------------------------------------------------------------

TInplaceMemo::TInplaceMemo(TfrxDesignerWorkspace *surface)
    : QPlainTextEdit(surface),
      m_surface(surface)
{
    setObjectName(QStringLiteral("InplaceMemo"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    // No scroll bars are needed, since grow() enlarges the editor to fit its text.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a document margin the text starts at the element's own corner.
    document()->setDocumentMargin(0);
    hide();
    connect(this, &QPlainTextEdit::textChanged, this, &TInplaceMemo::grow);
}

// Lays the editor over the element at the zoom and remembers text and size as opened; closeInplace
// compares with these to find out what was edited.
void TInplaceMemo::open(TKorvaneMemoView *memo, double zoom)
{
    m_target = memo;
    QFont f = memo->Font.toQFont(zoom);
    m_fontPx = f.pixelSize();
    setFont(f);
    QPalette pal = palette();
    // The element's colour (stored blue-green-red), white when it has none.
    const int c = memo->Color;
    // The lowest byte is red, so 0x0000FF gives pure red and 0xFF0000 pure blue.
    pal.setColor(QPalette::Base,
                 c == kColorNone ? QColor(Qt::white)
                                 : QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    setPalette(pal);
    const TKorvaneLabelPage *page = memo->page();
    const double ox = page ? page->AbsLeft() : 0;
    const double oy = page ? page->AbsTop() : 0;
    const int l = static_cast<int>(std::lround((memo->AbsLeft() - ox) * zoom));
    const int t = static_cast<int>(std::lround((memo->AbsTop() - oy) * zoom));
    m_openedSize = QSize(static_cast<int>(std::lround(memo->Width() * zoom + 1)),
                         static_cast<int>(std::lround(memo->Height() * zoom + 1)));
    setGeometry(QRect(QPoint(l, t), m_openedSize));
    // Its text lines, less the line break after the last.
    m_openedText = memo->Memo.join(QLatin1Char('\n'));
    // Filling in the text would otherwise fire textChanged and run grow(). The editor could then
    // differ from m_openedSize without any typing, and closing it would resize the element.
    blockSignals(true);
    setPlainText(m_openedText);
    blockSignals(false);
    show();
    raise();
    setFocus();
    selectAll();
}

// Enlarges the editor after each edit and never shrinks it, so deleting text does not make the
// element smaller.
void TInplaceMemo::grow()
{
    const QStringList lines = toPlainText().split(QLatin1Char('\n'));
    const int wanted = static_cast<int>(lines.size()) * (m_fontPx + 3) + 4;
    QSize size = this->size();
    // One font height may be missing before it grows. At 12 pixels three lines want 3 * 15 + 4 =
    // 49, so a height of 37 still stays and 36 becomes 49.
    if (size.height() + m_fontPx < wanted)
        size.setHeight(wanted);
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    if (widest + 6 > size.width())
        size.setWidth(widest + 6);
    if (size != this->size())
        resize(size);
}

void TInplaceMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape closes without commit, so text and size of the element stay as they were.
        m_surface->closeInplace(false);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// A click inside the editor ends the edit and commits it; the mouse does not place the caret.
void TInplaceMemo::mousePressEvent(QMouseEvent *event)
{
    m_surface->closeInplace(true);
    event->accept();
}

void TfrxDesignerWorkspace::openInplace(TfrxComponent *obj)
{
    auto *memo = dynamic_cast<TKorvaneMemoView *>(obj);
    if (!memo)
        return;
    m_inplace->open(memo, m_zoom);
}

// Ends in-place editing, with commit taking over text and size. It may be called at any time, as
// each press does.
void TfrxDesignerWorkspace::closeInplace(bool commit)
{
    TKorvaneMemoView *memo = m_inplace->target();
    // The target remains set after closing, so visibility is what tells whether an edit is open.
    if (!m_inplace->isVisible() || !memo)
        return;
    bool changed = false;
    if (commit) {
        const QString text = m_inplace->toPlainText();
        if (text != m_inplace->openedText()) {
            // Through the sample text: a fixed text's data source stays the text it prints.
            memo->SetScaleDispStr(text.split(QLatin1Char('\n')).join(QStringLiteral("\r\n")));
            changed = true;
        }
        const QSize now = m_inplace->size();
        const QSize was = m_inplace->openedSize();
        // The size is taken over only if the editor grew. Otherwise the pixels added at opening
        // and here would enlarge the element at each edit. An element 50 wide at zoom 2 opens at
        // 101; grown to 121 it becomes (121 + 5) / 2 = 63.
        if (now.width() != was.width()) {
            memo->SetWidth((now.width() + 5) / m_zoom);
            changed = true;
        }
        if (now.height() != was.height()) {
            memo->SetHeight((now.height() + 5) / m_zoom);
            changed = true;
        }
    }
    // Hidden before modified() is sent, so a slot that leads back here finds nothing open.
    m_inplace->hide();
    setFocus();
    unsetCursor();
    if (changed)
        emit modified();
    update();
}

} // namespace labeldesign::ui

namespace labeldesign::ui {

// Either text may be empty, and paintEvent then leaves out its symbol as well. The tooltip repeats
// both in full, since the panel draws them at fixed columns.
void TStatusPositionPanel::SetTexts(const QString &position, const QString &size)
{
    m_position = position;
    m_size = size;
    setToolTip(size.isEmpty() ? position : position + QStringLiteral("  ") + size);
    update();
}

void TStatusPositionPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    const int mid = height() / 2;
    const QFontMetrics fm(font());
    // The baseline lies about half the ascent below the middle, which centres the text on the
    // symbols.
    const int base = mid + fm.ascent() / 2 - 1;
    if (!m_position.isEmpty()) {
        // A small cross: where.
        p.drawLine(2, mid, 14, mid);
        p.drawLine(8, mid - 6, 8, mid + 6);
        // The position has the columns from 20 to 110, where the size symbol begins; a longer text
        // would run into it.
        p.drawText(20, base, m_position);
    }
    if (!m_size.isEmpty()) {
        // A small box with its diagonal: how big.
        p.drawRect(110, mid - 5, 12, 10);
        p.drawLine(110, mid + 5, 122, mid - 5);
        p.drawText(130, base, m_size);
    }
}

} // namespace labeldesign::ui
